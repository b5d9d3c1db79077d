// The onboarding's steps and choices: which steps count, the website tiles and what applying a
// tile choice sends. The steps of other platforms are rows in the tables below, not code paths.
import type { BrowserStaat } from "../slot/browsers";
import { opgeslagen, verdeelSites, type SiteLijst } from "../slot/sites";
import type { CatalogusRij, Platform } from "../soorten/beeld";

export type StapId = "welkom" | "werking" | "slot" | "toestemming" | "blijf" | "telefoon";

export interface Stap {
  id: StapId;
  titel: string;
  // The platforms that show this step; absent means every platform.
  alleen?: readonly Platform[];
  // Only counts while sites are on the list.
  metSites?: boolean;
}

export const STAPPEN: readonly Stap[] = [
  { id: "welkom", titel: "Focus wordt een ritueel" },
  { id: "werking", titel: "Zo werkt het" },
  { id: "slot", titel: "Kies wat op slot gaat" },
  { id: "toestemming", titel: "Toestemming voor je browser", alleen: ["macos"], metSites: true },
  { id: "blijf", titel: "Blijf erbij" },
  { id: "telefoon", titel: "Eén vlam op al je apparaten" },
];

export function telt(s: Stap, platform: Platform, sites: boolean): boolean {
  return (!s.alleen || s.alleen.includes(platform)) && (!s.metSites || sites);
}

export function tellendeStappen(platform: Platform, sites: boolean): Stap[] {
  return STAPPEN.filter((s) => telt(s, platform, sites));
}

export function buur(id: StapId, richting: 1 | -1, platform: Platform, sites: boolean): StapId | null {
  const i = STAPPEN.findIndex((s) => s.id === id);
  for (let j = i + richting; j >= 0 && j < STAPPEN.length; j += richting) if (telt(STAPPEN[j]!, platform, sites)) return STAPPEN[j]!.id;
  return null;
}

// Words of the platform: what the tray is called, and the shortcut's keys.
export const PLATFORM_TEKST: Record<Platform, { vak: string; blijft: string; toetsen: { tekst: string; teken?: string }[] }> = {
  windows: { vak: "het systeemvak", blijft: "Blijft in het systeemvak", toetsen: [{ tekst: "Ctrl" }, { tekst: "Alt" }, { tekst: "F" }] },
  macos: { vak: "de menubalk", blijft: "Blijft in de menubalk", toetsen: [{ tekst: "Control", teken: "⌃" }, { tekst: "Option", teken: "⌥" }, { tekst: "F" }] },
  ios: { vak: "het systeemvak", blijft: "Blijft in het systeemvak", toetsen: [] },
};

const VOORKEUR = ["Instagram", "TikTok", "YouTube", "X", "Reddit", "Facebook", "Netflix", "Twitch", "#nieuws", "LinkedIn", "WhatsApp Web", "Discord"];
const BEGIN = ["Instagram", "TikTok", "YouTube", "X", "Reddit"];

export function websiteTegels(catalogus: CatalogusRij[]): CatalogusRij[] {
  const uit: CatalogusRij[] = [];
  for (const naam of VOORKEUR) {
    const rij = naam === "#nieuws" ? catalogus.find((r) => r.groep === "nieuws") : catalogus.find((r) => r.naam === naam);
    if (rij && !uit.includes(rij)) uit.push(rij);
  }
  for (const rij of catalogus) if (!uit.includes(rij) && rij.domeinen.every((d) => !d.includes("/"))) uit.push(rij);
  return uit.slice(0, 12);
}

export function beginKeuze(tegels: CatalogusRij[], lijst: SiteLijst): Set<string> {
  if (lijst.sites.length > 0) return new Set(verdeelSites(lijst, tegels).aan.map((t) => t.naam));
  return new Set(tegels.filter((t) => BEGIN.includes(t.naam)).map((t) => t.naam));
}

// The domains of unchosen tiles that are on the list go out; those of chosen tiles go in.
// The list may hold a tile's site in another spelling; that stored rule is what goes out.
export function tegelWijziging(tegels: CatalogusRij[], gekozen: ReadonlySet<string>, lijst: SiteLijst): { weg: string[]; erbij: string[] } {
  const weg = opgeslagen(lijst, tegels.filter((t) => !gekozen.has(t.naam)).flatMap((t) => t.domeinen));
  const erbij = tegels.filter((t) => gekozen.has(t.naam)).flatMap((t) => t.domeinen);
  return { weg, erbij };
}

// A browser's row on the permission step, by its state as the lock screen works it out. `volgt`
// names the browser whose permission it follows.
export const BROWSER_TEKST: Record<BrowserStaat, { tekst: string | ((voorop: string) => string); chip?: { tekst: string; kleur: "grijs" | "groen" }; knop?: string }> = {
  kanNiet: { tekst: "Torvel kan hier niet meekijken. Staan er websites op slot, dan gaat deze browser in zijn geheel dicht.", chip: { tekst: "Niet te lezen", kleur: "grijs" } },
  goed: { tekst: "Websites kunnen hier op slot.", chip: { tekst: "Geregeld", kleur: "groen" } },
  slaapt: { tekst: "Open deze browser één keer, dan kun je hier toestemming geven.", chip: { tekst: "Niet open", kleur: "grijs" } },
  geweigerd: { tekst: "Geweigerd. Zet het aan bij Privacy en beveiliging, onder Automatisering.", knop: "Open instellingen" },
  verwezen: { tekst: "Zet het schuifje bij Torvel aan, bij Privacy en beveiliging onder Toegankelijkheid. Hier wordt het daarna vanzelf groen.", knop: "Open instellingen" },
  volgt: { tekst: (voorop) => `Gaat mee met de toestemming voor ${voorop}.`, chip: { tekst: "Volgt vanzelf", kleur: "grijs" } },
  vraag: { tekst: "Zonder toestemming gaat deze browser in zijn geheel dicht.", knop: "Geef toestemming" },
};

// The demonstration of the flame: rest, burning, done; in milliseconds.
export const DEMO = [
  { fase: "atHearth", tekst: "De vlam wacht op jou", duur: 2600 },
  { fase: "burning", tekst: "Focus · de vlam brandt", duur: 4400 },
  { fase: "awaitingHearth", tekst: "Ronde klaar · haal je beloning op", duur: 3800 },
] as const;
