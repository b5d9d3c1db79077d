// The mock's in-memory model of the native state, and its prepared situations.
import type { Beeld } from "../soorten/beeld";
import type { AppRef, Apparaat, Config, DagStats, GevondenApp, GevondenBrowser, Platform, Staat, Tijdvak, Voorkeuren } from "./soorten";
import { nieuwBoek, type SitesBoek } from "./sitesLijst";
import { MINUUT, UUR, dagSleutel, middernacht } from "./tijd";

export interface Model {
  nu: () => number;
  platform: Platform;
  proef: boolean;
  venster: string;
  scenario: string;
  weiger: string | null;
  staat: Staat;
  sites: string[];
  sitesBoek: SitesBoek;
  appsWindows: AppRef[];
  appsMacos: AppRef[];
  voorkeuren: Voorkeuren;
  autostartWens: boolean;
  sync: Beeld["sync"];
  // The snapshot's update state without its derived `vast`, and how the sample update behaves.
  bijwerken: Omit<Beeld["bijwerken"], "vast"> & { straks: boolean; foutBijWerken: boolean };
  toestemmingen: Record<string, GevondenBrowser["toestemming"]>;
}

export const STANDAARD_CONFIG: Config = {
  focusMinutes: 25,
  shortBreakMinutes: 5,
  longBreakMinutes: 15,
  earnMinutes: 10,
  dailyGoal: 4,
  strictChips: false,
  slotModus: "verdienen",
  tijdvakken: [],
  uitweg: "sommen",
  sleutelMinuten: 5,
  vangnet: false,
};

export const VOORBEELD_CODE = "K7QM4XRT";

export const TIJDVAKKEN: Tijdvak[] = [
  { id: "lunch", dagen: [2, 3, 4, 5, 6], startMinuut: 750, eindMinuut: 780 },
  { id: "avond", dagen: [1, 2, 3, 4, 5, 6, 7], startMinuut: 1200, eindMinuut: 1290 },
];

const APPS_WINDOWS: GevondenApp[] = [
  { id: "discord.exe", naam: "Discord", pad: "C:\\Users\\Gebruiker\\AppData\\Local\\Discord\\Discord.exe", voorgesteld: true },
  { id: "steam.exe", naam: "Steam", pad: "C:\\Program Files (x86)\\Steam\\steam.exe", voorgesteld: true },
  { id: "whatsapp.exe", naam: "WhatsApp", pad: "C:\\Program Files\\WindowsApps\\WhatsApp\\WhatsApp.exe", voorgesteld: true },
  { id: "spotify.exe", naam: "Spotify", pad: "C:\\Users\\Gebruiker\\AppData\\Roaming\\Spotify\\Spotify.exe", voorgesteld: true },
  { id: "code.exe", naam: "Visual Studio Code", pad: "C:\\Users\\Gebruiker\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe", voorgesteld: false },
  { id: "excel.exe", naam: "Excel", pad: "C:\\Program Files\\Microsoft Office\\root\\Office16\\EXCEL.EXE", voorgesteld: false },
  { id: "notepad.exe", naam: "Kladblok", pad: "C:\\Windows\\System32\\notepad.exe", voorgesteld: false },
  { id: "winword.exe", naam: "Word", pad: "C:\\Program Files\\Microsoft Office\\root\\Office16\\WINWORD.EXE", voorgesteld: false },
];

const APPS_MACOS: GevondenApp[] = [
  { id: "com.hnc.Discord", naam: "Discord", pad: "/Applications/Discord.app", voorgesteld: true },
  { id: "com.valvesoftware.steam", naam: "Steam", pad: "/Applications/Steam.app", voorgesteld: true },
  { id: "net.whatsapp.WhatsApp", naam: "WhatsApp", pad: "/Applications/WhatsApp.app", voorgesteld: true },
  { id: "com.spotify.client", naam: "Spotify", pad: "/Applications/Spotify.app", voorgesteld: true },
  { id: "com.microsoft.VSCode", naam: "Visual Studio Code", pad: "/Applications/Visual Studio Code.app", voorgesteld: false },
  { id: "com.apple.Notes", naam: "Notities", pad: "/System/Applications/Notes.app", voorgesteld: false },
];

export function voorbeeldApps(platform: Platform): GevondenApp[] {
  return platform === "macos" ? APPS_MACOS : APPS_WINDOWS;
}

export function voorbeeldBrowsers(m: Model): GevondenBrowser[] {
  const b = (id: string, naam: string, soort: string, actief: boolean, ondersteund = true): GevondenBrowser => ({
    id,
    naam,
    soort,
    ondersteund,
    actief,
    toestemming: m.platform === "windows" ? "nietNodig" : (m.toestemmingen[id] ?? "nogNietGevraagd"),
    plek: m.platform === "windows" ? null : ondersteund ? soort : null,
  });
  if (m.platform === "windows") {
    return [b("msedge.exe", "Microsoft Edge", "chromium", true), b("chrome.exe", "Google Chrome", "chromium", false), b("firefox.exe", "Firefox", "firefox", false)];
  }
  return [
    b("com.apple.Safari", "Safari", "automatisering", true),
    b("com.google.Chrome", "Google Chrome", "automatisering", true),
    b("company.thebrowser.Browser", "Arc", "automatisering", false),
    b("app.zen-browser.zen", "Zen", "toegankelijkheid", true),
    b("org.mozilla.firefox", "Firefox", "toegankelijkheid", true),
    b("com.operasoftware.Opera", "Opera", "geen", true, false),
  ];
}

export const GESCHIEDENIS = [3, 4, 2, 0, 5, 4, 1, 3, 4, 4, 2, 0, 3, 6, 4, 2, 4, 3, 0, 2, 3];

function dag(rondes: number, aborted = 0, sleutels = 0): DagStats {
  return { rounds: rondes, aborted, focusMinutes: rondes * 25, earnedMinutes: rondes * 10, spentMinutes: rondes * 7, sleutels };
}

function geschiedenis(nu: number, sleutels: boolean): Record<string, DagStats> {
  const stats: Record<string, DagStats> = {};
  GESCHIEDENIS.forEach((rondes, i) => {
    stats[dagSleutel(middernacht(nu, -(i + 1)))] = dag(rondes, i % 4 === 0 ? 1 : 0, sleutels && i % 3 === 0 ? 1 : 0);
  });
  stats[dagSleutel(nu)] = { rounds: 2, aborted: 0, focusMinutes: 50, earnedMinutes: 20, spentMinutes: 10, sleutels: sleutels ? 1 : 0 };
  return stats;
}

// A year of history from a fixed-seed generator: fewer rounds on weekends and further back, and
// a gap of fifteen days about five months ago.
function jaar(nu: number): Record<string, DagStats> {
  const stats: Record<string, DagStats> = {};
  let zaad = 20_240_601;
  const kans = () => (zaad = (zaad * 48_271) % 2_147_483_647) / 2_147_483_647;
  for (let i = 0; i < 318; i++) {
    if (i >= 150 && i < 165) continue;
    const t = middernacht(nu, -i);
    const weekend = [0, 6].includes(new Date(t).getDay());
    const max = (weekend ? 3 : 7) * (1 - i / 636);
    const rondes = Math.floor(kans() * (max + 1));
    if (rondes > 0 || i === 0) stats[dagSleutel(t)] = dag(rondes, kans() < 0.15 ? 1 : 0, kans() < 0.1 ? 1 : 0);
  }
  return stats;
}

const totaal = (stats: Record<string, DagStats>) => Object.values(stats).reduce((s, d) => s + d.rounds, 0);

function apparaten(nu: number): Apparaat[] {
  return [
    { id: "dev-hier", naam: "Werk-pc", platform: "windows", gezien: nu, live: true, ik: true },
    { id: "dev-telefoon", naam: "iPhone van Sam", platform: "ios", gezien: nu - MINUUT, live: true, ik: false },
    { id: "dev-laptop", naam: "MacBook Air", platform: "macos", gezien: nu - 26 * UUR, live: false, ik: false },
  ];
}

const MACOS_SCENARIOS = ["toestemming", "geweigerd", "meekijken"];

export function maakModel(zoek: string, nu: () => number, agent: string): Model {
  const p = new URLSearchParams(zoek);
  const scenario = p.get("scenario") ?? "rust";
  // The platform the address asks for, else the one the browser runs on: Windows when its user
  // agent says so, else macOS. The situations of macOS permissions show on macOS unless another
  // platform is asked.
  const gevraagd = p.get("platform");
  const platform: Platform =
    gevraagd === "windows" || gevraagd === "macos" ? gevraagd : MACOS_SCENARIOS.includes(scenario) || !agent.includes("Windows") ? "macos" : "windows";
  const t = nu();
  const bijwerken = p.get("bijwerken");
  const leeg = scenario === "leeg" || scenario === "nieuw";
  const schema = ["schema", "sleutel", "kluis", "vieringschema"].includes(scenario);
  const stats = leeg ? {} : scenario === "jaar" ? jaar(t) : geschiedenis(t, schema);
  const m: Model = {
    nu,
    platform,
    proef: p.get("proef") !== "uit",
    venster: p.get("venster") ?? "hoofd",
    scenario,
    weiger: p.get("weiger"),
    staat: {
      phase: "atHearth",
      pauseEndsAt: null,
      roundStartedAt: null,
      roundEndsAt: null,
      scrollStartedAt: null,
      scrollEndsAt: null,
      streak: leeg ? 0 : 2,
      tegoedSeconds: 0,
      totalRounds: leeg ? 0 : totaal(stats),
      stats,
      knownRoles: [],
      config: { ...STANDAARD_CONFIG, tijdvakken: [] },
      lastGoalCelebrationDay: null,
      volgendeSleutelVanaf: null,
      vangnetUitVanaf: null,
      laatsteRondeStart: null,
      rondesGezien: [],
      sessiesGezien: [],
    },
    sites: leeg ? [] : ["youtube.com", "instagram.com", "reddit.com", "twitter.com", "x.com"],
    sitesBoek: nieuwBoek(),
    appsWindows: leeg ? [] : [{ id: "discord.exe", naam: "Discord" }],
    appsMacos: leeg ? [] : [{ id: "com.hnc.Discord", naam: "Discord" }],
    voorkeuren: {
      bereik: "altijd",
      ingewerkt: scenario !== "nieuw",
      apparaatNaam: platform === "windows" ? "Werk-pc" : "MacBook van Sam",
      tijdInMenubalk: true,
      zwevendeVlam: false,
      meldingen: true,
      sneltoets: true,
    },
    autostartWens: false,
    sync: { gekoppeld: false, status: "uit", apparaten: [], laatsteSync: null, wachtend: 0, blijftHier: [], verzoek: null },
    bijwerken: {
      kan: bijwerken !== "uit",
      zelf: bijwerken !== "pagina",
      pagina: "https://torvel.nl/download",
      stand: bijwerken === "klaar" ? "klaar" : ["nieuw", "fout", "pagina"].includes(bijwerken ?? "") ? "beschikbaar" : bijwerken === "uit" ? "onbekend" : "bij",
      versie: ["nieuw", "fout", "pagina", "klaar"].includes(bijwerken ?? "") ? "1.1.0" : null,
      nieuw: ["nieuw", "fout", "pagina", "klaar"].includes(bijwerken ?? "")
        ? "- Torvel werkt zichzelf voortaan bij\n- Het slotvenster komt sneller in beeld\n- Kleine verbeteringen in Inzichten"
        : null,
      procent: null,
      fout: bijwerken === "fout" ? "Geen verbinding. Probeer het zo nog eens." : null,
      gekeken: bijwerken === "uit" ? null : t - 47 * MINUUT,
      straks: bijwerken === "straks",
      foutBijWerken: bijwerken === "fout",
    },
    toestemmingen: scenario === "nieuw" ? {} : Object.fromEntries(["com.apple.Safari", "com.google.Chrome", "company.thebrowser.Browser", "app.zen-browser.zen", "org.mozilla.firefox"].map((id) => [id, "gegeven"])),
  };
  bereidVoor(m, t);
  return m;
}

function bereidVoor(m: Model, t: number): void {
  const s = m.staat;
  const c = s.config;
  const groep = () => {
    m.sync = { gekoppeld: true, status: "live", apparaten: apparaten(t), laatsteSync: t - 5000, wachtend: 0, blijftHier: [], verzoek: null };
  };
  switch (m.scenario) {
    case "brandt":
      Object.assign(s, { phase: "burning", roundStartedAt: t - 9 * MINUUT, roundEndsAt: t + 16 * MINUUT, laatsteRondeStart: t - 9 * MINUUT });
      break;
    case "klaar":
    case "viering":
    case "vieringdoel":
      s.phase = "awaitingHearth";
      if (m.scenario === "vieringdoel") s.stats[dagSleutel(t)]!.rounds = 3;
      break;
    case "vieringschema":
      s.phase = "awaitingHearth";
      Object.assign(c, { slotModus: "schema", tijdvakken: structuredClone(TIJDVAKKEN) });
      break;
    case "pauze":
      Object.assign(s, { pauseEndsAt: t + 4 * MINUUT + 12_000, tegoedSeconds: 20 * 60 });
      break;
    case "tegoed":
      Object.assign(s, { tegoedSeconds: 35 * 60, streak: 5 });
      break;
    case "scroll":
      Object.assign(s, { tegoedSeconds: 15 * 60, scrollStartedAt: t - MINUUT, scrollEndsAt: t + 4 * MINUUT });
      break;
    case "schema":
    case "sleutel":
      Object.assign(c, { slotModus: "schema", tijdvakken: structuredClone(TIJDVAKKEN) });
      if (m.scenario === "sleutel") Object.assign(s, { scrollStartedAt: t - MINUUT, scrollEndsAt: t + 4 * MINUUT });
      break;
    case "kluis":
      Object.assign(c, { slotModus: "schema", tijdvakken: structuredClone(TIJDVAKKEN), uitweg: "kluis", vangnet: true });
      break;
    case "bedenktijd":
      c.vangnet = true;
      s.vangnetUitVanaf = t + 23 * UUR + 12 * MINUUT;
      break;
    case "strikt":
      c.strictChips = true;
      s.knownRoles = ["bureau", "haard"];
      break;
    case "gekoppeld":
      groep();
      s.tegoedSeconds = 20 * 60;
      break;
    case "code":
      m.sync.verzoek = { code: VOORBEELD_CODE, verloopt: t + 9 * MINUUT };
      break;
    case "offline":
      groep();
      Object.assign(m.sync, { status: "offline", wachtend: 3, laatsteSync: t - 41 * MINUUT });
      break;
    case "bij":
      groep();
      Object.assign(m.sync, { status: "bij", laatsteSync: t - 2 * MINUUT });
      break;
    case "verbinden":
      groep();
      m.sync.status = "bezig";
      break;
    case "jaar":
      Object.assign(s, { tegoedSeconds: 35 * 60, streak: 5 });
      break;
    case "geweigerd":
      m.toestemmingen["com.google.Chrome"] = "geweigerd";
      break;
    case "toestemming":
      // Safari given, Arc not running, the others not yet asked: Zen goes first, Firefox follows.
      m.toestemmingen = { "com.apple.Safari": "gegeven", "company.thebrowser.Browser": "nietActief" };
      break;
    case "meekijken":
      // The shield in front of a browser that may not be looked into yet.
      delete m.toestemmingen["com.google.Chrome"];
      break;
  }
}
