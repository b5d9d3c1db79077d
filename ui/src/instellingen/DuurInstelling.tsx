// A duration setting: a choice of preset minutes and a stepper for the minutes in between.
import type { ReactNode } from "react";
import { PilKeuze, Stapper } from "../kit/knoppen";
import type { DuurInstelling as Duur } from "./tijdvak";
import type { Wijzig } from "./useConfig";

export function DuurInstelling({ d, waarde, wijzig, uit = false, uitleg }: { d: Duur; waarde: number; wijzig: Wijzig; uit?: boolean; uitleg?: ReactNode }) {
  const zet = (w: number) => wijzig({ [d.sleutel]: w });
  return (
    <div className="instelling inst-breed">
      <div className="midden">
        <div className="titel">{d.titel}</div>
        <div className="onder">{uitleg ?? d.uitleg}</div>
      </div>
      <div className="inst-keuze">
        <PilKeuze naam={d.titel} opties={d.keuzes} waarde={waarde} op={zet} uit={uit} label={(w) => `${w}`} />
        <Stapper label={`${d.titel}: fijn afstellen`} waarde={waarde} min={d.min} max={d.max} op={zet} uit={uit} toon={(w) => `${w} min`} />
      </div>
    </div>
  );
}
