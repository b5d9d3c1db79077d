import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { beeldMet, toon } from "../proef/brug";
import { HoofdVenster } from "./HoofdVenster";

const thuis = () => beeldMet({ voorkeuren: { ingewerkt: true }, staat: { phase: "atHearth", roundStartedAt: null, roundEndsAt: null } });
const titel = () => screen.getByRole("banner").querySelector("h1")!.textContent;

describe("HoofdVenster", () => {
  it("opens on the flame screen and moves by rail, shortcut and the open event", async () => {
    const r = await toon(thuis(), <HoofdVenster />);
    expect(titel()).toBe("Torvel");
    const rail = screen.getByRole("navigation", { name: "Schermen" });
    fireEvent.click(within(rail).getByRole("button", { name: "Inzichten" }));
    expect(titel()).toBe("Inzichten");
    expect(within(rail).getByRole("button", { name: "Inzichten" }).getAttribute("aria-current")).toBe("page");

    // The place of the key counts, not its character: on AZERTY Ctrl+2 gives "é".
    const e = new KeyboardEvent("keydown", { code: "Digit2", key: "é", ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(e));
    expect(titel()).toBe("Slot");
    expect(e.defaultPrevented).toBe(true);
    const gewoon = new KeyboardEvent("keydown", { code: "Digit1", key: "1", cancelable: true });
    act(() => void window.dispatchEvent(gewoon));
    expect(titel()).toBe("Slot");
    expect(gewoon.defaultPrevented).toBe(false);

    r.zend("open", { scherm: "vlam", actie: null });
    expect(titel()).toBe("Torvel");
    r.zend("open", { scherm: "nergens", actie: null });
    expect(titel()).toBe("Torvel");
  });

  it("gives the rail buttons no class that a screen or a drawing uses, so they take none of its styles", async () => {
    await toon(thuis(), <HoofdVenster />);
    const rail = screen.getByRole("navigation", { name: "Schermen" });
    for (const knop of within(rail).getAllByRole("button")) {
      fireEvent.click(knop);
      const elders = new Set([...document.body.querySelectorAll("*")].filter((e) => !rail.contains(e)).flatMap((e) => [...e.classList]));
      for (const k of within(rail).getAllByRole("button").flatMap((b) => [...b.classList])) expect(elders.has(k), `${k} on ${titel()}`).toBe(false);
    }
  });

  it("shows caption buttons on Windows that send the window command", async () => {
    const r = await toon(thuis(), <HoofdVenster />);
    fireEvent.click(screen.getByRole("button", { name: "Sluit" }));
    fireEvent.click(screen.getByRole("button", { name: "Minimaliseer" }));
    expect(r.oproepen.filter((o) => o.naam === "venster").map((o) => o.args)).toEqual([{ actie: "sluit" }, { actie: "minimaliseer" }]);
    expect(screen.getByRole("button", { name: "Maximaliseer" }).tabIndex).toBe(-1);
  });

  it("marks the lock button while a browser needs permission", async () => {
    await toon(beeldMet({ voorkeuren: { ingewerkt: true }, toestemmingNodig: ["Firefox"] }), <HoofdVenster />);
    expect(screen.getByRole("img", { name: "Vraagt je aandacht" })).toBeTruthy();
  });

  it("ends the onboarding with the preference", async () => {
    const r = await toon(beeldMet({ voorkeuren: { ingewerkt: false } }), <HoofdVenster />);
    expect(screen.queryByRole("navigation")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Sla over" }));
    expect(r.oproepen.find((o) => o.naam === "zet_voorkeur")?.args).toEqual({ naam: "ingewerkt", waarde: true });
  });

  it("keeps a celebration that arrives while a dialog is open and shows it after", async () => {
    const r = await toon(beeldMet({ voorkeuren: { ingewerkt: true } }), <HoofdVenster />);
    fireEvent.click(screen.getByRole("button", { name: /Doof de vlam/ }));
    expect(screen.getByRole("dialog", { name: "De vlam doven?" })).toBeTruthy();
    r.zend("viering", { rondesVandaag: 2, doel: 4, verdiendeMinuten: 0, doelGehaald: false, langePauze: false });
    expect(screen.queryByText("+1 ronde")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Blijf branden" }));
    expect(screen.getByRole("dialog", { name: "+1 ronde" })).toBeTruthy();
  });
});
