// How the lock opens: earning or opening times, the weekly opening times and the way out.
import { useCallback, useEffect, useRef, useState } from "react";
import { Calculator, CalendarCheck, CheckCircle, Circle, Clock, Flame, Hourglass, HourglassHigh, Key, Lock, LockOpen, Plus, Trash, Vault, Warning } from "@phosphor-icons/react";
import { useBeeld } from "../bron/Bron";
import { tijdTekst } from "../bron/tekstvormen";
import { Bevestiging } from "../kit/Blad";
import { Kaart, Knop, TekstKnop } from "../kit/knoppen";
import type { Config, Tijdvak, Uitweg } from "../soorten/beeld";
import { VirtueleLijst } from "../slot/VirtueleLijst";
import { useNavigeer } from "../vensters/navigatie";
import { DuurInstelling } from "./DuurInstelling";
import { DUREN, leesTijd, nieuwTijdvak, oordeel, stempel, telt, veldTijd, WEEK, wisselDag } from "./tijdvak";
import type { Wijzig } from "./useConfig";

function nieuwId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6]! & 0x0f) | 0x40;
  b[8] = (b[8]! & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

function TijdVeld({ label, minuut, dicht, bewaar, typ }: { label: string; minuut: number; dicht: boolean; bewaar: (m: number) => void; typ: (tekst: string | null) => void }) {
  const [tekst, zetTekst] = useState<string | null>(null);
  const nu = useRef<string | null>(null);
  nu.current = tekst;
  const bewaarRef = useRef(bewaar);
  bewaarRef.current = bewaar;
  const minuutRef = useRef(minuut);
  minuutRef.current = minuut;
  const sla = () => {
    const m = nu.current === null ? null : leesTijd(nu.current);
    if (m !== null && m !== minuutRef.current) bewaarRef.current(m);
  };
  // Typed text not yet stored is stored when the screen goes.
  useEffect(() => () => sla(), []);
  const klaar = () => {
    sla();
    zetTekst(null);
    typ(null);
  };
  return (
    <input
      className="veld inst-tijd cijfers"
      aria-label={label}
      inputMode="numeric"
      disabled={dicht}
      value={tekst ?? veldTijd(minuut)}
      onFocus={() => zetTekst(veldTijd(minuut))}
      onChange={(e) => {
        zetTekst(e.target.value);
        typ(e.target.value);
      }}
      onBlur={klaar}
      onKeyDown={(e) => {
        if (e.key === "Enter") e.currentTarget.blur();
        else if (e.key === "Escape") {
          e.stopPropagation();
          nu.current = null;
          zetTekst(veldTijd(minuut));
          typ(null);
        }
      }}
    />
  );
}

// The inside of a row: the list draws the row itself, named by its number. Every number takes the
// room of the longest (`cijfers` digits), so that the days and times of all rows stand in line.
function TijdvakRij({ t, n, cijfers, dicht, zet, weg }: { t: Tijdvak; n: number; cijfers: number; dicht: boolean; zet: (t: Partial<Tijdvak>) => void; weg: () => void }) {
  const [start, zetStart] = useState<string | null>(null);
  const [eind, zetEind] = useState<string | null>(null);
  const voorbeeld = (tekst: string | null, oud: number) => (tekst === null ? oud : (leesTijd(tekst) ?? oud));
  const proef = { ...t, startMinuut: voorbeeld(start, t.startMinuut), eindMinuut: voorbeeld(eind, t.eindMinuut) };
  const o = oordeel(proef);
  return (
    <div className={o.telt ? "inst-tijdvak" : "inst-tijdvak mis"}>
      <span className="inst-nummer cijfers" style={{ minWidth: `${cijfers}ch` }}>
        {n}
      </span>
      <div className="inst-dagen" role="group" aria-label="Dagen">
        {WEEK.map((w) => (
          <button key={w.dag} type="button" aria-pressed={t.dagen.includes(w.dag)} aria-label={w.naam} title={w.naam} disabled={dicht} onClick={() => zet({ dagen: wisselDag(t.dagen, w.dag) })}>
            {w.letter}
          </button>
        ))}
      </div>
      <div className="inst-tijden">
        <TijdVeld label="Open van" minuut={t.startMinuut} dicht={dicht} bewaar={(m) => zet({ startMinuut: m })} typ={zetStart} />
        <span>tot</span>
        <TijdVeld label="Tot" minuut={t.eindMinuut} dicht={dicht} bewaar={(m) => zet({ eindMinuut: m })} typ={zetEind} />
      </div>
      <button type="button" className="wis-knop" aria-label="Verwijder openingstijd" title="Verwijder openingstijd" disabled={dicht} onClick={weg}>
        <Trash weight="bold" />
      </button>
      <p className="inst-oordeel" title={o.tekst}>
        {!o.telt && <Warning weight="fill" aria-hidden="true" />}
        <span>{o.tekst}</span>
      </p>
    </div>
  );
}

// A user may hold hundreds of opening times (a restore, another device), so the list draws only the
// rows in its box, as the lock screen's lists do. A row is one line of days and times and the line
// under it, or, in a narrow window, days and times on lines of their own (inst.css): the list
// measures the rows it draws, so a row keeps its own box when the window's width changes. The height
// given is the wide row's, a first guess for rows not drawn yet.
const TIJDVAK_VORM = { bak: "inst-tijdvakken-bak", lijst: "inst-tijdvakken", tussen: 10 };
const RIJ_HOOGTE = 89;
const tijdvakSleutel = (t: Tijdvak) => t.id;
const tijdvakLabel = (_: Tijdvak, i: number) => `Openingstijd ${i + 1}`;

function Openingstijden({ config, wijzig }: { config: Config; wijzig: Wijzig }) {
  const beeld = useBeeld();
  const dicht = beeld.slot.kluisDicht;
  // Read when a row goes: the rows are re-created as the vault closes, and the typing they held
  // then goes with them instead of being stored.
  const dichtNu = useRef(dicht);
  dichtNu.current = dicht;
  const s = stempel(config, beeld.slot, (t) => tijdTekst(t));
  const [nieuwst, zetNieuwst] = useState<string | null>(null);
  const cijfers = String(config.tijdvakken.length).length;
  const voegToe = () => {
    const id = nieuwId();
    zetNieuwst(id);
    wijzig((c) => ({ tijdvakken: [...c.tijdvakken, nieuwTijdvak(c.tijdvakken, id)] }));
  };
  const rij = useCallback(
    (t: Tijdvak, i: number) => {
      const zet = (deel: Partial<Tijdvak>) => {
        if (!dichtNu.current) wijzig((c) => ({ tijdvakken: c.tijdvakken.map((x) => (x.id === t.id ? { ...x, ...deel } : x)) }));
      };
      const weg = () => wijzig((c) => ({ tijdvakken: c.tijdvakken.filter((x) => x.id !== t.id) }));
      return <TijdvakRij t={t} n={i + 1} cijfers={cijfers} dicht={dicht} zet={zet} weg={weg} />;
    },
    [cijfers, dicht, wijzig],
  );
  const chip =
    s === null ? null : (
      <span className={{ ronde: "chip accent", open: "chip groen", volgende: "chip grijs", geen: "chip" }[s.soort]}>
        {{ ronde: <Flame weight="fill" />, open: <LockOpen weight="fill" />, volgende: <Clock weight="bold" />, geen: <Warning weight="fill" /> }[s.soort]}
        {s.tekst}
      </span>
    );
  return (
    <Kaart className="inst-kaart">
      <div className="inst-kop">
        <CalendarCheck weight="fill" aria-hidden="true" />
        <div className="midden">
          <h3>Je openingstijden</h3>
          <p>Tussen deze tijden is het slot open; daarbuiten staan je websites en apps op slot.</p>
        </div>
        {chip}
      </div>
      {config.tijdvakken.length === 0 ? (
        <div className="leeg-blok">
          <Clock aria-hidden="true" />
          <div className="titel">Nog geen openingstijd</div>
          <p>Bijvoorbeeld elke dag een kwartier om 12:00 en om 16:00. De rest van de dag staan je websites en apps op slot; eerder erbij kan alleen met een sleutel.</p>
        </div>
      ) : (
        <VirtueleLijst
          key={String(dicht)}
          label="Je openingstijden"
          items={config.tijdvakken}
          sleutel={tijdvakSleutel}
          rij={rij}
          rijLabel={tijdvakLabel}
          hoogte={RIJ_HOOGTE}
          gemeten
          vorm={TIJDVAK_VORM}
          toon={nieuwst}
        />
      )}
      <Knop icoon={<Plus weight="bold" />} uit={dicht} op={voegToe}>
        Openingstijd toevoegen
      </Knop>
      {config.tijdvakken.length > 0 && <p className="klein">Een eindtijd vóór de begintijd loopt door tot na middernacht.</p>}
    </Kaart>
  );
}

const UITWEGEN: { id: Uitweg; titel: string; uitleg: string; noot?: string; icoon: typeof Key }[] = [
  { id: "sommen", titel: "Sommen", uitleg: "Eerder erbij? Los een paar sommen op voor een sleutel. Elke volgende sleutel die dag kost er meer.", noot: "3 · 5 · 8 · 12 · 17 sommen", icoon: Calculator },
  { id: "streng", titel: "Streng", uitleg: "Sommen, en na elke sleutel wacht je steeds langer op de volgende.", noot: "15 · 30 · 60 · 120 min wachten", icoon: HourglassHigh },
  { id: "kluis", titel: "Kluis", uitleg: "Geen sleutel, geen uitweg. Deze instellingen zijn dan alleen tijdens een openingstijd aan te passen.", icoon: Vault },
];

function Uitwegen({ config, wijzig }: { config: Config; wijzig: Wijzig }) {
  const beeld = useBeeld();
  const [vraag, zetVraag] = useState(false);
  const dicht = beeld.slot.kluisDicht;
  const geenTijd = !config.tijdvakken.some(telt) && config.uitweg !== "kluis";
  const open = beeld.slot.reden === null;
  const volgende = beeld.slot.volgendTijdvakStart;
  const uitleg =
    "Buiten je openingstijden is er dan geen sleutel en geen uitweg. Ook dit kan dan alleen nog tijdens een openingstijd: deze instellingen aanpassen, websites en apps van het slot halen, met een schone lei beginnen en Torvel stoppen." +
    (open ? " Het slot is nu open: tot het dichtgaat kun je nog terug." : ` Het slot is nu dicht, dus dit gaat meteen in.${volgende !== null ? ` Volgende openingstijd: ${tijdTekst(volgende)}.` : ""}`);
  return (
    <Kaart className="inst-kaart">
      <div className="inst-kop">
        <Key weight="fill" aria-hidden="true" />
        <div className="midden">
          <h3>Uitweg</h3>
          <p>Wat kan er buiten je openingstijden?</p>
        </div>
      </div>
      <div className="inst-uitwegen" role="radiogroup" aria-label="Uitweg">
        {UITWEGEN.map(({ id, titel, uitleg: u, noot, icoon: I }) => {
          const nee = id === "kluis" && geenTijd;
          const gekozen = config.uitweg === id;
          return (
            <button
              key={id}
              type="button"
              role="radio"
              aria-checked={gekozen}
              aria-disabled={nee || undefined}
              disabled={dicht}
              className={["inst-uitweg", gekozen && "gekozen", nee && "nee"].filter(Boolean).join(" ")}
              onClick={() => {
                if (nee || gekozen) return;
                if (id === "kluis") zetVraag(true);
                else wijzig({ uitweg: id });
              }}
            >
              <I weight="fill" className="inst-teken" />
              <span className="titel">{titel}</span>
              <span className="onder">{u}</span>
              {noot && <span className="inst-noot cijfers">{noot}</span>}
              {nee && <span className="inst-noot">Kan pas als er minstens één openingstijd staat; anders kom je er nooit meer bij.</span>}
            </button>
          );
        })}
      </div>
      {vraag && <Bevestiging titel="Kluis kiezen?" uitleg={uitleg} doe="Kies de kluis" laat="Toch niet" op={() => wijzig({ uitweg: "kluis" })} sluit={() => zetVraag(false)} />}
    </Kaart>
  );
}

export function SlotModusSectie({ config, wijzig }: { config: Config; wijzig: Wijzig }) {
  const beeld = useBeeld();
  const navigeer = useNavigeer();
  const dicht = beeld.slot.kluisDicht;
  const schema = config.slotModus === "schema";
  const einde = beeld.slot.lopendTijdvakEinde;
  const volgende = beeld.slot.volgendTijdvakStart;
  const modi = [
    { id: "verdienen" as const, titel: "Verdienen", icoon: Hourglass, uitleg: "Altijd dicht. Een gehaalde ronde levert scroll-tegoed op; daarmee open je het slot wanneer jij wilt." },
    {
      id: "schema" as const,
      titel: "Openingstijden",
      icoon: Clock,
      uitleg: `Dicht, behalve tijdens je openingstijden, en nooit open tijdens een ronde. Geen tegoed; eerder erbij kan alleen met een sleutel.${!schema && beeld.scrollActief ? " Je scroll-sessie stopt dan; de resttijd gaat terug in je tegoed." : ""}`,
    },
  ];
  return (
    <>
      {dicht ? (
        <Kaart gloed className="inst-kluis">
          <div className="regel">
            <span className="icoon-rond"><Lock weight="fill" /></span>
            <div className="midden">
              <div className="titel">Kluis: wijzigen kan tijdens een openingstijd</div>
              <div className="onder">{volgende !== null ? `Volgende openingstijd: ${tijdTekst(volgende)}. Tot dan blijft dit zoals het is.` : "Tot dan blijft dit zoals het is."}</div>
            </div>
          </div>
        </Kaart>
      ) : (
        schema &&
        config.uitweg === "kluis" && (
          <Kaart className="inst-kluis">
            <div className="regel">
              <span className="icoon-rond accent"><LockOpen weight="fill" /></span>
              <div className="midden">
                <div className="titel">De kluis is open</div>
                <div className="onder">Wijzigen kan nu{einde !== null ? `, tot ${tijdTekst(einde)}` : ""}. Gaat het slot dicht, dan zit dit vast tot de volgende openingstijd.</div>
              </div>
            </div>
          </Kaart>
        )
      )}
      <div className="inst-modi" role="radiogroup" aria-label="Hoe het slot opengaat">
        {modi.map(({ id, titel, icoon: I, uitleg }) => {
          const gekozen = config.slotModus === id;
          return (
            <button key={id} type="button" role="radio" aria-checked={gekozen} disabled={dicht} className={gekozen ? "kaart gloed accent inst-modus" : "kaart inst-modus"} onClick={() => !gekozen && wijzig({ slotModus: id })}>
              <span className="inst-modus-kop">
                <I weight="fill" className="inst-teken" />
                <span className="titel">{titel}</span>
                {gekozen ? <CheckCircle weight="fill" className="inst-modus-keuze" /> : <Circle className="inst-modus-keuze" />}
              </span>
              <span className="onder">{uitleg}</span>
            </button>
          );
        })}
      </div>
      {schema ? (
        <>
          <Openingstijden config={config} wijzig={wijzig} />
          <Uitwegen config={config} wijzig={wijzig} />
          {config.uitweg !== "kluis" && (
            <Kaart className="inst-kaart">
              <DuurInstelling d={DUREN.sleutelMinuten} waarde={config.sleutelMinuten} wijzig={wijzig} uit={dicht} />
            </Kaart>
          )}
        </>
      ) : (
        <Kaart className="inst-kaart">
          <DuurInstelling d={DUREN.earnMinutes} waarde={config.earnMinutes} wijzig={wijzig} />
        </Kaart>
      )}
      <p className="klein inst-naar-slot">
        Welke websites en apps op slot gaan, en het vangnet voor 18+, regel je bij Slot. <TekstKnop kleur="accent" op={() => navigeer("slot")}>Naar Slot</TekstKnop>
      </p>
    </>
  );
}
