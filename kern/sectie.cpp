/*
 * Reads the shared sections off the local state as JSON and applies received section values back
 * onto a state. The writers always emit every member in a fixed shape. The readers are built on
 * lid_van and geheel_getal: they accept missing or mistyped members and take only what has the
 * expected form. sectie_waarde and pas_sectie_toe dispatch on the section name, and
 * sectie_gewijzigd compares a freshly made value with the stored base entry. The seen-lists of
 * round and unlock starts are merged through gezien_samen, which sorts them, removes duplicates
 * and keeps only the latest kGezienMax.
 */
#include "kern/sectie.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "kern/gezien.h"
#include "kern/reken.h"
#include "kern/staat_json.h"

namespace torvel {

namespace {

// An absent time is written as an explicit null, so the member is always present in the section
// value.
Json tijd_json(const OptTijd& t) { return t ? Json(*t) : Json(nullptr); }

Json tijden_json(const std::vector<Tijd>& tijden) {
  Json uit = Json::array();
  for (const Tijd t : tijden) uit.push_back(t);
  return uit;
}

// A seen-list with the present ones of `extra` added.
std::vector<Tijd> gezien_met(const std::vector<Tijd>& lijst, std::initializer_list<OptTijd> extra) {
  std::vector<Tijd> erbij;
  for (const OptTijd& t : extra) {
    if (t) erbij.push_back(*t);
  }
  return gezien_samen(lijst, erbij);
}

// The enumerated value whose text is exactly the member's text; none for anything else.
template <typename E, typename Tekst>
std::optional<E> enum_uit(const Json& waarde, std::initializer_list<E> waarden, Tekst tekst_van) {
  if (!waarde.is_string()) return std::nullopt;
  const auto& s = waarde.get_ref<const std::string&>();
  for (const E e : waarden) {
    if (tekst_van(e) == s) return e;
  }
  return std::nullopt;
}

std::optional<AppRef> app_uit_json(const Json& e) {
  if (e.is_array()) {
    // The array form must be exactly [id, naam] as two strings; any other length or type rejects
    // the entry.
    if (e.size() != 2 || !e[0].is_string() || !e[1].is_string()) return std::nullopt;
    return AppRef{e[0].get<std::string>(), e[1].get<std::string>()};
  }
  if (!e.is_object()) return std::nullopt;
  AppRef app;
  // In the object form a missing member leaves its field default-constructed, while a member of
  // the wrong type rejects the whole entry.
  for (auto [sleutel, doel] : {std::pair{"id", &app.id}, std::pair{"naam", &app.naam}}) {
    const auto it = e.find(sleutel);
    if (it == e.end()) continue;
    if (!it->is_string()) return std::nullopt;
    *doel = it->get<std::string>();
  }
  return app;
}

Json sessie_json(const Staat& s, Tijd now) {
  OptTijd start;
  OptTijd einde;
  OptTijd pauze;
  // Only the times that belong to the current phase are written. A burning round gives its start
  // and end, a waiting reward only the start of the last round, and a flame at the hearth only a
  // pause that has not yet ended at `now`. An elapsed pause is written as null.
  switch (s.phase) {
    case Fase::burning:
      start = s.roundStartedAt;
      einde = s.roundEndsAt;
      break;
    case Fase::awaitingHearth:
      start = s.laatsteRondeStart;
      break;
    case Fase::atHearth:
      if (s.pauseEndsAt && *s.pauseEndsAt > now) pauze = s.pauseEndsAt;
      break;
    case Fase::carried:
      break;
  }
  Json uit = Json::object();
  uit["fase"] = std::string(fase_tekst(s.phase));
  uit["rondeStart"] = tijd_json(start);
  uit["rondeEinde"] = tijd_json(einde);
  uit["pauzeEinde"] = tijd_json(pauze);
  uit["reeks"] = s.streak;
  uit["doelDag"] = s.lastGoalCelebrationDay ? Json(*s.lastGoalCelebrationDay) : Json(nullptr);
  // The seen-list also includes the start of the running or waiting round, so a receiver learns it
  // even before it enters rondesGezien.
  uit["rondes"] = tijden_json(rondes_gezien(s));
  return uit;
}

Json scroll_json(const Staat& s) {
  Json uit = Json::object();
  uit["start"] = tijd_json(s.scrollStartedAt);
  uit["einde"] = tijd_json(s.scrollEndsAt);
  uit["sessies"] = tijden_json(sessies_gezien(s));
  return uit;
}

Json config_sectie_json(const Config& c) {
  // Each opening time is written with all four members, so tijdvak_uit_json on another device
  // accepts it.
  Json vakken = Json::array();
  for (const Tijdvak& t : c.tijdvakken) {
    Json vak = Json::object();
    vak["id"] = t.id;
    vak["dagen"] = Json::array();
    for (const std::uint8_t d : t.dagen) vak["dagen"].push_back(static_cast<std::int64_t>(d));
    vak["start"] = t.startMinuut;
    vak["einde"] = t.eindMinuut;
    vakken.push_back(std::move(vak));
  }
  Json uit = Json::object();
  uit["focusMinuten"] = c.focusMinutes;
  uit["kortePauze"] = c.shortBreakMinutes;
  uit["langePauze"] = c.longBreakMinutes;
  uit["verdienMinuten"] = c.earnMinutes;
  uit["dagdoel"] = c.dailyGoal;
  uit["strikt"] = c.strictChips;
  uit["slotModus"] = std::string(slotmodus_tekst(c.slotModus));
  uit["tijdvakken"] = std::move(vakken);
  uit["uitweg"] = std::string(uitweg_tekst(c.uitweg));
  uit["sleutelMinuten"] = c.sleutelMinuten;
  uit["vangnet"] = c.vangnet;
  return uit;
}

Json apps_json(const std::vector<AppRef>& apps) {
  Json uit = Json::array();
  // Apps are always written in the object form, although app_uit_json also reads the two-text
  // array form.
  for (const AppRef& a : apps) uit.push_back(Json{{"id", a.id}, {"naam", a.naam}});
  return uit;
}

Json bureaublad_sectie_json(const Bureaublad& b) {
  Json uit = Json::object();
  uit["sites"] = b.sites;
  uit["apps"] = Json{{"macos", apps_json(b.appsMacos)}, {"windows", apps_json(b.appsWindows)}};
  return uit;
}

void pas_sessie_toe(const Json& w, Staat& s) {
  // "atHearth" is left out of the list because it is the fallback: a missing, unknown or mistyped
  // phase also reads as the hearth.
  const Fase fase = enum_uit(lid_van(w, "fase"), {Fase::carried, Fase::burning, Fase::awaitingHearth}, fase_tekst)
                        .value_or(Fase::atHearth);
  const OptTijd start = geheel_getal(lid_van(w, "rondeStart"));
  const OptTijd einde = geheel_getal(lid_van(w, "rondeEinde"));
  // All phase-dependent times are cleared first, so a time from the previous phase cannot survive
  // into the new one.
  s.pauseEndsAt.reset();
  s.roundStartedAt.reset();
  s.roundEndsAt.reset();
  s.laatsteRondeStart.reset();
  s.phase = fase;
  switch (fase) {
    case Fase::atHearth:
      s.pauseEndsAt = geheel_getal(lid_van(w, "pauzeEinde"));
      break;
    case Fase::carried:
      break;
    case Fase::burning:
      // A burning round needs both times. Without them the phase falls back to the hearth, so
      // roundEndsAt is never absent while the phase is burning.
      if (start && einde) {
        s.roundStartedAt = start;
        s.roundEndsAt = einde;
        s.laatsteRondeStart = start;
      } else {
        s.phase = Fase::atHearth;
      }
      break;
    case Fase::awaitingHearth:
      // A waiting reward takes the start even when it is absent; no end or pause is set for this
      // phase.
      s.laatsteRondeStart = start;
      break;
  }
  // A missing or mistyped streak reads as 0, and a negative one is raised to 0.
  s.streak = std::max<std::int64_t>(geheel_getal(lid_van(w, "reeks")).value_or(0), 0);
  const Json& dag = lid_van(w, "doelDag");
  s.lastGoalCelebrationDay = dag.is_string() ? std::optional<std::string>(dag.get<std::string>()) : std::nullopt;
  // The received list is merged with the received round start, so a round seen only as running is
  // still recorded.
  s.rondesGezien = tijden_uit_json(w, "rondes", start);
}

void pas_scroll_toe(const Json& w, Staat& s) {
  s.scrollStartedAt = geheel_getal(lid_van(w, "start"));
  s.scrollEndsAt = geheel_getal(lid_van(w, "einde"));
  // As with rounds, the running unlock's start joins the received list.
  s.sessiesGezien = tijden_uit_json(w, "sessies", s.scrollStartedAt);
}

void pas_config_toe(const Json& w, Config& c) {
  // Each integer setting changes only when the value reads as an integer; other settings keep
  // their current value.
  for (auto [sleutel, veld] :
       {std::pair{"focusMinuten", &c.focusMinutes}, std::pair{"kortePauze", &c.shortBreakMinutes},
        std::pair{"langePauze", &c.longBreakMinutes}, std::pair{"verdienMinuten", &c.earnMinutes},
        std::pair{"dagdoel", &c.dailyGoal}, std::pair{"sleutelMinuten", &c.sleutelMinuten}}) {
    if (const auto g = geheel_getal(lid_van(w, sleutel))) *veld = *g;
  }
  for (auto [sleutel, veld] : {std::pair{"strikt", &c.strictChips}, std::pair{"vangnet", &c.vangnet}}) {
    const Json& v = lid_van(w, sleutel);
    // A setting that is not a boolean, such as 1 or "true", leaves the field as it was.
    if (v.is_boolean()) *veld = v.get<bool>();
  }
  if (const auto m = enum_uit(lid_van(w, "slotModus"), {SlotModus::verdienen, SlotModus::schema}, slotmodus_tekst)) {
    c.slotModus = *m;
  }
  if (const auto u = enum_uit(lid_van(w, "uitweg"), {Uitweg::sommen, Uitweg::streng, Uitweg::kluis}, uitweg_tekst)) {
    c.uitweg = *u;
  }
  const Json& vakken = lid_van(w, "tijdvakken");
  // Opening times are replaced only by an array. An empty array clears them, and unreadable
  // entries are dropped.
  if (vakken.is_array()) c.tijdvakken = tijdvakken_uit_json(vakken);
  // Normalising runs even when nothing was taken, so the config always ends up normalised.
  normaliseer_config(c);
}

void pas_bureaublad_toe(const Json& w, Bureaublad& b) {
  const Json& sites = lid_van(w, "sites");
  // Sites are replaced only by an array, and non-text elements are dropped from it.
  if (sites.is_array()) {
    b.sites.clear();
    for (const Json& s : sites) {
      if (s.is_string()) b.sites.push_back(s.get<std::string>());
    }
  }
  // Each platform's app list is replaced only when every one of its entries is valid; otherwise
  // the old list stays.
  if (auto apps = apps_uit_json(w, "macos")) b.appsMacos = std::move(*apps);
  if (auto apps = apps_uit_json(w, "windows")) b.appsWindows = std::move(*apps);
}

void pas_rollen_toe(const Json& w, Staat& s) {
  const Json& rollen = lid_van(w, "rollen");
  // A missing or non-array value leaves the known roles untouched; an array replaces them, keeping
  // only the texts.
  if (!rollen.is_array()) return;
  s.knownRoles.clear();
  for (const Json& r : rollen) {
    if (r.is_string()) s.knownRoles.insert(r.get<std::string>());
  }
}

}  // namespace

std::optional<std::int64_t> geheel_getal(const Json& waarde) {
  // Unsigned values above the i64 maximum are capped rather than wrapping into negatives.
  if (waarde.is_number_unsigned()) {
    const auto u = waarde.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(kI64Max) ? kI64Max : static_cast<std::int64_t>(u);
  }
  if (waarde.is_number_integer()) return waarde.get<std::int64_t>();
  // std::round rounds halves away from zero, so 2.5 reads as 3 and -2.5 as -3; naar_i64 then
  // brings the result into the i64 range.
  if (waarde.is_number_float()) return naar_i64(std::round(waarde.get<double>()));
  return std::nullopt;
}

const Json& lid_van(const Json& waarde, std::string_view sleutel) {
  // A static null gives the returned reference a lifetime beyond the call when the member is
  // missing.
  static const Json kGeen;
  if (!waarde.is_object()) return kGeen;
  const auto it = waarde.find(std::string(sleutel));
  return it == waarde.end() ? kGeen : *it;
}

std::vector<Tijd> tijden_uit_json(const Json& waarde, std::string_view sleutel, OptTijd extra) {
  std::vector<Tijd> tijden;
  const Json& lijst = lid_van(waarde, sleutel);
  if (lijst.is_array()) {
    for (const Json& e : lijst) {
      if (const auto t = geheel_getal(e)) tijden.push_back(*t);
    }
  }
  // `extra` is added even when there is no array, so the result is then just `extra`, or empty.
  return gezien_met(tijden, {extra});
}

std::optional<Tijdvak> tijdvak_uit_json(const Json& waarde) {
  const Json& id = lid_van(waarde, "id");
  const Json& dagen = lid_van(waarde, "dagen");
  const auto start = geheel_getal(lid_van(waarde, "start"));
  const auto einde = geheel_getal(lid_van(waarde, "einde"));
  // All four members must have the right form, and any one failing drops the whole opening time.
  if (!id.is_string() || !dagen.is_array() || !start || !einde) return std::nullopt;
  Tijdvak vak{.id = id.get<std::string>(), .dagen = {}, .startMinuut = *start, .eindMinuut = *einde};
  for (const Json& d : dagen) {
    // Only integer JSON numbers count as days, so 2.0 is skipped even though it would read as 2.
    // Days outside 1 to 7 are dropped, and repeated days collapse in the set.
    if (!d.is_number_integer()) continue;
    const auto dag = geheel_getal(d);
    if (dag && *dag >= 1 && *dag <= 7) vak.dagen.insert(static_cast<std::uint8_t>(*dag));
  }
  return vak;
}

std::vector<Tijdvak> tijdvakken_uit_json(const Json& lijst) {
  std::vector<Tijdvak> vakken;
  if (!lijst.is_array()) return vakken;
  for (const Json& e : lijst) {
    if (auto vak = tijdvak_uit_json(e)) vakken.push_back(std::move(*vak));
  }
  return vakken;
}

std::optional<std::vector<AppRef>> apps_uit_json(const Json& waarde, std::string_view sleutel) {
  const Json& apps = lid_van(waarde, "apps");
  // A missing `apps` object or a missing platform member gives none, which tells the caller to
  // keep its list rather than clear it.
  if (!apps.is_object() || !apps.contains(std::string(sleutel))) return std::nullopt;
  const Json& lijst = lid_van(apps, sleutel);
  if (!lijst.is_array()) return std::nullopt;
  std::vector<AppRef> uit;
  for (const Json& e : lijst) {
    auto app = app_uit_json(e);
    // One bad entry discards the entries already read, so a list is never taken in part.
    if (!app) return std::nullopt;
    uit.push_back(std::move(*app));
  }
  return uit;
}

std::optional<Json> sectie_waarde(std::string_view naam, const Staat& staat, const Bureaublad& bureaublad, Tijd now) {
  if (naam == "sessie") return sessie_json(staat, now);
  if (naam == "scroll") return scroll_json(staat);
  if (naam == "config") return config_sectie_json(staat.config);
  // The sleutel and vangnet sections are single-member objects whose time may be null.
  if (naam == "sleutel") return Json{{"vanaf", tijd_json(staat.volgendeSleutelVanaf)}};
  if (naam == "vangnet") return Json{{"uitVanaf", tijd_json(staat.vangnetUitVanaf)}};
  if (naam == "bureaublad") return bureaublad_sectie_json(bureaublad);
  // rollen is only received, so it has no value here and sectie_gewijzigd never reports it.
  return std::nullopt;
}

bool sectie_gewijzigd(const std::map<std::string, Basis>& basis, std::string_view naam, const Staat& staat,
                      const Bureaublad& bureaublad, Tijd now) {
  const auto waarde = sectie_waarde(naam, staat, bureaublad, now);
  // A name without a section value is never reported as changed.
  return waarde && wijkt_af_van_basis(basis, naam, *waarde);
}

bool wijkt_af_van_basis(const std::map<std::string, Basis>& basis, std::string_view naam, const Json& waarde) {
  const auto it = basis.find(std::string(naam));
  // A section without a base entry has never been agreed, so it always counts as changed.
  return it == basis.end() || !zelfde_inhoud(waarde, it->second.w);
}

void pas_sectie_toe(std::string_view naam, const Json& waarde, Staat& staat, Bureaublad& bureaublad) {
  if (naam == "sessie") {
    pas_sessie_toe(waarde, staat);
  } else if (naam == "scroll") {
    pas_scroll_toe(waarde, staat);
  } else if (naam == "config") {
    pas_config_toe(waarde, staat.config);
  } else if (naam == "rollen") {
    pas_rollen_toe(waarde, staat);
  } else if (naam == "sleutel") {
    staat.volgendeSleutelVanaf = geheel_getal(lid_van(waarde, "vanaf"));
  } else if (naam == "vangnet") {
    staat.vangnetUitVanaf = geheel_getal(lid_van(waarde, "uitVanaf"));
  } else if (naam == "bureaublad") {
    pas_bureaublad_toe(waarde, bureaublad);
  }
}

void neem_staat_over(std::string_view naam, Staat& staat, Bureaublad& bureaublad, const Staat& kopie,
                     const Bureaublad& kopieBureaublad, bool tijdperkNieuw) {
  // The later day is taken before `staat` is overwritten, because the assignment below discards
  // the local day.
  auto later = latere_dag(staat.lastGoalCelebrationDay, kopie.lastGoalCelebrationDay);
  staat = kopie;
  bureaublad = kopieBureaublad;
  // Only a sessie value within the same epoch keeps the later celebration day; for every other
  // section, or a new epoch, the copy's day stands.
  if (naam == "sessie" && !tijdperkNieuw) staat.lastGoalCelebrationDay = std::move(later);
}

std::vector<Tijd> rondes_gezien(const Staat& staat) {
  // Both round starts are offered; when they are equal, the duplicate is removed by the merge.
  return gezien_met(staat.rondesGezien, {staat.roundStartedAt, staat.laatsteRondeStart});
}

std::vector<Tijd> sessies_gezien(const Staat& staat) {
  return gezien_met(staat.sessiesGezien, {staat.scrollStartedAt});
}

std::vector<Tijd> gezien_samen(const std::vector<Tijd>& a, const std::vector<Tijd>& b) {
  std::vector<Tijd> uit(a);
  uit.insert(uit.end(), b.begin(), b.end());
  // std::unique removes only adjacent duplicates, so the sort must come first.
  std::sort(uit.begin(), uit.end());
  uit.erase(std::unique(uit.begin(), uit.end()), uit.end());
  // The earliest entries are dropped: with a cap of 8, ten distinct times keep the last eight.
  if (uit.size() > kGezienMax) uit.erase(uit.begin(), uit.end() - kGezienMax);
  return uit;
}

std::optional<std::string> latere_dag(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a) return b;
  if (!b) return a;
  // Day keys are compared as plain strings; when they are equal, `a` is returned.
  return *a < *b ? b : a;
}

}  // namespace torvel
