/*
 * Builds the snapshot that the windows show from the shared state, and turns it into JSON text.
 * `beeld_tijd` gathers every value that depends on the current time. `maak_beeld` adds the day
 * figures, desktop lists, preferences, sync book and update status into a `Beeld`, which points
 * into the `Toestand` for its larger parts, so the `Toestand` must stay alive until the text is
 * written. `beeld_document` writes that record as a document. `beeld_tekst` hands back the last
 * sent text when the mark is unchanged and otherwise builds it again. Site list versions carry a
 * random id of the process, so a version from an earlier run is never read as current.
 */
#include "app/beeld.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <unordered_map>

#include <sodium.h>

#include "app/bijwerken.h"
#include "app/meestarten.h"
#include "kern/adres.h"
#include "kern/reken.h"
#include "kern/samenvoegen.h"
#include "kern/staat_json.h"
#include "kern/tekst.h"
#include "kern/tijdvak.h"
#include "torvel/versie.h"

namespace torvel {
namespace {

// A hearth counts as known only when the role "haard" appears among the known roles. This picks
// between the two wordings of the waiting and round-done lines, and it also sets `haardBekend`.
bool heeft_haard(const Staat& s) { return s.knownRoles.contains("haard"); }

std::string status_regel(const Staat& s, Tijd nu) {
  switch (s.phase) {
    case Fase::atHearth:
      // A pause shows only while `nu` is strictly before its end. An end that has passed but not
      // yet been cleared falls through to the waiting texts, as the status test checks.
      if (s.pauseEndsAt && nu < *s.pauseEndsAt) return "Pauze · de vlam rust bij de haard";
      return heeft_haard(s) ? "De vlam wacht bij de haard" : "De vlam wacht op jou";
    case Fase::carried:
      return "Je draagt de vlam · breng hem naar je bureau";
    case Fase::burning:
      return "Focus · de vlam brandt";
    case Fase::awaitingHearth:
      return heeft_haard(s) ? "Ronde klaar · breng de vlam naar de haard" : "Ronde klaar · haal je beloning op";
  }
  // Reached only for a phase value outside the four cases listed above.
  return "De vlam wacht op jou";
}

// A day counts only when its key is present and holds at least one round, so an entry with zero
// rounds is treated the same as a missing one.
bool heeft_rondes(const std::map<std::string, DagStats>& stats, const Datum& dag) {
  const auto gevonden = stats.find(dag_sleutel(dag));
  return gevonden != stats.end() && gevonden->second.rounds > 0;
}

// Without a coupling the status is "uit" whatever the last outcome was. Success splits on the live
// connection into "live" or "bij". Any outcome other than failure or success, such as none yet,
// reads "bezig".
std::string sync_status(const Toestand& t) {
  if (!t.boek.koppeling) return "uit";
  switch (t.syncUitkomst) {
    case SyncUitkomst::mislukt: return "offline";
    case SyncUitkomst::gelukt: return t.liveVerbonden ? "live" : "bij";
    default: return "bezig";
  }
}

Json tijd_of_null(const OptTijd& t) { return t ? Json(*t) : Json(nullptr); }

// A null list gives an empty array, so the field is always an array.
Json namen_json(const std::vector<std::string_view>* namen) {
  Json uit = Json::array();
  if (namen) {
    for (const std::string_view naam : *namen) uit.push_back(std::string(naam));
  }
  return uit;
}

template <typename T>
Json tekst_of_null(const std::optional<T>& t) {
  return t ? Json(*t) : Json(nullptr);
}

// No reason gives null. "gesloten" carries its opening time, or null when it has none, and "ronde"
// carries its end. Every other kind is written as "altijd".
Json slotreden_json(const std::optional<SlotReden>& reden) {
  if (!reden) return nullptr;
  switch (reden->soort) {
    case SlotReden::Soort::gesloten: return {{"soort", "gesloten"}, {"open", tijd_of_null(reden->open)}};
    case SlotReden::Soort::ronde: return {{"soort", "ronde"}, {"tot", reden->tot}};
    default: return {{"soort", "altijd"}};
  }
}

// No blockade gives null. Only "wachten" carries an end time, and kinds other than the three named
// ones are written as "nietNodig".
Json blokkade_json(const std::optional<SleutelBlokkade>& blokkade) {
  if (!blokkade) return nullptr;
  switch (blokkade->soort) {
    case SleutelBlokkade::Soort::kluis: return {{"soort", "kluis"}};
    case SleutelBlokkade::Soort::vlamBrandt: return {{"soort", "vlamBrandt"}};
    case SleutelBlokkade::Soort::wachten: return {{"soort", "wachten"}, {"tot", blokkade->tot}};
    default: return {{"soort", "nietNodig"}};
  }
}

Json apps_json(const std::vector<AppRef>& apps) {
  Json uit = Json::array();
  for (const auto& a : apps) uit.push_back(appref_json<Json>(a));
  return uit;
}

Uitkomst<Json> beeld_document(const Beeld& b, bool met_stats);

// This run's id, random, as hex.
std::string_view run_id() {
  // The lambda runs once per process because it initialises a function-local static, so every call
  // in one run returns the same text. It takes 8 random bytes from libsodium and writes each as
  // two lowercase hex digits, giving 16 characters.
  static const std::string id = [] {
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    std::string hex;
    for (const unsigned char byte : bytes) hex += tekst("{:02x}", byte);
    return hex;
  }();
  return id;
}

}  // namespace

// The count starts at today when today has rounds, and otherwise at yesterday, so a run that ended
// yesterday still counts before today's first round. Example: rounds on the two days before today
// and none today gives yesterday and the day before, then a stop, so 2. An empty result from
// `dagen_verder` also ends the walk.
std::int64_t dag_reeks(const std::map<std::string, DagStats>& stats, const Datum& vandaag) {
  std::optional<Datum> dag = heeft_rondes(stats, vandaag) ? std::optional(vandaag) : dagen_verder(vandaag, -1);
  std::int64_t reeks = 0;
  while (dag && heeft_rondes(stats, *dag)) {
    ++reeks;
    dag = dagen_verder(*dag, -1);
  }
  return reeks;
}

std::int64_t langste_dag_reeks(const std::map<std::string, DagStats>& stats) {
  std::vector<date::sys_days> dagen;
  for (const auto& [sleutel, d] : stats) {
    if (d.rounds <= 0) continue;
    // Keys that do not parse as a date are skipped here, so they never count toward a streak; they
    // still count for the best day and the total in `maak_beeld`.
    if (const auto datum = lees_dag_sleutel(sleutel)) dagen.push_back(date::sys_days{*datum});
  }
  std::sort(dagen.begin(), dagen.end());
  std::int64_t langste = 0;
  std::int64_t reeks = 0;
  for (std::size_t i = 0; i < dagen.size(); ++i) {
    // After sorting, a day exactly one day after the previous one extends the run, and any gap
    // restarts it at 1. Example: days 1, 2, 3 and 5 give runs of 1, 2, 3 and 1, so the longest is
    // 3, across a year boundary as well.
    reeks = (i > 0 && dagen[i] - dagen[i - 1] == date::days{1}) ? reeks + 1 : 1;
    langste = std::max(langste, reeks);
  }
  return langste;
}

// The streak is held between 0 and 7 before scaling. Streak 3 gives 0.7 + 0.27 = 0.97, streak 12
// gives 1.33, and streak -4 gives 0.7.
double vlam_schaal(std::int64_t streak) { return 0.7 + 0.09 * static_cast<double>(klem(streak, 0, 7)); }

// Only this function reads `nu`. Everything it returns goes into the mark, so a change in any of
// these values makes `beeld_tekst` build the text again.
BeeldTijd beeld_tijd(const Toestand& t, Tijd nu) {
  const Staat& s = t.kern.staat;
  const Zone& zone = t.kern.zone;
  BeeldTijd b;
  b.vandaag = lokale_datum(zone, nu);
  b.statusRegel = status_regel(s, nu);
  b.scrollActief = s.scrollEndsAt && nu < *s.scrollEndsAt;
  b.pauzeActief = s.pauseEndsAt && nu < *s.pauseEndsAt;
  // The lock and the key as they bind here, where a group's closed vault may bind beyond this
  // device's own settings. `kluisDicht` and the opening times stay this device's own: they tell the
  // settings screen what may be changed in these settings, and the way back into the group (fewer
  // opening times) stays open while the group's vault binds.
  const BindendSlot slot = bindend_slot(t.boek, s, zone, nu);
  const Staat& bindt = slot.staat();
  b.slot.reden = slot_reden(bindt, nu, zone);
  b.slot.hier = slot_reden_hier(bindt, t.voorkeuren.bereik, nu, zone);
  b.slot.kluisDicht = kluis_dicht(s, nu, zone);
  b.slot.sleutelBlokkade = sleutel_blokkade(bindt, nu, zone);
  b.slot.lopendTijdvakEinde = lopend_tijdvak_einde(s.config.tijdvakken, nu, zone);
  b.slot.volgendTijdvakStart = volgend_tijdvak_start(s.config.tijdvakken, nu, zone);
  b.slot.vangnetActief = s.config.vangnet;
  b.meestartenVast = meestarten_vast(bindt, nu);
  // The text is kept as an owned string so that the `BeeldTijd`, and with it the mark, can be
  // stored and compared after this call.
  if (const auto vast = bijwerk_blokkade_tekst(stop_blokkade(t, nu))) b.bijwerkenVast = std::string(*vast);
  return b;
}

// The pointer members (`staat`, `bureaublad`, `voorkeuren`, `sync.apparaten`, `sync.verzoek`,
// `bijwerken`) point into `t`, and `blijftHier` is kept as given. Both must outlive the returned
// record and its serialisation.
Beeld maak_beeld(const Toestand& t, const BeeldTijd& tijd, std::int64_t klok_verschil, const std::vector<std::string_view>* blijftHier) {
  const Staat& s = t.kern.staat;
  Beeld b;
  b.staat = &s;
  b.statusRegel = tijd.statusRegel;
  b.vlamSchaal = vlam_schaal(s.streak);
  b.dagSleutel = dag_sleutel(tijd.vandaag);
  // Without an entry for today, `vandaag` keeps its default figures.
  if (const auto vandaag = s.stats.find(b.dagSleutel); vandaag != s.stats.end()) b.vandaag = vandaag->second;
  b.dagReeks = dag_reeks(s.stats, tijd.vandaag);
  b.langsteDagReeks = langste_dag_reeks(s.stats);
  // The total counts focus minutes of every entry, including days with zero rounds and keys that
  // are not dates; only the best-day choice skips zero-round days.
  for (const auto& [dag, d] : s.stats) {
    b.totaalFocusMinuten = plus_sat(b.totaalFocusMinuten, d.focusMinutes);
    if (d.rounds <= 0) continue;
    // Because of `>=` on a map ordered by key, the last key wins when round counts are equal.
    // Example: 3 rounds on two days in one month, on the 1st and the 5th, gives the 5th as best
    // day.
    if (!b.besteDag || d.rounds >= b.besteDag->rondes) b.besteDag = BesteDag{dag, d.rounds, d.focusMinutes};
  }
  b.scrollActief = tijd.scrollActief;
  b.pauzeActief = tijd.pauzeActief;
  // Integer division truncates toward zero. So -61 s gives -1 minute, -59 s gives 0, and 119 s
  // gives 1.
  b.tegoedMinuten = s.tegoedSeconds / 60;
  b.verdientTegoed = s.config.slotModus == SlotModus::verdienen;
  b.haardBekend = heeft_haard(s);
  b.chipsInGebruik = !s.knownRoles.empty();
  // Manual marking is offered when strict chips are off, or when no role is known yet even with
  // strict chips on.
  b.handmatig = !s.config.strictChips || s.knownRoles.empty();

  b.slot = tijd.slot;
  // This is set after copying the time values because it comes from today's figures; `beeld_tijd`
  // leaves it at zero.
  b.slot.sommenVoorSleutel = sommen_voor_sleutel(b.vandaag.sleutels);

  b.week = dag_rijen(s.stats, tijd.vandaag, 0, 7);
  b.bureaublad = &t.bureaublad;
  // The register is given the current site list before its version is read, so that the version
  // read next belongs to this list.
  t.siteRegister.volg(t.bureaublad.sites);
  b.sitesVersie = sites_versie(t.siteRegister.versie());
  b.sitesAantal = static_cast<std::int64_t>(t.bureaublad.sites.size());
  // Only the display names of the browsers go out; their executable names are dropped.
  for (const auto& [exe, naam] : t.blindeBrowsers) b.toestemmingNodig.push_back(naam);
  b.voorkeuren = &t.voorkeuren;

  b.sync.gekoppeld = t.boek.koppeling.has_value();
  b.sync.status = sync_status(t);
  b.sync.apparaten = &t.boek.apparaten;
  b.sync.laatsteSync = t.boek.laatsteSync;
  b.sync.wachtend = static_cast<std::int64_t>(t.boek.wachtrij.size());
  // The request is null when none is pending. The document shows only its code and expiry.
  b.sync.verzoek = t.lopendVerzoek ? &*t.lopendVerzoek : nullptr;
  b.sync.blijftHier = blijftHier;

  b.klokVerschil = klok_verschil;
  b.meestartenVast = tijd.meestartenVast;
  b.bijwerken = &t.bijwerken;
  b.bijwerkenVast = tijd.bijwerkenVast;
  b.nietBewaard = t.bewarenMislukt;
  return b;
}

// A shorthand that first computes the time values at `nu`.
Beeld maak_beeld(const Toestand& t, Tijd nu, std::int64_t klok_verschil, const std::vector<std::string_view>* blijftHier) {
  return maak_beeld(t, beeld_tijd(t, nu), klok_verschil, blijftHier);
}

// The result is the run id, a hyphen and the decimal version. Version 2 gives the 16 hex
// characters, then "-2".
std::string sites_versie(std::uint64_t versie) { return tekst("{}-{}", run_id(), versie); }

std::optional<std::uint64_t> lees_sites_versie(std::string_view tekst_) {
  const std::string_view run = run_id();
  // The text is rejected when it is too short to hold the id, a hyphen and at least one digit,
  // when it starts with another run's id, or when the character after the id is not a hyphen.
  if (tekst_.size() <= run.size() + 1 || !tekst_.starts_with(run) || tekst_[run.size()] != '-') return std::nullopt;
  const std::string_view getal = tekst_.substr(run.size() + 1);
  std::uint64_t versie = 0;
  const auto [einde, fout] = std::from_chars(getal.data(), getal.data() + getal.size(), versie);
  // `from_chars` must use the whole rest of the text. Trailing characters, a sign or a value too
  // large for 64 bits all give none.
  if (fout != std::errc{} || einde != getal.data() + getal.size()) return std::nullopt;
  return versie;
}

BeeldMerk beeld_merk(const Toestand& t, Tijd nu, std::int64_t klok_verschil) {
  return BeeldMerk{t.wijzigingen, klok_verschil, beeld_tijd(t, nu)};
}

Uitkomst<std::string> bouw_beeld_tekst(const Toestand& t, const BeeldMerk& merk, const std::vector<std::string_view>* blijftHier) {
  auto document = beeld_naar_json(maak_beeld(t, merk.tijd, merk.klokVerschil, blijftHier));
  if (!document) return Fout{document.fout()};
  return json_tekst(*document);
}

Uitkomst<std::string> bouw_beeld_tekst(const Toestand& t, const BeeldMerk& merk, DagenTekst<Json>& dagen,
                                       const std::vector<std::string_view>* blijftHier) {
  // The document is built without day figures, so its `staat.stats` holds null. That null is then
  // replaced by text from `dagen`, which writes again only the days that changed since its last
  // call.
  auto document = beeld_document(maak_beeld(t, merk.tijd, merk.klokVerschil, blijftHier), false);
  if (!document) return Fout{document.fout()};
  const std::string stats = dagen.schrijf(t.kern.staat.stats);
  // The stats text is spliced into the state object first, and the state text is then spliced into
  // the whole document in place of its `staat` member.
  const std::string staat = json_tekst_met((*document)["staat"], {{"stats", stats}});
  return json_tekst_met(*document, {{"staat", staat}});
}

Uitkomst<std::string> beeld_tekst(const Toestand& t, Tijd nu, std::int64_t klok_verschil, const std::vector<std::string_view>* blijftHier) {
  const BeeldMerk merk = beeld_merk(t, nu, klok_verschil);
  // The stored text is returned only for an equal mark, meaning the same change count, the same
  // clock offset and equal time values.
  if (t.beeldMerk == merk) return t.laatsteBeeld;
  return bouw_beeld_tekst(t, merk, blijftHier);
}

Uitkomst<Json> beeld_naar_json(const Beeld& b) { return beeld_document(b, true); }

namespace {

// With `met_stats` false the day figures of the state hold null, in their place.
Uitkomst<Json> beeld_document(const Beeld& b, bool met_stats) {
  // Any `std::exception` thrown while building, for instance by the JSON library, becomes a `Fout`
  // carrying its message, so callers receive a failed `Uitkomst` instead of an exception.
  try {
    Json uit;
    // `b` must come from `maak_beeld`: the state, desktop, preferences, device list and update
    // pointers are dereferenced below without a check.
    uit["staat"] = staat_json<Json>(*b.staat, met_stats);
    uit["statusRegel"] = b.statusRegel;
    uit["vlamSchaal"] = b.vlamSchaal;
    uit["vandaag"] = dagstats_json<Json>(b.vandaag);
    uit["dagSleutel"] = b.dagSleutel;
    uit["dagReeks"] = b.dagReeks;
    uit["langsteDagReeks"] = b.langsteDagReeks;
    uit["besteDag"] = b.besteDag ? Json{{"dag", b.besteDag->dag},
                                        {"rondes", b.besteDag->rondes},
                                        {"focusMinuten", b.besteDag->focusMinuten}}
                                 : Json(nullptr);
    uit["totaalFocusMinuten"] = b.totaalFocusMinuten;
    uit["scrollActief"] = b.scrollActief;
    uit["pauzeActief"] = b.pauzeActief;
    uit["tegoedMinuten"] = b.tegoedMinuten;
    uit["verdientTegoed"] = b.verdientTegoed;
    uit["haardBekend"] = b.haardBekend;
    uit["chipsInGebruik"] = b.chipsInGebruik;
    uit["handmatig"] = b.handmatig;
    uit["slot"] = {{"reden", slotreden_json(b.slot.reden)},
                   {"hier", slotreden_json(b.slot.hier)},
                   {"kluisDicht", b.slot.kluisDicht},
                   {"sleutelBlokkade", blokkade_json(b.slot.sleutelBlokkade)},
                   {"sommenVoorSleutel", b.slot.sommenVoorSleutel},
                   {"lopendTijdvakEinde", tijd_of_null(b.slot.lopendTijdvakEinde)},
                   {"volgendTijdvakStart", tijd_of_null(b.slot.volgendTijdvakStart)},
                   {"vangnetActief", b.slot.vangnetActief}};
    Json week = Json::array();
    for (const auto& rij : b.week) {
      week.push_back({{"dag", rij.dag},
                      {"letter", rij.letter},
                      {"rondes", rij.rondes},
                      {"focusMinuten", rij.focusMinuten},
                      {"vandaag", rij.vandaag}});
    }
    uit["week"] = std::move(week);
    // The site rules travel apart (the command sites_lijst), and only when they changed: the
    // version tells the page whether the rows it holds are current.
    uit["bureaublad"] = {{"appsMacos", apps_json(b.bureaublad->appsMacos)},
                         {"appsWindows", apps_json(b.bureaublad->appsWindows)},
                         {"sitesVersie", b.sitesVersie},
                         {"sitesAantal", b.sitesAantal}};
    // "apps" repeats the Windows app list at the top level, next to the per-platform lists under
    // "bureaublad".
    uit["apps"] = apps_json(b.bureaublad->appsWindows);
    uit["toestemmingNodig"] = b.toestemmingNodig;
    const Voorkeuren& v = *b.voorkeuren;
    uit["voorkeuren"] = {{"bereik", bereik_tekst(v.bereik)},     {"ingewerkt", v.ingewerkt},
                         {"apparaatNaam", v.apparaatNaam},       {"tijdInMenubalk", v.tijdInMenubalk},
                         {"zwevendeVlam", v.zwevendeVlam},       {"meldingen", v.meldingen},
                         {"sneltoets", v.sneltoets}};
    Json apparaten = Json::array();
    for (const auto& a : *b.sync.apparaten) {
      apparaten.push_back({{"id", a.id},
                           {"naam", a.naam},
                           {"platform", a.platform},
                           {"gezien", a.gezien},
                           {"live", a.live},
                           {"ik", a.ik}});
    }
    uit["sync"] = {{"gekoppeld", b.sync.gekoppeld},
                   {"status", b.sync.status},
                   {"apparaten", std::move(apparaten)},
                   {"laatsteSync", tijd_of_null(b.sync.laatsteSync)},
                   {"wachtend", b.sync.wachtend},
                   {"blijftHier", namen_json(b.sync.blijftHier)},
                   {"verzoek", b.sync.verzoek ? Json{{"code", b.sync.verzoek->code},
                                                     {"verloopt", b.sync.verzoek->verloopt}}
                                              : Json(nullptr)}};
    // Apart from the version and the clock offset, these values are fixed: the platform is
    // windows, and the trial and disk-image flags are false.
    uit["app"] = {{"versie", kPakketVersie},
                  {"platform", "windows"},
                  {"proef", false},
                  {"vanSchijfkopie", false},
                  {"klokVerschil", b.klokVerschil}};
    uit["meestartenVast"] = tekst_of_null(b.meestartenVast);
    // A failing save shows the fixed warning text; otherwise the field is null.
    uit["nietBewaard"] = b.nietBewaard ? Json(kNietBewaard) : Json(nullptr);
    const BijwerkStand& w = *b.bijwerken;
    // "kan" follows whether an update list is available, while "zelf" is always true. The
    // remaining fields mirror the update status, with null for any value that is absent.
    uit["bijwerken"] = {{"kan", heeft_updatelijst()},
                        {"zelf", true},
                        {"pagina", eerste_downloadplek()},
                        {"stand", fase_tekst(w.stand)},
                        {"versie", tekst_of_null(w.versie)},
                        {"nieuw", tekst_of_null(w.nieuw)},
                        {"procent", w.procent ? Json(*w.procent) : Json(nullptr)},
                        {"fout", tekst_of_null(w.fout)},
                        {"gekeken", tijd_of_null(w.gekeken)},
                        {"vast", tekst_of_null(b.bijwerkenVast)}};
    return uit;
  } catch (const std::exception& fout) {
    return Fout{fout.what()};
  }
}

}  // namespace
}  // namespace torvel
