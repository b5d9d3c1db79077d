// The small pieces the lock screen's rows and tiles share: the coloured initial, the state sign
// and the remove button that the closed vault locks.
import { Check, Lock, Plus, X } from "@phosphor-icons/react";
import type { CSSProperties } from "react";
import { KLUIS_ZIN, merkLetter, merkTint } from "./sites";

export function Merkje({ naam, maat = 30 }: { naam: string; maat?: number }) {
  const tint = merkTint(naam);
  const klasse = ["slot-merk", tint < 0 && "grijs", tint >= 40 && tint <= 68 && "licht"].filter(Boolean).join(" ");
  const stijl = { "--tint": tint, width: maat, height: maat, borderRadius: 0.3 * maat, fontSize: 0.5 * maat } as CSSProperties;
  return (
    <span className={klasse} style={stijl} aria-hidden="true">
      {merkLetter(naam)}
    </span>
  );
}

export function SlotTeken({ aan, vast = false }: { aan: boolean; vast?: boolean }) {
  const klasse = ["slot-teken", aan && "aan", vast && "vast"].filter(Boolean).join(" ");
  return <span className={klasse} aria-hidden="true">{vast ? <Lock weight="bold" /> : aan ? <Check weight="bold" /> : <Plus weight="bold" />}</span>;
}

export function WegKnop({ label, op, dicht }: { label: string; op: () => void; dicht: boolean }) {
  const naam = dicht ? `${label}: kan nu niet, de kluis is dicht` : label;
  return (
    <button type="button" className="wis-knop" aria-label={naam} title={dicht ? KLUIS_ZIN : label} disabled={dicht} onClick={op}>
      {dicht ? <Lock weight="bold" /> : <X weight="bold" />}
    </button>
  );
}
