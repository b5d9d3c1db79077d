// For unit tests of screens: a bridge that records every command, answers from a table and lets
// the test send events; and the golden snapshot with chosen parts replaced.
import { act, render } from "@testing-library/react";
import type { ReactNode } from "react";
import beeldRijk from "../../../app/testdata/beeld_rijk.json";
import { zetBackend, type Backend, type Kanaal } from "../brug/backend";
import { Bron } from "../bron/Bron";
import type { SiteLijst } from "../slot/sites";
import type { Beeld, SitesAntwoord } from "../soorten/beeld";

export const golden = beeldRijk as Beeld;

// The block lists of the tests' snapshots, by the version each names; the golden snapshot's list
// is the one rule it names.
const lijsten = new Map<string, SiteLijst>([[golden.bureaublad.sitesVersie, { sites: ["youtube.com/shorts"], vormen: ["youtube.com/shorts"] }]]);
let lijstTeller = 0;

// The part of a snapshot that names this list; `sites_lijst` of the test bridge then gives it.
export function metLijst(sites: readonly string[], vormen: readonly string[] = sites): { sitesVersie: string; sitesAantal: number } {
  const sitesVersie = `proef-${++lijstTeller}`;
  lijsten.set(sitesVersie, { sites: [...sites], vormen: [...vormen] });
  return { sitesVersie, sitesAantal: sites.length };
}

// The whole list of a version, as `sites_lijst` gives it.
export function heleLijst(versie: string): SitesAntwoord {
  const l = lijsten.get(versie) ?? { sites: [], vormen: [] };
  return { versie, sites: [...l.sites], vormen: [...l.vormen] };
}

type Deel<T> = { [K in keyof T]?: T[K] extends object ? (T[K] extends unknown[] ? T[K] : Deel<T[K]>) : T[K] };

function meng<T>(basis: T, deel: Deel<T> | undefined): T {
  if (!deel) return basis;
  const uit = { ...basis } as Record<string, unknown>;
  for (const [k, v] of Object.entries(deel)) {
    const oud = uit[k];
    uit[k] = v && typeof v === "object" && !Array.isArray(v) && oud && typeof oud === "object" ? meng(oud, v as Deel<typeof oud>) : v;
  }
  return uit as T;
}

export function beeldMet(deel?: Deel<Beeld>): Beeld {
  return meng(structuredClone(golden), deel);
}

export type Antwoord = (args: Record<string, unknown> | undefined) => unknown;

// A backend around the given `vraag` whose events the test sends itself with `zend`.
export function proefBackend(vraag: Backend["vraag"]) {
  const luisteraars = new Map<string, Set<(p: unknown) => void>>();
  // The way to the program: open until the test closes it (false) or has it refused.
  let stand: Kanaal = "open";
  const kanaalLuisteraars = new Set<(kanaal: Kanaal) => void>();
  const b: Backend = {
    vraag,
    luister: (naam, h) => {
      const set = luisteraars.get(naam) ?? new Set();
      luisteraars.set(naam, set);
      set.add(h as (p: unknown) => void);
      return () => set.delete(h as (p: unknown) => void);
    },
    venster: "hoofd",
    autostart: { staatAan: async () => false, zet: async () => {} },
    verbinding: (h) => {
      kanaalLuisteraars.add(h);
      h(stand);
      return () => kanaalLuisteraars.delete(h);
    },
  };
  const zend = (naam: string, p: unknown) => luisteraars.get(naam)?.forEach((h) => h(p));
  const kanaal = (nu: boolean | Kanaal) => {
    stand = nu === true ? "open" : nu === false ? "weg" : nu;
    kanaalLuisteraars.forEach((h) => h(stand));
  };
  return { b, zend, luisteraars, kanaal };
}

export function proefBrug(beeld: Beeld, antwoorden: Record<string, Antwoord> = {}) {
  const oproepen: { naam: string; args?: Record<string, unknown> }[] = [];
  // The list the program holds: the one the latest snapshot names.
  let versie = beeld.bureaublad.sitesVersie;
  const { b, zend: zendNu, kanaal: kanaalNu } = proefBackend(((naam: string, args?: Record<string, unknown>) => {
    oproepen.push({ naam, args });
    if (naam === "beeld") return Promise.resolve(beeld);
    if (naam === "site_catalogus" && !antwoorden.site_catalogus) return Promise.resolve([]);
    if (naam === "sites_lijst" && !antwoorden.sites_lijst) return Promise.resolve(heleLijst(versie));
    const a = antwoorden[naam];
    try {
      return Promise.resolve(a ? a(args) : null);
    } catch (fout) {
      return Promise.reject(fout);
    }
  }) as Backend["vraag"]);
  zetBackend(b);
  // A snapshot naming another list: that list comes after it, once the page asked for it.
  const zend = (naam: string, p: unknown) =>
    act(() => {
      if (naam === "beeld") versie = (p as Beeld).bureaublad.sitesVersie;
      zendNu(naam, p);
    });
  const kanaal = (nu: boolean | Kanaal) => act(() => kanaalNu(nu));
  const namen = () => oproepen.map((o) => o.naam).filter((n) => n !== "beeld" && n !== "site_catalogus" && n !== "sites_lijst");
  return { b, oproepen, namen, zend, kanaal };
}

// Renders inside the data provider and waits for its first snapshot.
export async function toon(beeld: Beeld, inhoud: ReactNode, antwoorden?: Record<string, Antwoord>) {
  const brug = proefBrug(beeld, antwoorden);
  const r = render(<Bron>{inhoud}</Bron>);
  await act(async () => {});
  return { ...brug, ...r };
}
