// The 18+ safety net: switched on at once, switched off only after 24 hours of cooling-off.
import { useState } from "react";
import { ArrowUUpLeft, Barricade, Browsers, Globe, Hourglass, Shield, ShieldCheck } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld } from "../bron/Bron";
import { useKlok } from "../bron/klok";
import { aftelTekst, tijdTekst } from "../bron/tekstvormen";
import { Bevestiging } from "../kit/Blad";
import { GroteKnop, Knop } from "../kit/knoppen";

function Aftellen({ tot }: { tot: number }) {
  const nu = useKlok();
  return (
    <span className="klein cijfers" role="timer" aria-label="Resterende bedenktijd">
      nog {aftelTekst(tot, nu)}
    </span>
  );
}

export function VangnetSectie() {
  const beeld = useBeeld();
  const actie = useActie();
  const [vraag, zetVraag] = useState(false);
  const actief = beeld.slot.vangnetActief;
  const uitVanaf = beeld.staat.vangnetUitVanaf;
  const wacht = actief && uitVanaf !== null;
  return (
    <section className="kaart slot-sectie slot-vangnet" aria-labelledby="slot-vangnet">
      <h2 id="slot-vangnet" className="slot-sectie-kop">Vangnet voor 18+</h2>
      <div className="regel">
        <span className={actief ? (wacht ? "icoon-rond" : "icoon-rond groen") : "icoon-rond accent"}>{actief ? <ShieldCheck weight="fill" /> : <Shield weight="fill" />}</span>
        <div className="midden">
          <div className="titel">{actief ? (wacht ? "Je vangnet staat nog" : "Je vangnet staat") : "Eén keer instellen, dan klaar"}</div>
          <div className="onder">18+ websites gaan dicht in je browser. Altijd: geen tegoed, openingstijd of sleutel maakt ze open.</div>
        </div>
      </div>
      {actief && !wacht && (
        <>
          <p className="klein">Uitzetten gaat nooit direct: het vangnet blijft daarna nog 24 uur staan.</p>
          <Knop stil op={() => zetVraag(true)}>
            Zet uit (24 uur bedenktijd)
          </Knop>
        </>
      )}
      {wacht && (
        <div className="slot-vangnet-wacht">
          <div className="regel">
            <Hourglass weight="fill" aria-hidden="true" />
            <span>Gaat uit op</span>
            <strong>{tijdTekst(uitVanaf)}</strong>
            <Aftellen tot={uitVanaf} />
          </div>
          <Knop kleur="goud" icoon={<ArrowUUpLeft weight="bold" />} op={() => void actie(api.vangnetUitAnnuleren())}>
            Laat het toch aan
          </Knop>
          <p className="klein">Tot die tijd blijft alles dicht.</p>
        </div>
      )}
      {!actief && (
        <>
          <GroteKnop titel="Zet het vangnet aan" icoon={<Shield weight="fill" />} op={() => void actie(api.vangnetAan())} />
          <p className="klein">Iedereen heeft weleens een zwak moment. Dit regel je op een sterk moment, zodat het zwakke nergens heen kan. Uitzetten kan later alleen met 24 uur bedenktijd.</p>
        </>
      )}
      <h3 className="kopje">Goed om te weten</h3>
      <ul className="slot-weten">
        <li><Barricade aria-hidden="true" />Het vangnet is een drempel voor een zwak moment, geen waterdicht filter: een lijst met bekende 18+ sites, plus adressen die zich verraden.</li>
        <li><Globe aria-hidden="true" />Gewone websites met 18+ hoeken, zoals X of Reddit, vallen er niet onder. Zet die bij je websites op slot.</li>
        <li><Browsers aria-hidden="true" />Het werkt alleen in browsers waar Torvel websites kan lezen.</li>
      </ul>
      {vraag && (
        <Bevestiging
          titel="Vangnet uitzetten?"
          uitleg="Het vangnet blijft nog 24 uur staan en gaat daarna pas uit. Tot die tijd kun je je altijd bedenken."
          doe="Vraag uitzetten aan"
          laat="Laat aan"
          op={() => void actie(api.vangnetUitAanvragen())}
          sluit={() => zetVraag(false)}
        />
      )}
    </section>
  );
}
