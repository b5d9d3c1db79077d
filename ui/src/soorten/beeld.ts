// The native snapshot and the events' payloads, typed once. The shape follows the golden
// snapshot that the C++ tests hold (app/testdata/beeld_rijk.json); beeld.test.ts checks it.

export type Fase = "atHearth" | "carried" | "burning" | "awaitingHearth";
export type Stijl = "info" | "succes" | "waarschuwing";
export type Bereik = "altijd" | "ronde";
export type SlotModus = "verdienen" | "schema";
export type Uitweg = "sommen" | "streng" | "kluis";
export type Platform = "windows" | "macos" | "ios";
export type SiteGroep = "sociaal" | "video" | "nieuws" | "winkelen" | "spel";

export interface DagStats {
  rounds: number;
  aborted: number;
  focusMinutes: number;
  earnedMinutes: number;
  spentMinutes: number;
  sleutels: number;
}

export interface Tijdvak {
  id: string;
  dagen: number[];
  startMinuut: number;
  eindMinuut: number;
}

export interface Config {
  focusMinutes: number;
  shortBreakMinutes: number;
  longBreakMinutes: number;
  earnMinutes: number;
  dailyGoal: number;
  strictChips: boolean;
  slotModus: SlotModus;
  tijdvakken: Tijdvak[];
  uitweg: Uitweg;
  sleutelMinuten: number;
  vangnet: boolean;
}

export interface Staat {
  phase: Fase;
  pauseEndsAt: number | null;
  roundStartedAt: number | null;
  roundEndsAt: number | null;
  scrollStartedAt: number | null;
  scrollEndsAt: number | null;
  streak: number;
  tegoedSeconds: number;
  totalRounds: number;
  stats: Record<string, DagStats>;
  knownRoles: string[];
  config: Config;
  lastGoalCelebrationDay: string | null;
  volgendeSleutelVanaf: number | null;
  vangnetUitVanaf: number | null;
  laatsteRondeStart: number | null;
  rondesGezien: number[];
  sessiesGezien: number[];
}

export interface AppRef {
  id: string;
  naam: string;
}

export interface WeekDag {
  dag: string;
  letter: string;
  rondes: number;
  focusMinuten: number;
  vandaag: boolean;
}

export interface Apparaat {
  id: string;
  naam: string;
  platform: Platform | string;
  gezien: number;
  live: boolean;
  ik: boolean;
}

export type SyncStatus = "uit" | "bezig" | "offline" | "live" | "bij";

export type BijwerkStand =
  | "onbekend"
  | "zoekt"
  | "bij"
  | "beschikbaar"
  | "ophalen"
  | "klaar"
  | "installeren";

export type SlotReden =
  | { soort: "ronde"; tot: number }
  | { soort: "gesloten"; open: number | null }
  | { soort: "altijd" };

export type SleutelBlokkade =
  | { soort: "kluis" }
  | { soort: "vlamBrandt" }
  | { soort: "wachten"; tot: number }
  | { soort: "nietNodig" };

export interface Beeld {
  staat: Staat;
  statusRegel: string;
  vlamSchaal: number;
  vandaag: DagStats;
  dagSleutel: string;
  dagReeks: number;
  langsteDagReeks: number;
  besteDag: { dag: string; rondes: number; focusMinuten: number } | null;
  totaalFocusMinuten: number;
  scrollActief: boolean;
  pauzeActief: boolean;
  tegoedMinuten: number;
  verdientTegoed: boolean;
  haardBekend: boolean;
  chipsInGebruik: boolean;
  handmatig: boolean;
  week: WeekDag[];
  // The site rules travel apart (`sites_lijst`), only when they changed: `sitesVersie` names the
  // list the program holds now, in this run; `sitesAantal` counts its rules.
  bureaublad: { sitesVersie: string; sitesAantal: number; appsMacos: AppRef[]; appsWindows: AppRef[] };
  apps: AppRef[];
  toestemmingNodig: string[];
  voorkeuren: {
    bereik: Bereik;
    ingewerkt: boolean;
    apparaatNaam: string;
    tijdInMenubalk: boolean;
    zwevendeVlam: boolean;
    meldingen: boolean;
    sneltoets: boolean;
  };
  sync: {
    gekoppeld: boolean;
    status: SyncStatus;
    apparaten: Apparaat[];
    laatsteSync: number | null;
    wachtend: number;
    // Changed sections the group would not keep, which stay on this computer while the rest
    // syncs: "bureaublad" is this computer's list of websites and apps.
    blijftHier: string[];
    verzoek: { code: string; verloopt: number } | null;
  };
  app: {
    versie: string;
    platform: Platform;
    proef: boolean;
    vanSchijfkopie: boolean;
    klokVerschil: number;
  };
  meestartenVast: string | null;
  // The warning that changes are not saved, for as long as saving fails.
  nietBewaard: string | null;
  bijwerken: {
    kan: boolean;
    zelf: boolean;
    pagina: string | null;
    stand: BijwerkStand;
    versie: string | null;
    nieuw: string | null;
    procent: number | null;
    fout: string | null;
    gekeken: number | null;
    vast: string | null;
  };
  slot: {
    reden: SlotReden | null;
    hier: SlotReden | null;
    kluisDicht: boolean;
    sleutelBlokkade: SleutelBlokkade | null;
    sommenVoorSleutel: number;
    lopendTijdvakEinde: number | null;
    volgendTijdvakStart: number | null;
    vangnetActief: boolean;
  };
}

export interface CatalogusRij {
  naam: string;
  domeinen: string[];
  groep: SiteGroep;
}

// The reply of `sites_lijst`: the whole list, or what changed since the version `sinds` that the
// page holds (every rule equal to one in `weg` out, then `erbij` appended in order). `vormen[i]`
// is the site of `sites[i]` in one spelling, the same for every stored spelling of it.
export type SitesAntwoord =
  | { versie: string; sites: string[]; vormen: string[] }
  | { versie: string; sinds: string; weg: string[]; erbij: string[]; erbijVormen: string[] };

// Event payloads.
export interface BerichtGebeurtenis {
  tekst: string;
  stijl: Stijl;
}

export interface VieringGebeurtenis {
  rondesVandaag: number;
  doel: number;
  verdiendeMinuten: number;
  doelGehaald: boolean;
  langePauze: boolean;
}

export interface OpenGebeurtenis {
  scherm: string;
  actie: string | null;
}

export interface Gebeurtenissen {
  beeld: Beeld;
  bericht: BerichtGebeurtenis;
  viering: VieringGebeurtenis;
  open: OpenGebeurtenis;
  schild: unknown;
}

// Replies of the commands that answer more than null.
export interface GevondenApp {
  id: string;
  naam: string;
  pad: string;
  voorgesteld: boolean;
}

export type ToestemmingStand = "gegeven" | "geweigerd" | "nogNietGevraagd" | "nietActief" | "nietNodig";

export interface GevondenBrowser {
  id: string;
  naam: string;
  soort: string;
  ondersteund: boolean;
  actief: boolean;
  toestemming: ToestemmingStand;
  plek: string | null;
}

export interface Aanvrager {
  naam: string;
  platform: string;
}

export type ActieSoort = "ontgrendel" | "sleutel" | "verder" | "ontsteek" | "toestemming";

export interface SchildStand {
  doelwit: string;
  soort: string;
  tekst: {
    titel: string;
    ondertitel: string;
    primair: string;
    actie: { soort: ActieSoort; label: string } | null;
    open: boolean;
  };
  voorbeeld: boolean;
  brandt: boolean;
  rondeStart: number | null;
  rondeEinde: number | null;
  vlamSchaal: number;
  klokVerschil: number;
}
