// Stands in for the main window's shell and screens until they are built: the flame, its status
// line and the one button of the moment.
import { api } from "../brug/backend";
import { rondeTijden, useActie, useBeeld } from "../bron/Bron";
import { useKlok } from "../bron/klok";
import { aftelTekst } from "../bron/tekstvormen";
import { Achtergrond } from "../kit/Achtergrond";
import { GroteKnop } from "../kit/knoppen";
import { RingCanvas, VlamCanvas } from "../tekening/Tekeningen";

export function HoofdVenster() {
  const beeld = useBeeld();
  const actie = useActie();
  const phase = beeld.staat.phase;
  const ronde = rondeTijden(beeld.staat);
  const nu = useKlok(ronde !== null);
  return (
    <main className="schil hoofd-voorlopig">
      <Achtergrond fase={phase} />
      <RingCanvas voortgang={phase === "awaitingHearth" ? 1 : 0} goud={phase === "awaitingHearth"} {...ronde}>
        <VlamCanvas fase={phase} schaal={beeld.vlamSchaal} hoogte={120} />
      </RingCanvas>
      <h1>{beeld.statusRegel}</h1>
      {ronde && <p className="aftel cijfers">{aftelTekst(ronde.einde, nu)}</p>}
      <div className="knoppen">
        {phase === "burning" ? (
          <GroteKnop titel="Doof de vlam" soort="stil" op={() => void actie(api.doof())} />
        ) : phase === "awaitingHearth" ? (
          <GroteKnop titel="Haal je beloning op" op={() => void actie(api.haalBinnen())} uit={!beeld.handmatig} />
        ) : (
          <GroteKnop titel="Ontsteek de vlam" op={() => void actie(api.startRonde())} uit={!beeld.handmatig} />
        )}
      </div>
    </main>
  );
}
