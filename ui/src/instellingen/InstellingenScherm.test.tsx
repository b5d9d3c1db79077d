import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Bron } from "../bron/Bron";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { beeldMet, proefBrug, toon } from "../proef/brug";
import type { Config } from "../soorten/beeld";
import { actieveSectie, InstellingenScherm } from "./InstellingenScherm";

const open = (deel: Parameters<typeof beeldMet>[0] = {}, antwoorden = {}) => toon(beeldMet(deel), <InstellingenScherm actie={null} klaar={() => {}} />, antwoorden);
const gestuurd = (r: Awaited<ReturnType<typeof open>>) => r.oproepen.filter((o) => o.naam === "wijzig_config").map((o) => (o.args as { config: Config }).config);
const vrij = { staat: { phase: "atHearth" as const }, slot: { kluisDicht: false, reden: null } };

describe("InstellingenScherm", () => {
  beforeEach(() => vi.useFakeTimers({ shouldAdvanceTime: true }));
  afterEach(() => vi.useRealTimers());

  it("two quick steps on the focus length send 26 and then 27 while the snapshot still says 25", async () => {
    const r = await open(vrij);
    const stapper = screen.getByRole("group", { name: "Focusduur: fijn afstellen" });
    fireEvent.click(within(stapper).getByRole("button", { name: "Meer" }));
    fireEvent.click(within(stapper).getByRole("button", { name: "Meer" }));
    await act(async () => {});
    expect(gestuurd(r).map((c) => c.focusMinutes)).toEqual([26, 27]);
    // Once the pending change has lapsed, an edit builds on the snapshot again.
    await act(async () => vi.advanceTimersByTime(400));
    fireEvent.click(within(stapper).getByRole("button", { name: "Minder" }));
    await act(async () => {});
    expect(gestuurd(r).at(-1)?.focusMinutes).toBe(24);
  });

  it.each([
    ["Focusduur", 240, "Meer"],
    ["Korte pauze", 1, "Minder"],
    ["Lange pauze", 240, "Meer"],
  ])("the %s stepper stops at %i", async (titel, grens, knop) => {
    const sleutel = { Focusduur: "focusMinutes", "Korte pauze": "shortBreakMinutes", "Lange pauze": "longBreakMinutes" }[titel]!;
    await open({ ...vrij, staat: { ...vrij.staat, config: { [sleutel]: grens } } });
    const stapper = screen.getByRole("group", { name: `${titel}: fijn afstellen` });
    expect(within(stapper).getByRole("button", { name: knop }).hasAttribute("disabled")).toBe(true);
    expect(within(screen.getByRole("radiogroup", { name: titel })).queryByRole("radio", { checked: true })).toBeNull();
  });

  it("stores a typed time only when it is one: 7:5 nothing, 7:05 425", async () => {
    const r = await open({ ...vrij, staat: { ...vrij.staat, config: { slotModus: "schema", uitweg: "sommen", tijdvakken: [{ id: "a", dagen: [2], startMinuut: 720, eindMinuut: 735 }] } } });
    const rij = screen.getByRole("listitem", { name: "Openingstijd 1" });
    const van = within(rij).getByLabelText("Open van");
    fireEvent.focus(van);
    fireEvent.change(van, { target: { value: "7:5" } });
    fireEvent.blur(van);
    expect(gestuurd(r)).toEqual([]);
    fireEvent.focus(van);
    fireEvent.change(van, { target: { value: "7:05" } });
    expect(within(rij).getByText("Ma · 5 u 10 m open.")).toBeTruthy();
    fireEvent.keyDown(van, { key: "Enter" });
    fireEvent.blur(van);
    await act(async () => {});
    expect(gestuurd(r).map((c) => c.tijdvakken[0]!.startMinuut)).toEqual([425]);
  });

  // Minutes outside the day (another device, a state file) show as no time: wrapped into the day
  // they would name a time under the sentence that the opening time does not count. Focusing and
  // leaving such a field stores nothing.
  it.each<[string, number, number, string, string]>([
    ["before the day", -55, -40, "", ""],
    ["days on", 3000, 3060, "", ""],
    ["far on", 1e9, 1e9 + 60, "", ""],
    ["an end at minute 1440", 1380, 1440, "23:00", ""],
    ["a fraction of a minute", 600.5, 700, "", "11:40"],
    ["the day's first and last minute", 0, 1439, "00:00", "23:59"],
  ])("an opening time %s shows its fields as %j and %j", async (_, startMinuut, eindMinuut, van, tot) => {
    const r = await open({ ...vrij, staat: { ...vrij.staat, config: { slotModus: "schema", uitweg: "sommen", tijdvakken: [{ id: "a", dagen: [2], startMinuut, eindMinuut }] } } });
    const rij = screen.getByRole("listitem", { name: "Openingstijd 1" });
    const velden = [within(rij).getByLabelText("Open van") as HTMLInputElement, within(rij).getByLabelText("Tot") as HTMLInputElement];
    expect(velden.map((v) => v.value)).toEqual([van, tot]);
    for (const v of velden) {
      fireEvent.focus(v);
      expect(v.value).toBe(v === velden[0] ? van : tot);
      fireEvent.blur(v);
    }
    await act(async () => {});
    expect(gestuurd(r)).toEqual([]);
  });

  it.each([
    ["leaving the screen stores it", false, [425]],
    ["the vault closing drops it", true, []],
  ])("a typed time not yet stored: %s", async (_, kluisSluit, verwacht) => {
    const deel = { ...vrij, staat: { ...vrij.staat, config: { slotModus: "schema" as const, uitweg: "kluis" as const, tijdvakken: [{ id: "a", dagen: [2], startMinuut: 720, eindMinuut: 735 }] } } };
    const r = await open(deel);
    const van = within(screen.getByRole("listitem", { name: "Openingstijd 1" })).getByLabelText("Open van");
    fireEvent.focus(van);
    fireEvent.change(van, { target: { value: "7:05" } });
    if (kluisSluit) {
      await r.zend("beeld", beeldMet({ ...deel, slot: { kluisDicht: true, reden: { soort: "gesloten", open: null } } }));
      const rij = screen.getByRole("listitem", { name: "Openingstijd 1" });
      expect((within(rij).getByLabelText("Open van") as HTMLInputElement).value).toBe("12:00");
      expect(within(rij).getByLabelText("Open van").hasAttribute("disabled")).toBe(true);
    }
    r.unmount();
    await act(async () => {});
    expect(gestuurd(r).map((c) => c.tijdvakken[0]!.startMinuut)).toEqual(verwacht);
  });

  it("with 1,200 opening times draws only the rows in view, and a row removed by keyboard hands the focus on", async () => {
    const veel = Array.from({ length: 1200 }, (_, i) => ({ id: `t${i}`, dagen: [2], startMinuut: 600, eindMinuut: 700 }));
    const r = await open({ ...vrij, staat: { ...vrij.staat, config: { slotModus: "schema", uitweg: "sommen", tijdvakken: veel } } });
    const rijen = within(screen.getByRole("list", { name: "Je openingstijden" })).getAllByRole("listitem");
    expect(rijen.length).toBeLessThan(30);
    expect(rijen[0]!.getAttribute("aria-setsize")).toBe("1200");
    const weg = (n: number) => within(screen.getByRole("listitem", { name: `Openingstijd ${n}` })).getByRole("button", { name: "Verwijder openingstijd" });
    weg(2).focus();
    fireEvent.click(weg(2));
    await act(async () => {});
    expect(gestuurd(r).at(-1)!.tijdvakken.map((t) => t.id).slice(0, 3)).toEqual(["t0", "t2", "t3"]);
    expect(document.activeElement).toBe(weg(2));
  });

  it("the vault is unavailable while no opening time counts, and asks before it is chosen", async () => {
    const kort = [{ id: "a", dagen: [2], startMinuut: 720, eindMinuut: 730 }];
    const r = await open({ ...vrij, staat: { ...vrij.staat, config: { slotModus: "schema", uitweg: "sommen", tijdvakken: kort } } });
    const kluis = screen.getByRole("radio", { name: /Kluis/ });
    expect(kluis.getAttribute("aria-disabled")).toBe("true");
    expect(kluis.textContent).toContain("Kan pas als er minstens één openingstijd staat; anders kom je er nooit meer bij.");
    fireEvent.click(kluis);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(gestuurd(r)).toEqual([]);
  });

  it("with the safety net on, start at login stays on and says why", async () => {
    const brug = proefBrug(beeldMet({ ...vrij, meestartenVast: "Blijft aan zolang je vangnet aan staat" }));
    brug.b.autostart.staatAan = async () => true;
    render(<Bron><InstellingenScherm actie={null} klaar={() => {}} /></Bron>);
    await act(async () => {});
    expect(screen.getByText("Blijft aan zolang je vangnet aan staat. Zonder Torvel is er na een herstart geen slot.")).toBeTruthy();
    expect(screen.getByRole("switch", { name: "Start bij inloggen" }).hasAttribute("disabled")).toBe(true);
  });

  // A refused switch says nothing of how start at login stands: the program may have put it on
  // meanwhile (it keeps it on for the safety net), or failed to put it back after switching it off.
  // The switch shows what the entry says after the refusal.
  it.each([
    ["on, while the program put it on meanwhile", false, true, true],
    ["on, the entry unwritable", false, false, false],
    ["off, and it could not be put back on", true, false, false],
    ["off, it stayed on", true, true, true],
  ])("a refused switch %s shows how it stands", async (_, begin, daarna, getoond) => {
    const brug = proefBrug(beeldMet({ ...vrij, meestartenVast: null }));
    let bestand = begin;
    brug.b.autostart.staatAan = async () => bestand;
    brug.b.autostart.zet = async () => {
      bestand = daarna;
      throw "Dat lukte niet. Probeer het nog eens.";
    };
    render(<Bron><InstellingenScherm actie={null} klaar={() => {}} /></Bron>);
    await act(async () => {});
    const schakelaar = screen.getByRole("switch", { name: "Start bij inloggen" });
    expect(schakelaar.getAttribute("aria-checked")).toBe(String(begin));
    fireEvent.click(schakelaar);
    await act(async () => {});
    expect(schakelaar.getAttribute("aria-checked")).toBe(String(getoond));
  });

  it("a refusal that comes after a later switch leaves that switch shown", async () => {
    const brug = proefBrug(beeldMet({ ...vrij, meestartenVast: null }));
    let bestand = false;
    const antwoorden: (() => void)[] = [];
    brug.b.autostart.staatAan = async () => bestand;
    brug.b.autostart.zet = (aan) =>
      new Promise((ja, nee) =>
        antwoorden.push(() => {
          if (aan) return nee("Dat lukte niet. Probeer het nog eens.");
          bestand = false;
          ja();
        }),
      );
    render(<Bron><InstellingenScherm actie={null} klaar={() => {}} /></Bron>);
    await act(async () => {});
    const schakelaar = screen.getByRole("switch", { name: "Start bij inloggen" });
    fireEvent.click(schakelaar);
    fireEvent.click(schakelaar);
    fireEvent.click(schakelaar);
    expect(schakelaar.getAttribute("aria-checked")).toBe("true");
    // The first is refused after the second went in; the third, on, is still on its way.
    await act(async () => antwoorden[1]!());
    await act(async () => antwoorden[0]!());
    expect(schakelaar.getAttribute("aria-checked")).toBe("true");
    // The last is refused while the program kept it on meanwhile.
    bestand = true;
    await act(async () => antwoorden[2]!());
    expect(schakelaar.getAttribute("aria-checked")).toBe("true");
  });
});

describe("actieveSectie", () => {
  it.each<[string, number[], number, number, number, number]>([
    ["at the top the first", [0, 400, 900], 0, 1500, 500, 0],
    ["half way the line has moved down", [-300, 100, 600], 500, 1500, 500, 1],
    ["at the bottom the last, though it never reaches the top", [-900, -500, 100], 1000, 1500, 500, 2],
    ["a page that cannot scroll", [0, 200], 0, 500, 500, 0],
  ])("%s", (_, toppen, scrollTop, scrollHeight, clientHeight, actief) => {
    expect(actieveSectie(toppen, 0, scrollTop, scrollHeight, clientHeight)).toBe(actief);
  });
});
