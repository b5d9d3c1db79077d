// The first run: a few steps that show the flame, put the first websites on the lock, switch on
// start at login and mention the phone. Its end only sends the preference; the next snapshot
// shows the shell.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  ArrowLeft,
  Browser,
  ChatsCircle,
  Check,
  Compass,
  Devices,
  DiscordLogo,
  FacebookLogo,
  Flame,
  GameController,
  Gift,
  GoogleChromeLogo,
  Hourglass,
  InstagramLogo,
  Keyboard,
  LinkedinLogo,
  LockKey,
  MonitorPlay,
  Newspaper,
  Power,
  RedditLogo,
  ShieldCheck,
  ShoppingBag,
  TiktokLogo,
  TwitchLogo,
  WhatsappLogo,
  XLogo,
  YoutubeLogo,
  type Icon,
} from "@phosphor-icons/react";
import { api } from "../brug/backend";
import { useActie, useBeeld, useCatalogus, useMelding, useSites } from "../bron/Bron";
import { MINDER_BEWEGING, useMedia } from "../bron/klok";
import { Achtergrond } from "../kit/Achtergrond";
import { GroteKnop, Schakelaar, TekstKnop } from "../kit/knoppen";
import { drukOp } from "../kit/toets";
import { metEnZonder, verdeelSites, type SiteLijst } from "../slot/sites";
import { useBrowsers } from "../slot/useBrowsers";
import type { SiteGroep } from "../soorten/beeld";
import { RingCanvas, VlamCanvas } from "../tekening/Tekeningen";
import { beginKeuze, BROWSER_TEKST, buur, DEMO, PLATFORM_TEKST, STAPPEN, tegelWijziging, tellendeStappen, websiteTegels, type StapId } from "./stappen";
import "./inwerken.css";

const MERK: Record<string, Icon> = {
  Instagram: InstagramLogo,
  TikTok: TiktokLogo,
  YouTube: YoutubeLogo,
  X: XLogo,
  Reddit: RedditLogo,
  Facebook: FacebookLogo,
  Twitch: TwitchLogo,
  LinkedIn: LinkedinLogo,
  "WhatsApp Web": WhatsappLogo,
  Discord: DiscordLogo,
};
const GROEP: Record<SiteGroep, Icon> = { sociaal: ChatsCircle, video: MonitorPlay, nieuws: Newspaper, winkelen: ShoppingBag, spel: GameController };

const b = (t: ReactNode) => <strong>{t}</strong>;

// The demonstration's part and ring: cycles while shown, held by pointing, still under reduced motion.
function useDemo(aan: boolean) {
  const minder = useMedia(MINDER_BEWEGING);
  const [deel, zetDeel] = useState(0);
  const [vast, zetVast] = useState<number | null>(null);
  const [ring, zetRing] = useState(0);
  const nu = minder ? 1 : (vast ?? deel);
  useEffect(() => {
    if (!aan) return;
    zetDeel(0);
  }, [aan]);
  useEffect(() => {
    if (!aan || minder || vast !== null) return;
    const klok = setTimeout(() => zetDeel((d) => (d + 1) % 3), DEMO[deel]!.duur);
    return () => clearTimeout(klok);
  }, [aan, minder, vast, deel]);
  useEffect(() => {
    if (!aan || nu !== 1 || minder || vast !== null) return;
    const begin = performance.now();
    zetRing(0);
    const klok = setInterval(() => zetRing(Math.min(1, (performance.now() - begin) / 3800)), 120);
    return () => clearInterval(klok);
  }, [aan, nu, minder, vast]);
  const voortgang = nu === 0 ? 0 : nu === 2 ? 1 : minder || vast !== null ? 0.68 : ring;
  return { deel: nu, voortgang, houd: zetVast };
}

function Toestemming({ b }: { b: ReturnType<typeof useBrowsers> }) {
  return (
    <>
      <p>Om een website op slot te zetten moet Torvel het adres van je tabblad kunnen lezen. macOS vraagt daar je toestemming voor. Een browser zonder toestemming gaat in zijn geheel dicht zolang er websites op slot staan.</p>
      <p className="welkom-belofte">
        <ShieldCheck weight="fill" /> Torvel bewaart of verstuurt niets van wat je bezoekt.
      </p>
      {b.lijst?.length === 0 && <p>Torvel vond op deze Mac geen browser. Regelen kan ook later, op het scherm Slot.</p>}
      <ul className="welkom-browsers">
        {b.lijst?.map((br) => {
          const stand = b.staat(br);
          const t = BROWSER_TEKST[stand];
          const tekst = typeof t.tekst === "function" ? t.tekst(b.voorop?.naam ?? "de browser hierboven") : t.tekst;
          const I = br.soort === "automatisering" && br.naam === "Safari" ? Compass : br.naam.includes("Chrome") ? GoogleChromeLogo : Browser;
          return (
            <li key={br.id} data-staat={stand}>
              <I />
              <div className="midden">
                <div className="titel">{br.naam}</div>
                <div className="onder">{b.bezig === br.id ? "macOS vraagt het nu in een eigen venster. Kies daar voor toestaan." : tekst}</div>
              </div>
              {t.chip && <span className={`chip ${t.chip.kleur}`}>{t.chip.tekst}</span>}
              {t.knop && (
                <button
                  type="button"
                  className={stand === "verwezen" && b.voorop?.id === br.id ? "knop klein prominent" : "knop klein tint"}
                  disabled={b.bezig !== null}
                  onClick={() => (stand === "vraag" ? b.vraag(br.id) : b.open(br.id))}
                >
                  {b.bezig === br.id ? "Wacht op jou" : t.knop}
                </button>
              )}
            </li>
          );
        })}
      </ul>
    </>
  );
}

export function Inwerken({ klaar }: { klaar: () => void }) {
  const beeld = useBeeld();
  const catalogus = useCatalogus();
  const actie = useActie();
  const toon = useMelding();
  const platform = beeld.app.platform;
  const woorden = PLATFORM_TEKST[platform];
  const c = beeld.staat.config;
  const verdienen = c.slotModus === "verdienen";

  const [stap, zetStap] = useState<StapId>("welkom");
  const [richting, zetRichting] = useState<"vooruit" | "terug">("vooruit");
  // The steps whose main button is at work. While Torvel does not answer the user may still go
  // back; the step's own buttons wait for its answer, the other steps' buttons do not.
  const [bezig, zetBezig] = useState<ReadonlySet<StapId>>(() => new Set());
  const werkt = useRef(new Set<StapId>());
  const markeer = (s: StapId, aan: boolean) => {
    if (aan) werkt.current.add(s);
    else werkt.current.delete(s);
    zetBezig(new Set(werkt.current));
  };
  // Counts the moves: an answer moves the onboarding on only while the user is still where it was
  // asked. One that comes later is kept in the local picture, and the user goes on by hand.
  const bezoek = useRef(0);
  const tegels = useMemo(() => websiteTegels(catalogus), [catalogus]);
  const begin = useSites().lijst;
  const lijst = useRef<SiteLijst>(begin);
  const [gekozen, zetGekozen] = useState(() => beginKeuze(tegels, begin));
  const [sites, zetSites] = useState(true);
  const [meestarten, zetMeestarten] = useState(true);
  // A step whose command failed stays, with the user's choice, and says so until it moves.
  const [mislukt, zetMislukt] = useState<string | null>(null);
  // Read only on macOS; its permission look-ups run only while the permission step shows.
  const browsers = useBrowsers(platform === "macos", stap === "toestemming", beeld.toestemmingNodig.join("|"));
  const demo = useDemo(stap === "werking");

  const stappen = tellendeStappen(platform, sites);
  const index = stappen.findIndex((s) => s.id === stap);
  const titel = STAPPEN.find((s) => s.id === stap)!.titel;
  const vorige = buur(stap, -1, platform, sites);
  const laatste = buur(stap, 1, platform, sites) === null;
  const kanRonde = beeld.handmatig && (beeld.staat.phase === "atHearth" || beeld.staat.phase === "carried");

  // The stage glides from where it stood to its place in the new layout.
  const toneel = useRef<HTMLDivElement>(null);
  const oud = useRef<DOMRect | null>(null);
  const ga = useCallback((naar: StapId, r: "vooruit" | "terug") => {
    oud.current = toneel.current?.getBoundingClientRect() ?? null;
    bezoek.current++;
    zetRichting(r);
    zetStap(naar);
    zetMislukt(null);
  }, []);
  useLayoutEffect(() => {
    const e = toneel.current;
    const van = oud.current;
    oud.current = null;
    if (!e || !van || !van.width || typeof e.animate !== "function") return;
    const nu = e.getBoundingClientRect();
    if (!nu.width) return;
    const dx = van.left + van.width / 2 - (nu.left + nu.width / 2);
    const dy = van.top + van.height / 2 - (nu.top + nu.height / 2);
    e.animate([{ transform: `translate(${dx}px, ${dy}px) scale(${van.width / nu.width})` }, { transform: "none" }], { duration: 500, easing: "cubic-bezier(0.2, 0.9, 0.3, 1)" });
  }, [stap]);

  const volgendeStap = (s: boolean) => buur(stap, 1, platform, s);

  const verder = async () => {
    if (werkt.current.has(stap)) return;
    markeer(stap, true);
    zetMislukt(null);
    const mijn = bezoek.current;
    const hier = () => bezoek.current === mijn;
    let metSites = sites;
    let gelukt = true;
    if (stap === "slot") {
      const { weg, erbij } = tegelWijziging(tegels, gekozen, lijst.current);
      if (weg.length) {
        if (await actie(api.sitesWeg(weg))) lijst.current = metEnZonder(lijst.current, weg);
        else gelukt = false;
      }
      if (gelukt && erbij.length) {
        let nieuw: string[] | null = null;
        if (await actie(api.sitesErbij(erbij).then((r) => void (nieuw = Array.isArray(r) ? r : null)))) lijst.current = metEnZonder(lijst.current, [], nieuw ?? erbij);
        else gelukt = false;
      }
      metSites = lijst.current.sites.length > 0;
      zetSites(metSites);
      if (!gelukt && hier()) zetMislukt("Je websites staan nog niet op slot. Je keuze is bewaard; probeer het zo nog eens.");
    }
    if (stap === "blijf") {
      try {
        const staat = await api.autostart.staatAan();
        if (staat !== meestarten) await api.autostart.zet(meestarten);
      } catch {
        gelukt = false;
        toon("Meestarten instellen lukte niet. Je kunt het later aanzetten bij Instellingen.", "waarschuwing");
        if (hier()) zetMislukt("Meestarten is nog niet ingesteld. Probeer het zo nog eens, of kies Sla over.");
      }
    }
    const naar = volgendeStap(metSites);
    if (!naar && gelukt && hier()) {
      if (kanRonde) await actie(api.startRonde());
      // The end stays busy until the shell shows.
      if (hier()) return klaar();
    }
    markeer(stap, false);
    if (naar && gelukt && hier()) ga(naar, "vooruit");
  };

  const later = () => {
    const s = lijst.current.sites.length > 0;
    zetSites(s);
    const naar = volgendeStap(s);
    if (naar) ga(naar, "vooruit");
  };

  // The keys press the step's buttons, so they do nothing while those are disabled.
  const hoofdKnop = useRef<HTMLButtonElement>(null);
  const terugKnop = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const toets = (e: KeyboardEvent) => {
      if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey || e.isComposing) return;
      if (e.key === "Escape") {
        drukOp(terugKnop.current);
      } else if (e.key === "Enter") {
        if (e.repeat) return e.preventDefault();
        const knop = document.activeElement instanceof HTMLButtonElement;
        if (document.documentElement.classList.contains("toetsen") && knop) return;
        e.preventDefault();
        drukOp(hoofdKnop.current);
      }
    };
    window.addEventListener("keydown", toets);
    return () => window.removeEventListener("keydown", toets);
  }, []);

  // Scroll shadows of the panel.
  const paneel = useRef<HTMLElement>(null);
  const [schaduw, zetSchaduw] = useState({ boven: false, onder: false });
  useLayoutEffect(() => {
    const p = paneel.current;
    if (!p) return;
    const meet = () => zetSchaduw({ boven: p.scrollTop > 4, onder: p.scrollHeight - p.clientHeight - p.scrollTop > 4 });
    meet();
    p.addEventListener("scroll", meet);
    const w = typeof ResizeObserver === "function" ? new ResizeObserver(meet) : null;
    w?.observe(p);
    if (p.firstElementChild) w?.observe(p.firstElementChild);
    return () => {
      p.removeEventListener("scroll", meet);
      w?.disconnect();
    };
  }, [stap]);

  const fase = stap === "welkom" ? "burning" : stap === "werking" ? DEMO[demo.deel]!.fase : "atHearth";
  const ringWaarde = stap === "welkom" ? 0.68 : stap === "werking" ? demo.voortgang : 0;
  const n = gekozen.size;

  let inhoud: ReactNode;
  let knop: { titel: ReactNode; onder?: ReactNode; icoon?: ReactNode; soort?: "prominent" | "glas" } = { titel: "Verder" };
  let tweede: ReactNode = null;
  switch (stap) {
    case "welkom":
      inhoud = (
        <>
          <div className="kopje">Welkom bij Torvel</div>
          <h2>{titel}</h2>
          <p>Zolang jij focust blijft de vlam branden, en elke gehaalde ronde geeft je tijd terug voor je favoriete websites en apps.</p>
        </>
      );
      knop = { titel: "Hoe werkt het?" };
      break;
    case "werking": {
      const items: { I: Icon; titel: string; tekst: ReactNode }[] = [
        { I: Flame, titel: "Ontsteek de vlam", tekst: `Met een klik op de knop, of via het vlammetje in ${woorden.vak}.` },
        { I: Hourglass, titel: "Laat hem branden", tekst: `${c.focusMinutes} minuten focus. Breek je af, dan dooft hij en begint je reeks opnieuw.` },
        {
          I: Gift,
          titel: "Oogst scroll-tijd",
          tekst: verdienen ? `Elke gehaalde ronde geeft ${c.earnMinutes} minuten scroll-tegoed voor de websites en apps die op slot staan.` : "Elke gehaalde ronde telt mee voor je dag en je reeks.",
        },
      ];
      inhoud = (
        <>
          <h2>{titel}</h2>
          <ol className="uitleg">
            {items.map(({ I, titel: t, tekst }, i) => (
              <li key={t} data-nu={demo.deel === i || undefined} data-gedaan={demo.deel > i || undefined} onPointerEnter={() => demo.houd(i)} onPointerLeave={() => demo.houd(null)}>
                <span className="welkom-nummer">
                  <I weight="fill" />
                </span>
                <div>
                  <div className="titel">{t}</div>
                  <div className="onder">{tekst}</div>
                </div>
              </li>
            ))}
          </ol>
        </>
      );
      knop = { titel: "Kies wat op slot gaat" };
      break;
    }
    case "slot":
      inhoud = (
        <>
          <h2>{titel}</h2>
          <p>Begin met wat jou het meest afleidt. {verdienen ? "Alleen verdiende scroll-tijd opent ze." : "Ze gaan dicht buiten je openingstijden."}</p>
          {tegels.length === 0 ? (
            <p>De lijst met websites kon niet geladen worden. Kiezen kan straks op het scherm Slot.</p>
          ) : (
            <div className="welkom-tegels">
              {tegels.map((t) => {
                const aan = gekozen.has(t.naam);
                const I = MERK[t.naam] ?? GROEP[t.groep];
                return (
                  <button
                    key={t.naam}
                    type="button"
                    className="welkom-tegel"
                    aria-pressed={aan}
                    onClick={() =>
                      zetGekozen((g) => {
                        const nieuw = new Set(g);
                        if (aan) nieuw.delete(t.naam);
                        else nieuw.add(t.naam);
                        return nieuw;
                      })
                    }
                  >
                    <I weight={aan ? "fill" : "regular"} />
                    <span>{t.naam.replace(/ Web$/, "")}</span>
                    <Check weight="bold" className="welkom-vink" />
                  </button>
                );
              })}
            </div>
          )}
          <p className="klein">Meer websites, en ook apps, kies je later op het scherm Slot.</p>
        </>
      );
      knop = n > 0 ? { titel: `Zet ${n} ${n === 1 ? "website" : "websites"} op slot`, icoon: <LockKey weight="fill" /> } : { titel: "Verder zonder websites" };
      // "As it is" means nothing while the list is being changed.
      if (n > 0) tweede = <TekstKnop op={later} uit={bezig.has("slot")}>Later kiezen</TekstKnop>;
      break;
    case "toestemming":
      inhoud = (
        <>
          <h2>{titel}</h2>
          <Toestemming b={browsers} />
        </>
      );
      knop = browsers.nogTeVragen.length > 0 ? { titel: "Later regelen", soort: "glas" } : { titel: "Verder" };
      break;
    case "blijf":
      inhoud = (
        <>
          <h2>{titel}</h2>
          <p>Het slot werkt alleen als Torvel draait. Laat hem daarom meestarten met je computer.</p>
          <div className="kaart">
            <div className="instelling">
              <Power weight="bold" className="welkom-icoon" />
              <div className="midden">
                <div className="titel">Start bij inloggen</div>
                <div className="onder">Torvel start mee met je computer, zonder venster.</div>
              </div>
              <Schakelaar aan={meestarten} op={zetMeestarten} label="Start bij inloggen" />
            </div>
            <div className="instelling">
              <Flame weight="fill" className="welkom-icoon" />
              <div className="midden">
                <div className="titel">{woorden.blijft}</div>
                <div className="onder">Sluit je het venster, dan lopen de vlam en het slot door. Het vlammetje brengt je terug.</div>
              </div>
            </div>
            {beeld.voorkeuren.sneltoets && (
              <div className="instelling">
                <Keyboard weight="bold" className="welkom-icoon" />
                <div className="midden">
                  <div className="titel">Sneltoets</div>
                  <div className="onder">Haalt Torvel naar voren, waar je ook mee bezig bent.</div>
                </div>
                <span className="welkom-toetsen">
                  {woorden.toetsen.map((t) => (
                    <kbd key={t.tekst}>
                      {t.teken && <span aria-hidden="true">{t.teken} </span>}
                      {t.tekst}
                    </kbd>
                  ))}
                </span>
              </div>
            )}
          </div>
        </>
      );
      knop = { titel: "Bijna klaar" };
      break;
    case "telefoon":
      inhoud = (
        <>
          <div className="kopje">Optioneel</div>
          <h2>{titel}</h2>
          <p>Heb je Torvel op je iPhone? Dan delen ze één vlam: ontsteek hem daar en hier gaat het slot mee dicht. Je reeks en je tegoed lopen gelijk.</p>
          <div className="kaart regel">
            <Devices weight="fill" className="welkom-icoon" />
            <div className="midden">
              <div className="titel">Koppelen kan later</div>
              <div className="onder">
                Dat doe je op het scherm {b("Apparaten")}. Torvel werkt ook prima op deze computer alleen.
              </div>
            </div>
          </div>
        </>
      );
      knop = kanRonde ? { titel: "Ontsteek je eerste vlam", onder: `${c.focusMinutes} minuten focus`, icoon: <Flame weight="fill" /> } : { titel: "Naar je vlam" };
      if (kanRonde) tweede = <TekstKnop op={klaar}>Eerst rondkijken</TekstKnop>;
      break;
  }

  let onderschrift: ReactNode = null;
  if (stap === "werking")
    onderschrift = (
      <>
        <span>{DEMO[demo.deel]!.tekst}</span>
        {demo.deel === 2 && (
          <span className="chip">
            <Gift weight="fill" /> {verdienen ? `+${c.earnMinutes} min wacht op je` : "Je ronde wacht op je"}
          </span>
        )}
      </>
    );
  else if (stap === "slot") {
    const aantal = verdeelSites(lijst.current, catalogus).aantal;
    onderschrift = (
      <span className={aantal ? "chip accent" : "chip grijs"}>
        <LockKey weight="fill" /> {aantal === 0 ? "Nog niets op slot" : aantal === 1 ? "1 website op slot" : `${aantal} websites op slot`}
      </span>
    );
  } else if (stap === "telefoon") onderschrift = <span>{beeld.statusRegel}</span>;

  return (
    <main className="welkom" data-stap={stap} data-opzet={stap === "welkom" ? "held" : "naast"} data-platform={platform}>
      <Achtergrond fase={fase} warmX="var(--warm-x-vlam, 50%)" warmY="var(--warm-y-vlam, 40%)" />
      <header className="welkom-kop" data-sleepgebied="">
        <div className="welkom-merk">
          {platform !== "macos" && <Flame weight="fill" />}
          <h1>Torvel</h1>
        </div>
        <div className="welkom-stippen" role="img" aria-label={`Stap ${index + 1} van ${stappen.length}`}>
          {stappen.map((s, i) => (
            <span key={s.id} className={i === index ? "welkom-nu" : i < index ? "welkom-geweest" : undefined} />
          ))}
        </div>
        <div className="welkom-veer" />
        {!laatste && <TekstKnop op={klaar}>Sla over</TekstKnop>}
      </header>
      <div className="welkom-lijf">
        <div className="welkom-toneel-vak" aria-hidden="true">
          <div ref={toneel} className="welkom-toneel">
            <div className="welkom-ringvlam">
              <RingCanvas zijde={288} voortgang={ringWaarde} goud={stap === "werking" && demo.deel === 2}>
                <VlamCanvas fase={fase} hoogte={160} />
              </RingCanvas>
            </div>
            <div className="welkom-onderschrift">{onderschrift}</div>
          </div>
        </div>
        <section key={stap} ref={paneel} className="welkom-paneel" data-richting={richting} data-boven={schaduw.boven || undefined} data-onder={schaduw.onder || undefined} aria-label={titel}>
          <div className="welkom-paneel-inhoud">{inhoud}</div>
        </section>
        <footer key={`v-${stap}`} className="welkom-voet">
          <div className="welkom-rij">
            {vorige && (
              <button ref={terugKnop} type="button" className="welkom-terug" aria-label="Terug" title="Terug" onClick={() => ga(vorige, "terug")}>
                <ArrowLeft weight="bold" />
              </button>
            )}
            <GroteKnop ref={hoofdKnop} titel={knop.titel} onder={knop.onder} icoon={knop.icoon} soort={knop.soort} uit={bezig.has(stap)} focus op={() => void verder()} />
          </div>
          {tweede}
          {mislukt && <p role="alert">{mislukt}</p>}
        </footer>
      </div>
      <div className="welkom-verborgen" aria-live="polite">
        Stap {index + 1} van {stappen.length}: {titel}
      </div>
    </main>
  );
}
