import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { beeldMet, proefBrug } from "../proef/brug";
import { Wortel } from "./Wortel";

describe("MiniVenster", () => {
  it("shows the time left while burning, its own toasts, and Klaar after", async () => {
    const einde = Date.now() + 90_000;
    const brug = proefBrug(beeldMet({ app: { klokVerschil: 0 }, staat: { phase: "burning", roundStartedAt: einde - 1_500_000, roundEndsAt: einde } }));
    render(<Wortel venster="mini" />);
    await act(async () => {});
    expect(screen.getByText(/^1:(29|30)$/)).toBeTruthy();
    brug.zend("bericht", { tekst: "Ronde afgebroken.", stijl: "waarschuwing" });
    expect(screen.getByRole("status").textContent).toBe("Ronde afgebroken.");
    brug.zend("beeld", beeldMet({ staat: { phase: "awaitingHearth", roundStartedAt: null, roundEndsAt: null } }));
    expect(screen.getByText("Klaar")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open Torvel" }));
    expect(brug.oproepen.find((o) => o.naam === "venster")?.args).toEqual({ actie: "toon" });
  });
});
