// The block list as the page holds it, with what the lock screen derives from it kept up per
// change. A heavy user keeps a million rules: one rule added or removed must not walk them all
// again to find out which catalogue entries are on and which rules to show.
import type { CatalogusRij } from "../soorten/beeld";
import type { SiteLijst, Verdeling } from "./sites";

export interface GehoudenLijst extends SiteLijst {
  // The number of rules of each form. A change takes it over from the list it changes, so only
  // the newest list of a line of changes may read it.
  readonly telling: ReadonlyMap<string, number>;
  // The rules shown for the forms: each form's first stored spelling, in list order, and its form.
  readonly getoond: readonly string[];
  readonly getoondeVormen: readonly string[];
}

// Most rules are their own form: those share the rule's text, so a long list is held once, not twice.
const vormen = (lijst: SiteLijst) =>
  lijst.sites.map((s, i) => {
    const v = lijst.vormen[i];
    return v === undefined || v === s ? s : v;
  });

function toonbaar(sites: readonly string[], vormLijst: readonly string[], telling: ReadonlyMap<string, number>) {
  // Every form stored once: every rule shows, and the lists are the list itself.
  if (telling.size === sites.length) return { getoond: sites, getoondeVormen: vormLijst };
  const gezien = new Set<string>();
  const getoond: string[] = [];
  const getoondeVormen: string[] = [];
  for (let i = 0; i < sites.length; i++) {
    const vorm = vormLijst[i]!;
    if (gezien.has(vorm)) continue;
    gezien.add(vorm);
    getoond.push(sites[i]!);
    getoondeVormen.push(vorm);
  }
  return { getoond, getoondeVormen };
}

export function houd(lijst: SiteLijst): GehoudenLijst {
  const vormLijst = vormen(lijst);
  const telling = new Map<string, number>();
  for (const v of vormLijst) telling.set(v, (telling.get(v) ?? 0) + 1);
  return { sites: lijst.sites, vormen: vormLijst, telling, ...toonbaar(lijst.sites, vormLijst, telling) };
}


// The places of the rules equal to one in `weg`, in list order.
function plekken(sites: readonly string[], weg: readonly string[]): number[] {
  const uit: number[] = [];
  if (weg.length === 0) return uit;
  // A few rules are found faster one by one than by hashing every rule of the list.
  if (weg.length <= 8) {
    for (const w of weg) for (let i = sites.indexOf(w); i >= 0; i = sites.indexOf(w, i + 1)) uit.push(i);
    return uit.sort((a, b) => a - b).filter((p, i, a) => i === 0 || a[i - 1] !== p);
  }
  const set = new Set(weg);
  for (let i = 0; i < sites.length; i++) if (set.has(sites[i]!)) uit.push(i);
  return uit;
}

// A copy without the entries at `plek` (ascending). A few places are cut out of a copy, which
// moves memory in blocks, instead of building a million entries up one by one.
function zonder<T>(lijst: readonly T[], plek: readonly number[]): T[] {
  if (plek.length <= 16) {
    const uit = lijst.slice();
    for (let i = plek.length - 1; i >= 0; i--) uit.splice(plek[i]!, 1);
    return uit;
  }
  const uit: T[] = [];
  let van = 0;
  for (const p of plek) {
    for (let i = van; i < p; i++) uit.push(lijst[i]!);
    van = p + 1;
  }
  for (let i = van; i < lijst.length; i++) uit.push(lijst[i]!);
  return uit;
}

// The list after a change as the program tells it: every rule equal to one in `weg` out, then
// `erbij` appended in order with `erbijVormen[i]` the form of `erbij[i]`. The old list's tally
// moves to the new one.
export function wijzig(oud: GehoudenLijst, weg: readonly string[], erbij: readonly string[], erbijVormen: readonly string[]): GehoudenLijst {
  const telling = oud.telling as Map<string, number>;
  const plek = plekken(oud.sites, weg);
  if (plek.length === 0 && erbij.length === 0) return oud;
  // A form whose shown spelling goes while another spelling stays shows that one from then on,
  // at its own place: then the shown rules are found anew.
  let opnieuw = false;
  const wegGetoond = new Set<string>();
  for (const p of plek) {
    const vorm = oud.vormen[p]!;
    const n = telling.get(vorm) ?? 0;
    if (n > 1) {
      opnieuw = true;
      telling.set(vorm, n - 1);
    } else {
      telling.delete(vorm);
      wegGetoond.add(oud.sites[p]!);
    }
  }
  const nieuweVormen = erbij.map((s, i) => erbijVormen[i] ?? s);
  const sites = plek.length ? zonder(oud.sites, plek).concat(erbij) : oud.sites.concat(erbij);
  const vormLijst = plek.length ? zonder(oud.vormen, plek).concat(nieuweVormen) : oud.vormen.concat(nieuweVormen);
  const getoondErbij: string[] = [];
  const getoondeVormenErbij: string[] = [];
  for (let i = 0; i < erbij.length; i++) {
    const vorm = nieuweVormen[i]!;
    const n = telling.get(vorm) ?? 0;
    telling.set(vorm, n + 1);
    if (n === 0) {
      getoondErbij.push(erbij[i]!);
      getoondeVormenErbij.push(vorm);
    }
  }
  if (opnieuw || telling.size === sites.length) return { sites, vormen: vormLijst, telling, ...toonbaar(sites, vormLijst, telling) };
  const getoondPlek = plekken(oud.getoond, [...wegGetoond]);
  const getoond = zonder(oud.getoond, getoondPlek).concat(getoondErbij);
  const getoondeVormen = zonder(oud.getoondeVormen, getoondPlek).concat(getoondeVormenErbij);
  return { sites, vormen: vormLijst, telling, getoond, getoondeVormen };
}

// A catalogue entry is on when the list holds each of its sites, in whatever spelling. An own
// site stored in several spellings is one site, shown in the first one stored; removing that
// removes them all.
export function verdeel(lijst: GehoudenLijst, catalogus: CatalogusRij[]): Verdeling {
  const aan = catalogus.filter((r) => r.domeinen.length > 0 && r.domeinen.every((d) => lijst.telling.has(d)));
  const gedekt = new Set(aan.flatMap((r) => r.domeinen));
  const eigen = gedekt.size === 0 ? lijst.getoond : lijst.getoond.filter((_, i) => !gedekt.has(lijst.getoondeVormen[i]!));
  return { aan, eigen, aantal: aan.length + eigen.length };
}
