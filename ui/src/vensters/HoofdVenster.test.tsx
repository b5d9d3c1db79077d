import { readFileSync } from "node:fs";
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
