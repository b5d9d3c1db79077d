// The lock screen: whether the lock is shut here and until when, its scope on this computer, the
// websites, apps and browsers, and the safety net. Every list shown is the data provider's.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ClipboardEvent, type FormEvent, type KeyboardEvent, type RefObject } from "react";
import { ArrowDown, Eye, Flame, Globe, LockKey, LockOpen, ShieldWarning, Vault } from "@phosphor-icons/react";
import { api, foutTekst } from "../brug/backend";
import { useActie, useBeeld, useCatalogus, useMelding, useSites } from "../bron/Bron";
import { MINDER_BEWEGING, useMedia } from "../bron/klok";
import { tijdTekst } from "../bron/tekstvormen";
import { Bevestiging } from "../kit/Blad";
import { Kaart, Knop } from "../kit/knoppen";
import type { Bereik, CatalogusRij } from "../soorten/beeld";
import { slotTelling } from "../vlam/vlamStand";
import type { SchermProps } from "../vensters/navigatie";
import { AppsSectie, BrowsersSectie } from "./AppsSectie";
import { Merkje, SlotTeken, WegKnop } from "./Merkje";
import { groepeer, KLUIS_ZIN, merkNaam, namenLijst, naToevoegen, nieuweRegels, opgeslagen, slotZin, splitsInvoer, type SiteLijst, type Verdeling } from "./sites";
import { deelGrenzen, GROTE_PLAK, uitkomstTekst, voegToeInDelen, voortgangTekst } from "./plakken";
import { PlakVoortgang, type Plakstand } from "./PlakVoortgang";
import { VangnetSectie } from "./VangnetSectie";
import { VirtueleLijst } from "./VirtueleLijst";
import "./slot.css";

function inleiding(bereik: Bereik, verdienen: boolean): string {
  if (bereik === "ronde") return "Kies welke websites en apps op deze computer dichtgaan zolang de vlam brandt.";
  if (verdienen) return "Kies welke websites en apps op deze computer dichtgaan. Alleen verdiende scroll-tijd opent ze.";
  return "Kies welke websites en apps op deze computer dichtgaan buiten je openingstijden.";
}

const BEREIKEN: { id: Bereik; titel: string; uitleg: string; icoon: typeof LockKey }[] = [
  { id: "altijd", titel: "Altijd", uitleg: "Zoals op je telefoon: dicht tot tegoed, een openingstijd of een sleutel het opent.", icoon: LockKey },
  { id: "ronde", titel: "Alleen tijdens een ronde", uitleg: "Voor een computer waar je de rest van de dag overal bij moet kunnen: het slot gaat dicht zodra de vlam brandt.", icoon: Flame },
];

function BereikKeuze() {
  const beeld = useBeeld();
  const actie = useActie();
  const gekozen = beeld.voorkeuren.bereik;
  const dicht = beeld.slot.kluisDicht;
  const uit = (id: Bereik) => dicht && id !== gekozen && id === "ronde";
  const pijl = (e: KeyboardEvent<HTMLDivElement>) => {
    const stap = e.key === "ArrowRight" || e.key === "ArrowDown" ? 1 : e.key === "ArrowLeft" || e.key === "ArrowUp" ? -1 : 0;
    if (!stap) return;
    e.preventDefault();
    const knoppen = Array.from(e.currentTarget.querySelectorAll<HTMLButtonElement>("button:not(:disabled)"));
    const nu = knoppen.indexOf(document.activeElement as HTMLButtonElement);
    knoppen[(nu + stap + knoppen.length) % knoppen.length]?.focus();
  };
  return (
    <section className="slot-sectie" aria-labelledby="slot-bereik">
      <h2 id="slot-bereik" className="kopje">Wanneer het slot hier geldt</h2>
      <div className="slot-bereik" role="radiogroup" aria-labelledby="slot-bereik" onKeyDown={pijl}>
        {BEREIKEN.map(({ id, titel, uitleg, icoon: I }) => (
          <button
            key={id}
            type="button"
            role="radio"
            aria-checked={id === gekozen}
            className={id === gekozen ? "kaart gloed accent" : "kaart"}
            disabled={uit(id)}
            title={uit(id) ? KLUIS_ZIN : undefined}
            onClick={() => id !== gekozen && void actie(api.zetBereik(id))}
          >
            <I weight="fill" className="slot-bereik-teken" />
            <span className="titel">{titel}</span>
            <span className="onder">{uit(id) ? KLUIS_ZIN : uitleg}</span>
          </button>
        ))}
      </div>
    </section>
  );
}

// A long text held beside the field, as undo takes it back: the rules it added, and the field as it
// was before it came and after (a selection it replaced is gone, as typing replaces one).
interface Gehouden {
  aantal: number;
  voor: string;
  selectie: [number, number];
  na: string;
}

function Toevoegen() {
  const { lijst } = useSites();
  const catalogus = useCatalogus();
  const toon = useMelding();
  const [tekst, zetTekst] = useState("");
  const [plak, zetPlak] = useState<Plakstand | null>(null);
  // The rules of a long paste, kept beside the field: a field of a few MB takes the browser seconds
  // to draw, and nobody reads it there.
  const [geplakt, zetGeplakt] = useState<string[]>([]);
  const veld = useRef<HTMLInputElement>(null);
  // The holds undo can take back, the last one last. The browser's own undo knows nothing of them:
  // it would take back the typing before a hold and leave the held rules.
  const houden = useRef<Gehouden[]>([]);
  // Where the caret goes once the field shows its new text.
  const caret = useRef<[number, number] | null>(null);
  useLayoutEffect(() => {
    if (caret.current) veld.current?.setSelectionRange(...caret.current);
    caret.current = null;
  });
  // However long text comes in (pasted, dropped, inserted at once, filled in by the browser), it
  // waits beside the field, and takes the place of what was selected in it. Only refs and setters,
  // so the listener below can keep this one.
  const houdApart = useCallback((erbij: string, voor: string, selectie: [number, number]) => {
    const regels = splitsInvoer(erbij);
    const na = voor.slice(0, selectie[0]) + voor.slice(selectie[1]);
    houden.current.push({ aantal: regels.length, voor, selectie, na });
    caret.current = [selectie[0], selectie[0]];
    zetTekst(na);
    zetGeplakt((oud) => [...oud, ...regels]);
    zetPlak((p) => (p?.bezig ? p : null));
  }, []);
  // Undo takes back the last hold while the field is as that hold left it: what was typed after it
  // goes first, as the browser undoes it, and typing before it stays until the hold is gone.
  const maakOngedaan = useCallback((): boolean => {
    const laatste = houden.current.at(-1);
    if (!laatste || veld.current?.value !== laatste.na) return false;
    houden.current.pop();
    caret.current = laatste.selectie;
    zetTekst(laatste.voor);
    zetGeplakt((oud) => oud.slice(0, oud.length - laatste.aantal));
    return true;
  }, []);
  const laatWeg = () => {
    houden.current = [];
    zetGeplakt([]);
  };
  const selectieVan = (v: HTMLInputElement): [number, number] => [v.selectionStart ?? v.value.length, v.selectionEnd ?? v.value.length];
  const plakken = (e: ClipboardEvent<HTMLInputElement>) => {
    const erbij = e.clipboardData.getData("text/plain");
    if (erbij.length < GROTE_PLAK) return;
    e.preventDefault();
    houdApart(erbij, e.currentTarget.value, selectieVan(e.currentTarget));
  };
  // A drop or an insertion is stopped before the browser edits it into the field, which alone takes
  // it seconds for a few MB. React's own onBeforeInput is another event, without drops. Undo from
  // the browser's menu comes this way too.
  useEffect(() => {
    const v = veld.current!;
    const voorInvoer = (e: InputEvent) => {
      if (e.inputType === "historyUndo") {
        if (e.cancelable && maakOngedaan()) e.preventDefault();
        return;
      }
      const erbij = e.data ?? e.dataTransfer?.getData("text/plain") ?? "";
      if (erbij.length < GROTE_PLAK || !e.cancelable) return;
      e.preventDefault();
      houdApart(erbij, v.value, selectieVan(v));
    };
    v.addEventListener("beforeinput", voorInvoer);
    return () => v.removeEventListener("beforeinput", voorInvoer);
  }, [houdApart, maakOngedaan]);
  const toets = (e: KeyboardEvent<HTMLInputElement>) => {
    if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === "z" && maakOngedaan()) e.preventDefault();
  };
  // What came in unannounced (the browser's autofill) leaves the field as soon as it is there; it
  // replaced the whole field.
  const zetVeld = (waarde: string) => {
    if (waarde.length < GROTE_PLAK) return zetTekst(waarde);
    houdApart(waarde, tekst, [0, tekst.length]);
  };
  // What did not go in goes back into the field, before what was typed there while it went in;
  // the part given back is selected, to be mended or taken out.
  const geefTerug = (terug: string) => {
    const nu = veld.current?.value ?? "";
    const waarde = nu.trim() === "" ? terug : `${terug} ${nu}`;
    if (waarde.length >= GROTE_PLAK) return houdApart(waarde, nu, [0, nu.length]);
    caret.current = [0, terug.length];
    zetTekst(waarde);
  };
  const stuur = (e: FormEvent) => {
    e.preventDefault();
    if (plak?.bezig) return;
    const getypt = tekst;
    const gehouden = geplakt.length > 0;
    const invoer = [...geplakt, ...splitsInvoer(getypt)];
    if (invoer.length === 0) return;
    // What is sent leaves the field and what is held: what is typed or pasted while it goes in
    // is the user's next, and stays for the next press however this one ends.
    laatWeg();
    zetTekst("");
    // The list as shown when the user pressed, so that what is new is what this press added.
    const voor = lijst.sites;
    const grenzen = deelGrenzen(invoer, api.maxBericht());
    // A paste in parts shows how far it got; one that goes in at once needs no bar.
    const delen = grenzen.length > 1;
    zetPlak(delen ? { bezig: true, tekst: voortgangTekst(0, invoer.length), klaar: 0, totaal: invoer.length } : null);
    const voortgang = (klaar: number) => delen && zetPlak({ bezig: true, tekst: voortgangTekst(klaar, invoer.length), klaar, totaal: invoer.length });
    void voegToeInDelen(invoer, grenzen, api.sitesErbij, voortgang).then(({ opgeschreven, klaar, fout }) => {
      const uitkomst = delen ? uitkomstTekst(nieuweRegels(voor, opgeschreven).size, klaar, invoer.length) : null;
      if (fout !== undefined) {
        // What went in stays in; what did not is kept, and is no longer a hold that undo takes back.
        if (gehouden) zetGeplakt((later) => [...invoer.slice(klaar), ...later]);
        else geefTerug(klaar === 0 ? getypt : invoer.slice(klaar).join(" "));
        // Back in the field, to mend what was refused: the press that sent it emptied the field
        // and so disabled the button, which the focus then left for the page.
        veld.current?.focus();
        houden.current = [];
        // The toast leaves after a few seconds, which a busy page may take to draw; why it stopped
        // stays beside the field until the next try.
        zetPlak({ bezig: false, tekst: [uitkomst, foutTekst(fout)].filter(Boolean).join(" ") });
        toon(foutTekst(fout), "waarschuwing");
        return;
      }
      if (uitkomst) zetPlak({ bezig: false, tekst: uitkomst });
      const melding = naToevoegen(voor, opgeschreven, invoer, catalogus);
      if (melding) toon(melding.tekst, melding.stijl);
    });
  };
  return (
    <form className="slot-toevoegen" onSubmit={stuur}>
      <label htmlFor="slot-site">Voeg een website toe</label>
      <div className="slot-rij">
        <span className="slot-veld-met-icoon">
          <Globe aria-hidden="true" />
          <input
            ref={veld}
            id="slot-site"
            className="veld"
            type="text"
            inputMode="url"
            autoCapitalize="off"
            autoCorrect="off"
            autoComplete="off"
            spellCheck={false}
            placeholder="reddit.com of youtube.com/shorts"
            value={tekst}
            onChange={(e) => zetVeld(e.target.value)}
            onPaste={plakken}
            onKeyDown={toets}
          />
        </span>
        <button type="submit" className="knop klein prominent" disabled={(tekst.trim() === "" && geplakt.length === 0) || plak?.bezig === true}>
          Voeg toe
        </button>
      </div>
      <p className="klein">Subdomeinen vallen eronder. Met een pad erbij, zoals youtube.com/shorts, gaat alleen dat deel dicht.</p>
      <PlakVoortgang stand={plak} geplakt={geplakt.length} laatWeg={laatWeg} />
    </form>
  );
}

type Actie = ReturnType<typeof useActie>;

const Groep = memo(function Groep({ naam, rijen, aan, lijst, dicht, actie }: { naam: string; rijen: CatalogusRij[]; aan: Set<CatalogusRij>; lijst: SiteLijst; dicht: boolean; actie: Actie }) {
  const [vraag, zetVraag] = useState(false);
  const alles = rijen.every((r) => aan.has(r));
  const zetAan = () => void actie(api.sitesErbij(rijen.filter((r) => !aan.has(r)).flatMap((r) => r.domeinen)));
  return (
    <div className="slot-groep">
      <div className="slot-groep-kop">
        <h3>{naam}</h3>
        {alles ? (
          <button type="button" className="knop tekst accent" aria-label={`Haal alles van ${naam} van het slot`} title={dicht ? KLUIS_ZIN : undefined} disabled={dicht} onClick={() => void actie(api.sitesWeg(opgeslagen(lijst, rijen.flatMap((r) => r.domeinen))))}>
            Alles uit
          </button>
        ) : (
          <button type="button" className="knop tekst accent" aria-label={`Zet alles van ${naam} op slot`} onClick={() => (dicht ? zetVraag(true) : zetAan())}>
            Alles aan
          </button>
        )}
      </div>
      <div className="slot-tegels">
        {rijen.map((r) => {
          const op = aan.has(r);
          return (
            <button
              key={r.naam}
              type="button"
              className="slot-tegel"
              aria-pressed={op}
              disabled={op && dicht}
              title={op && dicht ? KLUIS_ZIN : r.domeinen.join(", ")}
              onClick={() => void actie(op ? api.sitesWeg(opgeslagen(lijst, r.domeinen)) : api.sitesErbij(r.domeinen))}
            >
              <Merkje naam={r.naam} />
              <span className="slot-naam">{r.naam}</span>
              <SlotTeken aan={op} vast={op && dicht} />
            </button>
          );
        })}
      </div>
      {vraag && (
        <Bevestiging
          titel={`Alles van ${naam} op slot?`}
          uitleg="De kluis is dicht. Wat je er nu bij zet, kun je pas tijdens een openingstijd weer weghalen."
          doe="Zet op slot"
          laat="Laat maar"
          gevaar={false}
          op={zetAan}
          sluit={() => zetVraag(false)}
        />
      )}
    </div>
  );
});

const EigenRij = memo(function EigenRij({ regel, catalogus, dicht, actie }: { regel: string; catalogus: CatalogusRij[]; dicht: boolean; actie: Actie }) {
  return (
    <>
      <Merkje naam={merkNaam(regel, catalogus)} maat={22} />
      <span className="slot-naam">{regel}</span>
      <WegKnop label={`Haal ${regel} van de lijst`} dicht={dicht} op={() => void actie(api.sitesWeg([regel]))} />
    </>
  );
});

const regelSleutel = (regel: string) => regel;

function Websites({ lijst, verdeling }: { lijst: SiteLijst; verdeling: Verdeling }) {
  const beeld = useBeeld();
  const catalogus = useCatalogus();
  const actie = useActie();
  const dicht = beeld.slot.kluisDicht;
  const { aan, eigen, aantal } = verdeling;
  const aanSet = useMemo(() => new Set(aan), [aan]);
  const groepen = useMemo(() => groepeer(catalogus), [catalogus]);
  const rij = useCallback((regel: string) => <EigenRij regel={regel} catalogus={catalogus} dicht={dicht} actie={actie} />, [catalogus, dicht, actie]);
  return (
    <section className="kaart slot-sectie" aria-labelledby="slot-websites">
      <h2 id="slot-websites" className="slot-sectie-kop">
        Websites{aantal > 0 && <span className="slot-telling">{aantal}</span>}
      </h2>
      <Toevoegen />
      {eigen.length > 0 && <VirtueleLijst label="Eigen websites" items={eigen} sleutel={regelSleutel} rij={rij} hoogte={40} />}
      {groepen.map((g) => (
        <Groep key={g.naam} naam={g.naam} rijen={g.rijen} aan={aanSet} lijst={lijst} dicht={dicht} actie={actie} />
      ))}
    </section>
  );
}

function StandKaart({ aantal }: { aantal: number }) {
  const beeld = useBeeld();
  const actie = useActie();
  const c = slotTelling(aantal, beeld.apps.length);
  const dicht = beeld.slot.kluisDicht;
  const kleur = c === "" ? "stil" : dicht ? "goud" : "accent";
  return (
    <Kaart className="slot-stand">
      <div className="regel">
        <span className={`icoon-rond ${kleur === "goud" ? "" : kleur}`}>{beeld.slot.hier && c !== "" ? <LockKey weight="fill" /> : <LockOpen weight="fill" />}</span>
        <div className="midden">
          <div className="titel">{c === "" ? "Er staat nog niets op slot." : slotZin(beeld)}</div>
          <div className="onder">{c === "" ? "Kies hieronder welke websites en apps dichtgaan." : `Voor ${c} op deze computer.`}</div>
        </div>
        <Knop stil icoon={<Eye weight="bold" />} op={() => void actie(api.toonSchildVoorbeeld())}>
          Bekijk het slot
        </Knop>
      </div>
    </Kaart>
  );
}

// The notes that come and go above the status card. When one appears or goes above the visible
// part of the page, the page scrolls by its height plus the row gap, so that what the user reads
// stays where it was. A web view with scroll anchoring already does this, and also for the other
// changes above the view (the scope cards' texts when the vault opens); doing it here as well
// would move the page twice, so this only steps in where anchoring is missing.
const BOVENAAN = [".slot-kluis", ".slot-toestemming"];
const ankertZelf = () => typeof CSS !== "undefined" && typeof CSS.supports === "function" && CSS.supports("overflow-anchor", "auto");

function useStilBeeld(pagina: RefObject<HTMLElement | null>) {
  const vorig = useRef(new Map<string, { boven: number; hoogte: number } | null>());
  useLayoutEffect(() => {
    const p = pagina.current;
    const kolom = p?.querySelector(".slot-kolom");
    if (!p || !kolom || ankertZelf()) return;
    const rand = p.getBoundingClientRect().top;
    const gat = parseFloat(getComputedStyle(kolom).rowGap) || 0;
    let schuif = 0;
    for (const kiezer of BOVENAAN) {
      const r = kolom.querySelector(`:scope > ${kiezer}`)?.getBoundingClientRect();
      // Against the page's content, so that scrolling since the last render does not count.
      const nu = r ? { boven: r.top - rand + p.scrollTop, hoogte: r.height } : null;
      const oud = vorig.current.get(kiezer);
      if (oud !== undefined) {
        if (nu && !oud && nu.boven < p.scrollTop) schuif += nu.hoogte + gat;
        if (!nu && oud && oud.boven < p.scrollTop) schuif -= oud.hoogte + gat;
      }
      vorig.current.set(kiezer, nu);
    }
    if (schuif !== 0) p.scrollTop += schuif;
  });
}

export function SlotScherm({ actie, klaar }: SchermProps) {
  const beeld = useBeeld();
  const pagina = useRef<HTMLDivElement>(null);
  const browsers = useRef<HTMLElement>(null);
  const rustig = useMedia(MINDER_BEWEGING);
  const [flits, zetFlits] = useState(false);
  // On a first visit the browser list is still loading when the action comes, and the section
  // has no button yet: the focus then waits for the list, unless the user moved it meanwhile.
  const focusWacht = useRef<Element | null>(null);
  const verdienen = beeld.staat.config.slotModus === "verdienen";
  const { lijst, verdeling } = useSites();
  useStilBeeld(pagina);

  const naarBrowsers = () => {
    const s = browsers.current;
    if (!s) return;
    s.scrollIntoView?.({ behavior: rustig ? "auto" : "smooth", block: "start" });
    const knop = s.querySelector<HTMLElement>("button");
    knop?.focus({ preventScroll: true });
    focusWacht.current = knop ? null : document.activeElement;
    zetFlits(true);
  };
  const browsersGeladen = () => {
    const wacht = focusWacht.current;
    focusWacht.current = null;
    if (wacht === null || document.activeElement !== wacht) return;
    browsers.current?.querySelector<HTMLElement>("button")?.focus({ preventScroll: true });
  };
  useEffect(() => {
    if (actie !== "browsers") return;
    naarBrowsers();
    klaar();
  });
  useEffect(() => {
    if (!flits) return;
    const klok = setTimeout(() => zetFlits(false), 1800);
    return () => clearTimeout(klok);
  }, [flits]);

  const volgende = beeld.slot.volgendTijdvakStart;
  return (
    <div ref={pagina} className="pagina slot-scherm">
      <div className="slot-kolom">
        <div className="slot-kop">
          <h2>Slot</h2>
          <p>{inleiding(beeld.voorkeuren.bereik, verdienen)}</p>
        </div>
        {beeld.slot.kluisDicht && (
          <p className="slot-kluis" role="note">
            <Vault weight="fill" aria-hidden="true" />
            <span>
              <strong>{KLUIS_ZIN}</strong> Erbij zetten kan altijd, weghalen niet.{volgende !== null && ` Volgende openingstijd: ${tijdTekst(volgende)}.`}
            </span>
          </p>
        )}
        {beeld.toestemmingNodig.length > 0 && (
          <Kaart gloed="accent" className="slot-toestemming" op={naarBrowsers}>
            <div className="regel">
              <span className="icoon-rond accent"><ShieldWarning weight="fill" /></span>
              <div className="midden">
                <div className="titel">Torvel mag nog niet meekijken in {namenLijst(beeld.toestemmingNodig)}</div>
                <div className="onder">Zonder toestemming gaat de hele browser dicht zolang er websites op slot staan.</div>
              </div>
              <span className="slot-pil">Regel het <ArrowDown weight="bold" /></span>
            </div>
          </Kaart>
        )}
        <StandKaart aantal={verdeling.aantal} />
        <BereikKeuze />
        <div className="slot-raster">
          <Websites lijst={lijst} verdeling={verdeling} />
          <div className="slot-zij">
            <AppsSectie />
            <BrowsersSectie ref={browsers} flits={flits} geladen={browsersGeladen} />
            <VangnetSectie />
          </div>
        </div>
      </div>
    </div>
  );
}
