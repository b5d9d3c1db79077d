// The 49 commands over the model, with the native rules in short and the native refusal texts.
import type { Aanvrager, BijwerkStand, Config, Stijl, SchildStand } from "../soorten/beeld";
import catalogus from "./catalogus.json";
import { SOMMEN, brandt, kluisDicht, meestartenVast, scrollActief, slotReden, strikt, telt } from "./beeld";
import { sitesLijst } from "./sitesLijst";
import { STANDAARD_CONFIG, VOORBEELD_CODE, voorbeeldApps, voorbeeldBrowsers, type Model } from "./model";
import { MINUUT, dagSleutel } from "./tijd";

export interface Omgeving {
  zend(gebeurtenis: string, payload: unknown): void;
  toast(tekst: string, stijl: Stijl): void;
  later(ms: number, doe: () => void): void;
  publiceer(): void;
}

type Args = Record<string, unknown>;
type Opdracht = (m: Model, a: Args, nu: number, o: Omgeving) => unknown;

const IN_RONDE = "Tijdens een ronde blijft je slot zoals het is.";
const KLUIS_DICHT = "De kluis is dicht. Aanpassen kan tijdens een openingstijd.";
const GEEN_WEBSITE = "Dat is geen website. Probeer iets als youtube.com.";
const AFSPRAAK = "Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.";

const wacht = <T>(ms: number, waarde: () => T) => new Promise<T>((los, weiger) => setTimeout(() => {
  try {
    los(waarde());
  } catch (f) {
    weiger(f);
  }
}, ms));

function vandaag(m: Model, nu: number) {
  const k = dagSleutel(nu);
  return (m.staat.stats[k] ??= { rounds: 0, aborted: 0, focusMinutes: 0, earnedMinutes: 0, spentMinutes: 0, sleutels: 0 });
}

function vastgezet(m: Model, nu: number): void {
  if (brandt(m)) throw IN_RONDE;
  if (kluisDicht(m, nu)) throw KLUIS_DICHT;
}

// A site rule as the native side stores it, or none for a text that is no website.
export function normaliseerSite(invoer: string): string | null {
  let t = invoer.trim().toLowerCase();
  t = t.replace(/^[a-z][a-z0-9+.-]*:\/\//, "").replace(/^www\./, "");
  t = t.replace(/[?#].*$/, "").replace(/\/+$/, "");
  return /^([a-z0-9-]+\.)+[a-z0-9-]+(\/[^\s]*)?$/.test(t) && !t.split("/")[0]!.split(".").some((l) => l === "") ? t : null;
}

function open(m: Model, nu: number, seconden: number): void {
  m.staat.scrollStartedAt = nu;
  m.staat.scrollEndsAt = nu + seconden * 1000;
}

function stopScroll(m: Model, nu: number, o: Omgeving, vanzelf: boolean): void {
  const s = m.staat;
  if (s.scrollEndsAt === null || s.scrollStartedAt === null) return;
  const sleutel = s.config.slotModus !== "verdienen" || s.tegoedSeconds < 0;
  const gebruikt = Math.max(0, Math.min(nu, s.scrollEndsAt) - s.scrollStartedAt);
  vandaag(m, nu).spentMinutes += Math.round(gebruikt / MINUUT);
  const rest = vanzelf ? 0 : Math.max(0, Math.floor((s.scrollEndsAt - nu) / 1000));
  s.scrollStartedAt = null;
  s.scrollEndsAt = null;
  if (vanzelf) {
    o.toast(sleutel ? "Sleutel verlopen. Het slot is weer dicht." : "Scroll-tijd voorbij. Het slot is weer dicht.", "info");
  } else if (!sleutel) {
    s.tegoedSeconds += rest;
    o.toast(`Gestopt: ${Math.max(1, Math.round(rest / 60))} min terug in je tegoed. Het slot is weer dicht.`, "succes");
  }
}

function haalBinnen(m: Model, nu: number, o: Omgeving): void {
  if (strikt(m)) throw "Strikte modus: haal je beloning op met je chip.";
  const s = m.staat;
  if (s.phase !== "awaitingHearth") return;
  const c = s.config;
  const d = vandaag(m, nu);
  d.rounds += 1;
  d.focusMinutes += c.focusMinutes;
  const verdiend = c.slotModus === "verdienen" ? c.earnMinutes : 0;
  d.earnedMinutes += verdiend;
  s.tegoedSeconds += verdiend * 60;
  s.streak += 1;
  s.totalRounds += 1;
  s.phase = "atHearth";
  s.roundStartedAt = null;
  s.roundEndsAt = null;
  const lang = d.rounds % 4 === 0;
  const pauze = lang ? c.longBreakMinutes : c.shortBreakMinutes;
  s.pauseEndsAt = nu + pauze * MINUUT;
  const doelGehaald = d.rounds >= c.dailyGoal && s.lastGoalCelebrationDay !== dagSleutel(nu);
  if (doelGehaald) s.lastGoalCelebrationDay = dagSleutel(nu);
  o.zend("viering", { rondesVandaag: d.rounds, doel: c.dailyGoal, verdiendeMinuten: verdiend, doelGehaald, langePauze: lang });
  o.toast(lang ? `Vier rondes! Lange pauze: ${pauze} minuten.` : `Ronde geteld. Pauze: ${pauze} minuten.`, "succes");
}

function startRonde(m: Model, nu: number, o: Omgeving): void {
  if (strikt(m)) throw "Strikte modus: start je ronde met je chip.";
  const s = m.staat;
  if (s.phase !== "atHearth" && s.phase !== "carried") throw "Er loopt al een ronde.";
  const minuten = Math.max(1, s.config.focusMinutes);
  Object.assign(s, { phase: "burning", roundStartedAt: nu, roundEndsAt: nu + minuten * MINUUT, laatsteRondeStart: nu, pauseEndsAt: null });
  o.toast(`De vlam brandt. Ronde ${vandaag(m, nu).rounds + 1}: ${minuten} minuten focus.`, "succes");
}

// What the shield stands in front of, by scenario: a site, a browser that cannot be read, a
// browser that may not be looked into yet; else an app.
const DOELWIT: Record<string, string> = { websitedicht: "youtube.com", browserdicht: "Opera", meekijken: "Google Chrome" };

function schildStand(m: Model, nu: number): SchildStand | null {
  if (m.venster !== "schild") return null;
  const s = m.staat;
  const doelwit = DOELWIT[m.scenario] ?? "Discord";
  const reden = slotReden(m, nu, m.voorkeuren.bereik);
  const branding = brandt(m) && (s.roundEndsAt ?? 0) > nu;
  // A browser closed as a whole comes from the safety net alone when no site of the list is shut.
  const vangnet = m.scenario === "browserdicht" && (reden === null || m.sites.length === 0);
  let tekst: SchildStand["tekst"];
  if (m.scenario === "browserdicht") {
    const zolang = vangnet ? "Zolang je vangnet aan staat" : "Zolang je websites op slot staan";
    tekst = { titel: `${doelwit} staat op slot`, ondertitel: `Torvel kan in ${doelwit} geen websites lezen. ${zolang}, blijft deze browser daarom in zijn geheel dicht.`, primair: "Oké", actie: null, open: false };
  } else if (m.scenario === "meekijken") {
    tekst = {
      titel: `${doelwit} staat op slot`,
      ondertitel: `Torvel mag nog niet meekijken in ${doelwit}. Zolang je websites op slot staan, blijft deze browser daarom in zijn geheel dicht.`,
      primair: "Oké",
      actie: { soort: "toestemming", label: "Geef toestemming" },
      open: false,
    };
  } else if (reden === null) {
    tekst = { titel: "Het slot is open", ondertitel: `Je kunt verder naar ${doelwit}.`, primair: "Blijf hier", actie: { soort: "verder", label: "Ga verder" }, open: true };
  } else if (branding) {
    const rest = Math.ceil(((s.roundEndsAt ?? nu) - nu) / MINUUT);
    tekst = { titel: "De vlam brandt", ondertitel: `Nog ${rest} min focus. ${doelwit} wacht wel tot je ronde klaar is.`, primair: "Terug naar focus", actie: null, open: false };
  } else {
    const c = s.config;
    const actie =
      c.slotModus === "schema"
        ? c.uitweg === "kluis"
          ? null
          : { soort: "sleutel" as const, label: `Haal een sleutel · ${SOMMEN[Math.min(vandaag(m, nu).sleutels, 4)]} sommen` }
        : s.tegoedSeconds >= 60
          ? { soort: "ontgrendel" as const, label: `Ontgrendel ${Math.min(5, Math.floor(s.tegoedSeconds / 60))} min` }
          : { soort: "ontsteek" as const, label: `Ontsteek de vlam · ${c.focusMinutes} min` };
    const regel = c.slotModus === "schema" ? "Het slot gaat open in je volgende openingstijd." : "Verdien tegoed met een ronde focus.";
    tekst = { titel: `${doelwit} staat op slot`, ondertitel: regel, primair: "Oké", actie, open: false };
  }
  return {
    doelwit,
    soort: vangnet ? "vangnet" : "slot",
    tekst,
    voorbeeld: false,
    brandt: branding,
    rondeStart: s.roundStartedAt,
    rondeEinde: s.roundEndsAt,
    vlamSchaal: Math.round((0.7 + 0.09 * Math.min(Math.max(s.streak, 0), 7)) * 100) / 100,
    klokVerschil: 0,
  };
}

function aanvrager(code: string): Aanvrager {
  if (code.startsWith("WW")) return { naam: "Thuis-pc", platform: "windows" };
  if (code.startsWith("MM")) return { naam: "MacBook Air", platform: "macos" };
  return { naam: "iPhone van Sam", platform: "ios" };
}

function schoneCode(a: Args): string {
  const code = String(a.code ?? "").replace(/[^0-9a-z]/gi, "").toUpperCase();
  if (code.length !== 8 || code.startsWith("ZZ")) throw "Die code klopt niet of is verlopen.";
  return code;
}

function maakGroep(m: Model, nu: number): void {
  if (m.sync.gekoppeld) return;
  m.sync = {
    gekoppeld: true,
    status: "live",
    apparaten: [{ id: "dev-hier", naam: m.voorkeuren.apparaatNaam, platform: m.platform, gezien: nu, live: true, ik: true }],
    laatsteSync: nu,
    wachtend: 0,
    blijftHier: [],
    verzoek: null,
  };
}

// The hue of an app's letter tile, from its file name.
export function merkTint(naam: string): number {
  let h = 0;
  for (const c of naam) h = (h * 31 + (c.codePointAt(0) ?? 0)) >>> 0;
  return h % 360;
}

function icoon(pad: string): string {
  const naam = pad.split(/[\\/]/).pop() ?? pad;
  const letter = (naam[0] ?? "?").toUpperCase().replace(/[<>&"']/g, "?");
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" rx="15" fill="hsl(${merkTint(naam)} 62% 46%)"/><text x="32" y="43" font-family="sans-serif" font-size="30" font-weight="700" fill="#fff" text-anchor="middle">${letter}</text></svg>`;
  return `data:image/svg+xml,${encodeURIComponent(svg)}`;
}

export const OPDRACHTEN: Record<string, Opdracht> = {
  beeld: () => undefined, // answered by the mock itself with the snapshot
  start_ronde: (m, _a, nu, o) => startRonde(m, nu, o),
  doof: (m, _a, nu, o) => {
    const s = m.staat;
    if (s.phase !== "burning") return null;
    vandaag(m, nu).aborted += 1;
    Object.assign(s, { streak: 0, phase: "atHearth", roundStartedAt: null, roundEndsAt: null });
    o.toast("Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.", "waarschuwing");
    return null;
  },
  haal_binnen: (m, _a, nu, o) => haalBinnen(m, nu, o),
  leg_terug: (m) => {
    if (m.staat.phase === "carried") m.staat.phase = "atHearth";
    return null;
  },
  sla_pauze_over: (m) => void (m.staat.pauseEndsAt = null),
  start_scroll: (m, a, nu, o) => {
    if (brandt(m)) throw "De vlam brandt. Verzilveren kan na je ronde.";
    const seconden = Math.min(Math.max(Number(a.minuten) || 0, 1) * 60, m.staat.tegoedSeconds);
    if (seconden < 60 || scrollActief(m, nu) || m.staat.config.slotModus !== "verdienen") throw "Daar is nu geen tegoed voor.";
    m.staat.tegoedSeconds -= seconden;
    open(m, nu, seconden);
    o.toast(`Het slot is ${Math.round(seconden / 60)} minuten open. Geniet ervan.`, "succes");
  },
  stop_scroll: (m, _a, nu, o) => stopScroll(m, nu, o, false),
  start_sleutel: (m, _a, nu, o) => {
    if (sleutelGeblokt(m, nu) || scrollActief(m, nu)) throw "Er is nu geen sleutel te halen.";
    const d = vandaag(m, nu);
    const eerder = d.sleutels;
    d.sleutels += 1;
    const minuten = Math.max(1, m.staat.config.sleutelMinuten);
    open(m, nu, minuten * 60);
    if (m.staat.config.uitweg === "streng") m.staat.volgendeSleutelVanaf = m.staat.scrollEndsAt! + [15, 30, 60, 120][Math.min(eerder, 3)]! * MINUUT;
    o.toast(`Sleutel: ${minuten} minuten open.`, "succes");
  },
  wijzig_config: (m, a, nu, o) => {
    const oud = m.staat.config;
    const nieuw: Config = { ...STANDAARD_CONFIG, ...(a.config as Partial<Config>) };
    if (oud.vangnet) nieuw.vangnet = true;
    if (kluisDicht(m, nu)) Object.assign(nieuw, { slotModus: oud.slotModus, tijdvakken: oud.tijdvakken, uitweg: oud.uitweg, sleutelMinuten: oud.sleutelMinuten });
    if (nieuw.uitweg === "kluis" && !nieuw.tijdvakken.some(telt)) nieuw.uitweg = "sommen";
    m.staat.config = structuredClone(nieuw);
    if (oud.slotModus === "verdienen" && nieuw.slotModus !== "verdienen" && scrollActief(m, nu)) stopScroll(m, nu, o, true);
  },
  vangnet_aan: (m) => {
    m.staat.config.vangnet = true;
    m.staat.vangnetUitVanaf = null;
  },
  vangnet_uit_aanvragen: (m, _a, nu) => {
    if (m.staat.config.vangnet && m.staat.vangnetUitVanaf === null) m.staat.vangnetUitVanaf = nu + 1440 * MINUUT;
  },
  vangnet_uit_annuleren: (m) => void (m.staat.vangnetUitVanaf = null),
  schone_lei: (m, _a, nu, o) => {
    vastgezet(m, nu);
    Object.assign(m.staat, { streak: 0, tegoedSeconds: 0, totalRounds: 0, stats: {}, pauseEndsAt: null, scrollStartedAt: null, scrollEndsAt: null, lastGoalCelebrationDay: null });
    o.toast("Schone lei. De vlam wacht op je eerste ronde.", "info");
  },
  zet_bereik: (m, a, nu) => {
    if (a.bereik !== "altijd" && a.bereik !== "ronde") throw `Onbekend bereik: ${String(a.bereik)}`;
    if (m.voorkeuren.bereik === "altijd" && a.bereik === "ronde") vastgezet(m, nu);
    m.voorkeuren.bereik = a.bereik;
  },
  zet_voorkeur: (m, a) => {
    (m.voorkeuren as unknown as Record<string, unknown>)[String(a.naam)] = Boolean(a.waarde);
  },
  autostart_staat: (m) => m.autostartWens || m.staat.config.vangnet || (m.staat.config.slotModus === "schema" && m.staat.config.uitweg === "kluis"),
  zet_autostart: (m, a, nu) => {
    const vast = meestartenVast(m, nu);
    if (!a.aan && vast) throw `${vast}.`;
    m.autostartWens = Boolean(a.aan);
  },
  site_catalogus: () => structuredClone(catalogus),
  sites_lijst: (m, a) => sitesLijst(m.sitesBoek, m.sites, typeof a.sinds === "string" ? a.sinds : undefined),
  sites_erbij: (m, a) => {
    const invoer = Array.isArray(a.invoer) ? a.invoer : [];
    const geldig = [...new Set(invoer.map((t) => normaliseerSite(String(t))).filter((t): t is string => t !== null))];
    if (geldig.length === 0) throw GEEN_WEBSITE;
    for (const s of geldig) if (!m.sites.includes(s)) m.sites.push(s);
    return geldig;
  },
  sites_weg: (m, a, nu) => {
    vastgezet(m, nu);
    const weg = new Set((Array.isArray(a.sites) ? a.sites : []).map(String));
    m.sites = m.sites.filter((s) => !weg.has(s));
  },
  app_erbij: (m, a) => {
    const lijst = m.platform === "macos" ? m.appsMacos : m.appsWindows;
    const id = String(a.id);
    if (!lijst.some((x) => x.id.toLowerCase() === id.toLowerCase())) lijst.push({ id, naam: String(a.naam) });
  },
  app_weg: (m, a, nu) => {
    vastgezet(m, nu);
    const id = String(a.id).toLowerCase();
    if (m.platform === "macos") m.appsMacos = m.appsMacos.filter((x) => x.id.toLowerCase() !== id);
    else m.appsWindows = m.appsWindows.filter((x) => x.id.toLowerCase() !== id);
  },
  apps_lijst: (m) => wacht(250, () => structuredClone(voorbeeldApps(m.platform))),
  app_icoon: (_m, a) => icoon(String(a.pad)),
  browsers: (m) => voorbeeldBrowsers(m),
  toestemming: (m, a) => voorbeeldBrowsers(m).find((b) => b.id === a.id)?.toestemming ?? "nietActief",
  vraag_toestemming: (m, a, _nu, o) => {
    const b = voorbeeldBrowsers(m).find((x) => x.id === a.id);
    if (!b || m.platform === "windows") return "nietNodig";
    return wacht(b.soort === "toegankelijkheid" ? 150 : 900, () => {
      // In the permission situation, accessibility is as on a real Mac: the request only sends
      // the user to the system settings, where the switch is still to be flipped.
      if (m.scenario === "toestemming" && b.soort === "toegankelijkheid") return m.toestemmingen[b.id] ?? "nogNietGevraagd";
      m.toestemmingen[b.id] = m.weiger === b.id ? "geweigerd" : "gegeven";
      o.publiceer();
      return m.toestemmingen[b.id];
    });
  },
  open_toestemmingen: (m, a, _nu, o) => {
    const b = voorbeeldBrowsers(m).find((x) => x.id === a.id);
    const plek = b?.soort === "toegankelijkheid" ? "Toegankelijkheid" : "Automatisering";
    o.toast(`Systeeminstellingen openen bij ${plek}.`, "info");
    if (b?.soort === "toegankelijkheid") {
      o.later(2500, () => {
        m.toestemmingen[b.id] = "gegeven";
        o.publiceer();
      });
    }
  },
  log_regel: (_m, a) => {
    console.warn(`torvel::venster ${String(a.regel).slice(0, 2000)}`);
  },
  proef: (m, a, nu) => {
    const s = m.staat;
    if (a.actie === "rondAf" && brandt(m)) s.roundEndsAt = nu;
    else if (a.actie === "tegoed") s.tegoedSeconds += 600;
    else if (a.actie === "bijnaKlaar" && brandt(m)) s.roundEndsAt = nu + 5000;
  },
  schild_stand: (m, _a, nu) => schildStand(m, nu),
  schild_actie: (m, a, nu, o) => {
    if (a.actie === "ontgrendel" && m.staat.tegoedSeconds >= 60 && !scrollActief(m, nu)) {
      const seconden = Math.min(300, m.staat.tegoedSeconds);
      m.staat.tegoedSeconds -= seconden;
      open(m, nu, seconden);
    } else if (a.actie === "toestemming") {
      o.zend("open", { scherm: "slot", actie: "browsers" });
    } else if (a.actie === "ontsteek") {
      try {
        startRonde(m, nu, o);
      } catch {
        // The shield shows the new state either way.
      }
    }
    o.zend("schild", null);
  },
  toon_schild_voorbeeld: (_m, _a, _nu, o) => o.toast("Zo ziet het schild eruit voor een app op slot.", "info"),
  maak_vuur: (m, _a, nu) => maakGroep(m, nu),
  vraag_code: (m, _a, nu) => {
    if (kluisDicht(m, nu)) throw "De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.";
    m.sync.verzoek = { code: VOORBEELD_CODE, verloopt: nu + 10 * MINUUT };
  },
  annuleer_code: (m) => void (m.sync.verzoek = null),
  bekijk_code: (_m, a) => wacht(500, () => aanvrager(schoneCode(a))),
  keur_code: (m, a, _nu, o) =>
    wacht(400, () => {
      const code = schoneCode(a);
      const nu = m.nu();
      maakGroep(m, nu);
      const wie = aanvrager(code);
      m.sync.apparaten.push({ id: `dev-${code.toLowerCase()}`, naam: wie.naam, platform: wie.platform, gezien: nu, live: true, ik: false });
      o.publiceer();
      return wie.naam;
    }),
  hernoem_apparaat: (m, a) => {
    const naam = String(a.naam).trim().slice(0, 40);
    if (!naam) throw "Geef je computer een naam.";
    m.voorkeuren.apparaatNaam = naam;
    for (const d of m.sync.apparaten) if (d.ik) d.naam = naam;
  },
  verwijder_apparaat: (m, a) => void (m.sync.apparaten = m.sync.apparaten.filter((d) => d.id !== a.apparaat)),
  verlaat_vuur: (m) => void (m.sync = { gekoppeld: false, status: "uit", apparaten: [], laatsteSync: null, wachtend: 0, blijftHier: [], verzoek: null }),
  // Wiping the group only ends the coupling: this computer keeps its own progress.
  wis_vuur: (m) => void (m.sync = { gekoppeld: false, status: "uit", apparaten: [], laatsteSync: null, wachtend: 0, blijftHier: [], verzoek: null }),
  sync_nu: (m, _a, nu) => {
    if (m.sync.gekoppeld) Object.assign(m.sync, { laatsteSync: nu, wachtend: 0 });
  },
  venster: () => null,
  zoek_bijwerking: (m, _a, _nu, o) => {
    m.bijwerken.stand = "zoekt";
    o.later(900, () => {
      Object.assign(m.bijwerken, m.bijwerken.straks ? { stand: "beschikbaar", versie: "1.1.0" } : { stand: "bij" }, { gekeken: m.nu() });
      o.publiceer();
    });
  },
  werk_bij: (m, _a, nu, o) => {
    const w = m.bijwerken;
    if (!w.kan) throw "Bijwerken kan hier niet.";
    if (!w.zelf) throw "Torvel kan zichzelf op deze plek niet bijwerken. Haal de nieuwe versie op de downloadpagina.";
    if (brandt(m)) throw "Bijwerken kan na je ronde";
    if (kluisDicht(m, nu)) throw "Bijwerken kan als de kluis open is";
    if (w.stand === "ophalen" || w.stand === "installeren") throw "Torvel is al aan het bijwerken.";
    if (w.stand !== "beschikbaar" && w.stand !== "klaar") throw "Je hebt de nieuwste versie al.";
    if (w.foutBijWerken) throw "Geen verbinding. Probeer het zo nog eens.";
    const stappen: [BijwerkStand, number | null][] = [["ophalen", 0], ["ophalen", 25], ["ophalen", 55], ["ophalen", 80], ["ophalen", 100], ["installeren", null], ["bij", null]];
    stappen.forEach(([stand, procent], i) =>
      o.later(450 * i, () => {
        Object.assign(w, { stand, procent });
        if (stand === "bij") Object.assign(w, { versie: null, nieuw: null });
        o.publiceer();
      }),
    );
  },
  stop_app: (m, _a, nu, o) => {
    if ((brandt(m) && (m.staat.roundEndsAt ?? 0) > nu) || kluisDicht(m, nu)) throw AFSPRAAK;
    o.toast("Torvel zou nu stoppen; in de proefomgeving blijft de pagina open.", "info");
  },
};

function sleutelGeblokt(m: Model, nu: number): boolean {
  if (brandt(m) || m.staat.config.uitweg === "kluis") return true;
  return m.staat.volgendeSleutelVanaf !== null && nu < m.staat.volgendeSleutelVanaf;
}

// The one-second step: ends what has run out, like the native time step.
export function tik(m: Model, nu: number, o: Omgeving): void {
  const s = m.staat;
  if (s.phase === "burning" && s.roundEndsAt !== null && nu >= s.roundEndsAt) {
    s.phase = "awaitingHearth";
    o.toast("Ronde klaar! Haal je beloning op.", "succes");
  }
  if (s.scrollEndsAt !== null && nu >= s.scrollEndsAt) stopScroll(m, nu, o, true);
  if (s.pauseEndsAt !== null && nu >= s.pauseEndsAt) s.pauseEndsAt = null;
  if (m.sync.verzoek && nu >= m.sync.verzoek.verloopt) m.sync.verzoek = null;
  if (!m.sync.gekoppeld && s.vangnetUitVanaf !== null && nu >= s.vangnetUitVanaf) {
    s.config.vangnet = false;
    s.vangnetUitVanaf = null;
  }
}

