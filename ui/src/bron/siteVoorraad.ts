// The window's block list. A snapshot names only the version of the list the program holds; the
// rules themselves come from `sites_lijst`, and only when that version is not the one held here:
// as what changed since the held version where the program can tell, else whole. So a snapshot
// that changed no rule costs the page nothing for a list of any length.
import type { SitesAntwoord } from "../soorten/beeld";
import { houd, wijzig, type GehoudenLijst } from "../slot/gehoudenLijst";

export interface SiteVoorraad {
  // The `sitesVersie` of each snapshot, as it arrives.
  volg(versie: string): void;
  // The list held, none before the first reply.
  lijst(): GehoudenLijst | null;
  versie(): string | null;
  luister(handler: () => void): () => void;
  // The way to the program opened again: a call waiting out its pause after a failure goes now.
  weerOpen(): void;
  stop(): void;
}

export interface Klok {
  later(ms: number, doe: () => void): unknown;
  wis(klok: unknown): void;
}

// A failed call is asked again after a pause that doubles up to the longest, so a program that
// cannot answer for a while is not flooded.
export const EERSTE_PAUZE = 500;
export const LANGSTE_PAUZE = 8000;

// A whole list this long is taken in in a task of its own: the task that read the reply off the
// channel has taken long enough already.
export const APART_VANAF = 20_000;

const tekstLijst = (w: unknown): w is string[] => Array.isArray(w) && w.every((x) => typeof x === "string");

// The reply as the program sends it, or none for anything else.
export function leesAntwoord(w: unknown): SitesAntwoord | null {
  if (!w || typeof w !== "object") return null;
  const a = w as Record<string, unknown>;
  if (typeof a.versie !== "string") return null;
  if ("sinds" in a) {
    if (typeof a.sinds !== "string" || !tekstLijst(a.weg) || !tekstLijst(a.erbij) || !tekstLijst(a.erbijVormen)) return null;
    return { versie: a.versie, sinds: a.sinds, weg: a.weg, erbij: a.erbij, erbijVormen: a.erbijVormen };
  }
  if (!tekstLijst(a.sites) || !tekstLijst(a.vormen)) return null;
  return { versie: a.versie, sites: a.sites, vormen: a.vormen };
}

const standaardKlok: Klok = { later: (ms, doe) => setTimeout(doe, ms), wis: (k) => clearTimeout(k as ReturnType<typeof setTimeout>) };

// `vraag` (sinds) calls `sites_lijst`. One call at a time: snapshots that arrive meanwhile only
// move the version wanted, which is asked for once the call is back.
export function maakSiteVoorraad(vraag: (sinds?: string) => Promise<unknown>, klok: Klok = standaardKlok): SiteVoorraad {
  let gehouden: { versie: string; lijst: GehoudenLijst } | null = null;
  let gewenst: string | null = null;
  let bezig = false;
  let wacht: unknown = null;
  let apart: unknown = null;
  let pauze = EERSTE_PAUZE;
  // The next call asks for the whole list: the last reply could not be laid over the one held.
  let heel = false;
  let uit = false;
  const luisteraars = new Set<() => void>();

  const achter = () => gewenst !== null && gewenst !== gehouden?.versie;

  const vraagAan = () => {
    if (uit || bezig || wacht !== null || !achter()) return;
    bezig = true;
    const sinds = heel || !gehouden ? undefined : gehouden.versie;
    let belofte: Promise<unknown>;
    try {
      belofte = vraag(sinds);
    } catch (fout) {
      belofte = Promise.reject(fout);
    }
    belofte.then(neem, () => mislukt(false));
  };

  const mislukt = (onleesbaar: boolean) => {
    bezig = false;
    if (uit) return;
    if (onleesbaar) heel = true;
    wacht = klok.later(pauze, () => {
      wacht = null;
      vraagAan();
    });
    pauze = Math.min(pauze * 2, LANGSTE_PAUZE);
  };

  const neem = (w: unknown) => {
    if (uit) return;
    const a = leesAntwoord(w);
    if (!a) return mislukt(true);
    if ("sites" in a && a.sites.length >= APART_VANAF && a.versie !== gehouden?.versie) {
      apart = klok.later(0, () => {
        apart = null;
        if (!uit) leg(a);
      });
      return;
    }
    leg(a);
  };

  const leg = (a: SitesAntwoord) => {
    bezig = false;
    const vorige = gehouden;
    if ("sinds" in a) {
      // A change from a version other than the one held cannot be laid over it.
      if (!vorige || a.sinds !== vorige.versie) {
        heel = true;
        return vraagAan();
      }
      gehouden = { versie: a.versie, lijst: wijzig(vorige.lijst, a.weg, a.erbij, a.erbijVormen) };
    } else if (!vorige || a.versie !== vorige.versie) {
      gehouden = { versie: a.versie, lijst: houd({ sites: a.sites, vormen: a.vormen }) };
    }
    heel = false;
    pauze = EERSTE_PAUZE;
    if (gehouden !== vorige) for (const h of [...luisteraars]) h();
    // Behind the latest snapshot: ask again. A reply that brought no new version while the
    // snapshot names another (one of an earlier run of the program) waits for the next snapshot,
    // instead of asking in a loop.
    if (gehouden!.versie !== vorige?.versie) vraagAan();
  };

  return {
    volg(versie) {
      gewenst = versie;
      vraagAan();
    },
    weerOpen() {
      if (wacht === null) return;
      klok.wis(wacht);
      wacht = null;
      vraagAan();
    },
    lijst: () => gehouden?.lijst ?? null,
    versie: () => gehouden?.versie ?? null,
    luister(handler) {
      luisteraars.add(handler);
      return () => void luisteraars.delete(handler);
    },
    stop() {
      uit = true;
      if (wacht !== null) klok.wis(wacht);
      if (apart !== null) klok.wis(apart);
      wacht = apart = null;
      luisteraars.clear();
    },
  };
}
