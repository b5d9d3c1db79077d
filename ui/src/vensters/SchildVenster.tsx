// The shield in front of a locked app: reads its record every second and on every event, and
// sends the user's choice back. It runs without the data provider.
import { useCallback, useEffect, useRef, useState } from "react";
import { Eye } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { zetKlokVerschil } from "../bron/klok";
import { Achtergrond } from "../kit/Achtergrond";
import { GroteKnop } from "../kit/knoppen";
import { drukOp } from "../kit/toets";
import type { SchildStand } from "../soorten/beeld";
import { RingCanvas, VlamCanvas } from "../tekening/Tekeningen";

export function SchildVenster() {
  const [stand, zetStand] = useState<SchildStand | null>(null);
  const [bezig, zetBezig] = useState(false);
  const bezigRef = useRef(false);
  const oke = useRef<HTMLButtonElement>(null);

  const lees = useCallback(() => {
    api.schildStand().then(
      (s) => {
        zetKlokVerschil(s ? s.klokVerschil : 0);
        zetStand(s);
      },
      () => {},
    );
  }, []);

  const doe = useCallback(
    (actie: string) => {
      if (bezigRef.current) return;
      bezigRef.current = true;
      zetBezig(true);
      void api
        .schildActie(actie)
        .catch(() => {})
        .finally(() => {
          bezigRef.current = false;
          zetBezig(false);
          lees();
        });
    },
    [lees],
  );

  useEffect(() => {
    lees();
    const stop = [api.op("schild", lees), api.op("beeld", lees)];
    const klok = setInterval(lees, 1000);
    // Escape presses the shield's own button, as a click on it would.
    const toets = (e: KeyboardEvent) => e.key === "Escape" && drukOp(oke.current);
    window.addEventListener("keydown", toets);
    return () => {
      stop.forEach((s) => s());
      clearInterval(klok);
      window.removeEventListener("keydown", toets);
    };
  }, [lees]);

  if (!stand) return null;
  const s = stand.brandt && !stand.tekst.open;
  const actie = stand.tekst.actie;
  return (
    <div className="schild-venster">
      <section key={stand.doelwit} className="schild" role="alertdialog" aria-labelledby="schild-titel">
        <Achtergrond fase={s ? "burning" : "atHearth"} kracht={s ? 1 : 1.3} warmY="26%" />
        <div className="schild-sleep" data-sleepgebied="" />
        {stand.voorbeeld && (
          <span className="chip grijs schild-voorbeeld">
            <Eye weight="bold" />
            Voorbeeld
          </span>
        )}
        <div className="schild-podium">
          {s && stand.rondeStart !== null && stand.rondeEinde !== null && (
            <div className="schild-ringplek">
              <RingCanvas zijde={196} lijn={7} start={stand.rondeStart} einde={stand.rondeEinde} />
            </div>
          )}
          <VlamCanvas fase={s ? "burning" : "atHearth"} schaal={stand.vlamSchaal} hoogte={s ? 104 : 124} />
        </div>
        <h1 id="schild-titel">{stand.tekst.titel}</h1>
        <p className="schild-ondertitel">{stand.tekst.ondertitel}</p>
        <div className="schild-ruimte" />
        <div className="knoppen">
          {actie && <GroteKnop titel={actie.label} op={() => doe(actie.soort)} uit={bezig} focus />}
          <GroteKnop ref={oke} titel={stand.tekst.primair} soort="stil" op={() => doe("oke")} focus={!actie} />
        </div>
        <div className="schild-merk">TORVEL</div>
      </section>
    </div>
  );
}
