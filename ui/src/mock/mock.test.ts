import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import opdrachten from "../../../config/opdrachten.json";
import beeldRijk from "../../../app/testdata/beeld_rijk.json";
import { speelAf, volgorden } from "../../../tests/volgorden/volgorden.mjs";
import { browserStaat, voorop } from "../slot/browsers";
import type { Beeld, GevondenBrowser } from "../soorten/beeld";
import { maakMock } from "./mock";
import { TIJDVAKKEN } from "./model";
import { OPDRACHTEN, normaliseerSite } from "./opdrachten";

// A Monday morning in Amsterdam: outside both sample opening times.
const MAANDAG = new Date("2026-12-14T10:00:00").getTime();

beforeEach(() => vi.useFakeTimers({ now: MAANDAG }));
afterEach(() => vi.useRealTimers());

const WINDOWS = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36";
const mock = (zoek = "", agent = WINDOWS) => maakMock({ zoek, nu: () => Date.now(), agent });

// The keys of every object, recursively; arrays by their first element.
function vorm(w: unknown): unknown {
  if (Array.isArray(w)) return w.length ? [vorm(w[0])] : [];
  if (w && typeof w === "object") return Object.fromEntries(Object.keys(w).sort().map((k) => [k, vorm((w as Record<string, unknown>)[k])]));
  return typeof w;
}

describe("the mock against the program's own rules", () => {
  it.each(volgorden.map((v) => [v.naam, v] as const))("%s", async (_, volgorde) => {
    const b = mock("?scenario=leeg");
    await speelAf((naam, args) => b.vraag(naam, args), volgorde);
  });

  it("knows exactly the program's 49 commands", () => {
    expect(Object.keys(OPDRACHTEN).sort()).toEqual([...opdrachten].sort());
  });

  it("builds a snapshot of the native snapshot's shape", async () => {
    const b = mock("?scenario=gekoppeld&platform=macos");
    b.model.staat.knownRoles = ["haard"];
    b.model.toestemmingen["com.google.Chrome"] = "geweigerd";
    b.model.staat.config.tijdvakken = structuredClone(TIJDVAKKEN);
    b.model.staat.config.slotModus = "schema";
    await b.vraag("start_ronde");
    await b.vraag("vraag_code");
    const beeld = await b.vraag<Beeld>("beeld");
    const golden = vorm(beeldRijk) as Record<string, unknown>;
    const eigen = vorm(beeld) as Record<string, unknown>;
    // Optional parts the golden snapshot fills differently: day keys and the chosen reason.
    for (const v of [golden, eigen]) {
      (v.staat as Record<string, unknown>).stats = "dagen";
      (v.slot as Record<string, unknown>).sleutelBlokkade = "blokkade";
      (v.bijwerken as Record<string, unknown>).versie = (v.bijwerken as Record<string, unknown>).nieuw = "tekst of null";
      (v.bijwerken as Record<string, unknown>).procent = "getal of null";
      (v.bijwerken as Record<string, unknown>).fout = "tekst of null";
      (v.slot as Record<string, unknown>).lopendTijdvakEinde = (v.slot as Record<string, unknown>).volgendTijdvakStart = "getal of null";
      (v.staat as Record<string, unknown>).vangnetUitVanaf = (v.staat as Record<string, unknown>).pauseEndsAt = "getal of null";
      (v.staat as Record<string, unknown>).lastGoalCelebrationDay = (v.staat as Record<string, unknown>).volgendeSleutelVanaf = "of null";
      (v.staat as Record<string, unknown>).rondesGezien = (v.staat as Record<string, unknown>).sessiesGezien = "lijst";
      (v.staat as Record<string, unknown>).scrollStartedAt = (v.staat as Record<string, unknown>).scrollEndsAt = "getal of null";
      v.meestartenVast = "tekst of null";
      v.nietBewaard = "tekst of null";
      (v.sync as Record<string, unknown>).blijftHier = "lijst";
      (v.bijwerken as Record<string, unknown>).vast = "tekst of null";
      (v.bijwerken as Record<string, unknown>).gekeken = "getal of null";
    }
    expect(eigen).toEqual(golden);
  });
});

describe("the mock's block list", () => {
  it("names a new version for every change, and answers what changed since one it knows, else the whole list", async () => {
    const b = mock("?scenario=leeg");
    const versie = async () => (await b.vraag<Beeld>("beeld")).bureaublad.sitesVersie;
    const v1 = await versie();
    await b.vraag("sites_erbij", { invoer: ["a.nl", "b.nl"] });
    const v2 = await versie();
    await b.vraag("sites_weg", { sites: ["a.nl"] });
    await b.vraag("sites_erbij", { invoer: ["c.nl"] });
    const v3 = await versie();
    expect(new Set([v1, v2, v3]).size).toBe(3);
    expect(await b.vraag("sites_lijst", { sinds: v1 })).toEqual({ versie: v3, sinds: v1, weg: [], erbij: ["b.nl", "c.nl"], erbijVormen: ["b.nl", "c.nl"] });
    expect(await b.vraag("sites_lijst", { sinds: v2 })).toEqual({ versie: v3, sinds: v2, weg: ["a.nl"], erbij: ["c.nl"], erbijVormen: ["c.nl"] });
    expect(await b.vraag("sites_lijst", { sinds: v3 })).toEqual({ versie: v3, sinds: v3, weg: [], erbij: [], erbijVormen: [] });
    for (const sinds of [undefined, "ander-1"]) {
      expect(await b.vraag("sites_lijst", sinds === undefined ? {} : { sinds })).toEqual({ versie: v3, sites: ["b.nl", "c.nl"], vormen: ["b.nl", "c.nl"] });
    }
    // Another order is no append or removal: the whole list.
    b.model.sites = ["c.nl", "b.nl"];
    expect(await b.vraag("sites_lijst", { sinds: v3 })).toMatchObject({ sites: ["c.nl", "b.nl"] });
  });
});

describe("maakMock", () => {
  it("refuses an unknown command with its name", async () => {
    await expect(mock().vraag("Doof")).rejects.toBe("Onbekende opdracht: Doof");
  });

  it("emits a snapshot only when it changed", async () => {
    const b = mock();
    const gezien: Beeld[] = [];
    b.luister<Beeld>("beeld", (x) => gezien.push(x));
    await b.vraag("leg_terug");
    await b.vraag("leg_terug");
    await b.vraag("sla_pauze_over");
    expect(gezien).toHaveLength(1);
    await b.vraag("start_ronde");
    expect(gezien).toHaveLength(2);
    expect(gezien[1]!.staat.phase).toBe("burning");
  });

  it("answers schild_stand only in the shield window", async () => {
    expect(await mock("?venster=hoofd").vraag("schild_stand")).toBeNull();
    const stand = await mock("?venster=schild").vraag<{ tekst: { titel: string } }>("schild_stand");
    expect(stand.tekst.titel).toBe("Discord staat op slot");
  });

  it("ends a round on its tick, with the native message", async () => {
    const b = mock("?scenario=brandt");
    const berichten: unknown[] = [];
    b.luister("bericht", (x) => berichten.push(x));
    await b.vraag("proef", { actie: "bijnaKlaar" });
    await vi.advanceTimersByTimeAsync(4000);
    expect((await b.vraag<Beeld>("beeld")).staat.phase).toBe("burning");
    await vi.advanceTimersByTimeAsync(2000);
    expect((await b.vraag<Beeld>("beeld")).staat.phase).toBe("awaitingHearth");
    expect(berichten).toEqual([{ tekst: "Ronde klaar! Haal je beloning op.", stijl: "succes" }]);
  });

  it("collecting a round celebrates and starts the pause", async () => {
    const b = mock("?scenario=klaar");
    const vieringen: unknown[] = [];
    b.luister("viering", (x) => vieringen.push(x));
    await b.vraag("haal_binnen");
    expect(vieringen).toEqual([{ rondesVandaag: 3, doel: 4, verdiendeMinuten: 10, doelGehaald: false, langePauze: false }]);
    const beeld = await b.vraag<Beeld>("beeld");
    expect(beeld.pauzeActief).toBe(true);
    expect(beeld.tegoedMinuten).toBe(10);
  });

  it.each([
    ["", WINDOWS, "windows"],
    ["", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15", "macos"],
    ["", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0 Safari/537.36", "macos"],
    ["?platform=macos", WINDOWS, "macos"],
    ["?platform=windows", "Mozilla/5.0 (X11; Linux x86_64)", "windows"],
    ["?scenario=toestemming", WINDOWS, "macos"],
    ["?platform=linux", WINDOWS, "windows"],
  ])("the address %j with the user agent %j gives %s", (zoek, agent, platform) => {
    expect(mock(zoek, agent).model.platform).toBe(platform);
  });
});

describe("scenarios", () => {
  it.each([
    ["rust", (b: Beeld) => [b.statusRegel, b.dagReeks, b.staat.streak], ["De vlam wacht op jou", 4, 2]],
    ["brandt", (b: Beeld) => [b.staat.phase, b.slot.reden?.soort, b.meestartenVast], ["burning", "altijd", "Uitzetten kan na je ronde"]],
    ["pauze", (b: Beeld) => [b.statusRegel, b.tegoedMinuten], ["Pauze · de vlam rust bij de haard", 20]],
    ["scroll", (b: Beeld) => [b.scrollActief, b.slot.reden], [true, null]],
    ["kluis", (b: Beeld) => [b.slot.kluisDicht, b.slot.reden?.soort, b.slot.volgendTijdvakStart], [true, "gesloten", new Date("2026-12-14T12:30:00").getTime()]],
    ["strikt", (b: Beeld) => [b.handmatig, b.statusRegel], [false, "De vlam wacht bij de haard"]],
    ["leeg", (b: Beeld) => [b.besteDag, b.bureaublad.sitesAantal, b.staat.totalRounds], [null, 0, 0]],
    ["offline", (b: Beeld) => [b.sync.status, b.sync.wachtend], ["offline", 3]],
    ["bedenktijd", (b: Beeld) => [b.slot.vangnetActief, b.meestartenVast], [true, "Blijft aan zolang je vangnet aan staat"]],
  ] as const)("%s", async (scenario, lees, verwacht) => {
    const beeld = await mock(`?scenario=${scenario}`).vraag<Beeld>("beeld");
    expect(lees(beeld)).toEqual(verwacht);
  });

  it("toestemming: on macOS, browsers in every state the lock screen knows but the refused one", async () => {
    const b = mock("?scenario=toestemming");
    const lijst = await b.vraag<GevondenBrowser[]>("browsers");
    const eerst = voorop(lijst);
    expect(Object.fromEntries(lijst.map((x) => [x.naam, browserStaat(x, eerst, false)]))).toEqual({
      Safari: "goed",
      "Google Chrome": "vraag",
      Arc: "slaapt",
      Zen: "vraag",
      Firefox: "volgt",
      Opera: "kanNiet",
    });
    expect((await b.vraag<Beeld>("beeld")).toestemmingNodig).toEqual(expect.arrayContaining(["Google Chrome", "Zen", "Firefox"]));
    // Asking for Zen sends the user to the settings; the switch there gives it a moment later.
    const antwoord = b.vraag("vraag_toestemming", { id: "app.zen-browser.zen" });
    await vi.advanceTimersByTimeAsync(150);
    expect(await antwoord).toBe("nogNietGevraagd");
    await b.vraag("open_toestemmingen", { id: "app.zen-browser.zen" });
    await vi.advanceTimersByTimeAsync(2500);
    expect(await b.vraag("toestemming", { id: "app.zen-browser.zen" })).toBe("gegeven");
    expect(mock("?scenario=geweigerd").model.platform).toBe("macos");
    expect(mock("?scenario=toestemming&platform=windows").model.platform).toBe("windows");
  });

  type Stand = { doelwit: string; soort: string; tekst: { titel: string; ondertitel: string; actie: { soort: string; label: string } | null; open: boolean } };
  const schild = (b: ReturnType<typeof mock>) => b.vraag<Stand>("schild_stand").then((s) => [s.doelwit, s.soort, s.tekst.titel, s.tekst.ondertitel, s.tekst.actie, s.tekst.open]);

  it.each([
    ["meekijken", ["Google Chrome", "slot", "Google Chrome staat op slot", "Torvel mag nog niet meekijken in Google Chrome. Zolang je websites op slot staan, blijft deze browser daarom in zijn geheel dicht.", { soort: "toestemming", label: "Geef toestemming" }, false]],
    ["browserdicht", ["Opera", "slot", "Opera staat op slot", "Torvel kan in Opera geen websites lezen. Zolang je websites op slot staan, blijft deze browser daarom in zijn geheel dicht.", null, false]],
  ])("the shield of %s", async (scenario, verwacht) => {
    expect(await schild(mock(`?scenario=${scenario}&venster=schild`))).toEqual(verwacht);
  });

  it("browserdicht without sites on the list is the safety net's", async () => {
    const b = mock("?scenario=browserdicht&venster=schild");
    b.model.sites = [];
    expect(await schild(b)).toEqual(["Opera", "vangnet", "Opera staat op slot", "Torvel kan in Opera geen websites lezen. Zolang je vangnet aan staat, blijft deze browser daarom in zijn geheel dicht.", null, false]);
  });

  it("meekijken: the shield's permission button opens the lock screen's browsers", async () => {
    const b = mock("?scenario=meekijken&venster=schild");
    const open: unknown[] = [];
    b.luister("open", (x) => open.push(x));
    await b.vraag("schild_actie", { actie: "toestemming" });
    expect(open).toEqual([{ scherm: "slot", actie: "browsers" }]);
  });

  it("a year of history stays within 318 days", async () => {
    const beeld = await mock("?scenario=jaar").vraag<Beeld>("beeld");
    const dagen = Object.keys(beeld.staat.stats).sort();
    expect(dagen.length).toBeGreaterThan(100);
    expect(dagen.length).toBeLessThanOrEqual(318);
  });
});

describe("normaliseerSite", () => {
  it.each([
    ["https://www.YouTube.com/", "youtube.com"],
    ["youtube.com/shorts?x=1", "youtube.com/shorts"],
    ["  reddit.com  ", "reddit.com"],
    ["geen site", null],
    ["localhost", null],
    ["a..b", null],
  ])("%j", (invoer, regel) => expect(normaliseerSite(invoer)).toBe(regel));
});

describe("the mock's refusals are the native sentences", () => {
  it.each([
    ["strikt", "start_ronde", {}, "Strikte modus: start je ronde met je chip."],
    ["strikt", "haal_binnen", {}, "Strikte modus: haal je beloning op met je chip."],
    ["brandt", "start_scroll", { minuten: 5 }, "De vlam brandt. Verzilveren kan na je ronde."],
    ["brandt", "schone_lei", {}, "Tijdens een ronde blijft je slot zoals het is."],
    ["brandt", "stop_app", {}, "Stoppen kan nu niet: je hebt een afspraak met jezelf lopen."],
    ["kluis", "sites_weg", { sites: ["youtube.com"] }, "De kluis is dicht. Aanpassen kan tijdens een openingstijd."],
    ["kluis", "zet_bereik", { bereik: "ronde" }, "De kluis is dicht. Aanpassen kan tijdens een openingstijd."],
    ["kluis", "vraag_code", {}, "De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd."],
    ["kluis", "start_sleutel", {}, "Er is nu geen sleutel te halen."],
    ["bedenktijd", "zet_autostart", { aan: false }, "Blijft aan zolang je vangnet aan staat."],
    ["scroll", "start_scroll", { minuten: 5 }, "Daar is nu geen tegoed voor."],
    ["rust", "werk_bij", {}, "Je hebt de nieuwste versie al."],
    ["rust&bijwerken=pagina", "werk_bij", {}, "Torvel kan zichzelf op deze plek niet bijwerken. Haal de nieuwe versie op de downloadpagina."],
    ["rust&bijwerken=uit", "werk_bij", {}, "Bijwerken kan hier niet."],
    ["rust&bijwerken=fout", "werk_bij", {}, "Geen verbinding. Probeer het zo nog eens."],
  ])("%s: %s", async (scenario, naam, args, zin) => {
    await expect(mock(`?scenario=${scenario}`).vraag(naam, args)).rejects.toBe(zin);
  });

  it.each([
    ["ZZ123456", "Die code klopt niet of is verlopen."],
    ["ABC", "Die code klopt niet of is verlopen."],
  ])("bekijk_code %s", async (code, zin) => {
    const antwoord = mock().vraag("bekijk_code", { code });
    const klaar = expect(antwoord).rejects.toBe(zin);
    await vi.advanceTimersByTimeAsync(500);
    await klaar;
  });

  it("bekijk_code names the device by the code's start", async () => {
    const antwoord = mock().vraag("bekijk_code", { code: "ww12-3456" });
    await vi.advanceTimersByTimeAsync(500);
    expect(await antwoord).toEqual({ naam: "Thuis-pc", platform: "windows" });
  });
});
