// The floating flame: the burning round's ring, flame and time left.
import { ArrowsOutSimple } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { rondeTijden, useBeeld } from "../bron/Bron";
import { useKlok } from "../bron/klok";
import { aftelTekst } from "../bron/tekstvormen";
import { RingCanvas, VlamCanvas } from "../tekening/Tekeningen";

export function MiniVenster() {
  const beeld = useBeeld();
  const phase = beeld.staat.phase;
  const ronde = rondeTijden(beeld.staat);
  const nu = useKlok(ronde !== null);
  return (
    <div className="mini-venster">
      <div className="mini" data-sleepgebied="">
        <div className="mini-podium">
          <RingCanvas zijde={92} lijn={5} tikjes={false} {...(ronde ?? { voortgang: 1, goud: true })}>
            <VlamCanvas fase={phase} schaal={Math.min(beeld.vlamSchaal, 1.1)} hoogte={46} />
          </RingCanvas>
        </div>
        <div className="mini-tijd cijfers">{ronde ? aftelTekst(ronde.einde, nu) : "Klaar"}</div>
        <button type="button" className="mini-open" aria-label="Open Torvel" title="Open Torvel" onClick={() => void api.venstertje("toon").catch(() => {})}>
          <ArrowsOutSimple weight="bold" />
        </button>
      </div>
    </div>
  );
}
