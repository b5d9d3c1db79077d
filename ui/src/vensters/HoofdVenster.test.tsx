import { readFileSync } from "node:fs";
import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ONBEREIKBAAR_NA } from "../bron/Bron";
import { beeldMet, toon } from "../proef/brug";
import { HoofdVenster } from "./HoofdVenster";

const thuis = () => beeldMet({ voorkeuren: { ingewerkt: true }, staat: { phase: "atHearth", roundStartedAt: null, roundEndsAt: null } });
const titel = () => screen.getByRole("banner").querySelector("h1")!.textContent;

afterEach(() => vi.useRealTimers());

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

  it("lets only the rail's own style rules reach its buttons, so that each one can be clicked", async () => {
    // The page's style sheets together, as the program serves them (the test run leaves CSS imports
    // empty, so they are read from disk).
    const bladen = Object.keys(import.meta.glob("../**/*.css")).map((pad) => readFileSync(new URL(pad, import.meta.url), "utf8"));
    const stijl = document.createElement("style");
    stijl.textContent = bladen.join("\n");
    document.head.append(stijl);
    let gewoon: HTMLButtonElement | undefined;
    try {
      await toon(thuis(), <HoofdVenster />);
      const regels = (lijst: CSSRuleList): CSSStyleRule[] =>
        [...lijst].flatMap((r) => ("selectorText" in r ? [r as CSSStyleRule] : "cssRules" in r ? regels((r as CSSGroupingRule).cssRules) : []));
      const alle = regels(stijl.sheet!.cssRules);
      const raakt = (k: Element, r: CSSStyleRule) => {
        try {
          return k.matches(r.selectorText);
        } catch {
          return false;
        }
      };
      // Beyond the rail's own rules, a rail button is styled as any button is: a screen's rules
      // that reached one (a class named after its screen) could make it unclickable.
      gewoon = document.body.appendChild(document.createElement("button"));
      const vreemd = (k: Element) => alle.filter((r) => raakt(k, r) && !r.selectorText.includes("rail")).map((r) => r.selectorText);
      const knoppen = within(screen.getByRole("navigation", { name: "Schermen" })).getAllByRole("button");
      const zoals = vreemd(gewoon);
      expect(knoppen.map((k) => [k.textContent, vreemd(k)])).toEqual(knoppen.map((k) => [k.textContent, zoals]));
    } finally {
      stijl.remove();
      gewoon?.remove();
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

  it("opens a celebration when it comes, over a dialog too, and a new one replaces it", async () => {
    const r = await toon(beeldMet({ voorkeuren: { ingewerkt: true } }), <HoofdVenster />);
    fireEvent.click(screen.getByRole("button", { name: /Doof de vlam/ }));
    const blijf = screen.getByRole("button", { name: "Blijf branden" });
    expect(document.activeElement).toBe(blijf);
    r.zend("viering", { rondesVandaag: 2, doel: 4, verdiendeMinuten: 10, doelGehaald: false, langePauze: false });
    const eerste = screen.getByRole("dialog", { name: "+1 ronde" });
    expect(screen.getByText("+10 min scroll-tegoed")).toBeTruthy();
    expect(document.activeElement).toBe(within(eerste).getByRole("button", { name: "Verder" }));
    // The keys are the celebration's: Tab stays, and Escape leaves the sheet beneath alone.
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(document.activeElement!.textContent).toBe("Verder");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getByRole("dialog", { name: "De vlam doven?" })).toBeTruthy();

    r.zend("viering", { rondesVandaag: 3, doel: 4, verdiendeMinuten: 0, doelGehaald: false, langePauze: false });
    expect(screen.getAllByRole("dialog", { name: "+1 ronde" })).toHaveLength(1);
    expect(screen.queryByText("+10 min scroll-tegoed")).toBeNull();
  });

  describe("nothing behind a dialog takes the focus", () => {
    const ronde = { config: { slotModus: "verdienen" as const } };
    // The lock of earning mode out of a round: shut until credit opens it.
    const verdient = { reden: { soort: "altijd" as const }, hier: { soort: "altijd" as const }, sleutelBlokkade: { soort: "nietNodig" as const } };
    it.each([
      [
        "a round that ends under the confirmation",
        beeldMet({ voorkeuren: { ingewerkt: true }, staat: ronde }),
        () => fireEvent.click(screen.getByRole("button", { name: /Doof de vlam/ })),
        "Blijf branden",
        beeldMet({ voorkeuren: { ingewerkt: true }, staat: { ...ronde, phase: "awaitingHearth", roundStartedAt: null, roundEndsAt: null } }),
        "Haal je beloning op",
        () => fireEvent.keyDown(document.activeElement!, { key: "Escape" }),
      ],
      [
        "a pause that ends under the redeem dialog",
        beeldMet({ voorkeuren: { ingewerkt: true }, pauzeActief: true, slot: verdient, staat: { ...ronde, phase: "atHearth", roundStartedAt: null, roundEndsAt: null, pauseEndsAt: Date.now() + 60_000 } }),
        () => fireEvent.click(screen.getByRole("button", { name: /scroll-tegoed verdiend/ })),
        "Open het slot 10 min",
        beeldMet({ voorkeuren: { ingewerkt: true }, pauzeActief: false, slot: verdient, staat: { ...ronde, phase: "atHearth", roundStartedAt: null, roundEndsAt: null, pauseEndsAt: null } }),
        "Ontsteek de vlam",
        () => fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Sluit" })),
      ],
    ])("%s: the action waits and takes the focus once the dialog closes", async (_, voor, open, inBlad, na, actie, sluit) => {
      const r = await toon(voor, <HoofdVenster />);
      open();
      const blad = screen.getByRole("dialog");
      expect(document.activeElement).toBe(within(blad).getByRole("button", { name: new RegExp(inBlad) }));
      r.zend("beeld", na);
      const knop = screen.getByRole("button", { name: new RegExp(actie) });
      expect(document.activeElement).toBe(within(blad).getByRole("button", { name: new RegExp(inBlad) }));
      sluit();
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(document.activeElement).toBe(knop);
    });
  });

  it("says so when the program stays out of reach, disables every control, and comes back by itself", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const r = await toon(beeldMet({ voorkeuren: { ingewerkt: true } }), <HoofdVenster />);
    const doof = screen.getByRole("button", { name: /Doof de vlam/ });
    const rail = within(screen.getByRole("navigation", { name: "Schermen" })).getAllByRole("button");
    // A channel that is lost for a moment passes unnoticed.
    r.kanaal(false);
    act(() => void vi.advanceTimersByTime(ONBEREIKBAAR_NA - 1));
    r.kanaal(true);
    r.kanaal(false);
    act(() => void vi.advanceTimersByTime(ONBEREIKBAAR_NA - 1));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(doof.matches(":disabled")).toBe(false);
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.getByRole("alert").textContent).toContain("Torvel is niet bereikbaar.");
    expect([doof, ...rail].filter((k) => !k.matches(":disabled"))).toEqual([]);

    r.kanaal(true);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(doof.matches(":disabled")).toBe(false);
    fireEvent.click(doof);
    expect(screen.getByRole("dialog", { name: "De vlam doven?" })).toBeTruthy();
  });

  it("while the program is out of reach no key does what its disabled control would; once back they do", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const r = await toon(beeldMet({ voorkeuren: { ingewerkt: true } }), <HoofdVenster />);
    const toets = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { cancelable: true, ...init })));
    fireEvent.click(screen.getByRole("button", { name: /Doof de vlam/ }));
    r.kanaal(false);
    act(() => void vi.advanceTimersByTime(ONBEREIKBAAR_NA));
    screen.getByRole("alert");

    // The dialog's close button, the rail and the celebration's Verder are all disabled.
    toets({ key: "Escape" });
    expect(screen.getByRole("dialog", { name: "De vlam doven?" })).toBeTruthy();
    toets({ code: "Digit2", key: "2", ctrlKey: true });
    expect(titel()).toBe("Torvel");
    r.zend("viering", { rondesVandaag: 2, doel: 4, verdiendeMinuten: 0, doelGehaald: false, langePauze: false });
    act(() => void vi.advanceTimersByTime(500));
    toets({ key: "Enter" });
    act(() => void vi.advanceTimersByTime(400));
    expect(screen.getByRole("dialog", { name: "+1 ronde" })).toBeTruthy();

    r.kanaal(true);
    toets({ key: "Enter" });
    act(() => void vi.advanceTimersByTime(400));
    expect(screen.queryByRole("dialog", { name: "+1 ronde" })).toBeNull();
    toets({ key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "De vlam doven?" })).toBeNull();
    toets({ code: "Digit2", key: "2", ctrlKey: true });
    expect(titel()).toBe("Slot");
  });
});
