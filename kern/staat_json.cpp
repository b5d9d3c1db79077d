/*
 * Binds each core record and enum to its JSON form in both directions. The *_vorm functions build
 * reader descriptions once, as function-local statics, from member pointers and the shared name
 * tables. The *_json templates write the same keys back, turning enums into their table texts and
 * absent times into null. The enum tables serve both reading and writing, so both use the same
 * pairs. DagenTekst writes the per-day figures as text, reusing the text of leading entries that
 * have not changed since its last call.
 */
#include "kern/staat_json.h"

#include <iterator>

#include <nlohmann/json.hpp>

namespace torvel {

namespace {

// Text and value pairs in enum order; the first pair doubles as naam_van's fallback.
const std::vector<std::pair<std::string_view, Fase>> kFasen = {
    {"atHearth", Fase::atHearth}, {"carried", Fase::carried}, {"burning", Fase::burning},
    {"awaitingHearth", Fase::awaitingHearth}};
const std::vector<std::pair<std::string_view, SlotModus>> kModi = {{"verdienen", SlotModus::verdienen},
                                                                   {"schema", SlotModus::schema}};
const std::vector<std::pair<std::string_view, Uitweg>> kUitwegen = {
    {"sommen", Uitweg::sommen}, {"streng", Uitweg::streng}, {"kluis", Uitweg::kluis}};
const std::vector<std::pair<std::string_view, Bereik>> kBereiken = {{"altijd", Bereik::altijd},
                                                                    {"ronde", Bereik::ronde}};

// Linear search of the table by value; a value with no entry, such as an out-of-range cast, gets
// the first pair's text, so such a Fase writes as atHearth.
template <typename E>
std::string_view naam_van(const std::vector<std::pair<std::string_view, E>>& tabel, E waarde) {
  for (const auto& [naam, w] : tabel) {
    if (w == waarde) return naam;
  }
  return tabel.front().first;
}

template <typename J>
J tijd_of_null(const OptTijd& t) {
  // J(nullptr) is the library's null value, so an absent time still writes its key.
  return t ? J(*t) : J(nullptr);
}

// Produces an array even for an empty list, so an empty collection writes as [] and never as null;
// element maps each item to J.
template <typename J, typename Lijst, typename Fn>
J lijst_json(const Lijst& lijst, Fn element) {
  J uit = J::array();
  for (const auto& e : lijst) uit.push_back(element(e));
  return uit;
}

}  // namespace

std::string_view fase_tekst(Fase fase) { return naam_van(kFasen, fase); }
std::string_view slotmodus_tekst(SlotModus modus) { return naam_van(kModi, modus); }
std::string_view uitweg_tekst(Uitweg uitweg) { return naam_van(kUitwegen, uitweg); }
std::string_view bereik_tekst(Bereik bereik) { return naam_van(kBereiken, bereik); }

// Built once on the first call; every later call returns the same object, which config_vorm and
// staat_vorm keep by reference through std::cref.
const EnumVorm<Fase>& fase_vorm() {
  static const auto vorm = EnumVorm<Fase>::soepel(kFasen, Fase::atHearth);
  return vorm;
}
const EnumVorm<SlotModus>& slotmodus_vorm() {
  static const auto vorm = EnumVorm<SlotModus>::soepel(kModi, SlotModus::verdienen);
  return vorm;
}
const EnumVorm<Uitweg>& uitweg_vorm() {
  static const auto vorm = EnumVorm<Uitweg>::soepel(kUitwegen, Uitweg::sommen);
  return vorm;
}
const EnumVorm<Bereik>& bereik_vorm() {
  // No default is passed here, unlike the three lenient readers above.
  static const EnumVorm<Bereik> vorm("Bereik", kBereiken);
  return vorm;
}

const RecordVorm<Tijdvak>& tijdvak_vorm() {
  static const RecordVorm<Tijdvak> vorm("Tijdvak", {verplicht(veld("id", &Tijdvak::id)),
                                                    verplicht(veld("dagen", &Tijdvak::dagen)),
                                                    verplicht(veld("startMinuut", &Tijdvak::startMinuut)),
                                                    verplicht(veld("eindMinuut", &Tijdvak::eindMinuut))});
  return vorm;
}

// The nested readers are references to the statics their functions return, so the first call of
// config_vorm also builds slotmodus_vorm, tijdvak_vorm and uitweg_vorm.
const RecordVorm<Config>& config_vorm() {
  static const RecordVorm<Config> vorm(
      "Config", {veld("focusMinutes", &Config::focusMinutes), veld("shortBreakMinutes", &Config::shortBreakMinutes),
                 veld("longBreakMinutes", &Config::longBreakMinutes), veld("earnMinutes", &Config::earnMinutes),
                 veld("dailyGoal", &Config::dailyGoal), veld("strictChips", &Config::strictChips),
                 veld("slotModus", &Config::slotModus, std::cref(slotmodus_vorm())),
                 veld("tijdvakken", &Config::tijdvakken, lijst_van(std::cref(tijdvak_vorm()))),
                 veld("uitweg", &Config::uitweg, std::cref(uitweg_vorm())),
                 veld("sleutelMinuten", &Config::sleutelMinuten), veld("vangnet", &Config::vangnet)});
  return vorm;
}

const RecordVorm<DagStats>& dagstats_vorm() {
  static const RecordVorm<DagStats> vorm(
      "DagStats", {veld("rounds", &DagStats::rounds), veld("aborted", &DagStats::aborted),
                   veld("focusMinutes", &DagStats::focusMinutes), veld("earnedMinutes", &DagStats::earnedMinutes),
                   veld("spentMinutes", &DagStats::spentMinutes), veld("sleutels", &DagStats::sleutels)});
  return vorm;
}

// The config member nests config_vorm, and stats goes through map_van over dagstats_vorm with the
// day keys as map keys.
const RecordVorm<Staat>& staat_vorm() {
  static const RecordVorm<Staat> vorm(
      "Staat",
      {veld("phase", &Staat::phase, std::cref(fase_vorm())), veld("pauseEndsAt", &Staat::pauseEndsAt),
       veld("roundStartedAt", &Staat::roundStartedAt), veld("roundEndsAt", &Staat::roundEndsAt),
       veld("scrollStartedAt", &Staat::scrollStartedAt), veld("scrollEndsAt", &Staat::scrollEndsAt),
       veld("streak", &Staat::streak), veld("tegoedSeconds", &Staat::tegoedSeconds),
       veld("totalRounds", &Staat::totalRounds), veld("stats", &Staat::stats, map_van(std::cref(dagstats_vorm()))),
       veld("knownRoles", &Staat::knownRoles), veld("config", &Staat::config, std::cref(config_vorm())),
       veld("lastGoalCelebrationDay", &Staat::lastGoalCelebrationDay),
       veld("volgendeSleutelVanaf", &Staat::volgendeSleutelVanaf), veld("vangnetUitVanaf", &Staat::vangnetUitVanaf),
       veld("laatsteRondeStart", &Staat::laatsteRondeStart), veld("rondesGezien", &Staat::rondesGezien),
       veld("sessiesGezien", &Staat::sessiesGezien)});
  return vorm;
}

const RecordVorm<AppRef>& appref_vorm() {
  static const RecordVorm<AppRef> vorm("AppRef", {veld("id", &AppRef::id), veld("naam", &AppRef::naam)});
  return vorm;
}

const RecordVorm<Bureaublad>& bureaublad_vorm() {
  static const RecordVorm<Bureaublad> vorm(
      "Bureaublad", {veld("sites", &Bureaublad::sites),
                     veld("appsMacos", &Bureaublad::appsMacos, lijst_van(std::cref(appref_vorm()))),
                     veld("appsWindows", &Bureaublad::appsWindows, lijst_van(std::cref(appref_vorm())))});
  return vorm;
}

template <typename J>
J tijdvak_json(const Tijdvak& t) {
  J uit;
  uit["id"] = t.id;
  // dagen is a std::set, so the array comes out in ascending day order without duplicates, each
  // day as a number.
  uit["dagen"] = lijst_json<J>(t.dagen, [](std::uint8_t d) { return J(d); });
  uit["startMinuut"] = t.startMinuut;
  uit["eindMinuut"] = t.eindMinuut;
  return uit;
}

template <typename J>
J config_json(const Config& c) {
  J uit;
  uit["focusMinutes"] = c.focusMinutes;
  uit["shortBreakMinutes"] = c.shortBreakMinutes;
  uit["longBreakMinutes"] = c.longBreakMinutes;
  uit["earnMinutes"] = c.earnMinutes;
  uit["dailyGoal"] = c.dailyGoal;
  uit["strictChips"] = c.strictChips;
  // Enums are written as their table texts, the same ones slotmodus_vorm and uitweg_vorm read.
  uit["slotModus"] = slotmodus_tekst(c.slotModus);
  uit["tijdvakken"] = lijst_json<J>(c.tijdvakken, tijdvak_json<J>);
  uit["uitweg"] = uitweg_tekst(c.uitweg);
  uit["sleutelMinuten"] = c.sleutelMinuten;
  uit["vangnet"] = c.vangnet;
  return uit;
}

template <typename J>
J dagstats_json(const DagStats& d) {
  J uit;
  uit["rounds"] = d.rounds;
  uit["aborted"] = d.aborted;
  uit["focusMinutes"] = d.focusMinutes;
  uit["earnedMinutes"] = d.earnedMinutes;
  uit["spentMinutes"] = d.spentMinutes;
  uit["sleutels"] = d.sleutels;
  return uit;
}

template <typename J>
J staat_json(const Staat& s, bool met_stats) {
  J uit;
  uit["phase"] = fase_tekst(s.phase);
  uit["pauseEndsAt"] = tijd_of_null<J>(s.pauseEndsAt);
  uit["roundStartedAt"] = tijd_of_null<J>(s.roundStartedAt);
  uit["roundEndsAt"] = tijd_of_null<J>(s.roundEndsAt);
  uit["scrollStartedAt"] = tijd_of_null<J>(s.scrollStartedAt);
  uit["scrollEndsAt"] = tijd_of_null<J>(s.scrollEndsAt);
  uit["streak"] = s.streak;
  uit["tegoedSeconds"] = s.tegoedSeconds;
  uit["totalRounds"] = s.totalRounds;
  uit["stats"] = met_stats ? object_uit_map<J>(s.stats, dagstats_json<J>) : J(nullptr);
  uit["knownRoles"] = lijst_json<J>(s.knownRoles, [](const std::string& r) { return J(r); });
  uit["config"] = config_json<J>(s.config);
  uit["lastGoalCelebrationDay"] = s.lastGoalCelebrationDay ? J(*s.lastGoalCelebrationDay) : J(nullptr);
  uit["volgendeSleutelVanaf"] = tijd_of_null<J>(s.volgendeSleutelVanaf);
  uit["vangnetUitVanaf"] = tijd_of_null<J>(s.vangnetUitVanaf);
  uit["laatsteRondeStart"] = tijd_of_null<J>(s.laatsteRondeStart);
  // Written as stored; the sorted, no-duplicate, at-most-8 rules are not checked here.
  uit["rondesGezien"] = lijst_json<J>(s.rondesGezien, [](Tijd t) { return J(t); });
  uit["sessiesGezien"] = lijst_json<J>(s.sessiesGezien, [](Tijd t) { return J(t); });
  return uit;
}

template <typename J>
J appref_json(const AppRef& a) {
  J uit;
  uit["id"] = a.id;
  uit["naam"] = a.naam;
  return uit;
}

template <typename J>
J bureaublad_json(const Bureaublad& b) {
  J uit;
  uit["sites"] = lijst_json<J>(b.sites, [](const std::string& s) { return J(s); });
  uit["appsMacos"] = lijst_json<J>(b.appsMacos, appref_json<J>);
  uit["appsWindows"] = lijst_json<J>(b.appsWindows, appref_json<J>);
  return uit;
}

namespace {

template <typename J>
void schrijf_lid(std::string& uit, const std::string& dag, const DagStats& d) {
  // A comma goes before every member but the first in uit, so leden_ and rest each hold a
  // comma-separated list without braces.
  if (!uit.empty()) uit += ',';
  // The day key goes through json_tekst as a JSON string, so its quoting matches the full
  // writer's.
  uit += json_tekst(J(dag));
  uit += ':';
  uit += json_tekst(dagstats_json<J>(d));
}

}  // namespace

template <typename J>
std::string DagenTekst<J>::schrijf(const std::map<std::string, DagStats>& dagen) {
  auto lid = dagen.begin();
  std::size_t gelijk = 0;
  // Counts the kept entries that still lead the map unchanged, key and figures alike; it stops at
  // the first difference or at the end of either side.
  while (gelijk < bewaard_.size() && lid != dagen.end() && lid->first == bewaard_[gelijk].first &&
         lid->second == bewaard_[gelijk].second) {
    ++gelijk;
    ++lid;
  }
  // Example: kept A and B, and the map now holds A, B' and C: gelijk is 1, so both buffers are
  // emptied and A is written again from the start.
  if (gelijk < bewaard_.size()) {  // a kept day changed or went: start again
    bewaard_.clear();
    leden_.clear();
    lid = dagen.begin();
  }
  // Keep everything but the last entry, today's as a rule, which changes with every round.
  for (; lid != dagen.end() && std::next(lid) != dagen.end(); ++lid) {
    schrijf_lid<J>(leden_, lid->first, lid->second);
    bewaard_.emplace_back(lid->first, lid->second);
  }
  // rest is written again on every call, so the last entry's changes never touch the kept text.
  std::string rest;
  for (; lid != dagen.end(); ++lid) schrijf_lid<J>(rest, lid->first, lid->second);
  std::string uit;
  // Three extra bytes: the two braces and at most one joining comma.
  uit.reserve(leden_.size() + rest.size() + 3);
  uit += '{';
  uit += leden_;
  // The comma joins kept text and rest only when both are non-empty; an empty map gives {}.
  if (!leden_.empty() && !rest.empty()) uit += ',';
  uit += rest;
  uit += '}';
  return uit;
}

// The member is defined in this file, so both JSON types are instantiated here for callers
// elsewhere.
template class DagenTekst<nlohmann::ordered_json>;
template class DagenTekst<Json>;

// Instantiates every writer template for both JSON types, so other files can link against them.
#define TORVEL_SCHRIJVERS(J)                              \
  template J tijdvak_json<J>(const Tijdvak&);           \
  template J config_json<J>(const Config&);             \
  template J dagstats_json<J>(const DagStats&);         \
  template J staat_json<J>(const Staat&, bool);         \
  template J appref_json<J>(const AppRef&);             \
  template J bureaublad_json<J>(const Bureaublad&);
TORVEL_SCHRIJVERS(nlohmann::ordered_json)
TORVEL_SCHRIJVERS(Json)
#undef TORVEL_SCHRIJVERS

}  // namespace torvel
