// The sums that a key costs and how a typed answer is judged.

export interface Som {
  tekst: string;
  spreek: string;
  antwoord: number;
}

// A whole number from a closed range; `kans` gives a number in [0, 1).
export type Kans = () => number;
const tussen = (kans: Kans, a: number, b: number) => a + Math.floor(kans() * (b - a + 1));

export function maakSom(kans: Kans = Math.random): Som {
  const soort = Math.floor(kans() * 3);
  if (soort === 0) {
    const a = tussen(kans, 12, 89);
    const b = tussen(kans, 12, 89);
    return { tekst: `${a} + ${b}`, spreek: `${a} plus ${b}`, antwoord: a + b };
  }
  if (soort === 1) {
    const a = tussen(kans, 30, 99);
    const b = tussen(kans, 11, a - 1);
    return { tekst: `${a} \u2212 ${b}`, spreek: `${a} min ${b}`, antwoord: a - b };
  }
  const a = tussen(kans, 3, 12);
  const b = tussen(kans, 3, 12);
  return { tekst: `${a} \u00d7 ${b}`, spreek: `${a} keer ${b}`, antwoord: a * b };
}

export function nieuweSom(vorige: Som, kans: Kans = Math.random): Som {
  for (;;) {
    const s = maakSom(kans);
    if (s.tekst !== vorige.tekst) return s;
  }
}

// Only digits, at most four.
export function schoonAntwoord(invoer: string): string {
  return invoer.replace(/\D/g, "").slice(0, 4);
}

// An answer is judged as soon as it has as many digits as the right one; Enter judges a shorter one.
export function beoordeel(invoer: string, antwoord: number, metEnter: boolean): "goed" | "fout" | null {
  if (invoer === "") return null;
  if (Number(invoer) === antwoord) return "goed";
  if (metEnter || invoer.length >= String(antwoord).length) return "fout";
  return null;
}

// The choices of minutes to redeem: 5, 10, 15 and 20 where credit allows, plus all of it.
export function verzilverKeuzes(tegoed: number): { waarde: number; alles: boolean }[] {
  const k = [5, 10, 15, 20].filter((m) => m <= tegoed).map((waarde) => ({ waarde, alles: false }));
  if (tegoed >= 1 && ![5, 10, 15, 20].includes(tegoed)) k.push({ waarde: tegoed, alles: true });
  return k.length >= 2 ? k : [];
}

export function eersteKeuze(tegoed: number): number {
  return Math.min(10, Math.max(1, tegoed));
}
