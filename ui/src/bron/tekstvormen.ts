// The text forms of times and durations that every screen uses. Local time is the computer's.
import { klokNu } from "./klok";

const twee = (n: number) => String(n).padStart(2, "0");

export const WEEKDAGEN = ["zo", "ma", "di", "wo", "do", "vr", "za"] as const;

export function aftelTekst(einde: number, nu: number): string {
  const s = Math.max(0, Math.ceil((einde - nu) / 1000));
  const uren = Math.floor(s / 3600);
  const minuten = Math.floor((s % 3600) / 60);
  const seconden = s % 60;
  if (s >= 3600) return `${uren}:${twee(minuten)}:${twee(seconden)}`;
  return `${Math.floor(s / 60)}:${twee(seconden)}`;
}

// A negative duration (a clock that ran back, a late snapshot) reads as none at all.
export function duurTekst(minuten: number): string {
  minuten = Math.max(0, Math.round(minuten));
  if (minuten < 60) return `${minuten} min`;
  const u = Math.floor(minuten / 60);
  const m = minuten % 60;
  return m ? `${u} u ${m} m` : `${u} u`;
}

function zelfdeDag(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

// A time no date can hold (a wild value from a file or another device) still reads as words.
export const ONBEKEND_TIJDSTIP = "een onbekend tijdstip";

export function tijdTekst(t: number, nu: number = klokNu()): string {
  const d = new Date(t);
  const n = new Date(nu);
  if (Number.isNaN(d.getTime()) || Number.isNaN(n.getTime())) return ONBEKEND_TIJDSTIP;
  const klok = `${twee(d.getHours())}:${twee(d.getMinutes())}`;
  if (zelfdeDag(d, n)) return klok;
  // The next calendar date, not 24 hours later: a clock change makes a day 23 or 25 hours.
  const morgen = new Date(n.getFullYear(), n.getMonth(), n.getDate() + 1);
  if (zelfdeDag(d, morgen)) return `morgen ${klok}`;
  return `${WEEKDAGEN[d.getDay()]} ${klok}`;
}

export function minuutTekst(m: number): string {
  const uren = (((Math.floor(m / 60) % 24) + 24) % 24);
  const minuten = ((m % 60) + 60) % 60;
  return `${twee(uren)}:${twee(minuten)}`;
}

export function geledenTekst(t: number, nu: number = klokNu()): string {
  const n = Math.floor((nu - t) / 60000);
  if (n < 1) return "zojuist";
  if (n < 60) return `${n} min geleden`;
  const h = Math.floor(n / 60);
  if (h < 24) return `${h} u geleden`;
  const d = Math.floor(h / 24);
  return d === 1 ? "gisteren" : `${d} dagen geleden`;
}

export function codeTekst(code: string): string {
  return code.length === 8 ? `${code.slice(0, 4)}-${code.slice(4)}` : code;
}
