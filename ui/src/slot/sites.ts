// The lock screen's rules: which catalogue entries count as on, the counts, the lock sentence and
// the coloured initials. Plain functions, so the screen and the flame screen share them.
import { tijdTekst } from "../bron/tekstvormen";
import type { Beeld, CatalogusRij, SiteGroep } from "../soorten/beeld";
import { houd, verdeel } from "./gehoudenLijst";

export const KLUIS_ZIN = "Kluis: wijzigen kan tijdens een openingstijd.";
export const APP_ZIN = "Een app op slot verdwijnt van je scherm en maakt plaats voor het slot; je werk erin blijft bewaard.";

export const appsTekst = (n: number) => (n === 1 ? "1 app" : `${n} apps`);

export interface Verdeling {
  aan: CatalogusRij[];
  eigen: readonly string[];
  aantal: number;
}

// The block list as the program gives it: the rules as stored, and each rule's site in one
// spelling, the one the lock goes by. A list from an earlier version or another device may hold
// "ｙｏｕｔｕｂｅ.com"; its form is "youtube.com", as in the catalogue. The lock holds a path in any
// case, so the form of "YouTube.com/Shorts" is "youtube.com/shorts".
export interface SiteLijst {
  sites: readonly string[];
  vormen: readonly string[];
}

const vormVan = (lijst: SiteLijst, i: number) => lijst.vormen[i] ?? lijst.sites[i]!;

// The stored rules whose site is one of `regels`, in list order: what to remove to take them off.
export function opgeslagen(lijst: SiteLijst, regels: readonly string[]): string[] {
  const gezocht = new Set(regels);
  return lijst.sites.filter((_, i) => gezocht.has(vormVan(lijst, i)));
}

// The form of a rule that a command wrote down: its host is written as the lock reads it, its
// path may hold capitals.
export const eigenVorm = (regel: string) => {
  const schuin = regel.indexOf("/");
  return schuin < 0 ? regel : regel.slice(0, schuin) + regel.slice(schuin).replace(/[A-Z]/g, (c) => c.toLowerCase());
};

// The list without the stored rules `weg`, and with the rules `erbij` that were not on it yet.
export function metEnZonder(lijst: SiteLijst, weg: readonly string[], erbij: readonly string[] = []): SiteLijst {
  const uit = new Set(weg);
  const blijft = lijst.sites.map((s, i) => [s, vormVan(lijst, i)] as const).filter(([s]) => !uit.has(s));
  const er = new Set(blijft.map(([s]) => s));
  for (const s of erbij) if (!er.has(s)) { er.add(s); blijft.push([s, eigenVorm(s)]); }
  return { sites: blijft.map(([s]) => s), vormen: blijft.map(([, v]) => v) };
}

// The lock screen's split of a list it does not hold: see `verdeel`.
export const verdeelSites = (lijst: SiteLijst, catalogus: CatalogusRij[]): Verdeling => verdeel(houd(lijst), catalogus);

export const GROEPEN: { id: SiteGroep | "overig"; naam: string }[] = [
  { id: "sociaal", naam: "Sociaal" },
  { id: "video", naam: "Video" },
  { id: "nieuws", naam: "Nieuws" },
  { id: "winkelen", naam: "Winkelen" },
  { id: "spel", naam: "Spellen" },
  { id: "overig", naam: "Overig" },
];

// The catalogue by group in the fixed order; a group without entries is left out.
export function groepeer(catalogus: CatalogusRij[]): { naam: string; rijen: CatalogusRij[] }[] {
  const vast = new Set<string>(GROEPEN.map((g) => g.id).filter((g) => g !== "overig"));
  const groepVan = (r: CatalogusRij) => (vast.has(r.groep) ? r.groep : "overig");
  return GROEPEN.map((g) => ({ naam: g.naam, rijen: catalogus.filter((r) => groepVan(r) === g.id) })).filter((g) => g.rijen.length > 0);
}

// What the add field holds: parts split on blanks, commas and semicolons.
export function splitsInvoer(tekst: string): string[] {
  return tekst.split(/[\s,;]+/).filter((d) => d !== "");
}

// The toast after adding: what was new, and the catalogue entry that the addition completed.
// The rules of `na` that `voor` did not hold. `voor` may be a million rules long: it is only
// walked, never made into a set of its own, which would hold the page up for a second.
export function nieuweRegels(voor: readonly string[], na: readonly string[]): Set<string> {
  const nieuw = new Set(na);
  for (let i = 0; i < voor.length && nieuw.size > 0; i++) nieuw.delete(voor[i]!);
  return nieuw;
}

export function naToevoegen(voor: readonly string[], na: string[], invoer: string[], catalogus: CatalogusRij[]): { tekst: string; stijl: "info" | "succes" } | null {
  const nieuw = nieuweRegels(voor, na);
  if (nieuw.size === 0) return { tekst: invoer.length === 1 ? `${invoer[0]} stond al op de lijst.` : "Die stonden al op de lijst.", stijl: "info" };
  const lijst = new Set(na);
  const rij = catalogus.find((r) => r.domeinen.some((d) => nieuw.has(d)) && r.domeinen.every((d) => lijst.has(d)));
  return rij ? { tekst: `${rij.naam} staat nu aan.`, stijl: "succes" } : null;
}

export const hostDeel = (regel: string) => regel.split("/")[0]!;

// The name that an own rule's initial stands for: the catalogue entry with the same host.
export function merkNaam(regel: string, catalogus: CatalogusRij[]): string {
  const host = hostDeel(regel);
  return catalogus.find((r) => r.domeinen.some((d) => hostDeel(d) === host))?.naam ?? regel;
}

const TINTEN: Record<string, number> = {
  instagram: 330, tiktok: -1, x: -1, facebook: 217, reddit: 16, snapchat: 54, threads: -1, linkedin: 207,
  pinterest: 353, bluesky: 211, discord: 235, "whatsapp web": 142, "telegram web": 200, "9gag": -1,
  youtube: 0, "youtube shorts": 0, netflix: 357, twitch: 264, "disney+": 222, "prime video": 195,
  "hbo max": 268, videoland: 350, "npo start": 24, kick: 105, dumpert: 95, "nu.nl": 4, nos: 3, ad: 357,
  "de telegraaf": 210, geenstijl: 325, tweakers: 345, "hacker news": 22, bol: 225, amazon: 33,
  marktplaats: 28, vinted: 178, zalando: 20, aliexpress: 8, temu: 22, coolblue: 205, steam: 213,
  "chess.com": 95, lichess: -1, roblox: -1, "epic games": -1, poki: 200, safari: 211, "google chrome": 217,
  "microsoft edge": 190, firefox: 22, arc: 345, brave: 14, "brave browser": 14, opera: 355, vivaldi: 0,
};

// The hue of an initial; below 0 means grey glass.
export function merkTint(naam: string): number {
  const n = naam.trim().toLowerCase();
  const vast = TINTEN[n];
  if (vast !== undefined) return vast;
  let h = 0;
  for (let i = 0; i < n.length; i++) h = (h * 31 + n.charCodeAt(i)) % 360;
  return h;
}

export function merkLetter(naam: string): string {
  const m = naam.trim().toLowerCase().match(/[\p{L}\p{N}]/u);
  return m ? m[0].toUpperCase() : "?";
}

// The lock sentence of the status card and of the flame screen's lock card.
export function slotZin(b: Beeld, nu?: number): string {
  const hier = b.slot.hier;
  if (hier === null) {
    if (b.scrollActief && b.staat.scrollEndsAt !== null) return `Nu open tot ${tijdTekst(b.staat.scrollEndsAt, nu)}.`;
    if (b.voorkeuren.bereik === "ronde") return "Gaat dicht zodra de vlam brandt.";
    if (b.slot.lopendTijdvakEinde !== null) return `Open tot ${tijdTekst(b.slot.lopendTijdvakEinde, nu)}.`;
    return "Nu open.";
  }
  if (hier.soort === "ronde") return "Dicht tot je ronde klaar is.";
  if (hier.soort === "gesloten") return hier.open !== null ? `Dicht tot ${tijdTekst(hier.open, nu)}.` : "Dicht. Nog geen openingstijd ingesteld.";
  return "Dicht tot je tegoed verzilvert.";
}

// Names joined by commas, the last one by " en ".
export function namenLijst(namen: string[]): string {
  if (namen.length <= 1) return namen.join("");
  return `${namen.slice(0, -1).join(", ")} en ${namen[namen.length - 1]}`;
}
