// The mock's snapshot, built like the native one from the model at a time.
import type { Beeld, DagStats, SlotReden, SleutelBlokkade, Tijdvak } from "../soorten/beeld";
import { voorbeeldBrowsers, type Model } from "./model";
import { sitesVersie } from "./sitesLijst";
import { MINUUT, dagSleutel, dagVan, middernacht } from "./tijd";

const NUL: DagStats = { rounds: 0, aborted: 0, focusMinutes: 0, earnedMinutes: 0, spentMinutes: 0, sleutels: 0 };
const LETTERS = "ZMDWDVZ";
export const SOMMEN = [3, 5, 8, 12, 17];

export function statusRegel(m: Model, nu: number): string {
  const s = m.staat;
  const haard = s.knownRoles.includes("haard");
  switch (s.phase) {
    case "carried":
      return "Je draagt de vlam · breng hem naar je bureau";
    case "burning":
      return "Focus · de vlam brandt";
    case "awaitingHearth":
      return haard ? "Ronde klaar · breng de vlam naar de haard" : "Ronde klaar · haal je beloning op";
    default:
      if (s.pauseEndsAt !== null && nu < s.pauseEndsAt) return "Pauze · de vlam rust bij de haard";
      return haard ? "De vlam wacht bij de haard" : "De vlam wacht op jou";
  }
}

// An opening time counts when it has a day, both minutes lie within the day and it lasts at least
// a quarter of an hour.
export function telt(v: Tijdvak): boolean {
  const binnen = (m: number) => Number.isInteger(m) && m >= 0 && m < 1440;
  return v.dagen.length > 0 && binnen(v.startMinuut) && binnen(v.eindMinuut) && v.eindMinuut !== v.startMinuut && (v.eindMinuut - v.startMinuut + 1440) % 1440 >= 15;
}

function voorkomens(v: Tijdvak, nu: number, vanDag: number, totDag: number): { start: number; einde: number }[] {
  const uit: { start: number; einde: number }[] = [];
  for (let d = vanDag; d <= totDag; d++) {
    const middag = middernacht(nu, d);
    if (!v.dagen.includes(new Date(middag).getDay() + 1)) continue;
    const start = middag + v.startMinuut * MINUUT;
    uit.push({ start, einde: start + ((v.eindMinuut - v.startMinuut + 1440) % 1440) * MINUUT });
  }
  return uit;
}

export function tijdvakken(m: Model, nu: number): { lopendEinde: number | null; volgendeStart: number | null } {
  let lopendEinde: number | null = null;
  let volgendeStart: number | null = null;
  for (const v of m.staat.config.tijdvakken.filter(telt)) {
    for (const o of voorkomens(v, nu, -1, 0)) if (o.start <= nu && nu < o.einde) lopendEinde = Math.max(lopendEinde ?? 0, o.einde);
    for (const o of voorkomens(v, nu, 0, 8)) if (o.start > nu) volgendeStart = Math.min(volgendeStart ?? Infinity, o.start);
  }
  return { lopendEinde, volgendeStart };
}

export const scrollActief = (m: Model, nu: number) => m.staat.scrollEndsAt !== null && nu < m.staat.scrollEndsAt;
export const pauzeActief = (m: Model, nu: number) => m.staat.pauseEndsAt !== null && nu < m.staat.pauseEndsAt;
export const brandt = (m: Model) => m.staat.phase === "burning";
export const strikt = (m: Model) => m.staat.config.strictChips && m.staat.knownRoles.length > 0;

// As the native verdict, first match wins: a running unlock opens the lock; earning mode shuts it
// always; in opening-times mode a burning round shuts it, an open opening time opens it, else it
// is shut until the next one. With the scope `ronde` only a burning round shuts it.
export function slotReden(m: Model, nu: number, bereik: "altijd" | "ronde"): SlotReden | null {
  const s = m.staat;
  const ronde: SlotReden | null = brandt(m) && s.roundEndsAt !== null && nu < s.roundEndsAt ? { soort: "ronde", tot: s.roundEndsAt } : null;
  if (bereik === "ronde") return ronde;
  if (scrollActief(m, nu)) return null;
  if (s.config.slotModus === "verdienen") return { soort: "altijd" };
  if (ronde) return ronde;
  const t = tijdvakken(m, nu);
  return t.lopendEinde !== null ? null : { soort: "gesloten", open: t.volgendeStart };
}

export function kluisDicht(m: Model, nu: number): boolean {
  const c = m.staat.config;
  return c.slotModus === "schema" && c.uitweg === "kluis" && slotReden(m, nu, "altijd") !== null;
}

function sleutelBlokkade(m: Model, nu: number, reden: SlotReden | null): SleutelBlokkade | null {
  if (brandt(m)) return { soort: "vlamBrandt" };
  if (m.staat.config.uitweg === "kluis") return { soort: "kluis" };
  if (m.staat.volgendeSleutelVanaf !== null && nu < m.staat.volgendeSleutelVanaf) return { soort: "wachten", tot: m.staat.volgendeSleutelVanaf };
  return reden === null ? { soort: "nietNodig" } : null;
}

function reeksen(stats: Record<string, DagStats>, nu: number): { dagReeks: number; langste: number } {
  const heeft = (t: number) => (stats[dagSleutel(t)]?.rounds ?? 0) > 0;
  let dagReeks = 0;
  const begin = heeft(nu) ? 0 : -1;
  while (dagReeks < 400 && heeft(middernacht(nu, begin - dagReeks))) dagReeks++;
  let langste = 0;
  let loop = 0;
  let vorige: number | null = null;
  for (const k of Object.keys(stats).sort()) {
    if (stats[k]!.rounds <= 0) continue;
    const t = dagVan(k);
    loop = vorige !== null && middernacht(vorige, 1) === t ? loop + 1 : 1;
    langste = Math.max(langste, loop);
    vorige = t;
  }
  return { dagReeks, langste };
}

export function meestartenVast(m: Model, nu: number): string | null {
  const c = m.staat.config;
  if (c.vangnet) return "Blijft aan zolang je vangnet aan staat";
  if (c.slotModus === "schema" && c.uitweg === "kluis") return "Blijft aan zolang je slot een kluis is";
  if (brandt(m) && (m.staat.roundEndsAt ?? 0) > nu) return "Uitzetten kan na je ronde";
  return null;
}

export function bijwerkVast(m: Model, nu: number): string | null {
  if (brandt(m)) return "Bijwerken kan na je ronde";
  if (kluisDicht(m, nu)) return "Bijwerken kan als de kluis open is";
  return null;
}

export function maakBeeld(m: Model, nu: number): Beeld {
  const s = m.staat;
  const vandaag = s.stats[dagSleutel(nu)] ?? NUL;
  const { dagReeks, langste } = reeksen(s.stats, nu);
  let besteDag: Beeld["besteDag"] = null;
  for (const [dag, d] of Object.entries(s.stats).sort(([a], [b]) => (a < b ? -1 : 1))) {
    if (d.rounds > 0 && (!besteDag || d.rounds >= besteDag.rondes)) besteDag = { dag, rondes: d.rounds, focusMinuten: d.focusMinutes };
  }
  const week = Array.from({ length: 7 }, (_, i) => {
    const t = middernacht(nu, i - 6);
    const d = s.stats[dagSleutel(t)] ?? NUL;
    return { dag: dagSleutel(t), letter: LETTERS[new Date(t).getDay()]!, rondes: d.rounds, focusMinuten: d.focusMinutes, vandaag: i === 6 };
  });
  const reden = slotReden(m, nu, "altijd");
  const { lopendEinde, volgendeStart } = tijdvakken(m, nu);
  const { straks: _s, foutBijWerken: _f, ...bijwerken } = m.bijwerken;
  return {
    staat: structuredClone(s),
    statusRegel: statusRegel(m, nu),
    vlamSchaal: Math.round((0.7 + 0.09 * Math.min(Math.max(s.streak, 0), 7)) * 100) / 100,
    vandaag: { ...vandaag },
    dagSleutel: dagSleutel(nu),
    dagReeks,
    langsteDagReeks: langste,
    besteDag,
    totaalFocusMinuten: Object.values(s.stats).reduce((t, d) => t + d.focusMinutes, 0),
    scrollActief: scrollActief(m, nu),
    pauzeActief: pauzeActief(m, nu),
    tegoedMinuten: Math.floor(s.tegoedSeconds / 60),
    verdientTegoed: s.config.slotModus === "verdienen",
    haardBekend: s.knownRoles.includes("haard"),
    chipsInGebruik: s.knownRoles.length > 0,
    handmatig: !strikt(m),
    week,
    bureaublad: { sitesVersie: sitesVersie(m.sitesBoek, m.sites), sitesAantal: m.sites.length, appsMacos: structuredClone(m.appsMacos), appsWindows: structuredClone(m.appsWindows) },
    apps: structuredClone(m.platform === "macos" ? m.appsMacos : m.appsWindows),
    toestemmingNodig: voorbeeldBrowsers(m).filter((b) => b.ondersteund && b.toestemming !== "gegeven" && b.toestemming !== "nietNodig").map((b) => b.naam),
    voorkeuren: { ...m.voorkeuren },
    sync: structuredClone(m.sync),
    app: { versie: "1.0.0", platform: m.platform, proef: m.proef, vanSchijfkopie: m.scenario === "schijfkopie", klokVerschil: 0 },
    meestartenVast: meestartenVast(m, nu),
    nietBewaard: null,
    bijwerken: { ...bijwerken, vast: bijwerkVast(m, nu) },
    slot: {
      reden,
      hier: slotReden(m, nu, m.voorkeuren.bereik),
      kluisDicht: kluisDicht(m, nu),
      sleutelBlokkade: sleutelBlokkade(m, nu, reden),
      sommenVoorSleutel: SOMMEN[Math.min(vandaag.sleutels, 4)]!,
      lopendTijdvakEinde: lopendEinde,
      volgendTijdvakStart: volgendeStart,
      vangnetActief: s.config.vangnet,
    },
  };
}
