// The mock's versions of the block list, as the program keeps them: a version names one list of
// one run; `sites_lijst` answers what changed since a version it still knows, else the whole list.
import type { SitesAntwoord } from "../soorten/beeld";

// The versions remembered to answer a change from; an older one gets the whole list.
const BEWAARD = 16;

export interface SitesBoek {
  run: string;
  teller: number;
  // The newest last; each list as it was at its version.
  versies: { versie: string; sites: readonly string[] }[];
}

export const nieuwBoek = (): SitesBoek => ({ run: Math.random().toString(36).slice(2, 10), teller: 0, versies: [] });

const zelfde = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((s, i) => s === b[i]);

// The version of the list as it is now: a new one whenever it changed since the last asked.
export function sitesVersie(boek: SitesBoek, sites: readonly string[]): string {
  const laatste = boek.versies.at(-1);
  if (laatste && zelfde(laatste.sites, sites)) return laatste.versie;
  const versie = `${boek.run}-${++boek.teller}`;
  boek.versies.push({ versie, sites: [...sites] });
  if (boek.versies.length > BEWAARD) boek.versies.shift();
  return versie;
}

// The change from `van` to `naar` as rules out and rules appended, or none when `naar` is not
// `van` without some rules and with others after them (a list put in another order).
function wijziging(van: readonly string[], naar: readonly string[]): { weg: string[]; erbij: string[] } | null {
  const blijft = new Set(naar);
  const weg = [...new Set(van.filter((s) => !blijft.has(s)))];
  const uit = new Set(weg);
  const rest = van.filter((s) => !uit.has(s));
  if (rest.length > naar.length || !rest.every((s, i) => s === naar[i])) return null;
  return { weg, erbij: naar.slice(rest.length) };
}

export function sitesLijst(boek: SitesBoek, sites: readonly string[], sinds: string | undefined): SitesAntwoord {
  const versie = sitesVersie(boek, sites);
  const oud = sinds === undefined ? undefined : boek.versies.find((v) => v.versie === sinds);
  const w = oud && wijziging(oud.sites, sites);
  // The mock stores each rule in its own form.
  if (w && sinds !== undefined) return { versie, sinds, weg: w.weg, erbij: w.erbij, erbijVormen: [...w.erbij] };
  return { versie, sites: [...sites], vormen: [...sites] };
}
