// The sums behind the insights screen: days, periods, bars, the scale, the comparison and the
// calendar, all from the snapshot's day figures. Days are whole days since the epoch of the day
// key's calendar date read as a UTC date, so a clock change never makes a day of 23 or 25 hours.
import { duurTekst, WEEKDAGEN } from "../bron/tekstvormen";
import type { DagStats } from "../soorten/beeld";

const DAG_MS = 86_400_000;

export const MAANDEN = ["januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september", "oktober", "november", "december"] as const;
export const MAAND_KORT = ["jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"] as const;

const NUL: DagStats = { rounds: 0, aborted: 0, focusMinutes: 0, earnedMinutes: 0, spentMinutes: 0, sleutels: 0 };

export function dagNummer(sleutel: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(sleutel);
  if (!m) return null;
  const [j, mnd, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const t = Date.UTC(j, mnd - 1, d);
  const datum = new Date(t);
  // 2026-02-30 would roll over into March: such a key is malformed, not another day.
  if (datum.getUTCFullYear() !== j || datum.getUTCMonth() !== mnd - 1 || datum.getUTCDate() !== d) return null;
  return t / DAG_MS;
}

const datum = (d: number) => new Date(d * DAG_MS);
export const weekdag = (d: number) => datum(d).getUTCDay();
export const maand = (d: number) => datum(d).getUTCMonth();
export const jaar = (d: number) => datum(d).getUTCFullYear();
export const dagVanMaand = (d: number) => datum(d).getUTCDate();
export const maandagVan = (d: number) => d - ((weekdag(d) + 6) % 7);

export interface DagBoek {
  vandaag: number;
  dagen: Map<number, DagStats>;
  eerste: number | null;
}

export function dagBoek(stats: Record<string, DagStats>, dagSleutel: string, nu: number): DagBoek {
  const vandaag = dagNummer(dagSleutel) ?? Math.floor(nu / DAG_MS);
  const dagen = new Map<number, DagStats>();
  let eerste: number | null = null;
  for (const [sleutel, s] of Object.entries(stats)) {
    const d = dagNummer(sleutel);
    if (d === null || d > vandaag) continue;
    dagen.set(d, s);
    if ((s.rounds > 0 || s.aborted > 0 || s.spentMinutes > 0 || s.sleutels > 0) && (eerste === null || d < eerste)) eerste = d;
  }
  return { vandaag, dagen, eerste };
}

export const dagVan = (boek: DagBoek, d: number): DagStats => boek.dagen.get(d) ?? NUL;

export interface Som {
  dagen: number;
  rondes: number;
  gedoofd: number;
  focus: number;
  verdiend: number;
  gescrold: number;
  sleutels: number;
  actief: number;
  doelDagen: number;
}

export function somOver(boek: DagBoek, van: number, tot: number, doel: number): Som {
  const s: Som = { dagen: 0, rondes: 0, gedoofd: 0, focus: 0, verdiend: 0, gescrold: 0, sleutels: 0, actief: 0, doelDagen: 0 };
  const begin = Math.max(van, boek.eerste ?? boek.vandaag);
  for (let d = begin; d <= Math.min(tot, boek.vandaag); d++) {
    const x = dagVan(boek, d);
    s.dagen++;
    s.rondes += x.rounds;
    s.gedoofd += x.aborted;
    s.focus += x.focusMinutes;
    s.verdiend += x.earnedMinutes;
    s.gescrold += x.spentMinutes;
    s.sleutels += x.sleutels;
    if (x.rounds > 0) s.actief++;
    if (x.rounds > 0 && x.rounds >= doel) s.doelDagen++;
  }
  return s;
}

export const rondesTekst = (n: number) => (n === 1 ? "1 ronde" : `${n} rondes`);
export const dagenTekst = (n: number) => `${n} ${n === 1 ? "dag" : "dagen"}`;

export function datumTekst(d: number, ref: number): string {
  const tekst = `${dagVanMaand(d)} ${MAANDEN[maand(d)]}`;
  return jaar(d) === jaar(ref) ? tekst : `${tekst} ${jaar(d)}`;
}

export const dagDatumTekst = (d: number, ref: number) => `${WEEKDAGEN[weekdag(d)]} ${datumTekst(d, ref)}`;

// Totals of a hundred hours and more read better in whole hours.
export const grootFocusTekst = (minuten: number) => (minuten >= 6000 ? `${Math.round(minuten / 60)} u` : duurTekst(minuten));

export type Periode = 7 | 30 | 84 | "alles";
export const PERIODES: readonly Periode[] = [7, 30, 84, "alles"];
export const periodeLabel = (p: Periode) => (p === "alles" ? "Alles" : p === 84 ? "12 weken" : `${p} dagen`);

export type Korrel = "dag" | "week" | "maand";

export interface Staaf {
  van: number;
  tot: number;
  waarde: number;
  gehaald: boolean;
  titel: string;
  as: string | null;
  vandaag: boolean;
  som: Som;
}

export interface Vergelijking {
  soort: "gelijk" | "meer" | "minder";
  tekst: string;
}

export interface PeriodeData {
  n: number;
  a: number;
  korrel: Korrel;
  staven: Staaf[];
  som: Som;
  vorige: Som | null;
  vergelijking: Vergelijking | null;
}

function dagAs(d: number, vandaag: number, n: number): string | null {
  if (d === vandaag) return "vandaag";
  if (n <= 7) return `${WEEKDAGEN[weekdag(d)]} ${dagVanMaand(d)}`;
  if (weekdag(d) !== 1) return null;
  const wekenTerug = (maandagVan(vandaag) - d) / 7;
  return n <= 45 || wekenTerug % 2 === 0 ? `${dagVanMaand(d)} ${MAAND_KORT[maand(d)]}` : null;
}

// Calendar weeks (Monday to Sunday) or months covering a to vandaag, the first and last cut to them.
function vakken(a: number, vandaag: number, korrel: "week" | "maand"): { van: number; tot: number }[] {
  const uit: { van: number; tot: number }[] = [];
  let van = a;
  while (van <= vandaag) {
    let eind: number;
    if (korrel === "week") eind = maandagVan(van) + 6;
    else eind = Date.UTC(jaar(van), maand(van) + 1, 1) / DAG_MS - 1;
    uit.push({ van, tot: Math.min(eind, vandaag) });
    van = eind + 1;
  }
  return uit;
}

const hoofdletter = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

export function periodeData(boek: DagBoek, p: Periode, doelRondes: number): PeriodeData {
  const g = Math.max(1, doelRondes);
  const { vandaag } = boek;
  const n = p === "alles" ? Math.max(7, vandaag - (boek.eerste ?? vandaag) + 1) : p;
  const a = vandaag - n + 1;
  const korrel: Korrel = n <= 92 ? "dag" : n <= 644 ? "week" : "maand";
  let staven: Staaf[];
  if (korrel === "dag") {
    staven = [];
    for (let d = a; d <= vandaag; d++) {
      const x = dagVan(boek, d);
      staven.push({
        van: d,
        tot: d,
        waarde: x.focusMinutes,
        gehaald: x.rounds >= g,
        titel: dagDatumTekst(d, vandaag),
        as: dagAs(d, vandaag, n),
        vandaag: d === vandaag,
        som: somOver(boek, d, d, g),
      });
    }
  } else {
    let vorigeMaand: number | null = null;
    staven = vakken(a, vandaag, korrel).map(({ van, tot }) => {
      const som = somOver(boek, van, tot, g);
      const per = Math.max(1, som.dagen);
      const huidig = tot === vandaag;
      const m = maand(tot);
      let as: string | null = null;
      if (huidig) as = korrel === "week" ? "deze week" : "deze maand";
      else if (m !== vorigeMaand) as = m === 0 ? String(jaar(tot)) : MAAND_KORT[m]!;
      vorigeMaand = m;
      return {
        van,
        tot,
        waarde: som.focus / per,
        gehaald: som.rondes / per >= g,
        titel: korrel === "week" ? `Week van ${datumTekst(van, vandaag)}` : `${hoofdletter(MAANDEN[maand(van)]!)} ${jaar(van)}`,
        as,
        vandaag: huidig,
        som,
      };
    });
  }
  const som = somOver(boek, a, vandaag, g);
  const vorige = p !== "alles" && boek.eerste !== null && boek.eerste < a ? somOver(boek, a - n, a - 1, g) : null;
  return { n, a, korrel, staven, som, vorige, vergelijking: vorige ? vergelijk(som.focus, vorige.focus, p) : null };
}

export function vergelijk(nu: number, toen: number, p: Periode): Vergelijking {
  const P = `de ${periodeLabel(p)} ervoor`;
  const verschil = nu - toen;
  if (verschil === 0) return { soort: "gelijk", tekst: `Evenveel focus als ${P}` };
  if (verschil > 0) return { soort: "meer", tekst: `${duurTekst(verschil)} meer focus dan ${P}` };
  return { soort: "minder", tekst: `${duurTekst(-verschil)} minder focus dan ${P}` };
}

const STAPPEN = [5, 10, 15, 30, 60, 120, 180, 240, 360, 480, 720];

export function schaal(hoogste: number, doelLijn: number): { stap: number; lijnen: number; top: number } {
  const t = Math.max(1, hoogste, doelLijn) * 1.04;
  const stap = STAPPEN.find((s) => t / s <= 5) ?? Math.ceil(t / 300) * 60;
  const lijnen = Math.max(1, Math.ceil(t / stap));
  return { stap, lijnen, top: lijnen * stap };
}

// Axis labels placed from the right; one that would touch the label to its right is left out.
export function plaatsLabels(labels: { x: number; tekst: string }[]): boolean[] {
  const half = (t: string) => 3.1 * t.length + 5;
  const toon = labels.map(() => false);
  let rechts: { x: number; half: number } | null = null;
  for (let i = labels.length - 1; i >= 0; i--) {
    const { x, tekst } = labels[i]!;
    if (!tekst) continue;
    if (rechts && rechts.x - x < half(tekst) + rechts.half) continue;
    toon[i] = true;
    rechts = { x, half: half(tekst) };
  }
  return toon;
}

// The heat-map calendar.
export const kalenderPas = (breedte: number) => Math.max(15, Math.min(19, Math.floor((breedte - 22) / 53)));
export const kalenderWeken = (breedte: number) => Math.max(4, Math.min(53, Math.floor((breedte - 22 + 4) / kalenderPas(breedte))));

export function niveau(rondes: number, doel: number): 0 | 1 | 2 | 3 | 4 {
  if (rondes <= 0) return 0;
  const q = rondes / Math.max(1, doel);
  return q < 0.5 ? 1 : q < 1 ? 2 : q < 1.5 ? 3 : 4;
}

export interface KalenderCel {
  d: number;
  niveau: 0 | 1 | 2 | 3 | 4;
  toekomst: boolean;
  voorEerste: boolean;
  vandaag: boolean;
  // Rounds on this day and on the day before: the streak is drawn as a connector between them.
  reeks: boolean;
}

export interface Kalender {
  weken: KalenderCel[][];
  maanden: { week: number; tekst: string }[];
  gefocust: number;
  sindsEerste: boolean;
}

export function kalender(boek: DagBoek, weken: number, doel: number): Kalender {
  const { vandaag } = boek;
  const eersteMaandag = maandagVan(vandaag) - 7 * (weken - 1);
  const rondes = (d: number) => dagVan(boek, d).rounds;
  let gefocust = 0;
  const kolommen: KalenderCel[][] = [];
  const maanden: { week: number; tekst: string }[] = [];
  for (let w = 0; w < weken; w++) {
    const maandag = eersteMaandag + 7 * w;
    const kolom: KalenderCel[] = [];
    for (let r = 0; r < 7; r++) {
      const d = maandag + r;
      const toekomst = d > vandaag;
      const n = toekomst ? 0 : niveau(rondes(d), doel);
      if (n > 0) gefocust++;
      kolom.push({ d, niveau: n, toekomst, voorEerste: boek.eerste === null || d < boek.eerste, vandaag: d === vandaag, reeks: !toekomst && rondes(d) > 0 && rondes(d - 1) > 0 });
    }
    kolommen.push(kolom);
    const zondag = maandag + 6;
    // The first week always names its month, so the calendar never starts without one.
    if (w === 0 || maand(zondag) !== maand(zondag - 7)) maanden.push({ week: w, tekst: MAAND_KORT[maand(zondag)]! });
  }
  if (maanden.length > 1 && maanden[1]!.week - maanden[0]!.week <= 3) maanden.shift();
  return { weken: kolommen, maanden, gefocust, sindsEerste: boek.eerste !== null && boek.eerste >= eersteMaandag };
}
