// The redeem dialog: pick a number of minutes of earned credit and open the lock for that long.
import { useState } from "react";
import { Hourglass, LockOpen } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld } from "../bron/Bron";
import { duurTekst } from "../bron/tekstvormen";
import { Blad } from "../kit/Blad";
import { GroteKnop, PilKeuze, Stapper, TekstKnop } from "../kit/knoppen";
import { eersteKeuze, verzilverKeuzes } from "./sommen";

export function VerzilverBlad({ sluit }: { sluit: () => void }) {
  const beeld = useBeeld();
  const actie = useActie();
  const c = beeld.tegoedMinuten;
  // The first choice is made when there is credit to choose from: at opening, or when the first
  // credit comes in while the dialog is open. From then on only the user changes it.
  const [minuten, zetMinuten] = useState<number | null>(() => (c >= 1 ? eersteKeuze(c) : null));
  if (minuten === null && c >= 1) zetMinuten(eersteKeuze(c));
  const keuzes = verzilverKeuzes(c);

  if (c < 1) {
    return (
      <Blad sluit={sluit} label="Verzilveren">
        <div className="verzilver leeg">
          <Hourglass weight="fill" className="verzilver-groot-icoon" />
          <h2>Nog geen tegoed</h2>
          <p className="uitleg">Eén gehaalde focusronde levert {beeld.staat.config.earnMinutes} minuten scroll-tijd op.</p>
          <TekstKnop op={sluit}>Sluit</TekstKnop>
        </div>
      </Blad>
    );
  }
  const gekozen = Math.min(minuten ?? eersteKeuze(c), c);
  return (
    <Blad sluit={sluit} label="Verzilveren">
      <div className="verzilver">
        <h2 className="klein">Verzilveren</h2>
        <div className="verzilver-getal">
          <span className="cijfers cta-tekst">{gekozen}</span>
          <span className="verzilver-min">min</span>
        </div>
        <p className="verzilver-van">van {duurTekst(c)} tegoed</p>
        {keuzes.length > 0 && (
          <PilKeuze naam="Minuten" opties={keuzes.map((k) => k.waarde)} waarde={gekozen} label={(w) => (keuzes.find((k) => k.waarde === w)?.alles ? "Alles" : `${w}`)} op={zetMinuten} />
        )}
        <div className="verzilver-fijn">
          <span>Fijn afstellen</span>
          <Stapper label="Minuten" waarde={gekozen} min={1} max={c} toon={(w) => `${w} min`} op={zetMinuten} />
        </div>
        <GroteKnop
          titel={`Open het slot ${gekozen} min`}
          icoon={<LockOpen weight="fill" />}
          focus
          op={() => void actie(api.startScroll(gekozen)).then((gelukt) => gelukt && sluit())}
        />
        <p className="klein">Eerder stoppen kan altijd; de resttijd gaat terug in je tegoed.</p>
      </div>
    </Blad>
  );
}
