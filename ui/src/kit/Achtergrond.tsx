import type { CSSProperties } from "react";
import type { Fase } from "../soorten/beeld";

export const WARMTE: Record<Fase, number> = { burning: 1, awaitingHearth: 0.85, carried: 0.6, atHearth: 0.45 };

export function Achtergrond({ fase = "atHearth", kracht = 1, warmX, warmY }: { fase?: Fase; kracht?: number; warmX?: string; warmY?: string }) {
  const stijl: Record<string, string | number> = { "--warmte": WARMTE[fase] * kracht };
  if (warmX !== undefined) stijl["--warm-x"] = warmX;
  if (warmY !== undefined) stijl["--warm-y"] = warmY;
  return (
    <div className="achtergrond" aria-hidden="true" style={stijl as CSSProperties}>
      <div className="warm" />
      <div className="koel" />
      <div className="vignet" />
      <div className="korrel" />
    </div>
  );
}
