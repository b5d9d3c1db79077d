// The settings screen: rhythm, how the lock opens, chips, this computer, data and the version,
// one scrolling page with an index that follows the scroll position.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { CaretRight, ContactlessPayment } from "@phosphor-icons/react";
import { api, foutTekst } from "../brug/backend";
import { useActie, useBeeld, useMelding } from "../bron/Bron";
import { MINDER_BEWEGING, useKlok, useMedia } from "../bron/klok";
import { geledenTekst } from "../bron/tekstvormen";
import { Bevestiging } from "../kit/Blad";
import { Kaart, Knop, Schakelaar, Stapper } from "../kit/knoppen";
import type { Beeld } from "../soorten/beeld";
import { useNavigeer, type SchermProps } from "../vensters/navigatie";
import { DuurInstelling } from "./DuurInstelling";
import { SlotModusSectie } from "./SlotModus";
import { DAGDOEL, DUREN } from "./tijdvak";
import { useConfig } from "./useConfig";
import "./inst.css";

export const SECTIES = [
  { id: "ritme", titel: "Ritme" },
  { id: "slot", titel: "Hoe het slot opengaat" },
  { id: "chips", titel: "Chips" },
  { id: "computer", titel: "Deze computer", noot: "Alleen voor deze computer. Je andere apparaten houden hun eigen voorkeuren." },
  { id: "gegevens", titel: "Gegevens" },
  { id: "over", titel: "Over" },
] as const;

type SectieId = (typeof SECTIES)[number]["id"];

// The section under the reading line, which moves down with the scroll so that the last section
// can become active although it never reaches the top.
export function actieveSectie(toppen: number[], paginaTop: number, scrollTop: number, scrollHeight: number, clientHeight: number): number {
  const bereik = scrollHeight - clientHeight;
  const lijn = paginaTop + (bereik > 0 ? scrollTop / bereik : 0) * clientHeight;
  let actief = 0;
  toppen.forEach((t, i) => {
    if (t <= lijn + 1) actief = i;
  });
  return actief;
}

function Ritme({ config, wijzig }: ReturnType<typeof useConfig>) {
  const beeld = useBeeld();
  return (
    <Kaart className="inst-kaart">
      <DuurInstelling d={DUREN.focusMinutes} waarde={config.focusMinutes} wijzig={wijzig} uitleg={beeld.staat.phase === "burning" ? "De vlam brandt: een nieuwe focusduur geldt vanaf je volgende ronde." : undefined} />
      <DuurInstelling d={DUREN.shortBreakMinutes} waarde={config.shortBreakMinutes} wijzig={wijzig} />
      <DuurInstelling d={DUREN.longBreakMinutes} waarde={config.longBreakMinutes} wijzig={wijzig} />
      <div className="instelling">
        <div className="midden">
          <div className="titel">Dagdoel</div>
          <div className="onder">Zoveel rondes wil je op een dag halen.</div>
        </div>
        <Stapper label="Dagdoel" waarde={config.dailyGoal} min={DAGDOEL.min} max={DAGDOEL.max} op={(w) => wijzig({ dailyGoal: w })} toon={(w) => (w === 1 ? "1 ronde" : `${w} rondes`)} />
      </div>
    </Kaart>
  );
}

function Chips({ config, wijzig }: ReturnType<typeof useConfig>) {
  const beeld = useBeeld();
  const rollen = beeld.staat.knownRoles;
  if (rollen.length === 0) {
    return (
      <Kaart className="inst-kaart">
        <div className="regel">
          <span className="icoon-rond"><ContactlessPayment weight="fill" /></span>
          <div className="midden">
            <div className="titel">Chips koppel je op je iPhone</div>
            <div className="onder">Zonder chips doen de knoppen precies hetzelfde.</div>
          </div>
        </div>
      </Kaart>
    );
  }
  const namen = [rollen.includes("haard") && "Haard", rollen.includes("bureau") && "Bureau"].filter(Boolean).join(" en ");
  return (
    <Kaart className="inst-kaart">
      <div className="instelling">
        <div className="midden">
          <div className="titel">Strikte modus</div>
          <div className="onder">In strikte modus kun je rondes alleen met een chip starten en binnenhalen. Op deze computer kun je dan niet met de knop starten: je tikt de chip met je iPhone, en hier brandt de vlam mee.</div>
          {namen && <div className="onder">{namen} gekoppeld · chips beheer je op je iPhone</div>}
        </div>
        <Schakelaar label="Strikte modus" aan={config.strictChips} op={(aan) => wijzig({ strictChips: aan })} />
      </div>
    </Kaart>
  );
}

function Meestarten() {
  const beeld = useBeeld();
  const toon = useMelding();
  const [aan, zetAan] = useState<boolean | null>(null);
  const vast = beeld.meestartenVast;
  // Counts the switches: an answer or a reading is shown only while no later switch was made.
  const keer = useRef(0);
  const lees = useCallback((n: number, anders: boolean) => {
    api.autostart.staatAan().then(
      (a) => keer.current === n && zetAan(a === true),
      () => keer.current === n && zetAan(anders),
    );
  }, []);
  useEffect(() => {
    const n = ++keer.current;
    lees(n, false);
    return () => {
      keer.current++;
    };
  }, [vast, lees]);
  const moetAan = vast !== null && aan === true;
  const zet = (nu: boolean) => {
    const n = ++keer.current;
    zetAan(nu);
    api.autostart.zet(nu).catch((fout: unknown) => {
      toon(typeof fout === "string" || fout instanceof Error ? foutTekst(fout) : "Dat lukte niet: start bij inloggen staat nog zoals het stond.", "waarschuwing");
      // A refusal does not say how it stands: the program may have kept it on meanwhile, or failed
      // to put it back. The switch shows what the entry says now.
      if (keer.current === n) lees(n, !nu);
    });
  };
  return (
    <div className="instelling">
      <div className="midden">
        <div className="titel">Start bij inloggen</div>
        <div className="onder">{moetAan ? `${vast}. Zonder Torvel is er na een herstart geen slot.` : "Zo staat het slot er ook na een herstart."}</div>
      </div>
      <Schakelaar label="Start bij inloggen" aan={aan === true} uit={aan === null || moetAan} op={zet} />
    </div>
  );
}

function Computer() {
  const beeld = useBeeld();
  const actie = useActie();
  const mac = beeld.app.platform === "macos";
  const v = beeld.voorkeuren;
  const toetsen = mac ? ["Control", "Option", "F"] : ["Ctrl", "Alt", "F"];
  const schakel = (titel: string, uitleg: string, naam: keyof typeof v & string, label = titel, extra?: ReactNode) => (
    <div className="instelling">
      <div className="midden">
        <div className="titel">{titel}</div>
        <div className="onder">{uitleg}</div>
      </div>
      {extra}
      <Schakelaar label={label} aan={v[naam] === true} op={(aan) => void actie(api.zetVoorkeur(naam, aan))} />
    </div>
  );
  return (
    <Kaart className="inst-kaart">
      <Meestarten />
      {mac && schakel("Tijd in de menubalk", "De resterende tijd naast het vlammetje, zolang de ronde loopt.", "tijdInMenubalk")}
      {schakel("Zwevende vlam", "Een klein vlammetje met de resterende tijd dat boven je werk blijft staan zolang de ronde loopt.", "zwevendeVlam")}
      {schakel("Meldingen", "Een seintje als je ronde klaar is, je pauze voorbij is of het slot weer dichtgaat.", "meldingen")}
      {schakel(
        "Sneltoets",
        "Haalt Torvel naar voren of bergt hem op.",
        "sneltoets",
        `Sneltoets ${toetsen.join(" + ")}`,
        <span className={v.sneltoets ? "inst-toetsen" : "inst-toetsen uit"} aria-label={toetsen.join(" + ")}>
          {toetsen.map((t) => (
            <kbd key={t}>{t}</kbd>
          ))}
        </span>,
      )}
    </Kaart>
  );
}

function Gegevens() {
  const beeld = useBeeld();
  const actie = useActie();
  const navigeer = useNavigeer();
  const [vraag, zetVraag] = useState(false);
  const blijft = beeld.staat.knownRoles.length > 0 ? "Instellingen en chips blijven staan." : "Instellingen blijven staan.";
  const groep = beeld.sync.gekoppeld;
  return (
    <Kaart className="inst-kaart">
      <div className="instelling">
        <div className="midden">
          <div className="titel">Schone lei</div>
          <div className="onder">Wist je rondes, reeksen, tegoed en statistieken. {blijft}{groep && " Geldt voor al je apparaten."}</div>
        </div>
        <Knop kleur="rood" op={() => zetVraag(true)}>Begin opnieuw</Knop>
      </div>
      <div className="instelling">
        <div className="midden">
          <div className="titel">Koppelen en je vuur</div>
          <div className="onder">Een apparaat toevoegen of weghalen, je vuur verlaten of wissen: dat regel je bij Apparaten.</div>
        </div>
        <Knop stil icoon={<CaretRight weight="bold" />} op={() => navigeer("apparaten")}>Apparaten</Knop>
      </div>
      {vraag && (
        <Bevestiging
          titel="Alle voortgang wissen?"
          uitleg={`Rondes, reeksen en tegoed gaan terug naar nul. ${blijft}${groep ? " Je vuur is gekoppeld: dit geldt voor al je apparaten, ook daar begint alles opnieuw." : ""}`}
          doe="Begin opnieuw"
          laat="Annuleer"
          op={() => void actie(api.schoneLei())}
          sluit={() => zetVraag(false)}
        />
      )}
    </Kaart>
  );
}

const KLAAR_STANDEN = ["beschikbaar", "ophalen", "klaar", "installeren"];

function notities(nieuw: string | null): string[] {
  return (nieuw ?? "").split("\n").map((r) => r.replace(/^\s*(- |\* |• )/, "").trim()).filter((r) => r !== "").slice(0, 6);
}

function UpdateKaart({ w }: { w: Beeld["bijwerken"] }) {
  const v = w.versie ?? "";
  const bezig = w.stand === "ophalen" || w.stand === "installeren";
  const procent = Math.min(100, Math.max(0, w.procent ?? 0));
  const tekst = {
    beschikbaar: [`Versie ${v} staat klaar`, "Torvel herstart daarbij even. Je rondes, je tegoed en je slot blijven zoals ze zijn.", "Werk bij"],
    ophalen: [`Versie ${v} ophalen`, `${Math.round(procent)}% binnen.`, "Bezig"],
    installeren: [`Versie ${v} installeren`, "Torvel herstart zo vanzelf.", "Bezig"],
    klaar: [`Versie ${v} is binnen`, "Installeren duurt een paar tellen; Torvel herstart daarbij even.", "Installeer"],
  }[w.stand as "beschikbaar"]!;
  let regel = tekst[1];
  if (!w.zelf) regel = `Torvel kan zichzelf op deze plek niet bijwerken. Haal de nieuwe versie op ${w.pagina ?? ""} en zet hem over de oude heen.`;
  else if (w.vast && !bezig) regel = `${w.vast}. Tot dan blijft alles zoals het is.`;
  return (
    <Kaart gloed="accent" className="inst-kaart">
      <div className="titel groot">{tekst[0]}</div>
      <p className="klein">{regel}</p>
      {w.stand === "ophalen" && <progress aria-label={`Versie ${v} ophalen`} max={100} value={procent} />}
      {w.zelf && (
        <Knop vol uit={bezig || w.vast !== null} op={() => void api.werkBij().catch(() => {})}>
          {tekst[2]}
        </Knop>
      )}
      {!bezig && w.fout && <p className="klein" role="status">{w.fout}</p>}
      {!bezig && notities(w.nieuw).length > 0 && (
        <>
          <h4 className="kopje">Wat er nieuw is</h4>
          <ul className="inst-notities">
            {notities(w.nieuw).map((n, i) => (
              <li key={i}>{n}</li>
            ))}
          </ul>
        </>
      )}
    </Kaart>
  );
}

function Over() {
  const beeld = useBeeld();
  const actie = useActie();
  const w = beeld.bijwerken;
  const nu = useKlok(w.stand === "bij", 30_000);
  const mac = beeld.app.platform === "macos";
  const klaarVoor = w.kan && KLAAR_STANDEN.includes(w.stand);
  const zoekRegel = w.fout ?? (w.stand === "zoekt" ? "Even kijken of er een nieuwe versie is." : w.stand === "bij" ? `Je hebt de nieuwste versie.${w.gekeken !== null ? ` Laatst gekeken: ${geledenTekst(w.gekeken, nu)}.` : ""}` : "Torvel kijkt zelf af en toe of er een nieuwe versie is, en meldt het hier.");
  return (
    <>
      {klaarVoor && <UpdateKaart w={w} />}
      <Kaart className="inst-kaart">
        <div className="instelling">
          <div className="midden">
            <div className="titel">Torvel voor {mac ? "Mac" : "Windows"}</div>
            <div className="onder">Geen account. Wat je bezoekt blijft op je computer.</div>
          </div>
          <span className="chip grijs">Versie {beeld.app.versie}</span>
        </div>
        {w.kan && !klaarVoor && (
          <div className="instelling">
            <div className="midden">
              <div className="titel">Nieuwe versies</div>
              <div className={w.fout ? "onder waarschuwing" : "onder"}>{zoekRegel}</div>
            </div>
            <Knop stil uit={w.stand === "zoekt"} op={() => void api.zoekBijwerking().catch(() => {})}>
              {w.stand === "zoekt" ? "Bezig" : "Zoek nu"}
            </Knop>
          </div>
        )}
        <div className="instelling">
          <div className="midden">
            <div className="titel">Bekijk de uitleg opnieuw</div>
            <div className="onder">De eerste stappen, nog een keer van voren af aan.</div>
          </div>
          <Knop stil op={() => void actie(api.zetVoorkeur("ingewerkt", false))}>Bekijk</Knop>
        </div>
        <div className="instelling">
          <div className="midden">
            <div className="titel">Stop Torvel</div>
            <div className="onder">Als Torvel uit staat, werkt het slot niet: je websites en apps zijn dan gewoon open. Het venster sluiten kan wel; Torvel werkt dan door in {mac ? "de menubalk" : "het systeemvak"}.</div>
          </div>
          <Knop kleur="rood" op={() => void actie(api.stopApp())}>Stop Torvel</Knop>
        </div>
      </Kaart>
    </>
  );
}

export function InstellingenScherm({ actie, klaar }: SchermProps) {
  const instellingen = useConfig();
  const { config, wijzig } = instellingen;
  const pagina = useRef<HTMLDivElement>(null);
  const secties = useRef<Partial<Record<SectieId, HTMLElement | null>>>({});
  const [actief, zetActief] = useState<SectieId>("ritme");
  const gesprongen = useRef(0);
  const rustig = useMedia(MINDER_BEWEGING);

  const spring = useCallback(
    (id: SectieId) => {
      zetActief(id);
      gesprongen.current = performance.now();
      const s = secties.current[id];
      s?.scrollIntoView?.({ behavior: rustig ? "auto" : "smooth", block: "start" });
      s?.focus({ preventScroll: true });
    },
    [rustig],
  );

  useEffect(() => {
    if (actie !== "bijwerken") return;
    spring("over");
    klaar();
  }, [actie, klaar, spring]);

  useEffect(() => {
    const p = pagina.current;
    if (!p) return;
    let raam = 0;
    const lees = () => {
      raam = 0;
      if (performance.now() - gesprongen.current < 900) return;
      const toppen = SECTIES.map((s) => secties.current[s.id]?.getBoundingClientRect().top ?? Infinity);
      zetActief(SECTIES[actieveSectie(toppen, p.getBoundingClientRect().top, p.scrollTop, p.scrollHeight, p.clientHeight)]!.id);
    };
    const rol = () => {
      if (!raam) raam = requestAnimationFrame(lees);
    };
    p.addEventListener("scroll", rol, { passive: true });
    return () => {
      p.removeEventListener("scroll", rol);
      cancelAnimationFrame(raam);
    };
  }, []);

  const inhoud: Record<SectieId, ReactNode> = {
    ritme: <Ritme {...instellingen} />,
    slot: <SlotModusSectie config={config} wijzig={wijzig} />,
    chips: <Chips {...instellingen} />,
    computer: <Computer />,
    gegevens: <Gegevens />,
    over: <Over />,
  };
  return (
    <div ref={pagina} className="pagina inst">
      <div className="inst-raster">
        <nav className="inst-wijzer" aria-label="Onderdelen">
          {SECTIES.map((s) => (
            <button key={s.id} type="button" aria-current={actief === s.id ? "true" : undefined} onClick={() => spring(s.id)}>
              {s.titel}
            </button>
          ))}
        </nav>
        <div className="inst-kolom">
          {SECTIES.map((s) => (
            <section key={s.id} ref={(el) => void (secties.current[s.id] = el)} tabIndex={-1} className="inst-sectie" aria-labelledby={`inst-${s.id}`}>
              <h2 id={`inst-${s.id}`} className="kopje">{s.titel}</h2>
              {"noot" in s && <p className="klein">{s.noot}</p>}
              {inhoud[s.id]}
            </section>
          ))}
        </div>
      </div>
    </div>
  );
}
