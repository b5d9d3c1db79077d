// The data provider of a window: the latest snapshot, the block list of the version it names, the
// site catalogue and the window's one toast. These are the page's only truth; nothing below keeps
// a copy of native state.
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Plugs } from "@phosphor-icons/react";
import { api, foutTekst, type Kanaal } from "../brug/backend";
import { verdeel, type GehoudenLijst } from "../slot/gehoudenLijst";
import type { Verdeling } from "../slot/sites";
import type { Beeld, CatalogusRij, Stijl } from "../soorten/beeld";
import { zetKlokVerschil } from "./klok";
import { maakSiteVoorraad } from "./siteVoorraad";

export interface Toast {
  tekst: string;
  stijl: Stijl;
  id: number;
  weg: boolean;
}

type ToonToast = (tekst: string, stijl?: Stijl) => void;

const BeeldContext = createContext<Beeld | null>(null);
const CatalogusContext = createContext<CatalogusRij[]>([]);
const MeldingContext = createContext<ToonToast>(() => {});
// The list and its split over the catalogue: one object per version of the list, so a snapshot
// that changed no rule leaves everything derived from it as it was.
const SitesContext = createContext<{ lijst: GehoudenLijst; verdeling: Verdeling } | null>(null);

export const TOAST_VERVAAGT = 3200;
export const TOAST_WEG = 3500;

// One toast at a time: a new one replaces the old at once and lives its own full time.
export function useToast(): [Toast | null, ToonToast] {
  const [toast, zetToast] = useState<Toast | null>(null);
  const teller = useRef(0);
  const klokken = useRef<ReturnType<typeof setTimeout>[]>([]);
  useEffect(() => () => klokken.current.forEach(clearTimeout), []);
  const toon = useCallback<ToonToast>((tekst, stijl = "info") => {
    klokken.current.forEach(clearTimeout);
    const id = ++teller.current;
    zetToast({ tekst, stijl, id, weg: false });
    klokken.current = [
      setTimeout(() => zetToast((t) => (t && t.id === id ? { ...t, weg: true } : t)), TOAST_VERVAAGT),
      setTimeout(() => zetToast((t) => (t && t.id === id ? null : t)), TOAST_WEG),
    ];
  }, []);
  return [toast, toon];
}

export function ToastRegel({ toast }: { toast: Toast | null }) {
  if (!toast) return null;
  const klassen = ["toast", toast.stijl === "waarschuwing" && "waarschuwing", toast.weg && "weg"];
  return (
    <div key={toast.id} role="status" className={klassen.filter(Boolean).join(" ")}>
      {toast.tekst}
    </div>
  );
}

// How long the way to the program may be lost before the window says so: a channel that opens
// again at once (the program busy for a moment) passes unnoticed.
export const ONBEREIKBAAR_NA = 3000;

// How the way to the program stands once it has been lost for longer than the grace above;
// null while it is open (or lost for less).
function useOnbereikbaar(): Exclude<Kanaal, "open"> | null {
  const [onbereikbaar, zet] = useState<Exclude<Kanaal, "open"> | null>(null);
  useEffect(() => {
    let laatste: Kanaal = "open";
    let klok: ReturnType<typeof setTimeout> | undefined;
    const stop = api.opVerbinding((nu) => {
      const was = laatste;
      laatste = nu;
      if (nu === was) return;
      if (nu === "open") {
        clearTimeout(klok);
        zet(null);
      } else if (was === "open") {
        klok = setTimeout(() => laatste !== "open" && zet(laatste), ONBEREIKBAAR_NA);
      } else {
        // Lost already: a notice shown tells the new state.
        zet((oud) => (oud === null ? oud : nu));
      }
    });
    return () => {
      clearTimeout(klok);
      stop();
    };
  }, []);
  return onbereikbaar;
}

// A lost channel opens again by itself once Torvel runs. A refused one never does: the page holds
// the secret of an earlier run, and only a window that Torvel opens anew gets the new one.
function Onbereikbaar({ stand }: { stand: Exclude<Kanaal, "open"> }) {
  return (
    <div className="onbereikbaar">
      <div role="alert">
        <Plugs weight="bold" aria-hidden="true" />
        {stand === "geweigerd" ? (
          <>
            <strong>Torvel is opnieuw gestart.</strong>
            <span>Dit venster hoort nog bij de vorige start. Sluit het en open Torvel opnieuw; dan doen je knoppen het weer.</span>
          </>
        ) : (
          <>
            <strong>Torvel is niet bereikbaar.</strong>
            <span>Je knoppen doen het weer zodra Torvel weer draait.</span>
          </>
        )}
      </div>
    </div>
  );
}

// Every window with a snapshot has its own toast, the floating flame's included. While the program
// is out of reach the window says so and every control in it is disabled; it comes back by itself.
// A window that shows no site (`metSites` false) never fetches the list.
export function Bron({ children, metSites = true }: { children: ReactNode; metSites?: boolean }) {
  const [beeld, zetBeeld] = useState<Beeld | null>(null);
  const [catalogus, zetCatalogus] = useState<CatalogusRij[] | null>(null);
  const [lijst, zetLijst] = useState<GehoudenLijst | null>(null);
  const [toast, toon] = useToast();
  const kanaal = useOnbereikbaar();
  const onbereikbaar = kanaal !== null;

  useEffect(() => {
    let weg = false;
    let gehoord = false;
    let binnen = false;
    // The start-up requests failed on a channel that was not open: they go again once it is.
    let opnieuw = false;
    const voorraad = metSites ? maakSiteVoorraad((sinds) => api.sitesLijst(sinds)) : null;
    voorraad?.luister(() => zetLijst(voorraad.lijst()));
    const neem = (b: Beeld) => {
      if (weg) return;
      binnen = true;
      zetKlokVerschil(b.app?.klokVerschil);
      zetBeeld(b);
      const versie = b.bureaublad?.sitesVersie;
      if (typeof versie === "string") voorraad?.volg(versie);
    };
    const stopBeeld = api.op("beeld", (b) => {
      gehoord = true;
      neem(b);
    });
    const stopBericht = api.op("bericht", (m) => {
      if (!weg) toon(m.tekst, m.stijl);
    });
    const haal = () => {
      opnieuw = false;
      // The start-up snapshot may be made before a change whose event overtakes it. Every change
      // is published, so once an event is in, the reply is no news and could only set the page back.
      api.beeld().then(
        (b) => gehoord || neem(b),
        () => {
          if (!binnen) opnieuw = true;
        },
      );
      api.siteCatalogus().then(
        (c) => !weg && zetCatalogus(Array.isArray(c) ? c : []),
        () => !weg && zetCatalogus([]),
      );
    };
    haal();
    const stopKanaal = api.opVerbinding((kanaal) => {
      if (kanaal !== "open" || weg) return;
      if (opnieuw) haal();
      voorraad?.weerOpen();
    });
    return () => {
      weg = true;
      voorraad?.stop();
      stopBeeld();
      stopBericht();
      stopKanaal();
    };
  }, [toon, metSites]);

  const sites = useMemo(() => (lijst && catalogus ? { lijst, verdeling: verdeel(lijst, catalogus) } : null), [lijst, catalogus]);

  return (
    <>
      {beeld && catalogus && (sites || !metSites) && (
        <fieldset className="bron" disabled={onbereikbaar}>
          <BeeldContext.Provider value={beeld}>
            <CatalogusContext.Provider value={catalogus}>
              <SitesContext.Provider value={sites}>
                <MeldingContext.Provider value={toon}>
                  {children}
                  <ToastRegel toast={toast} />
                </MeldingContext.Provider>
              </SitesContext.Provider>
            </CatalogusContext.Provider>
          </BeeldContext.Provider>
        </fieldset>
      )}
      {kanaal && <Onbereikbaar stand={kanaal} />}
    </>
  );
}

// The times of a burning round: what every countdown and live ring needs; none otherwise.
export function rondeTijden(staat: Beeld["staat"]): { start: number; einde: number } | null {
  const { phase, roundStartedAt, roundEndsAt } = staat;
  return phase === "burning" && roundStartedAt !== null && roundEndsAt !== null ? { start: roundStartedAt, einde: roundEndsAt } : null;
}

export function useBeeld(): Beeld {
  const b = useContext(BeeldContext);
  if (!b) throw new Error("useBeeld() buiten <Bron>");
  return b;
}

export function useCatalogus(): CatalogusRij[] {
  return useContext(CatalogusContext);
}

// The block list of the version the latest snapshot names (or the one before it, while that is on
// its way), with its split over the catalogue.
export function useSites(): { lijst: GehoudenLijst; verdeling: Verdeling } {
  const s = useContext(SitesContext);
  if (!s) throw new Error("useSites() buiten <Bron>");
  return s;
}

export function useMelding(): ToonToast {
  return useContext(MeldingContext);
}

// Runs a command and turns its refusal into a warning toast with the command's own sentence.
export function useActie(): (belofte: Promise<unknown>) => Promise<boolean> {
  const toon = useMelding();
  return useCallback(
    (belofte) =>
      belofte.then(
        () => true,
        (fout: unknown) => {
          toon(foutTekst(fout), "waarschuwing");
          return false;
        },
      ),
    [toon],
  );
}
