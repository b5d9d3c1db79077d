// The one way from the page to the program: `startBackend` picks the bridge (the program's own,
// or the development mock in an ordinary browser) and `api` names every command once.
import type {
  Aanvrager,
  Beeld,
  Bereik,
  CatalogusRij,
  Config,
  Gebeurtenissen,
  GevondenApp,
  GevondenBrowser,
  SchildStand,
  SitesAntwoord,
  ToestemmingStand,
} from "../soorten/beeld";
import type { Stopper } from "./schil/gebeurtenis";
import { heeftSchil } from "./schil/globaal";

export type Args = Record<string, unknown>;

// The way to the program: open; lost for now (it opens again by itself); or refused for good,
// since the page holds the secret of an earlier run of the program.
export type Kanaal = "open" | "weg" | "geweigerd";

export interface Backend {
  vraag<T = unknown>(naam: string, args?: Args): Promise<T>;
  luister<T = unknown>(gebeurtenis: string, handler: (payload: T) => void): () => void;
  venster: string;
  autostart: { staatAan(): Promise<boolean>; zet(aan: boolean): Promise<void> };
  // The way to the program, told at once and on every change; a bridge that cannot lose its way
  // (the development mock) leaves it out.
  verbinding?(handler: (kanaal: Kanaal) => void): () => void;
  // The most bytes one call may take (its arguments written out as the bridge sends them); a
  // bridge without a bound, or that does not know it yet, gives null.
  maxBericht?(): number | null;
}

// What the program's page host takes in one message until it says otherwise.
export const MAX_BERICHT = 1 << 20;

let klaar: Backend | null = null;
let bezig: Promise<Backend> | null = null;

// Inside the program the framework's modules are loaded now, in parallel, and not before: they
// are no part of the page's first script.
async function maakNatief(): Promise<Backend> {
  const [kern, gebeurtenis, venster] = await Promise.all([
    import("./schil/kern"),
    import("./schil/gebeurtenis"),
    import("./schil/venster"),
  ]);
  const vraag = <T>(naam: string, args?: Args) => kern.invoke<T>(naam, args);
  return {
    vraag,
    luister<T>(naam: string, handler: (payload: T) => void) {
      let uit = false;
      let stop: Stopper | null = null;
      gebeurtenis
        .listen<T>(naam, (e) => {
          if (!uit) handler(e.payload);
        })
        .then(
          (s) => {
            // Ended before the program confirmed it: end it as soon as it is confirmed.
            if (uit) void s();
            else stop = s;
          },
          () => {},
        );
      return () => {
        if (uit) return;
        uit = true;
        if (stop) void stop();
      };
    },
    venster: venster.huidigVenster().label,
    verbinding: kern.volgKanaal,
    maxBericht: kern.maxBericht,
    autostart: {
      staatAan: () => vraag<boolean>("autostart_staat"),
      zet: (aan: boolean) => vraag<void>("zet_autostart", { aan }),
    },
  };
}

export function startBackend(): Promise<Backend> {
  if (!bezig) {
    bezig = (heeftSchil() ? maakNatief() : import("../mock/mock").then((m) => m.maakMock())).then(
      (b) => (klaar = b),
    );
  }
  return bezig;
}

// For tests: put a bridge in place (or none, to see the page before start-up).
export function zetBackend(b: Backend | null): void {
  klaar = b;
  bezig = b ? Promise.resolve(b) : null;
}

function b(): Backend {
  if (!klaar) throw new Error("startBackend() is nog niet klaar");
  return klaar;
}

const vraag = <T = null>(naam: string, args?: Args) => b().vraag<T>(naam, args);

export const api = {
  venster: () => b().venster,
  op: <K extends keyof Gebeurtenissen>(gebeurtenis: K, handler: (payload: Gebeurtenissen[K]) => void) =>
    b().luister<Gebeurtenissen[K]>(gebeurtenis, handler),
  maxBericht: (): number => b().maxBericht?.() ?? MAX_BERICHT,
  opVerbinding: (handler: (kanaal: Kanaal) => void): (() => void) => b().verbinding?.(handler) ?? (() => {}),
  beeld: () => vraag<Beeld>("beeld"),
  startRonde: () => vraag("start_ronde"),
  doof: () => vraag("doof"),
  haalBinnen: () => vraag("haal_binnen"),
  slaPauzeOver: () => vraag("sla_pauze_over"),
  legTerug: () => vraag("leg_terug"),
  startScroll: (minuten: number) => vraag("start_scroll", { minuten }),
  stopScroll: () => vraag("stop_scroll"),
  startSleutel: () => vraag("start_sleutel"),
  wijzigConfig: (config: Config) => vraag("wijzig_config", { config }),
  vangnetAan: () => vraag("vangnet_aan"),
  vangnetUitAanvragen: () => vraag("vangnet_uit_aanvragen"),
  vangnetUitAnnuleren: () => vraag("vangnet_uit_annuleren"),
  schoneLei: () => vraag("schone_lei"),
  zetBereik: (bereik: Bereik) => vraag("zet_bereik", { bereik }),
  zetVoorkeur: (naam: string, waarde: boolean) => vraag("zet_voorkeur", { naam, waarde }),
  autostart: {
    staatAan: () => b().autostart.staatAan(),
    zet: (aan: boolean) => b().autostart.zet(aan),
  },
  siteCatalogus: () => vraag<CatalogusRij[]>("site_catalogus"),
  sitesLijst: (sinds?: string) => vraag<SitesAntwoord>("sites_lijst", sinds === undefined ? {} : { sinds }),
  sitesErbij: (invoer: string[]) => vraag<string[]>("sites_erbij", { invoer }),
  sitesWeg: (sites: string[]) => vraag("sites_weg", { sites }),
  appErbij: (id: string, naam: string) => vraag("app_erbij", { id, naam }),
  appWeg: (id: string) => vraag("app_weg", { id }),
  appsLijst: () => vraag<GevondenApp[]>("apps_lijst"),
  appIcoon: (pad: string) => vraag<string | null>("app_icoon", { pad }),
  browsers: () => vraag<GevondenBrowser[]>("browsers"),
  toestemming: (id: string) => vraag<ToestemmingStand>("toestemming", { id }),
  vraagToestemming: (id: string) => vraag<ToestemmingStand>("vraag_toestemming", { id }),
  openToestemmingen: (id: string) => vraag("open_toestemmingen", { id }),
  schildStand: () => vraag<SchildStand | null>("schild_stand"),
  schildActie: (actie: string) => vraag("schild_actie", { actie }),
  toonSchildVoorbeeld: () => vraag("toon_schild_voorbeeld"),
  maakVuur: () => vraag("maak_vuur"),
  vraagCode: () => vraag("vraag_code"),
  annuleerCode: () => vraag("annuleer_code"),
  bekijkCode: (code: string) => vraag<Aanvrager>("bekijk_code", { code }),
  keurCode: (code: string) => vraag<string>("keur_code", { code }),
  hernoemApparaat: (naam: string) => vraag("hernoem_apparaat", { naam }),
  // null, or the reason when the device was no longer in the group.
  verwijderApparaat: (apparaat: string) => vraag<string | null>("verwijder_apparaat", { apparaat }),
  verlaatVuur: () => vraag("verlaat_vuur"),
  wisVuur: () => vraag("wis_vuur"),
  syncNu: () => vraag("sync_nu"),
  venstertje: (actie: string) => vraag("venster", { actie }),
  zoekBijwerking: () => vraag("zoek_bijwerking"),
  werkBij: () => vraag("werk_bij"),
  stopApp: () => vraag("stop_app"),
  // Its own failure is swallowed: the error forwarding logs through it and must not loop.
  log: (regel: string): Promise<void> => {
    try {
      return vraag("log_regel", { regel }).then(
        () => {},
        () => {},
      );
    } catch {
      return Promise.resolve();
    }
  },
  proef: (actie: string) => vraag("proef", { actie }),
};

export function foutTekst(fout: unknown): string {
  if (typeof fout === "string") return fout;
  if (fout instanceof Error) return fout.message;
  return "Dat lukte niet.";
}
