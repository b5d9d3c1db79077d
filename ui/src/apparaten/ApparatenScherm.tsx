// The devices screen: join a group by showing a code, admit a device by typing its code, and look
// after the group this computer is in. Which of the three states shows follows the snapshot.
import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import {
  ArrowsClockwise,
  Broadcast,
  Campfire,
  CheckCircle,
  CircleNotch,
  EyeSlash,
  Lock,
  PencilSimple,
  Plus,
  ShieldCheck,
  Timer,
  Warning,
  WifiSlash,
} from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld, useMelding } from "../bron/Bron";
import { MINDER_BEWEGING, useKlok, useMedia } from "../bron/klok";
import { aftelTekst, codeTekst, geledenTekst } from "../bron/tekstvormen";
import { Bevestiging } from "../kit/Blad";
import { Knop, TekstKnop } from "../kit/knoppen";
import { KoppelQr, VlamCanvas } from "../tekening/Tekeningen";
import type { SchermProps } from "../vensters/navigatie";
import { apparaatLijst, apparatenStand, blijvenHier, GEDEELD, KOPPEL_ADRES, statusKaart } from "./apparaten";
import { Bericht, CodeVeld, PlatformIcoon, useToelaten, type Toelaten } from "./toelaten";
import "./apparaten.css";

const b = (t: ReactNode) => <strong>{t}</strong>;

function Tekening() {
  const beeld = useBeeld();
  const minder = useMedia(MINDER_BEWEGING);
  const cx = 200;
  const cy = 92;
  const rx = 150;
  const ry = 72;
  const plekken = [Math.PI, 0, Math.PI / 2];
  const tikjes = [];
  for (let i = 0; i < 60; i++) {
    const h = (i / 60) * 2 * Math.PI;
    const x = cx + rx * Math.cos(h);
    const y = cy + ry * Math.sin(h);
    if (plekken.some((p) => Math.hypot(cx + rx * Math.cos(p) - x, cy + ry * Math.sin(p) - y) < 40)) continue;
    // The ellipse's outward normal at this point.
    const nx = Math.cos(h) / rx;
    const ny = Math.sin(h) / ry;
    const n = Math.hypot(nx, ny);
    const lengte = i % 5 === 0 ? 7 : 4;
    tikjes.push(<line key={i} x1={x + (9 * nx) / n} y1={y + (9 * ny) / n} x2={x + ((9 + lengte) * nx) / n} y2={y + ((9 + lengte) * ny) / n} />);
  }
  const baan = `M${cx - rx} ${cy}a${rx} ${ry} 0 1 0 ${2 * rx} 0a${rx} ${ry} 0 1 0 ${-2 * rx} 0`;
  const ander = beeld.app.platform === "windows" ? "macos" : "windows";
  return (
    <div className="ap-tekening" aria-hidden="true">
      <svg width="400" height="192" viewBox="0 0 400 192">
        <defs>
          <linearGradient id="ap-baan" x1="0" y1="0" x2="0" y2="1">
            <stop offset="0" stopColor="#fff" stopOpacity="0.09" />
            <stop offset="0.55" stopColor="var(--goud)" stopOpacity="0.22" />
            <stop offset="1" stopColor="var(--accent)" stopOpacity="0.75" />
          </linearGradient>
          <radialGradient id="ap-vonk">
            <stop offset="0" stopColor="var(--goud)" />
            <stop offset="1" stopColor="var(--goud)" stopOpacity="0" />
          </radialGradient>
        </defs>
        <path d={baan} fill="none" stroke="url(#ap-baan)" strokeWidth="1.5" />
        <g className="ap-tikjes">{tikjes}</g>
        {!minder &&
          [0, 6, 12].map((v) => (
            <circle key={v} r="5" fill="url(#ap-vonk)">
              <animateMotion dur="18s" begin={`-${v}s`} repeatCount="indefinite" path={baan} />
            </circle>
          ))}
      </svg>
      <div className="ap-vlam" style={{ left: 200 - (96 * 1.55) / 2, top: 92 + 26 - 96 * 1.1 }}>
        <VlamCanvas fase={beeld.staat.phase} hoogte={96} />
      </div>
      <span className="ap-plek links" style={{ left: cx - rx, top: cy }}>
        <PlatformIcoon platform="ios" />
      </span>
      <span className="ap-plek rechts" style={{ left: cx + rx, top: cy }}>
        <PlatformIcoon platform={ander} />
      </span>
      <span className="ap-plek hier" style={{ left: cx, top: cy + ry }}>
        <PlatformIcoon platform={beeld.app.platform} />
      </span>
    </div>
  );
}

function ApparatenOpen({ t, berichtId, knop }: { t: Toelaten; berichtId: string; knop: React.RefObject<HTMLButtonElement | null> }) {
  const beeld = useBeeld();
  const actie = useActie();
  const [bezig, zetBezig] = useState(false);
  const dicht = beeld.slot.kluisDicht;
  return (
    <>
      <div className="ap-kop">
        <Tekening />
        <h2>Eén vlam op al je apparaten</h2>
        <p>Ontsteek de vlam op je telefoon en hier gaat het slot mee dicht. Je tegoed en je reeks zijn overal gelijk.</p>
      </div>
      <div className="ap-kaarten">
        <div className="kaart ap-keuze">
          <Campfire weight="fill" className="ap-icoon" />
          <h3>Ik gebruik Torvel al op een ander apparaat</h3>
          <p>Deze computer krijgt een code die je op dat apparaat goedkeurt. Daarna loopt alles gelijk.</p>
          <p className="klein">Je voortgang hier telt op bij wat er al in je vuur staat. Je instellingen neem je over van je vuur.</p>
          <div className="ap-veer" />
          {dicht && (
            <p className="ap-kluis">
              <Lock weight="fill" /> De kluis is dicht. Aansluiten kan tijdens een openingstijd.
            </p>
          )}
          <button
            ref={knop}
            type="button"
            className={dicht ? "knop groot stil" : "knop groot prominent"}
            disabled={bezig}
            onClick={() => {
              zetBezig(true);
              void actie(api.vraagCode()).then(() => zetBezig(false));
            }}
          >
            {bezig ? <CircleNotch className="apparaten-draai" /> : <Campfire weight="fill" />}
            <span>Sluit aan bij je vuur</span>
          </button>
        </div>
        <div className="kaart ap-keuze">
          <Plus weight="bold" className="ap-icoon" />
          <h3>Ik begin hier, of er komt een apparaat bij</h3>
          <p>
            Je vuur begint dan op deze computer. Typ de code van het apparaat dat erbij moet. Die krijg je daar in Torvel onder {b("Apparaten")}: op een computer bij {b("Sluit aan bij je vuur")}, op een iPhone bij{" "}
            {b("Dit toestel toevoegen aan een bestaand vuur")}.
          </p>
          <div className="ap-veer" />
          <div className="kopje">Laat een apparaat toe</div>
          <CodeVeld t={t} id={berichtId} ref={t.veld} />
        </div>
      </div>
      <Bericht t={t} id={berichtId} />
      <p className="ap-belofte">
        <ShieldCheck weight="fill" />
        <span>
          {b("Geen account, geen e-mail.")} Je apparaten delen alleen je rondes, je tegoed, je instellingen en je slot-lijst. Wat je bezoekt wordt niet gedeeld.
        </span>
      </p>
    </>
  );
}

function ApparatenWacht() {
  const beeld = useBeeld();
  const actie = useActie();
  const nu = useKlok();
  const { code, verloopt } = beeld.sync.verzoek!;
  const over = verloopt - nu;
  return (
    <>
      <div className="ap-kop">
        <h2>Wacht op goedkeuring</h2>
        <p>Keur deze computer goed op een apparaat dat al in je vuur zit.</p>
      </div>
      <div className="kaart gloed accent ap-wacht">
        <div className="ap-code">
          <div className="kopje">Jouw code</div>
          <div className="ap-letters cijfers" role="img" aria-label={`Code ${code.split("").join(" ")}`}>
            {codeTekst(code)
              .split("")
              .map((c, i) => (c === "-" ? <span key={i} className="ap-gat" /> : <span key={i}>{c}</span>))}
          </div>
          <span className={over < 60_000 ? "chip accent" : "chip"} role="timer">
            <Timer weight="bold" /> Nog {aftelTekst(verloopt, nu)} geldig
          </span>
        </div>
        <figure className="ap-qr-vak">
          <KoppelQr inhoud={`${KOPPEL_ADRES}${code}`} blokje={5} label="QR-code om deze computer aan te sluiten" />
          <figcaption>Of scan met de camera van je iPhone</figcaption>
        </figure>
        <div className="ap-stappen">
          <div className="kopje">Op je iPhone</div>
          <ol>
            <li>Open {b("Torvel")}, ga naar {b("Instellingen")} en kies {b("Apparaten")}.</li>
            <li>
              Kies {b("Koppel een computer")}. Zit je iPhone al in je vuur, dan heet dat {b("Koppel nog een apparaat")}.
            </li>
            <li>Typ de code over.</li>
            <li>
              Je iPhone vraagt of {b(beeld.voorkeuren.apparaatNaam)} erbij mag. Kies {b("Koppel")}.
            </li>
          </ol>
        </div>
      </div>
      <p className="ap-voetnoot">
        Is je andere apparaat een computer? Open daar Torvel, ga naar {b("Apparaten")} en typ de code bij {b("Laat een apparaat toe")}.
      </p>
      <div className="ap-wacht-regel">
        <span className="ap-puls" />
        <span>Dit scherm gaat vanzelf verder zodra je bent toegelaten.</span>
        <TekstKnop op={() => void actie(api.annuleerCode())}>Annuleer</TekstKnop>
      </div>
    </>
  );
}

function NaamKnop() {
  const beeld = useBeeld();
  const actie = useActie();
  const naam = beeld.voorkeuren.apparaatNaam;
  const [bewerk, zetBewerk] = useState(false);
  const [tekst, zetTekst] = useState(naam);
  const knop = useRef<HTMLButtonElement>(null);
  const veld = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    if (bewerk) veld.current?.select();
  }, [bewerk]);
  const klaar = (bewaar: boolean, terug: boolean) => {
    zetBewerk(false);
    const nieuw = tekst.trim();
    if (bewaar && nieuw && nieuw !== naam) void actie(api.hernoemApparaat(nieuw));
    if (terug) requestAnimationFrame(() => knop.current?.focus());
  };
  if (!bewerk)
    return (
      <button
        ref={knop}
        type="button"
        className="ap-naam"
        title="Wijzig de naam"
        aria-label={`${naam}. Wijzig de naam van deze computer`}
        onClick={() => {
          zetTekst(naam);
          zetBewerk(true);
        }}
      >
        <span>{naam}</span>
        <PencilSimple />
      </button>
    );
  return (
    <span className="ap-naam-veld">
      <input
        ref={veld}
        className="veld"
        maxLength={40}
        value={tekst}
        aria-label="Naam van deze computer"
        onChange={(e) => zetTekst(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            klaar(e.key === "Enter", true);
          }
        }}
        onBlur={() => bewerk && klaar(true, false)}
      />
      {tekst.length >= 30 && <span className="ap-teller cijfers">{tekst.length}/40</span>}
    </span>
  );
}

// Leaving and wiping: both end the coupling here and keep this computer's own progress.
const EINDE = {
  verlaat: {
    titel: "Dit vuur verlaten?",
    uitleg: "Deze computer stapt eruit en loopt niet meer gelijk met je andere apparaten. Wat hier staat blijft staan.",
    doe: "Verlaat dit vuur",
    laat: "Blijf erin",
    opdracht: api.verlaatVuur,
    klaar: "Deze computer heeft je vuur verlaten. Wat hier staat blijft staan.",
  },
  wis: {
    titel: "Het hele vuur wissen?",
    uitleg: "Dit geldt voor al je apparaten. Iedereen houdt zijn eigen kopie, maar ze lopen niet meer gelijk.",
    doe: "Wis het hele vuur",
    laat: "Laat het branden",
    opdracht: api.wisVuur,
    klaar: "Je vuur is gewist. Wat hier staat blijft staan.",
  },
};

const STATUS_ICOON = { live: Broadcast, bij: CheckCircle, offline: WifiSlash, bezig: CircleNotch };

function ApparatenGekoppeld({ t, berichtId }: { t: Toelaten; berichtId: string }) {
  const beeld = useBeeld();
  const actie = useActie();
  const toon = useMelding();
  const nu = useKlok(true, 15_000);
  const [weg, zetWeg] = useState<ReadonlySet<string>>(new Set());
  const [vraag, zetVraag] = useState<null | { soort: "weg"; id: string; naam: string } | { soort: "verlaat" } | { soort: "wis" }>(null);
  const [draait, zetDraait] = useState(false);
  const { sync } = beeld;
  // A removal the snapshot already shows no longer needs hiding here.
  useEffect(() => {
    zetWeg((w) => (w.size === 0 ? w : new Set([...w].filter((id) => sync.apparaten.some((a) => a.id === id)))));
  }, [sync.apparaten]);
  const lijst = apparaatLijst(sync, weg, beeld.voorkeuren.apparaatNaam, beeld.app.platform, nu);
  const alleen = lijst.length === 1;
  const hier = blijvenHier(sync);
  const kaart = statusKaart(sync.status, alleen, sync.laatsteSync === null ? null : geledenTekst(sync.laatsteSync, nu), sync.wachtend, hier.length > 0);
  const S = STATUS_ICOON[kaart.soort];
  const live = kaart.soort === "live";
  return (
    <>
      <div className={live ? "kaart gloed ap-status" : "kaart ap-status"} data-soort={kaart.soort}>
        <S weight={kaart.soort === "bezig" ? "bold" : "fill"} className={kaart.soort === "bezig" ? "ap-icoon apparaten-draai" : "ap-icoon"} />
        <div className="midden">
          <div className="titel">{kaart.titel}</div>
          <div className="onder">{kaart.tekst}</div>
          {hier.map((h) => (
            <div key={h.zin} className="onder ap-lokaal">
              <Warning weight="fill" /> {h.zin}
            </div>
          ))}
        </div>
        <Knop
          kleur={live ? "goud" : "accent"}
          uit={sync.status === "bezig"}
          icoon={<ArrowsClockwise weight="bold" className={draait ? "apparaten-draai" : undefined} />}
          op={() => {
            zetDraait(true);
            setTimeout(() => zetDraait(false), 900);
            void actie(api.syncNu());
          }}
        >
          Werk nu bij
        </Knop>
      </div>
      <div className="kaart ap-lijst">
        <div className="ap-kop-rij">
          <h3>In je vuur</h3>
          <span className="kopje">{lijst.length === 1 ? "1 apparaat" : `${lijst.length} apparaten`}</span>
        </div>
        <ul>
          {lijst.map((a) => (
            <li key={a.id} data-live={a.isLive || undefined}>
              <PlatformIcoon platform={a.platform} className={a.isLive || a.ik ? "ap-icoon goud" : "ap-icoon stil"} />
              <div className="midden">
                {a.ik ? <NaamKnop /> : <div className="ap-lijst-naam">{a.naam}</div>}
                <div className="onder">
                  {a.ik && <span>Deze computer</span>}
                  {a.isLive ? <span className="ap-live">live</span> : !a.ik && <span>gezien {geledenTekst(a.gezien, nu)}</span>}
                </div>
              </div>
              {!a.ik && (
                <TekstKnop op={() => zetVraag({ soort: "weg", id: a.id, naam: a.naam })}>
                  Haal <span className="stil">{a.naam}</span> eruit
                </TekstKnop>
              )}
            </li>
          ))}
        </ul>
      </div>
      <div className="kaart ap-toelaat">
        <h3>
          <Plus weight="bold" /> Laat een apparaat toe
        </h3>
        <p>
          Open Torvel op het nieuwe apparaat, ga naar {b("Apparaten")} en kies {b("Sluit aan bij je vuur")} (op een iPhone: {b("Dit toestel toevoegen aan een bestaand vuur")}). Typ de code die daar verschijnt hier over.
        </p>
        <CodeVeld t={t} id={berichtId} ref={t.veld} />
        <Bericht t={t} id={berichtId} />
      </div>
      <div className="kaart ap-delen">
        <div>
          <h3>Wat je apparaten delen</h3>
          <ul>
            {GEDEELD.filter((x) => !hier.some((h) => h.gedeeld === x)).map((x) => (
              <li key={x}>
                <CheckCircle weight="fill" className="goud" /> {x}
              </li>
            ))}
          </ul>
        </div>
        <div>
          <h3>Wat blijft waar het is</h3>
          <ul>
            {["Wat je bezoekt", "Je apps op je telefoon", ...hier.map((h) => h.hier)].map((x) => (
              <li key={x}>
                <EyeSlash /> {x}
              </li>
            ))}
          </ul>
          <p className="klein">Geen account, geen e-mail.</p>
        </div>
      </div>
      <div className="ap-einde">
        <TekstKnop op={() => zetVraag({ soort: "verlaat" })}>Verlaat dit vuur</TekstKnop>
        <TekstKnop kleur="rood" op={() => zetVraag({ soort: "wis" })}>
          Wis het hele vuur
        </TekstKnop>
      </div>
      {vraag?.soort === "weg" && (
        <Bevestiging
          titel="Uit je vuur halen?"
          uitleg={`${vraag.naam} loopt dan niet meer gelijk met je andere apparaten. Wat erop staat blijft daar staan, en later weer toelaten kan altijd.`}
          doe="Haal uit je vuur"
          laat="Laat staan"
          sluit={() => zetVraag(null)}
          op={() => {
            // A device that was no longer in the group counts as removed; the reply then says so.
            let reden: string | null = null;
            void actie(api.verwijderApparaat(vraag.id).then((r) => (reden = r))).then((ok) => {
              if (!ok) return;
              zetWeg((w) => new Set([...w, vraag.id]));
              t.vergeet(vraag.naam);
              toon(reden ?? `${vraag.naam} is uit je vuur gehaald.`, "info");
            });
          }}
        />
      )}
      {(vraag?.soort === "verlaat" || vraag?.soort === "wis") && (
        <Bevestiging {...EINDE[vraag.soort]} sluit={() => zetVraag(null)} op={() => void actie(EINDE[vraag.soort].opdracht()).then((ok) => ok && toon(EINDE[vraag.soort].klaar, "info"))} />
      )}
    </>
  );
}

export function ApparatenScherm({ actie, klaar }: SchermProps) {
  const beeld = useBeeld();
  const stand = apparatenStand(beeld.sync);
  const t = useToelaten();
  const berichtId = useId();
  const pagina = useRef<HTMLDivElement>(null);
  const knop = useRef<HTMLButtonElement>(null);
  useLayoutEffect(() => {
    pagina.current?.scrollTo?.({ top: 0 });
  }, [stand]);
  useEffect(() => {
    if (actie !== "koppel") return;
    const doel = knop.current ?? t.veld.current;
    doel?.scrollIntoView?.({ block: "nearest" });
    doel?.focus({ preventScroll: true });
    klaar();
  }, [actie, klaar, t.veld]);
  return (
    <div ref={pagina} className="pagina apparaten" data-stand={stand}>
      {stand === "wacht" ? <ApparatenWacht /> : stand === "gekoppeld" ? <ApparatenGekoppeld t={t} berichtId={berichtId} /> : <ApparatenOpen t={t} berichtId={berichtId} knop={knop} />}
    </div>
  );
}
