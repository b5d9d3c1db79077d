// What the flame screen shows in each phase, worked out from the snapshot alone.
import type { Beeld } from "../soorten/beeld";

export type Actie =
  | { soort: "doof" }
  | { soort: "chip"; tekst: string }
  | { soort: "haalBinnen" }
  | { soort: "start" }
  | { soort: "volgende" }
  | { soort: "ontsteek" };

export function actieVoorFase(b: Beeld): Actie {
  const fase = b.staat.phase;
  if (fase === "burning") return { soort: "doof" };
  if (!b.handmatig) {
    return {
      soort: "chip",
      tekst:
        fase === "awaitingHearth"
          ? "Strikte modus: haal je beloning op met je chip. Dit scherm gaat vanzelf mee."
          : "Strikte modus: ontsteek de vlam met je chip. Hier brandt hij dan mee.",
    };
  }
  if (fase === "awaitingHearth") return { soort: "haalBinnen" };
  if (fase === "carried") return { soort: "start" };
  if (b.pauzeActief) return { soort: "volgende" };
  return { soort: "ontsteek" };
}

// The lock as it binds here earns credit: credit opens it, and no key is asked. While an unlock runs
// that is this device's own lock mode; at other times the lock says so itself, as only earning mode
// shuts it "altijd". Where a group's closed vault binds a device beyond settings of its own that earn
// credit, the lock is the vault's: shut by its opening times, and no credit opens it.
export function verdientHier(b: Beeld): boolean {
  if (b.scrollActief) return b.staat.config.slotModus === "verdienen";
  return b.slot.reden?.soort === "altijd";
}

export type Midden =
  | { soort: "timer"; einde: number }
  | { soort: "wacht"; tekst: string }
  | { soort: "pauze"; einde: number }
  | { soort: "duur"; keuzes: number[] };

export function middenVoorFase(b: Beeld): Midden {
  const s = b.staat;
  if (s.phase === "burning" && s.roundEndsAt !== null) return { soort: "timer", einde: s.roundEndsAt };
  if (s.phase === "awaitingHearth") return { soort: "wacht", tekst: b.verdientTegoed ? `+${s.config.earnMinutes} min wacht op je` : "Je ronde wacht op je" };
  if (b.pauzeActief && s.pauseEndsAt !== null) return { soort: "pauze", einde: s.pauseEndsAt };
  return { soort: "duur", keuzes: duurKeuzes(s.config.focusMinutes) };
}

const DUREN = [15, 25, 45, 60];

// A focus length outside the four takes the last one's place, so the current one is always a choice.
export function duurKeuzes(focus: number): number[] {
  if (DUREN.includes(focus)) return DUREN;
  return [...DUREN.slice(0, 3), focus].sort((a, b) => a - b);
}

export interface Stippen {
  balken: number;
  gevuld: number;
  tekst: string | null;
  goud: boolean;
  label: string;
}

export function doelStippen(rondes: number, dagdoel: number): Stippen {
  const g = Math.max(1, dagdoel);
  const balken = Math.min(g, 8);
  const label = `${rondes} van ${g} rondes vandaag`;
  if (g > 8) return { balken, gevuld: Math.min(rondes, balken), tekst: `${Math.min(rondes, g)}/${g}`, goud: false, label };
  if (rondes > g) return { balken, gevuld: balken, tekst: `+${rondes - g}`, goud: true, label };
  return { balken, gevuld: rondes, tekst: null, goud: false, label };
}

export type Ring = { soort: "live"; start: number; einde: number } | { soort: "vast"; voortgang: number; goud: boolean };

export function ringVoorFase(b: Beeld): Ring {
  const s = b.staat;
  if (s.phase === "burning" && s.roundStartedAt !== null && s.roundEndsAt !== null) return { soort: "live", start: s.roundStartedAt, einde: s.roundEndsAt };
  if (s.phase === "awaitingHearth") return { soort: "vast", voortgang: 1, goud: true };
  return { soort: "vast", voortgang: Math.min(1, b.vandaag.rounds / Math.max(1, s.config.dailyGoal)), goud: false };
}

export function toneelSchaal(breed: boolean, groot: boolean): number {
  return breed ? 1.36 : groot ? 1.18 : 1;
}

export function rondesVandaagTekst(n: number): string {
  return n === 0 ? "Nog geen ronde vandaag" : n === 1 ? "1 ronde vandaag" : `${n} rondes vandaag`;
}

// The lock card's count: "3 websites en 1 app", leaving out a zero.
export function slotTelling(sites: number, apps: number): string {
  const delen: string[] = [];
  if (sites > 0) delen.push(sites === 1 ? "1 website" : `${sites} websites`);
  if (apps > 0) delen.push(apps === 1 ? "1 app" : `${apps} apps`);
  return delen.join(" en ");
}
