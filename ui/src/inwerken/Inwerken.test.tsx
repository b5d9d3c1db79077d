import { act, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ONBEREIKBAAR_NA } from "../bron/Bron";
import catalogus from "../mock/catalogus.json";
import { beeldMet, metLijst, toon } from "../proef/brug";
import { vergeetBrowsers } from "../slot/useBrowsers";
import type { CatalogusRij, GevondenBrowser, Platform } from "../soorten/beeld";
import { Inwerken } from "./Inwerken";
import { beginKeuze, buur, tegelWijziging, tellendeStappen, websiteTegels } from "./stappen";

const rijen = catalogus as CatalogusRij[];
const rust = { staat: { phase: "atHearth" as const, roundStartedAt: null, roundEndsAt: null, pauseEndsAt: null } };

describe("steps and tiles", () => {
  it.each<[Platform, boolean, string[]]>([
    ["windows", true, ["welkom", "werking", "slot", "blijf", "telefoon"]],
    ["macos", true, ["welkom", "werking", "slot", "toestemming", "blijf", "telefoon"]],
    ["macos", false, ["welkom", "werking", "slot", "blijf", "telefoon"]],
  ])("on %s with sites %s", (platform, sites, ids) => {
    expect(tellendeStappen(platform, sites).map((s) => s.id)).toEqual(ids);
  });

  it.each([
    ["slot", 1, true, "toestemming"],
    ["slot", 1, false, "blijf"],
    ["blijf", -1, false, "slot"],
    ["blijf", -1, true, "toestemming"],
    ["welkom", -1, true, null],
    ["telefoon", 1, true, null],
  ] as const)("on macOS from %s by %s with sites %s: %s", (van, richting, sites, naar) => {
    expect(buur(van, richting, "macos", sites)).toBe(naar);
  });

  it("puts the best-known sites first and stops at twelve", () => {
    const tegels = websiteTegels(rijen);
    expect(tegels).toHaveLength(12);
    expect(tegels.slice(0, 5).map((t) => t.naam)).toEqual(["Instagram", "TikTok", "YouTube", "X", "Reddit"]);
    expect(tegels.every((t) => t.domeinen.every((d) => !d.includes("/")))).toBe(true);
  });

  it("chooses the tiles already on the list, else the five most distracting", () => {
    const tegels = websiteTegels(rijen);
    const lijst = (...sites: string[]) => ({ sites, vormen: sites });
    expect([...beginKeuze(tegels, lijst())]).toEqual(["Instagram", "TikTok", "YouTube", "X", "Reddit"]);
    expect([...beginKeuze(tegels, lijst("x.com", "twitter.com", "youtube.com", "instagram.com"))].sort()).toEqual(["Instagram", "X", "YouTube"]);
    expect(tegelWijziging(tegels, new Set(["YouTube"]), lijst("x.com", "youtube.com", "eigen.nl"))).toEqual({ weg: ["x.com"], erbij: ["youtube.com"] });
    // A list from an earlier version holds a tile's site in another spelling: the tile is on, and
    // the stored spelling is what goes out.
    const oud = { sites: ["ｙｏｕｔｕｂｅ.com", "eigen.nl", "ｘ.com"], vormen: ["youtube.com", "eigen.nl", "x.com"] };
    expect([...beginKeuze(tegels, oud)]).toEqual(["YouTube"]);
    expect(tegelWijziging(tegels, new Set(["X"]), oud)).toEqual({ weg: ["ｙｏｕｔｕｂｅ.com"], erbij: ["x.com", "twitter.com"] });
  });
});

describe("Inwerken", () => {
  afterEach(() => {
    vergeetBrowsers();
    vi.useRealTimers();
  });
  const beeldMetLijst = (sites: string[], extra = {}) => beeldMet({ ...rust, bureaublad: metLijst(sites), handmatig: true, ...extra });
  const antwoorden = { site_catalogus: () => rijen, sites_erbij: (a: Record<string, unknown> | undefined) => a?.invoer };

  it("Sla over sends only the end", async () => {
    const klaar = vi.fn();
    const r = await toon(beeldMetLijst(["youtube.com"]), <Inwerken klaar={klaar} />, antwoorden);
    fireEvent.click(screen.getByRole("button", { name: "Sla over" }));
    expect(klaar).toHaveBeenCalledOnce();
    expect(r.namen()).toEqual([]);
  });

  it("an unchosen tile that was on the list goes out when the step's button is pressed", async () => {
    const r = await toon(beeldMetLijst(["youtube.com", "x.com", "twitter.com"]), <Inwerken klaar={() => {}} />, antwoorden);
    fireEvent.click(screen.getByRole("button", { name: "Hoe werkt het?" }));
    fireEvent.click(screen.getByRole("button", { name: "Kies wat op slot gaat" }));
    screen.getByText("2 websites op slot");
    fireEvent.click(screen.getByRole("button", { name: "X", pressed: true }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Zet 1 website op slot" })));
    expect(r.oproepen.filter((o) => o.naam === "sites_weg" || o.naam === "sites_erbij").map((o) => [o.naam, o.args])).toEqual([
      ["sites_weg", { sites: ["x.com", "twitter.com"] }],
      ["sites_erbij", { invoer: ["youtube.com"] }],
    ]);
    screen.getByRole("region", { name: "Blijf erbij" });
  });

  it.each([
    ["six rules of five sites", ["instagram.com", "tiktok.com", "youtube.com", "x.com", "twitter.com", "reddit.com"], "5 websites op slot", "Zet 5 websites op slot"],
    ["a site's second domain alone and an own rule", ["twitter.com", "eigen.nl"], "2 websites op slot", "Verder zonder websites"],
    ["both domains of one site", ["x.com", "twitter.com"], "1 website op slot", "Zet 1 website op slot"],
  ])("counts websites as the lock screen does: %s", async (_, sites, chip, knop) => {
    await toon(beeldMetLijst(sites), <Inwerken klaar={() => {}} />, antwoorden);
    fireEvent.click(screen.getByRole("button", { name: "Hoe werkt het?" }));
    fireEvent.click(screen.getByRole("button", { name: "Kies wat op slot gaat" }));
    expect(screen.getByText(chip)).toBeTruthy();
    expect(screen.getByRole("button", { name: knop })).toBeTruthy();
  });

  it("Later kiezen removes nothing", async () => {
    const r = await toon(beeldMetLijst(["youtube.com"]), <Inwerken klaar={() => {}} />, antwoorden);
    fireEvent.click(screen.getByRole("button", { name: "Hoe werkt het?" }));
    fireEvent.click(screen.getByRole("button", { name: "Kies wat op slot gaat" }));
    fireEvent.click(screen.getByRole("button", { name: "Later kiezen" }));
    expect(r.namen()).toEqual([]);
    screen.getByRole("region", { name: "Blijf erbij" });
  });

  it.each([
    ["by button", true, "Ontsteek je eerste vlam", ["start_ronde"]],
    ["in strict chip mode", false, "Naar je vlam", []],
  ])("the last step %s", async (_, handmatig, knop, opdrachten) => {
    const klaar = vi.fn();
    const r = await toon(beeldMetLijst([], { handmatig }), <Inwerken klaar={klaar} />, antwoorden);
    for (const k of ["Hoe werkt het?", "Kies wat op slot gaat", "Later kiezen", "Bijna klaar"]) {
      fireEvent.click(screen.getByRole("button", { name: k }));
      await act(async () => {});
    }
    fireEvent.click(screen.getByRole("button", { name: new RegExp(`^${knop}`) }));
    await act(async () => {});
    expect(klaar).toHaveBeenCalledOnce();
    expect(r.namen().filter((n) => n !== "sites_erbij" && n !== "sites_weg")).toEqual(opdrachten);
  });

  it("on macOS the permission step shows the browser that follows another, and sends to the settings once asked", async () => {
    const browser = (id: string, actief: boolean): GevondenBrowser => ({ id, naam: id, soort: "toegankelijkheid", ondersteund: true, actief, toestemming: "nogNietGevraagd", plek: "toegankelijkheid" });
    const lijst = [browser("Firefox", false), browser("Zen", true)];
    const r = await toon(beeldMetLijst(["youtube.com"], { app: { platform: "macos" } }), <Inwerken klaar={() => {}} />, {
      ...antwoorden,
      browsers: () => lijst,
      vraag_toestemming: () => "nogNietGevraagd",
    });
    for (const k of ["Hoe werkt het?", "Kies wat op slot gaat", "Later kiezen"]) fireEvent.click(screen.getByRole("button", { name: k }));
    await act(async () => {});
    const rij = (naam: string) => screen.getByText(naam).closest("li")!;
    expect(rij("Firefox").textContent).toContain("Gaat mee met de toestemming voor Zen.Volgt vanzelf");
    expect(screen.getByRole("button", { name: "Later regelen" })).toBeTruthy();
    await act(async () => fireEvent.click(within(rij("Zen")).getByRole("button", { name: "Geef toestemming" })));
    expect(rij("Zen").textContent).toContain("Zet het schuifje bij Torvel aan, bij Privacy en beveiliging onder Toegankelijkheid.");
    expect(rij("Firefox").textContent).toContain("Volgt vanzelf");
    const instellingen = within(rij("Zen")).getByRole("button", { name: "Open instellingen" });
    expect(instellingen.classList.contains("prominent")).toBe(true);
    await act(async () => fireEvent.click(instellingen));
    expect(r.oproepen.filter((o) => o.naam.includes("toestemming")).map((o) => [o.naam, o.args])).toEqual([
      ["vraag_toestemming", { id: "Zen" }],
      ["open_toestemmingen", { id: "Zen" }],
    ]);
  });

  it("Enter goes forward, but presses the focused back button while focus rings show; Escape goes back", async () => {
    await toon(beeldMetLijst([]), <Inwerken klaar={() => {}} />, antwoorden);
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", cancelable: true })));
    screen.getByRole("region", { name: "Zo werkt het" });
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })));
    screen.getByRole("region", { name: "Focus wordt een ritueel" });
    fireEvent.click(screen.getByRole("button", { name: "Hoe werkt het?" }));
    document.documentElement.classList.add("toetsen");
    const terug = screen.getByRole("button", { name: "Terug" });
    terug.focus();
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", cancelable: true })));
    screen.getByRole("region", { name: "Zo werkt het" });
    document.documentElement.classList.remove("toetsen");
  });

  const enter = () => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", cancelable: true })));
  const escape = () => act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", cancelable: true })));

  it("while Torvel is out of reach Enter and Escape do nothing, as the disabled buttons; once back they work", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const r = await toon(beeldMetLijst([]), <Inwerken klaar={() => {}} />, antwoorden);
    fireEvent.click(screen.getByRole("button", { name: "Hoe werkt het?" }));
    fireEvent.click(screen.getByRole("button", { name: "Kies wat op slot gaat" }));
    r.kanaal(false);
    act(() => void vi.advanceTimersByTime(ONBEREIKBAAR_NA));
    expect(screen.getByRole("button", { name: "Zet 5 websites op slot" }).matches(":disabled")).toBe(true);
    enter();
    enter();
    escape();
    screen.getByRole("region", { name: "Kies wat op slot gaat" });
    expect(r.namen()).toEqual([]);

    r.kanaal(true);
    escape();
    screen.getByRole("region", { name: "Zo werkt het" });
    enter();
    screen.getByRole("region", { name: "Kies wat op slot gaat" });
  });

  it.each([
    ["sites_weg", ["x.com", "twitter.com"], "X", "Verder zonder websites"],
    ["sites_erbij", [], null, "Zet 5 websites op slot"],
  ])("a refused %s keeps the step and the choice and says so; the next press carries on", async (opdracht, sites, uit, knop) => {
    let weiger = true;
    const r = await toon(beeldMetLijst(sites), <Inwerken klaar={() => {}} />, {
      ...antwoorden,
      [opdracht]: (a: Record<string, unknown> | undefined) => {
        if (weiger) throw "Geen verbinding met Torvel.";
        return a?.invoer ?? null;
      },
    });
    fireEvent.click(screen.getByRole("button", { name: "Hoe werkt het?" }));
    fireEvent.click(screen.getByRole("button", { name: "Kies wat op slot gaat" }));
    if (uit) fireEvent.click(screen.getByRole("button", { name: uit, pressed: true }));
    const gekozen = () => screen.queryAllByRole("button", { pressed: true }).map((t) => t.textContent);
    const voor = gekozen();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: knop })));
    screen.getByRole("region", { name: "Kies wat op slot gaat" });
    expect(screen.getByRole("alert").textContent).toBe("Je websites staan nog niet op slot. Je keuze is bewaard; probeer het zo nog eens.");
    expect(screen.getByRole("status").textContent).toBe("Geen verbinding met Torvel.");
    expect(gekozen()).toEqual(voor);

    weiger = false;
    await act(async () => enter());
    screen.getByRole("region", { name: "Blijf erbij" });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(r.namen().filter((n) => n === opdracht)).toHaveLength(2);
  });

  // Torvel hangs: the call is sent and not answered. The user goes back meanwhile, and the answer
  // that comes then leaves the user where they are; the step shows what it did once they return.
  it.each([
    ["answered", true, "5 websites op slot"],
    ["refused", false, "Nog niets op slot"],
  ])("a call %s after the user went back does not move the onboarding", async (_, gelukt, chip) => {
    let antwoord = null as (() => void) | null;
    await toon(beeldMetLijst([]), <Inwerken klaar={() => {}} />, {
      ...antwoorden,
      // The first call waits; a later one is answered at once.
      sites_erbij: (a) =>
        antwoord
          ? a?.invoer
          : new Promise((los, weiger) => {
              antwoord = () => (gelukt ? los(a?.invoer) : weiger("Geen verbinding met Torvel."));
            }),
    });
    fireEvent.click(screen.getByRole("button", { name: "Hoe werkt het?" }));
    fireEvent.click(screen.getByRole("button", { name: "Kies wat op slot gaat" }));
    const knop = () => screen.getByRole("button", { name: "Zet 5 websites op slot" });
    await act(async () => fireEvent.click(knop()));
    expect(knop().matches(":disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Later kiezen" }).matches(":disabled")).toBe(true);
    escape();
    fireEvent.click(screen.getByRole("button", { name: "Terug" }));
    screen.getByRole("region", { name: "Focus wordt een ritueel" });

    await act(async () => antwoord!());
    screen.getByRole("region", { name: "Focus wordt een ritueel" });
    expect(screen.queryByRole("alert")).toBeNull();
    enter();
    enter();
    screen.getByRole("region", { name: "Kies wat op slot gaat" });
    screen.getByText(chip);
    expect(knop().matches(":disabled")).toBe(false);
    expect(screen.queryAllByRole("button", { pressed: true })).toHaveLength(5);
    await act(async () => fireEvent.click(knop()));
    screen.getByRole("region", { name: "Blijf erbij" });
  });

  it("while the last step's round is asked for, the user may go back and the answer ends nothing", async () => {
    let antwoord!: () => void;
    const klaar = vi.fn();
    await toon(beeldMetLijst([]), <Inwerken klaar={klaar} />, {
      ...antwoorden,
      start_ronde: () => new Promise<void>((los) => (antwoord = los)),
    });
    for (const k of ["Hoe werkt het?", "Kies wat op slot gaat", "Later kiezen", "Bijna klaar"]) {
      fireEvent.click(screen.getByRole("button", { name: k }));
      await act(async () => {});
    }
    await act(async () => fireEvent.click(screen.getByRole("button", { name: /^Ontsteek je eerste vlam/ })));
    escape();
    screen.getByRole("region", { name: "Blijf erbij" });
    await act(async () => antwoord());
    screen.getByRole("region", { name: "Blijf erbij" });
    expect(klaar).not.toHaveBeenCalled();
  });

  it("a start at login that could not be set keeps the step and the wish and says so", async () => {
    const r = await toon(beeldMetLijst([]), <Inwerken klaar={() => {}} />, antwoorden);
    r.b.autostart = { staatAan: () => Promise.reject("Geen verbinding met Torvel."), zet: async () => {} };
    for (const k of ["Hoe werkt het?", "Kies wat op slot gaat", "Later kiezen"]) fireEvent.click(screen.getByRole("button", { name: k }));
    fireEvent.click(screen.getByRole("switch", { name: "Start bij inloggen" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Bijna klaar" })));
    screen.getByRole("region", { name: "Blijf erbij" });
    expect(screen.getByRole("alert").textContent).toBe("Meestarten is nog niet ingesteld. Probeer het zo nog eens, of kies Sla over.");
    expect(screen.getByRole("switch", { name: "Start bij inloggen" }).getAttribute("aria-checked")).toBe("false");
  });
});
