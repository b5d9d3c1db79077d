// The celebration's fixed timeline and what it shows at each moment, from its payload alone.
import type { Fase, VieringGebeurtenis } from "../soorten/beeld";

export interface Tijdlijn {
  ronde: number;
  tegoed: number | null;
  doel: number | null;
  slot: number | null;
  einde: number;
  slotRegel: string | null;
}

export const RONDE = 140;

const rondesTekst = (n: number) => (n === 1 ? "1 ronde" : `${n} rondes`);

export function slotRegel(v: VieringGebeurtenis, langePauzeMinuten: number): string | null {
  if (v.langePauze) return `Vier rondes! Lange pauze: ${langePauzeMinuten} minuten.`;
  if (v.doelGehaald) return null;
  const rest = v.doel - v.rondesVandaag;
  return rest > 0 ? `Nog ${rondesTekst(rest)} tot je dagdoel` : `${rondesTekst(v.rondesVandaag)} vandaag`;
}

export function maakTijdlijn(v: VieringGebeurtenis, langePauzeMinuten: number): Tijdlijn {
  const tegoed = v.verdiendeMinuten > 0 ? 890 : null;
  const doel = v.doelGehaald ? (tegoed ?? RONDE) + 750 : null;
  const laatst = doel ?? tegoed ?? RONDE;
  const regel = slotRegel(v, langePauzeMinuten);
  return {
    ronde: RONDE,
    tegoed,
    doel,
    slot: regel !== null ? laatst + 650 : null,
    einde: laatst + (doel !== null ? 2500 : 1900) + (regel !== null ? 350 : 0),
    slotRegel: regel,
  };
}

export interface Moment {
  vlamSchaal: number;
  fase: Fase;
  voortgang: number;
  goud: boolean;
  flits: "geen" | "warm" | "goud";
  aan: { ronde: boolean; tegoed: boolean; doel: boolean; slot: boolean };
}

// What the overlay shows at time c (ms after opening); s is the snapshot's flame scale.
export function moment(t: Tijdlijn, v: VieringGebeurtenis, c: number, s: number): Moment {
  const s0 = Math.min(1.16, Math.max(0.92, s));
  const g = t.doel !== null && c >= t.doel;
  let vlamSchaal: number;
  if (c < t.ronde) vlamSchaal = s0 - 0.14;
  else if (g) vlamSchaal = c < t.doel! + 640 ? 1.36 : s0 + 0.08;
  else vlamSchaal = c < t.ronde + 520 ? s0 + 0.2 : s0;
  const n = c >= t.ronde ? v.rondesVandaag : v.rondesVandaag - 1;
  const doel = Math.max(1, v.doel);
  return {
    vlamSchaal,
    fase: c < t.ronde ? "burning" : "awaitingHearth",
    voortgang: Math.min(1, Math.max(0, n) / doel),
    goud: g || v.rondesVandaag - 1 >= doel,
    flits: g ? "goud" : c >= t.ronde ? "warm" : "geen",
    aan: {
      ronde: c >= t.ronde,
      tegoed: t.tegoed !== null && c >= t.tegoed,
      doel: g,
      slot: t.slot !== null && c >= t.slot,
    },
  };
}

// The moments at which the overlay's clock moves, in order, ending with the close.
export function momenten(t: Tijdlijn): number[] {
  const m = [t.ronde, t.ronde + 520, t.tegoed, t.doel, t.doel !== null ? t.doel + 640 : null, t.slot, t.einde - 500, t.einde];
  return m.filter((x): x is number => x !== null).sort((a, b) => a - b);
}

export const SLUIT_VANAF = 450;
export const UITFADEN = 340;
