// The devices screen's rules: which state it shows, the pairing code as typed or pasted, the
// device list as the user sees it and the words of the status card.
import type { Apparaat, Beeld, Platform, SyncStatus } from "../soorten/beeld";

export const ALFABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
export const KOPPEL_ADRES = "torvel://koppel/";

export type ApparatenStand = "wacht" | "gekoppeld" | "open";

export function apparatenStand(sync: Beeld["sync"]): ApparatenStand {
  return sync.verzoek ? "wacht" : sync.gekoppeld ? "gekoppeld" : "open";
}

// Upper-cased, cut after a pasted pairing address, and kept to the alphabet: a letter or digit
// outside it is noted so the hint about I, O, 0 and 1 can show; anything else is dropped quietly.
export function schoonCode(tekst: string): { code: string; vreemd: boolean } {
  let t = tekst.toUpperCase();
  const plek = t.lastIndexOf("KOPPEL/");
  if (plek >= 0) t = t.slice(plek + "KOPPEL/".length);
  let code = "";
  let vreemd = false;
  for (const c of t) {
    if (ALFABET.includes(c)) code += c;
    else if (/^[A-Z0-9]$/.test(c)) vreemd = true;
  }
  return { code: code.slice(0, 8), vreemd };
}

export const PLATFORM_NAAM: Record<string, string> = { ios: "iPhone", macos: "Mac", windows: "Windows-pc" };
export const platformNaam = (p: string) => PLATFORM_NAAM[p] ?? "Apparaat";

export interface LijstApparaat extends Apparaat {
  isLive: boolean;
}

// Removed devices stay hidden until the snapshot no longer lists them; this computer is added in
// front when the service's list does not hold it yet.
export function apparaatLijst(sync: Beeld["sync"], weg: ReadonlySet<string>, naam: string, platform: Platform, nu: number): LijstApparaat[] {
  const s = sync.status;
  const lijst: LijstApparaat[] = sync.apparaten
    .filter((a) => !weg.has(a.id))
    .map((a) => ({ ...a, isLive: a.ik ? s === "live" : (s === "live" || s === "bij") && a.live }));
  if (!lijst.some((a) => a.ik)) lijst.unshift({ id: "ik", naam, platform, gezien: nu, live: s === "live", ik: true, isLive: s === "live" });
  return lijst.sort((a, b) => Number(b.ik) - Number(a.ik) || Number(b.isLive) - Number(a.isLive) || b.gezien - a.gezien);
}

export interface StatusKaart {
  soort: "live" | "bij" | "offline" | "bezig";
  titel: string;
  tekst: string;
}

// A section of this computer past what a group keeps stays here while everything else syncs, for
// as long as the snapshot says so: the status card says which and why, and what the devices share
// no longer counts it.
export interface BlijftHier {
  zin: string; // the status card's sentence
  gedeeld: string; // its item under what the devices share
  hier: string; // its item under what stays where it is, while it lasts
}
export const BLIJFT_HIER: Readonly<Record<string, BlijftHier>> = {
  bureaublad: {
    zin: "De lijst met websites en apps van deze computer is te lang om te delen; hij blijft op deze computer.",
    gedeeld: "De slot-lijst van je computer",
    hier: "De slot-lijst van deze computer, zolang hij te lang is",
  },
  config: {
    zin: "De instellingen van deze computer zijn door de vele openingstijden te groot om te delen; ze blijven op deze computer.",
    gedeeld: "Je instellingen",
    hier: "De instellingen van deze computer, zolang ze te groot zijn",
  },
};
export const GEDEELD = ["De ronde die loopt", "Je scroll-tegoed", "Je rondes en je reeks", BLIJFT_HIER.config!.gedeeld, BLIJFT_HIER.bureaublad!.gedeeld];

// The sections of this computer that stay here, in the snapshot's order; a section the screen
// has no words for is left out.
export const blijvenHier = (sync: Beeld["sync"]): BlijftHier[] => sync.blijftHier.flatMap((naam) => BLIJFT_HIER[naam] ?? []);

export function statusKaart(status: SyncStatus, alleen: boolean, laatsteSync: string | null, wachtend: number, ietsHier = false): StatusKaart {
  const A = "Nog alleen deze computer. Laat hieronder een apparaat toe.";
  switch (status) {
    case "live":
      return {
        soort: "live",
        titel: alleen ? "Je vuur brandt" : ietsHier ? "Al het andere loopt gelijk" : "Alles loopt gelijk",
        tekst: alleen ? A : "Wat je hier doet, zie je op je andere apparaten terug.",
      };
    case "bij":
      return { soort: "bij", titel: laatsteSync ? `Bijgewerkt ${laatsteSync}` : "Bijgewerkt", tekst: alleen ? A : "Torvel kijkt vanzelf of er iets nieuws is." };
    case "offline": {
      const klaar = wachtend === 1 ? " Er staat 1 wijziging klaar." : wachtend > 1 ? ` Er staan ${wachtend} wijzigingen klaar.` : "";
      return { soort: "offline", titel: "Geen verbinding", tekst: `Hier loopt alles gewoon door; je wijzigingen gaan mee zodra het weer kan.${klaar}` };
    }
    default:
      return { soort: "bezig", titel: "Verbinden met je vuur", tekst: "Hier kun je gewoon doorwerken." };
  }
}
