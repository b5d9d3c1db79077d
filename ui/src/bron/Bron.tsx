// The data provider of a window: the latest snapshot, the site catalogue and the window's one
// toast. The snapshot is the page's only truth; nothing below keeps a copy of native state.
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { api, foutTekst } from "../brug/backend";
import type { Beeld, CatalogusRij, Stijl } from "../soorten/beeld";
import { zetKlokVerschil } from "./klok";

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

// `toasts` false leaves the window's messages unshown: the floating flame has no room for them.
export function Bron({ children, toasts = true }: { children: ReactNode; toasts?: boolean }) {
  const [beeld, zetBeeld] = useState<Beeld | null>(null);
  const [catalogus, zetCatalogus] = useState<CatalogusRij[] | null>(null);
  const [toast, toon] = useToast();

  useEffect(() => {
    let weg = false;
    let gehoord = false;
    const neem = (b: Beeld) => {
      if (weg) return;
      zetKlokVerschil(b.app?.klokVerschil);
      zetBeeld(b);
    };
    const stopBeeld = api.op("beeld", (b) => {
      gehoord = true;
      neem(b);
    });
    const stopBericht = api.op("bericht", (m) => {
      if (!weg) toon(m.tekst, m.stijl);
    });
    // The start-up snapshot may be made before a change whose event overtakes it. Every change
    // is published, so once an event is in, the reply is no news and could only set the page back.
    api.beeld().then((b) => gehoord || neem(b), () => {});
    api.siteCatalogus().then(
      (c) => !weg && zetCatalogus(Array.isArray(c) ? c : []),
      () => !weg && zetCatalogus([]),
    );
    return () => {
      weg = true;
      stopBeeld();
      stopBericht();
    };
  }, [toon]);

  if (!beeld || !catalogus) return null;
  return (
    <BeeldContext.Provider value={beeld}>
      <CatalogusContext.Provider value={catalogus}>
        <MeldingContext.Provider value={toon}>
          {children}
          {toasts && <ToastRegel toast={toast} />}
        </MeldingContext.Provider>
      </CatalogusContext.Provider>
    </BeeldContext.Provider>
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
