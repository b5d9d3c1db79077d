// The insights screen: totals, today against the goal, records, focus over a chosen period and
// the calendar. Everything is computed from the snapshot's day figures; only the goal is sent.
import { useMemo, useState, type ReactNode } from "react";
import { Equals, Fire, Flame, Medal, Timer, TrendDown, TrendUp, Trophy } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld } from "../bron/Bron";
import { klokNu } from "../bron/klok";
import { duurTekst } from "../bron/tekstvormen";
import { GroteKnop, PilKeuze, Stapper, WeekStrip } from "../kit/knoppen";
import { RingCanvas, VlamCanvas } from "../tekening/Tekeningen";
import { useNavigeer, type SchermProps } from "../vensters/navigatie";
import { KalenderKaart, Staafdiagram } from "./Grafieken";
import { dagBoek, dagenTekst, dagNummer, datumTekst, grootFocusTekst, PERIODES, periodeData, periodeLabel, rondesTekst, type Periode } from "./inzicht";
import "./inzichten.css";

// The chosen period outlives the screen, for as long as the page lives.
let gekozenPeriode: Periode = 7;

function Leeg() {
  const b = useBeeld();
  const navigeer = useNavigeer();
  return (
    <div className="pagina inzichten inz-leeg">
      <VlamCanvas fase="atHearth" schaal={0.9} hoogte={96} />
      <h2>Nog geen rondes</h2>
      <p>Je eerste gehaalde ronde zet meteen je eerste record neer. Daarna zie je hier je focus per dag, je reeksen en je beste dag.</p>
      <GroteKnop titel="Naar de vlam" icoon={<Flame weight="fill" />} op={() => navigeer("vlam")} focus />
      <WeekStrip dagen={b.week} doel={b.staat.config.dailyGoal} />
    </div>
  );
}

function Tegel({ icoon, titel, waarde, goud }: { icoon: ReactNode; titel: string; waarde: ReactNode; goud?: boolean }) {
  return (
    <div className="kaart inz-tegel">
      <div className="titel">
        {icoon}
        {titel}
      </div>
      <div className={goud ? "waarde cijfers goud" : "waarde cijfers"}>{waarde}</div>
    </div>
  );
}

function Cijfer({ titel, waarde, kleur }: { titel: string; waarde: ReactNode; kleur?: "goud" | "rood" }) {
  return (
    <div className="inz-cijfer">
      <div className={kleur ? `waarde cijfers ${kleur}` : "waarde cijfers"}>{waarde}</div>
      <div className="titel">{titel}</div>
    </div>
  );
}

function Aandeel({ titel, deel, geheel, tekst, kleur }: { titel: string; deel: number; geheel: number; tekst: ReactNode; kleur?: "goud" | "rood" }) {
  return (
    <div className={kleur ? `inz-aandeel ${kleur}` : "inz-aandeel"}>
      <span className="titel">{titel}</span>
      <span className="inz-balk">
        <span style={{ width: `${(100 * deel) / geheel}%` }} />
      </span>
      <span className="cijfers">{tekst}</span>
    </div>
  );
}

function VandaagKaart() {
  const b = useBeeld();
  const actie = useActie();
  const c = b.staat.config;
  const g = Math.max(1, c.dailyGoal);
  const r = b.vandaag.rounds;
  const verdienen = b.verdientTegoed;
  return (
    <div className="kaart inz-vandaag">
      <div className="inz-vandaag-boven">
        <RingCanvas zijde={62} lijn={7} tikjes={false} kop={false} voortgang={Math.min(1, r / g)} goud={r >= g}>
          <span className="cijfers">{r}</span>
        </RingCanvas>
        <div className="midden">
          <div className="titel">Vandaag</div>
          {r >= g ? (
            <div className="onder goud">
              <Fire weight="fill" /> Dagdoel gehaald
            </div>
          ) : (
            <div className="onder">Nog {rondesTekst(g - r)} tot je dagdoel</div>
          )}
        </div>
        <div className="inz-doel">
          <span className="kopje">Dagdoel</span>
          <Stapper label="Dagdoel" waarde={c.dailyGoal} min={1} max={Math.max(12, c.dailyGoal)} toon={rondesTekst} op={(w) => void actie(api.wijzigConfig({ ...c, dailyGoal: w }))} />
        </div>
      </div>
      <div className="scheiding" />
      <div className="inz-cijfers-rij">
        <Cijfer titel="Focus" waarde={duurTekst(b.vandaag.focusMinutes)} />
        {verdienen ? (
          <>
            <Cijfer titel="Verdiend" waarde={duurTekst(b.vandaag.earnedMinutes)} kleur="goud" />
            <Cijfer titel="Gescrold" waarde={duurTekst(b.vandaag.spentMinutes)} />
          </>
        ) : (
          b.vandaag.sleutels > 0 && <Cijfer titel={b.vandaag.sleutels === 1 ? "Sleutel" : "Sleutels"} waarde={b.vandaag.sleutels} />
        )}
        <Cijfer titel="Gedoofd" waarde={b.vandaag.aborted} kleur={b.vandaag.aborted > 0 ? "rood" : undefined} />
      </div>
    </div>
  );
}

function Records() {
  const b = useBeeld();
  const beste = b.besteDag;
  const ref = dagNummer(b.dagSleutel) ?? 0;
  const besteDag = beste ? dagNummer(beste.dag) : null;
  return (
    <>
      <div className="inz-tegels">
        <Tegel icoon={<Timer />} titel="Focus ooit" waarde={grootFocusTekst(b.totaalFocusMinuten)} />
        <Tegel icoon={<Fire weight="fill" />} titel="Dagreeks" waarde={dagenTekst(b.dagReeks)} goud />
        <Tegel icoon={<Medal />} titel="Langste reeks" waarde={dagenTekst(b.langsteDagReeks)} />
        <Tegel icoon={<Flame />} titel="Rondes op rij" waarde={b.staat.streak} />
      </div>
      <div className={beste ? "kaart gloed inz-beste" : "kaart inz-beste"}>
        <Trophy weight={beste ? "fill" : "regular"} className={beste ? "goud" : undefined} />
        {beste ? (
          <div>
            <div className="titel">Beste dag ooit</div>
            <div className="cijfers">
              {rondesTekst(beste.rondes)} · {duurTekst(beste.focusMinuten)} focus
            </div>
            <div className="onder">{besteDag === null ? beste.dag : datumTekst(besteDag, ref)}</div>
          </div>
        ) : (
          <div>
            <div className="titel">Nog geen records</div>
            <div className="onder">Je eerste gehaalde ronde zet meteen je eerste record neer.</div>
          </div>
        )}
      </div>
    </>
  );
}

const VERGELIJK_ICOON = { gelijk: Equals, meer: TrendUp, minder: TrendDown };

export function InzichtenScherm(_: SchermProps) {
  const b = useBeeld();
  const [periode, zetPeriode] = useState<Periode>(gekozenPeriode);
  const c = b.staat.config;
  const g = Math.max(1, c.dailyGoal);
  const verdienen = b.verdientTegoed;
  const boek = useMemo(() => dagBoek(b.staat.stats, b.dagSleutel, klokNu()), [b.staat.stats, b.dagSleutel]);
  const data = useMemo(() => periodeData(boek, periode, g), [boek, periode, g]);
  if (b.staat.totalRounds <= 0 && !b.besteDag) return <Leeg />;

  const s = data.som;
  const label = `Staafdiagram met focus per dag ${periode === "alles" ? "sinds je eerste ronde" : `over de laatste ${periodeLabel(periode)}`}`;
  const V = data.vergelijking ? VERGELIJK_ICOON[data.vergelijking.soort] : null;
  const kop = (titel: string) => <h2 className="inz-kaart-kop">{titel}</h2>;
  return (
    <div className="pagina inzichten">
      <div className="inz-totaal">
        <span className="cijfers">{b.staat.totalRounds}</span>
        <span>{b.staat.totalRounds === 1 ? "ronde gehaald in totaal" : "rondes gehaald in totaal"}</span>
      </div>
      <div className="inz-boven">
        <VandaagKaart />
        <Records />
      </div>
      <div className="kaart inz-periode">
        <div className="inz-kop-rij">
          <h2 className="inz-kaart-kop">
            Focus per dag
            {data.korrel !== "dag" && <span className="inz-bij"> gemiddeld per {data.korrel}</span>}
          </h2>
          <PilKeuze
            naam="Periode"
            opties={PERIODES}
            waarde={periode}
            label={periodeLabel}
            op={(p) => {
              gekozenPeriode = p;
              zetPeriode(p);
            }}
          />
        </div>
        <Staafdiagram data={data} doel={g} focusMinuten={c.focusMinutes} label={label} verdienen={verdienen} />
        <div className="inz-cijfers-rij">
          <Cijfer titel="Rondes" waarde={s.rondes} />
          <Cijfer titel="Focus" waarde={grootFocusTekst(s.focus)} />
          <Cijfer titel="Gemiddeld per dag" waarde={duurTekst(Math.round(s.focus / Math.max(1, s.dagen)))} />
          <Cijfer titel="Dagdoel gehaald" waarde={dagenTekst(s.doelDagen)} kleur={s.doelDagen > 0 ? "goud" : undefined} />
        </div>
        {data.vergelijking && V && (
          <div className={`inz-vergelijk ${data.vergelijking.soort}`}>
            <V weight="bold" />
            {data.vergelijking.tekst}
          </div>
        )}
        <div className="inz-aandelen">
          <Aandeel titel="Gehaald" deel={s.rondes} geheel={Math.max(1, s.rondes, s.gedoofd)} tekst={s.rondes} />
          <Aandeel titel="Gedoofd" deel={s.gedoofd} geheel={Math.max(1, s.rondes, s.gedoofd)} tekst={s.gedoofd} kleur="rood" />
          {verdienen ? (
            <>
              <div className="inz-apart" />
              <Aandeel titel="Verdiend" deel={s.verdiend} geheel={Math.max(1, s.verdiend, s.gescrold)} tekst={duurTekst(s.verdiend)} kleur="goud" />
              <Aandeel titel="Gescrold" deel={s.gescrold} geheel={Math.max(1, s.verdiend, s.gescrold)} tekst={duurTekst(s.gescrold)} />
              <div className="inz-tegoed">
                Nu in je tegoed <strong className="cijfers">{duurTekst(b.tegoedMinuten)}</strong>
              </div>
            </>
          ) : (
            s.sleutels > 0 && (
              <div className="inz-tegoed">
                Sleutels gehaald <strong className="cijfers">{s.sleutels}</strong>
              </div>
            )
          )}
        </div>
      </div>
      <KalenderKaart boek={boek} doel={g} verdienen={verdienen} kop={kop} />
    </div>
  );
}
