import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { beeldMet, metLijst, toon } from "../proef/brug";
import type { Beeld, GevondenApp, GevondenBrowser } from "../soorten/beeld";
import { SlotScherm } from "./SlotScherm";
import { vergeetBrowsers } from "./useBrowsers";

const CATALOGUS = [
  { naam: "X", domeinen: ["x.com", "twitter.com"], groep: "sociaal" },
  { naam: "Reddit", domeinen: ["reddit.com"], groep: "sociaal" },
];

const open = (deel: Parameters<typeof beeldMet>[0], antwoorden = {}) =>
  toon(beeldMet(deel), <SlotScherm actie={null} klaar={() => {}} />, { site_catalogus: () => CATALOGUS, ...antwoorden });

const browser = (id: string, deel: Partial<GevondenBrowser> = {}): GevondenBrowser => ({ id, naam: id, soort: "chromium", ondersteund: true, actief: false, toestemming: "nogNietGevraagd", plek: "toegankelijkheid", ...deel });

afterEach(() => vergeetBrowsers());

const vrij = { slot: { kluisDicht: false, hier: null }, bureaublad: metLijst([]) } satisfies Parameters<typeof beeldMet>[0];

describe("SlotScherm", () => {
  it("sends three typed addresses in one call and names the entry they completed", async () => {
    const r = await open(vrij, { sites_erbij: () => ["x.com", "twitter.com", "a.nl"] });
    fireEvent.change(screen.getByLabelText("Voeg een website toe"), { target: { value: "x.com, twitter.com;a.nl" } });
    fireEvent.click(screen.getByRole("button", { name: "Voeg toe" }));
    await act(async () => {});
    expect(r.oproepen.find((o) => o.naam === "sites_erbij")?.args).toEqual({ invoer: ["x.com", "twitter.com", "a.nl"] });
    expect(screen.getByRole("status").textContent).toBe("X staat nu aan.");
    expect((screen.getByLabelText("Voeg een website toe") as HTMLInputElement).value).toBe("");
  });

  it("keeps the field and selects it when the program refuses, with the focus in it", async () => {
    await open(vrij, { sites_erbij: () => { throw "Dat is geen website."; } });
    const veld = screen.getByLabelText("Voeg een website toe") as HTMLInputElement;
    fireEvent.change(veld, { target: { value: "??" } });
    const knop = screen.getByRole("button", { name: "Voeg toe" });
    knop.focus();
    fireEvent.click(knop);
    await act(async () => {});
    expect(screen.getByRole("status").textContent).toBe("Dat is geen website.");
    expect(veld.value).toBe("??");
    expect([veld.selectionStart, veld.selectionEnd]).toEqual([0, 2]);
    expect(document.activeElement).toBe(veld);
  });

  it("with the vault closed: tiles that are on are fixed, a whole group only after confirming", async () => {
    const r = await open({ slot: { kluisDicht: true }, bureaublad: metLijst(["reddit.com", "x.com"]) });
    expect(screen.getByRole("button", { name: "Reddit" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "X" }).hasAttribute("disabled")).toBe(false);
    expect(within(screen.getByRole("list", { name: "Eigen websites" })).getByRole("button", { name: "Haal x.com van de lijst: kan nu niet, de kluis is dicht" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Zet alles van Sociaal op slot" }));
    const blad = screen.getByRole("dialog", { name: "Alles van Sociaal op slot?" });
    expect(r.namen()).not.toContain("sites_erbij");
    fireEvent.click(within(blad).getByRole("button", { name: "Zet op slot" }));
    await act(async () => {});
    expect(r.oproepen.find((o) => o.naam === "sites_erbij")?.args).toEqual({ invoer: ["x.com", "twitter.com"] });
  });

  // An older state file holds the site in another spelling; the program gives each rule's form.
  it("a tile is on for its site in any stored spelling, and pressing it removes that spelling", async () => {
    const r = await open({ ...vrij, bureaublad: metLijst(["ｒｅｄｄｉｔ.com", "eigen.nl"], ["reddit.com", "eigen.nl"]) });
    const tegel = screen.getByRole("button", { name: "Reddit" });
    expect(tegel.getAttribute("aria-pressed")).toBe("true");
    const eigen = within(screen.getByRole("list", { name: "Eigen websites" })).getAllByRole("listitem");
    expect(eigen).toHaveLength(1);
    within(eigen[0]!).getByText("eigen.nl");
    expect(screen.queryByText("ｒｅｄｄｉｔ.com")).toBeNull();
    fireEvent.click(tegel);
    await act(async () => {});
    expect(r.oproepen.find((o) => o.naam === "sites_weg")?.args).toEqual({ sites: ["ｒｅｄｄｉｔ.com"] });
  });

  it("lists two apps with the same name, and an id in other case as on", async () => {
    const gevonden: GevondenApp[] = [
      { id: "spel.exe", naam: "Spel", pad: "C:\\a\\spel.exe", voorgesteld: false },
      { id: "spel2.exe", naam: "Spel", pad: "C:\\b\\spel2.exe", voorgesteld: false },
      { id: "Kladblok.EXE", naam: "Kladblok", pad: "C:\\k.exe", voorgesteld: true },
    ];
    await open({ ...vrij, apps: [{ id: "kladblok.exe", naam: "Kladblok" }] }, { apps_lijst: () => gevonden, app_icoon: () => null });
    fireEvent.click(screen.getByRole("button", { name: "Kies apps" }));
    await act(async () => {});
    const blad = screen.getByRole("dialog", { name: "Kies apps" });
    expect(within(blad).getAllByRole("switch", { name: "Spel" })).toHaveLength(2);
    expect(within(blad).getByRole("switch", { name: "Kladblok" }).getAttribute("aria-checked")).toBe("true");
    expect(within(blad).getByText("Vaak afleidend")).toBeTruthy();
    expect(within(blad).getByText("Alle andere apps")).toBeTruthy();
    fireEvent.change(within(blad).getByRole("searchbox", { name: "Zoek een app" }), { target: { value: "  zzz " } });
    expect(within(blad).getByText('Geen app gevonden voor "zzz".')).toBeTruthy();
  });

  it("disables every permission button while one browser is asked, and shows a locked unreadable browser as on", async () => {
    let antwoord: (s: string) => void = () => {};
    const lijst = [browser("chrome", { plek: "automatisering" }), browser("safari", { plek: "automatisering" }), browser("zen", { ondersteund: false })];
    await open({ ...vrij, apps: [{ id: "ZEN", naam: "Zen" }] }, { browsers: () => lijst, vraag_toestemming: () => new Promise((los) => (antwoord = los)) });
    const rij = (naam: string) => within(screen.getByRole("list", { name: "Browsers" })).getAllByRole("listitem").find((li) => li.textContent?.includes(naam))!;
    fireEvent.click(within(rij("chrome")).getByRole("button", { name: "Geef toestemming" }));
    expect(within(rij("chrome")).getByRole("button", { name: "Wacht op je antwoord" }).hasAttribute("disabled")).toBe(true);
    expect(within(rij("safari")).getByRole("button", { name: "Geef toestemming" }).hasAttribute("disabled")).toBe(true);
    expect(rij("zen").textContent).toContain("De hele browser staat als app op slot.");
    await act(async () => antwoord("gegeven"));
  });

  it("shows the browser list of the first visit at once on the next", async () => {
    const eerst = await open(vrij, { browsers: () => [browser("chrome", { toestemming: "nietNodig" })] });
    expect(screen.getByText("Websites gaan hier op slot.")).toBeTruthy();
    eerst.unmount();
    await toon(beeldMet(vrij as Partial<Beeld>), <SlotScherm actie={null} klaar={() => {}} />, { browsers: () => new Promise(() => {}) });
    expect(screen.getByText("Websites gaan hier op slot.")).toBeTruthy();
  });

  it("the action browsers focuses the browsers section, makes it flash and is done", async () => {
    const klaar = vi.fn();
    (await open(vrij, { browsers: () => [browser("edge")] })).unmount();
    await toon(beeldMet(vrij as Partial<Beeld>), <SlotScherm actie="browsers" klaar={klaar} />, { browsers: () => [browser("edge")] });
    const sectie = screen.getByRole("region", { name: "Browsers" });
    expect(klaar).toHaveBeenCalled();
    expect(sectie.classList.contains("flits")).toBe(true);
    expect(document.activeElement?.textContent).toBe("Geef toestemming");
  });

  it.each([
    ["the user has moved nowhere", false, () => screen.getByRole("button", { name: "Geef toestemming" })],
    ["the user moved the focus meanwhile", true, () => screen.getByLabelText("Voeg een website toe")],
  ])("on a first visit the action browsers focuses the first button when the list arrives, unless %s", async (_, verplaatst, focus) => {
    let lijst: (l: GevondenBrowser[]) => void = () => {};
    const klaar = vi.fn();
    await toon(beeldMet(vrij as Partial<Beeld>), <SlotScherm actie="browsers" klaar={klaar} />, { browsers: () => new Promise((los) => (lijst = los)) });
    expect(klaar).toHaveBeenCalled();
    screen.getByText("Browsers op deze computer zoeken");
    if (verplaatst) screen.getByLabelText("Voeg een website toe").focus();
    await act(async () => lijst([browser("zen")]));
    expect(document.activeElement).toBe(focus());
  });

  describe("a note that comes or goes above the visible part keeps the view still", () => {
    // A page whose vault note sits 100 px into the content and the permission card 160 px, each
    // 40 px high, rows 18 px apart.
    const BOVEN = { ".slot-kluis": 100, ".slot-toestemming": 160 } as Record<string, number>;
    let pagina: HTMLElement;
    beforeEach(() => {
      vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
        const kiezer = Object.keys(BOVEN).find((k) => this.matches(k));
        const top = kiezer ? BOVEN[kiezer]! - (pagina?.scrollTop ?? 0) : 0;
        return { top, height: kiezer ? 40 : 0, bottom: top + 40, left: 0, right: 0, width: 0, x: 0, y: top, toJSON: () => ({}) } as DOMRect;
      });
    });
    afterEach(() => {
      vi.restoreAllMocks();
      vi.unstubAllGlobals();
    });

    const metNoten = (kluisDicht: boolean, toestemmingNodig: string[]) => beeldMet({ ...vrij, slot: { kluisDicht }, toestemmingNodig });

    it.each([
      ["the vault note, scrolled past it", false, 600, metNoten(true, []), 658],
      ["the permission card, scrolled past it", false, 600, metNoten(false, ["Zen"]), 658],
      ["both at once", false, 600, metNoten(true, ["Zen"]), 716],
      ["the vault note, while it is in view", false, 60, metNoten(true, []), 60],
      // The web view's own scroll anchoring moves the page; a second move would be one too many.
      ["the vault note, in a web view that anchors the scroll itself", true, 600, metNoten(true, []), 600],
    ])("%s", async (_, ankert, van, met, naar) => {
      vi.stubGlobal("CSS", { supports: (eigenschap: string) => ankert && eigenschap === "overflow-anchor" });
      const r = await toon(metNoten(false, []), <SlotScherm actie={null} klaar={() => {}} />);
      pagina = r.container.querySelector<HTMLElement>(".slot-scherm")!;
      pagina.querySelector<HTMLElement>(".slot-kolom")!.style.rowGap = "18px";
      pagina.scrollTop = van;
      r.zend("beeld", met);
      expect(pagina.scrollTop).toBe(naar);
      r.zend("beeld", metNoten(false, []));
      expect(pagina.scrollTop).toBe(van);
    });
  });

  it("asks before switching the safety net off", async () => {
    const r = await open({ ...vrij, slot: { vangnetActief: true }, staat: { vangnetUitVanaf: null } });
    fireEvent.click(screen.getByRole("button", { name: "Zet uit (24 uur bedenktijd)" }));
    fireEvent.click(within(screen.getByRole("dialog", { name: "Vangnet uitzetten?" })).getByRole("button", { name: "Vraag uitzetten aan" }));
    await act(async () => {});
    expect(r.namen()).toContain("vangnet_uit_aanvragen");
  });
});
