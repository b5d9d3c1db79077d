import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { zetDocumentKlassen } from "../brug/start";
import { beeldMet, toon } from "../proef/brug";
import { VieringLaag } from "./VieringLaag";

afterEach(() => vi.useRealTimers());

const viering = { rondesVandaag: 2, doel: 4, verdiendeMinuten: 0, doelGehaald: false, langePauze: false };

describe("VieringLaag", () => {
  it("shows its lines on time and closes itself at the end", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const sluit = vi.fn();
    await toon(beeldMet(), <VieringLaag viering={viering} sluit={sluit} />);
    const regel = screen.getByText("Nog 2 rondes tot je dagdoel");
    expect(regel.className).not.toContain("aan");
    act(() => void vi.advanceTimersByTime(790));
    expect(regel.className).toContain("aan");
    act(() => void vi.advanceTimersByTime(1600));
    expect(sluit).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(340));
    expect(sluit).toHaveBeenCalledOnce();
  });

  it("swallows Tab, yet Tab shows the focus ring on Verder", async () => {
    zetDocumentKlassen("hoofd");
    document.documentElement.classList.remove("toetsen");
    await toon(beeldMet(), <VieringLaag viering={viering} sluit={() => {}} />);
    const verder = screen.getByRole("button", { name: "Verder" });
    expect(document.activeElement).toBe(verder);
    const tab = fireEvent.keyDown(verder, { key: "Tab" });
    expect(tab).toBe(false);
    expect(document.activeElement).toBe(verder);
    expect(document.documentElement.classList.contains("toetsen")).toBe(true);
  });

  it("ignores a click before 450 ms and fades out after one later", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const sluit = vi.fn();
    await toon(beeldMet(), <VieringLaag viering={viering} sluit={sluit} />);
    const laag = screen.getByRole("dialog", { name: "+1 ronde" });
    act(() => void vi.advanceTimersByTime(300));
    fireEvent.click(laag);
    expect(laag.className).not.toContain("weg");
    act(() => void vi.advanceTimersByTime(200));
    fireEvent.click(laag);
    expect(laag.className).toContain("weg");
    act(() => void vi.advanceTimersByTime(339));
    expect(sluit).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(sluit).toHaveBeenCalledOnce();
  });
});
