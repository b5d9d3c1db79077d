// The apps that go on the lock on this computer, chosen from the programs found here, and the
// browsers with whether their websites can be read.
import { forwardRef, memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AppWindow, CheckCircle, EyeSlash, LinkSimple, MagnifyingGlass, Moon, Plus, Prohibit, WarningCircle } from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld } from "../bron/Bron";
import { Blad } from "../kit/Blad";
import { GroteKnop, Knop, Schakelaar } from "../kit/knoppen";
import type { AppRef, GevondenApp, GevondenBrowser } from "../soorten/beeld";
import { appsTekst, APP_ZIN, KLUIS_ZIN } from "./sites";
import { Merkje, SlotTeken, WegKnop } from "./Merkje";
import { useBrowsers } from "./useBrowsers";
import { browserStaat } from "./browsers";
import { useVasteLijst, VirtueleLijst } from "./VirtueleLijst";

// Page-wide: each program's icon is asked once for the page's lifetime; a failure counts as none.
const iconen = new Map<string, string | null>();
const wachtend = new Map<string, Promise<string | null>>();

function haalIcoon(pad: string): Promise<string | null> {
  let w = wachtend.get(pad);
  if (!w) {
    w = api.appIcoon(pad).then(
      (i) => (typeof i === "string" ? i : null),
      () => null,
    ).then((i) => {
      iconen.set(pad, i);
      return i;
    });
    wachtend.set(pad, w);
  }
  return w;
}

export function AppIcoon({ naam, pad }: { naam: string; pad: string | null }) {
  const [icoon, zetIcoon] = useState<string | null | undefined>(() => (pad === null ? null : iconen.get(pad)));
  const plek = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (pad === null || icoon !== undefined) return;
    let weg = false;
    const vraag = () => void haalIcoon(pad).then((i) => !weg && zetIcoon(i));
    const el = plek.current;
    if (typeof IntersectionObserver !== "function" || !el) {
      vraag();
      return () => {
        weg = true;
      };
    }
    // Asked only once the row comes near the visible part: a long picker asks for few icons.
    const kijker = new IntersectionObserver(
      (regels) => {
        if (regels.some((r) => r.isIntersecting)) {
          kijker.disconnect();
          vraag();
        }
      },
      { rootMargin: "160px" },
    );
    kijker.observe(el);
    return () => {
      weg = true;
      kijker.disconnect();
    };
  }, [pad, icoon]);
  if (icoon) return <img className="slot-app-icoon" src={icoon} alt="" width={30} height={30} />;
  if (icoon === undefined) return <span ref={plek} className="slot-app-icoon leeg" aria-hidden="true" />;
  return <Merkje naam={naam} />;
}

const zonderAccent = (s: string) => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
const NL = new Intl.Collator("nl", { sensitivity: "base" });

// The found programs that match the search, sorted, split into suggested and the others.
export function filterApps(gevonden: GevondenApp[], zoek: string): { vaak: GevondenApp[]; rest: GevondenApp[] } {
  const z = zonderAccent(zoek.trim());
  const lijst = gevonden.filter((a) => zonderAccent(a.naam).includes(z)).sort((a, b) => NL.compare(a.naam, b.naam));
  return { vaak: lijst.filter((a) => a.voorgesteld), rest: lijst.filter((a) => !a.voorgesteld) };
}

const BALKEN = [38, 52, 30, 46, 34, 58, 42];

type Actie = ReturnType<typeof useActie>;

// By place as well as id: two programs may share an id, and each keeps its row.
const appSleutel = (a: { id: string }, i: number) => `${a.id}-${i}`;
const zelfdeApp = (a: AppRef, b: AppRef) => a.id === b.id && a.naam === b.naam;

// The apps on the list as this render shows them, the same array for as long as they are the same.
function useApps() {
  return useVasteLijst(useBeeld().apps, zelfdeApp);
}

const KiesRij = memo(function KiesRij({ a, aan, dicht, actie }: { a: GevondenApp; aan: boolean; dicht: boolean; actie: Actie }) {
  return (
    <>
      <AppIcoon naam={a.naam} pad={a.pad} />
      <span className="slot-naam">{a.naam}</span>
      <Schakelaar aan={aan} label={a.naam} uit={aan && dicht} op={(nu) => void actie(nu ? api.appErbij(a.id, a.naam) : api.appWeg(a.id))} />
    </>
  );
});

function Kiezer({ gevonden, sluit }: { gevonden: GevondenApp[] | null; sluit: () => void }) {
  const beeld = useBeeld();
  const actie = useActie();
  const apps = useApps();
  const [zoek, zetZoek] = useState("");
  const dicht = beeld.slot.kluisDicht;
  const op = useMemo(() => new Set(apps.map((a) => a.id.toLowerCase())), [apps]);
  const { vaak, rest } = useMemo(() => filterApps(gevonden ?? [], zoek), [gevonden, zoek]);
  const rij = useCallback((a: GevondenApp) => <KiesRij a={a} aan={op.has(a.id.toLowerCase())} dicht={dicht} actie={actie} />, [op, dicht, actie]);
  const titel = useCallback((a: GevondenApp) => (dicht && op.has(a.id.toLowerCase()) ? KLUIS_ZIN : undefined), [op, dicht]);
  const n = apps.length;
  return (
    <Blad breed sluit={sluit} label="Kies apps">
      <h2>Kies apps</h2>
      <p className="uitleg">{APP_ZIN}</p>
      {dicht && <p className="uitleg goud">Kluis: wat je nu aanzet, kun je pas tijdens een openingstijd weer uitzetten.</p>}
      <span className="slot-veld-met-icoon slot-kiezer-zoek">
        <MagnifyingGlass aria-hidden="true" />
        <input className="veld" type="search" placeholder="Zoek een app" aria-label="Zoek een app" value={zoek} onChange={(e) => zetZoek(e.target.value)} />
      </span>
      {gevonden === null ? (
        <ul className="slot-lijst laden" aria-label="Apps op deze computer zoeken" aria-busy="true">
          {BALKEN.map((b, i) => (
            <li key={i} style={{ animationDelay: `${i * 90}ms` }}>
              <span className="slot-app-icoon leeg" />
              <span className="slot-balk" style={{ width: `${b}%` }} />
            </li>
          ))}
        </ul>
      ) : vaak.length + rest.length === 0 ? (
        <p className="slot-leeg-zin">{zoek.trim() ? `Geen app gevonden voor "${zoek.trim()}".` : "Torvel vond geen apps op deze computer."}</p>
      ) : (
        <>
          {vaak.length > 0 && (
            <>
              <h3 className="kopje">Vaak afleidend</h3>
              <VirtueleLijst label="Vaak afleidend" items={vaak} sleutel={appSleutel} rij={rij} titel={titel} hoogte={42} />
            </>
          )}
          {rest.length > 0 && (
            <>
              <h3 className="kopje">{vaak.length > 0 ? "Alle andere apps" : "Apps op deze computer"}</h3>
              <VirtueleLijst label={vaak.length > 0 ? "Alle andere apps" : "Apps op deze computer"} items={rest} sleutel={appSleutel} rij={rij} titel={titel} hoogte={42} />
            </>
          )}
        </>
      )}
      <div className="knoppen">
        <GroteKnop titel="Klaar" onder={n === 0 ? "Nog geen apps op slot" : `${appsTekst(n)} op slot`} op={sluit} />
      </div>
    </Blad>
  );
}

const AppRij = memo(function AppRij({ a, pad, dicht, actie }: { a: AppRef; pad: string | null | undefined; dicht: boolean; actie: Actie }) {
  return (
    <>
      {pad === undefined ? <span className="slot-app-icoon leeg" aria-hidden="true" /> : <AppIcoon naam={a.naam} pad={pad} />}
      <span className="slot-naam">{a.naam}</span>
      <WegKnop label={`Haal ${a.naam} van het slot`} dicht={dicht} op={() => void actie(api.appWeg(a.id))} />
    </>
  );
});

export function AppsSectie() {
  const beeld = useBeeld();
  const actie = useActie();
  const apps = useApps();
  const [gevonden, zetGevonden] = useState<GevondenApp[] | null>(null);
  const [kiezen, zetKiezen] = useState(false);
  useEffect(() => {
    let weg = false;
    api.appsLijst().then(
      (l) => !weg && zetGevonden(Array.isArray(l) ? l : []),
      () => !weg && zetGevonden([]),
    );
    return () => {
      weg = true;
    };
  }, []);
  // An app's icon path by its id in any case; the first found program with that id counts.
  const paden = useMemo(() => {
    const m = new Map<string, string | null>();
    for (const a of gevonden ?? []) if (!m.has(a.id.toLowerCase())) m.set(a.id.toLowerCase(), a.pad);
    return m;
  }, [gevonden]);
  const dicht = beeld.slot.kluisDicht;
  // Without the found programs yet, `undefined`: the row waits with an empty icon.
  const rij = useCallback(
    (a: AppRef) => <AppRij a={a} pad={gevonden === null ? undefined : (paden.get(a.id.toLowerCase()) ?? null)} dicht={dicht} actie={actie} />,
    [gevonden, paden, dicht, actie],
  );
  const n = apps.length;
  return (
    <section className="kaart slot-sectie" aria-labelledby="slot-apps">
      <h2 id="slot-apps" className="slot-sectie-kop">
        Apps{n > 0 && <span className="slot-telling">{n}</span>}
      </h2>
      {n === 0 ? (
        <div className="leeg-blok">
          <AppWindow weight="duotone" aria-hidden="true" />
          <div className="titel">Nog geen apps op slot</div>
          <p>{APP_ZIN}</p>
        </div>
      ) : (
        <VirtueleLijst label="Apps op slot" items={apps} sleutel={appSleutel} rij={rij} hoogte={42} />
      )}
      <Knop icoon={<Plus weight="bold" />} op={() => zetKiezen(true)}>
        Kies apps
      </Knop>
      {n > 0 && <p className="klein">{APP_ZIN}</p>}
      {kiezen && <Kiezer gevonden={gevonden} sluit={() => zetKiezen(false)} />}
    </section>
  );
}

const N = "gaat de hele browser dicht zolang er websites op slot staan";

function BrowserRij({ b, staat, vooropNaam, bezig, vraag, open }: { b: GevondenBrowser; staat: ReturnType<typeof browserStaat>; vooropNaam: string | null; bezig: string | null; vraag: (id: string) => void; open: (id: string) => void }) {
  const beeld = useBeeld();
  const teken = (I: typeof CheckCircle, label: string, klasse: string) => <I weight="fill" className={`slot-staat-teken ${klasse}`} role="img" aria-label={label} />;
  let zin: string;
  let rechts = null;
  let knop = null;
  switch (staat) {
    case "goed":
      zin = "Websites gaan hier op slot.";
      rechts = teken(CheckCircle, "In orde", "groen");
      break;
    case "vraag":
      zin = `Torvel mag nog niet meekijken in ${b.naam}. Zonder toestemming ${N}.`;
      rechts = teken(WarningCircle, "Vraagt je aandacht", "accent");
      knop = <Knop uit={bezig !== null} op={() => vraag(b.id)}>{bezig === b.id ? "Wacht op je antwoord" : "Geef toestemming"}</Knop>;
      break;
    case "verwezen":
      zin = `Zet in Systeeminstellingen het schuifje bij Torvel aan, bij Privacy en beveiliging onder Toegankelijkheid. Hier wordt het daarna vanzelf groen. Tot die tijd ${N}.`;
      rechts = teken(WarningCircle, "Vraagt je aandacht", "accent");
      knop = <Knop op={() => open(b.id)}>Open Systeeminstellingen</Knop>;
      break;
    case "volgt":
      zin = `Gaat mee met de toestemming voor ${vooropNaam ?? "de browser hierboven"}.`;
      rechts = teken(LinkSimple, "Volgt vanzelf", "stil");
      break;
    case "slaapt":
      zin = "Open deze browser één keer, dan kun je toestemming geven.";
      rechts = teken(Moon, "Draait nu niet", "stil");
      break;
    case "geweigerd":
      zin = `Je hebt Torvel geen toestemming gegeven voor ${b.naam}. Zet het aan bij Privacy en beveiliging, onder Automatisering. Tot die tijd ${N}.`;
      rechts = teken(WarningCircle, "Vraagt je aandacht", "accent");
      knop = <Knop op={() => open(b.id)}>Open Systeeminstellingen</Knop>;
      break;
    case "kanNiet": {
      const alsApp = beeld.apps.some((a) => a.id.toLowerCase() === b.id.toLowerCase());
      zin = alsApp
        ? "Torvel kan hier geen websites lezen. De hele browser staat als app op slot."
        : "Torvel kan hier geen websites lezen. Zolang er websites op slot staan, gaat deze browser daarom in zijn geheel dicht.";
      rechts = alsApp ? <SlotTeken aan /> : teken(Prohibit, "Niet te lezen", "stil");
      break;
    }
  }
  return (
    <li className="slot-browser-rij" data-staat={staat}>
      <Merkje naam={b.naam} maat={34} />
      <div className="midden">
        <div className="slot-naam">{b.naam}</div>
        <div className="onder">{zin}</div>
        {knop}
      </div>
      {rechts}
    </li>
  );
}

// `geladen` is told each time a browser list is shown, after its rows are on the page.
export const BrowsersSectie = forwardRef<HTMLElement, { flits: boolean; geladen?: () => void }>(function BrowsersSectie({ flits, geladen }, ref) {
  const beeld = useBeeld();
  const b = useBrowsers(true, true, beeld.toestemmingNodig.join("|"));
  const macos = beeld.app.platform === "macos";
  const lijst = b.lijst;
  const geladenNu = useRef(geladen);
  geladenNu.current = geladen;
  useEffect(() => {
    if (lijst !== null) geladenNu.current?.();
  }, [lijst]);
  return (
    <section ref={ref} className={flits ? "kaart slot-sectie flits" : "kaart slot-sectie"} aria-labelledby="slot-browsers">
      <h2 id="slot-browsers" className="slot-sectie-kop">Browsers</h2>
      {b.lijst === null ? (
        <p className="slot-leeg-zin" aria-busy="true">Browsers op deze computer zoeken</p>
      ) : b.lijst.length === 0 ? (
        <p className="slot-leeg-zin">Torvel vond geen browser op deze computer.</p>
      ) : (
        <ul className="slot-lijst browsers" aria-label="Browsers">
          {b.lijst.map((x) => (
            <BrowserRij key={x.id} b={x} staat={b.staat(x)} vooropNaam={b.voorop?.naam ?? null} bezig={b.bezig} vraag={b.vraag} open={b.open} />
          ))}
        </ul>
      )}
      <p className="klein slot-voetnoot">
        <EyeSlash aria-hidden="true" />
        {macos
          ? "macOS vraagt om je toestemming, omdat Torvel het adres van je tabblad moet kunnen lezen. Torvel slaat niets op en verstuurt niets van wat je bezoekt."
          : "Torvel leest alleen het adres van je tabblad. Het slaat niets op en verstuurt niets van wat je bezoekt."}
      </p>
    </section>
  );
});
