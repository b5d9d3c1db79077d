// The rules of the opening-time editor: lengths, whether an opening time counts, the typed times,
// the verdict line and the day texts; and the ranges of the duration settings.
import { duurTekst, minuutTekst } from "../bron/tekstvormen";
import type { Config, Tijdvak } from "../soorten/beeld";

export const MIN_OPEN = 15;

export function tijdvakLengte(t: Pick<Tijdvak, "startMinuut" | "eindMinuut">): number {
  return t.eindMinuut > t.startMinuut ? t.eindMinuut - t.startMinuut : 1440 - t.startMinuut + t.eindMinuut;
}

// The fields make minutes 0 to 1439; a state file or another device can hold any. Outside the day
// an opening time would come round on another day than the core looks for it on, so it never opens.
const binnenDag = (minuut: number) => Number.isInteger(minuut) && minuut >= 0 && minuut < 1440;

// Why an opening time does not count; null when it does.
export function tijdvakReden(t: Tijdvak): string | null {
  // Day numbers outside 1 to 7 (another device may send them) never come round.
  if (!t.dagen.some((d) => d >= 1 && d <= 7)) return "Kies minstens één dag.";
  // Before the other tests: minutes this large lose their last digits here, so two that differ
  // in the file may read as equal.
  if (!binnenDag(t.startMinuut) || !binnenDag(t.eindMinuut)) return "Begin of eind ligt buiten de dag (00:00 tot 23:59).";
  if (t.startMinuut === t.eindMinuut) return "Begin en eind zijn gelijk.";
  if (tijdvakLengte(t) < MIN_OPEN) return `Minimaal ${MIN_OPEN} minuten open.`;
  return null;
}

export const telt = (t: Tijdvak) => tijdvakReden(t) === null;

// What a time field shows of a stored minute: a minute outside the day shows as no time, since
// wrapped into the day it would name a time this opening time never opens at.
export const veldTijd = (minuut: number) => (binnenDag(minuut) ? minuutTekst(minuut) : "");

// "7:05" or "07:05" → 425; anything else (also "7:5", "24:00") is no time.
export function leesTijd(tekst: string): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(tekst.trim());
  if (!m) return null;
  const u = Number(m[1]);
  const min = Number(m[2]);
  return u < 24 && min < 60 ? u * 60 + min : null;
}

// Monday first; the days of a Tijdvak run 1 (Sunday) to 7 (Saturday).
export const WEEK = [
  { dag: 2, letter: "M", naam: "maandag", kort: "ma" },
  { dag: 3, letter: "D", naam: "dinsdag", kort: "di" },
  { dag: 4, letter: "W", naam: "woensdag", kort: "wo" },
  { dag: 5, letter: "D", naam: "donderdag", kort: "do" },
  { dag: 6, letter: "V", naam: "vrijdag", kort: "vr" },
  { dag: 7, letter: "Z", naam: "zaterdag", kort: "za" },
  { dag: 1, letter: "Z", naam: "zondag", kort: "zo" },
] as const;

export function dagenTekst(dagen: number[]): string {
  const set = new Set(dagen);
  const is = (lijst: number[]) => set.size === lijst.length && lijst.every((d) => set.has(d));
  if (set.size === 0) return "Geen dagen";
  if (is([1, 2, 3, 4, 5, 6, 7])) return "Elke dag";
  if (is([2, 3, 4, 5, 6])) return "Ma–vr";
  if (is([7, 1])) return "Weekend";
  const tekst = WEEK.filter((w) => set.has(w.dag)).map((w) => w.kort).join(", ");
  return tekst.charAt(0).toUpperCase() + tekst.slice(1);
}

export function wisselDag(dagen: number[], dag: number): number[] {
  const set = new Set(dagen);
  if (set.has(dag)) set.delete(dag);
  else set.add(dag);
  return [...set].sort((a, b) => a - b);
}

export type Oordeel = { telt: true; tekst: string } | { telt: false; tekst: string };

export function oordeel(t: Tijdvak): Oordeel {
  const reden = tijdvakReden(t);
  if (reden !== null) return { telt: false, tekst: `${reden} Deze openingstijd telt nu niet mee.` };
  const door = t.eindMinuut < t.startMinuut ? `, loopt door tot ${minuutTekst(t.eindMinuut)} de volgende dag` : "";
  return { telt: true, tekst: `${dagenTekst(t.dagen)} · ${duurTekst(tijdvakLengte(t))} open${door}.` };
}

export function nieuwTijdvak(bestaand: Tijdvak[], id: string): Tijdvak {
  const start = bestaand.some((t) => t.startMinuut === 720) ? 960 : 720;
  return { id, dagen: [1, 2, 3, 4, 5, 6, 7], startMinuut: start, eindMinuut: start + 15 };
}

export type DuurSleutel = "focusMinutes" | "shortBreakMinutes" | "longBreakMinutes" | "sleutelMinuten" | "earnMinutes";

export interface DuurInstelling {
  sleutel: DuurSleutel;
  titel: string;
  uitleg: string;
  keuzes: number[];
  min: number;
  max: number;
}

export const DUREN: Record<DuurSleutel, DuurInstelling> = {
  focusMinutes: { sleutel: "focusMinutes", titel: "Focusduur", uitleg: "Zo lang brandt de vlam per ronde.", keuzes: [15, 25, 45, 60], min: 1, max: 240 },
  shortBreakMinutes: { sleutel: "shortBreakMinutes", titel: "Korte pauze", uitleg: "De rust na een gehaalde ronde.", keuzes: [3, 5, 10], min: 1, max: 120 },
  longBreakMinutes: { sleutel: "longBreakMinutes", titel: "Lange pauze", uitleg: "De langere rust na elke vierde ronde van de dag.", keuzes: [10, 15, 20, 30], min: 1, max: 240 },
  sleutelMinuten: { sleutel: "sleutelMinuten", titel: "Sleutel opent", uitleg: "Zo lang gaat het slot open met één sleutel.", keuzes: [5, 10, 15, 30], min: 1, max: 120 },
  earnMinutes: { sleutel: "earnMinutes", titel: "Scroll-tijd per ronde", uitleg: "Zoveel scroll-tegoed verdien je met elke ronde die je haalt.", keuzes: [5, 10, 15, 20], min: 1, max: 120 },
};

export const DAGDOEL = { min: 1, max: 24 };

export type Stempel = { soort: "ronde" | "open" | "volgende" | "geen"; tekst: string } | null;

// The status chip of the opening-times card.
export function stempel(config: Config, slot: { reden: { soort: string } | null; lopendTijdvakEinde: number | null; volgendTijdvakStart: number | null }, tijd: (t: number) => string): Stempel {
  if (slot.reden?.soort === "ronde") return { soort: "ronde", tekst: "Op slot zolang de vlam brandt" };
  if (slot.lopendTijdvakEinde !== null) return { soort: "open", tekst: `Nu open tot ${tijd(slot.lopendTijdvakEinde)}` };
  if (slot.volgendTijdvakStart !== null) return { soort: "volgende", tekst: `Volgende openingstijd: ${tijd(slot.volgendTijdvakStart)}` };
  if (config.tijdvakken.length > 0 && !config.tijdvakken.some(telt)) return { soort: "geen", tekst: "Geen openingstijd die meetelt" };
  return null;
}
