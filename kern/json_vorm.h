#pragma once

// Typed readers declared as data, on top of the strict JsonLezer. A record is described once by
// its name and its fields in field order; the description reads it from a JSON object or from a
// JSON array of its field values:
//
//   const RecordVorm<Totalen> kTotalen("Totalen", {veld("tegoed", &Totalen::tegoed),
//                                                  veld("rondes", &Totalen::rondes)});
//   Uitkomst<Totalen> t = lees_json<Totalen>(tekst, kTotalen);
//
// Rules of every record:
// - Object form: members match field names exactly; other members are skipped with their value;
//   a member given twice is "duplicate field `{}`"; a missing field keeps the record's begin
//   value, except a required field: "missing field `{}`" once the closing brace is read.
// - Array form: the field values in field order; missing trailing values keep the begin value,
//   but a missing required one is "invalid length {}, expected struct {} with {} elements"; a
//   value after the last field is "trailing characters", or, reading a value (JsonLezer::Bron),
//   "invalid length {the array's length}, expected fewer elements in array" once the fields
//   were read.
// - Anything else is "invalid type: {}, expected struct {}". Null is accepted only where a field
//   says so (an optional field, or a raw Json value).
// - Reading starts from the begin value each time, so a record read twice (a map key given
//   twice) never mixes its two values.
// Field readers are found by type through the `lees` overloads below, or given explicitly (a
// RecordVorm, EnumVorm, lijst_van, map_van, null_of or any callable bool(JsonLezer&, T&)).
// A type can also get its own `lees` overload in its namespace; the containers then find it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kern/json.h"
#include "kern/json_lezer.h"
#include "kern/tekst.h"
#include "kern/uittreksel.h"
#include "kern/uitkomst.h"

namespace torvel {

// ---- Readers by type

bool lees(JsonLezer& l, std::int64_t& doel);   // i64
bool lees(JsonLezer& l, std::uint8_t& doel);   // 0 to 255
bool lees(JsonLezer& l, bool& doel);
bool lees(JsonLezer& l, std::string& doel);
bool lees(JsonLezer& l, Json& doel);           // any value, null included
template <typename T>
bool lees(JsonLezer& l, std::optional<T>& doel);  // null or the value
template <typename T>
bool lees(JsonLezer& l, std::vector<T>& doel);  // an array, in order
template <typename T>
bool lees(JsonLezer& l, std::set<T>& doel);  // an array; a repeated element counts once
template <typename T>
bool lees(JsonLezer& l, std::map<std::string, T>& doel);  // an object; a repeated key: the later wins

// The reader by type as a value, for the combinators below.
inline constexpr auto lees_standaard = [](JsonLezer& l, auto& doel) -> bool { return lees(l, doel); };

// ---- Combinators

// An array read element by element with `element`.
template <typename Element>
auto lijst_van(Element element) {
  return [element](JsonLezer& l, auto& lijst) -> bool {
    using Lijst = std::remove_reference_t<decltype(lijst)>;
    lijst.clear();
    return l.lees_lijst("a sequence", [&](std::size_t) {
      typename Lijst::value_type waarde{};
      if (!element(l, waarde)) return false;
      lijst.insert(lijst.end(), std::move(waarde));
      return true;
    });
  };
}

// An object keyed by text whose values are read with `element`; a key given twice keeps the
// later value, read from scratch.
template <typename Element>
auto map_van(Element element) {
  return [element](JsonLezer& l, auto& map) -> bool {
    using Map = std::remove_reference_t<decltype(map)>;
    map.clear();
    return l.lees_object("a map", [&](const std::string& sleutel) {
      typename Map::mapped_type waarde{};
      if (!element(l, waarde)) return false;
      map.insert_or_assign(sleutel, std::move(waarde));
      return true;
    });
  };
}

// Null (absent) or a value read with `element`.
template <typename Element>
auto null_of(Element element) {
  return [element](JsonLezer& l, auto& optie) -> bool {
    if (l.neem_null()) {
      optie.reset();
      return true;
    }
    if (l.mislukt()) return false;
    return element(l, optie.emplace());
  };
}

template <typename T>
bool lees(JsonLezer& l, std::optional<T>& doel) {
  return null_of(lees_standaard)(l, doel);
}
template <typename T>
bool lees(JsonLezer& l, std::vector<T>& doel) {
  return lijst_van(lees_standaard)(l, doel);
}
template <typename T>
bool lees(JsonLezer& l, std::set<T>& doel) {
  return lijst_van(lees_standaard)(l, doel);
}
template <typename T>
bool lees(JsonLezer& l, std::map<std::string, T>& doel) {
  return map_van(lees_standaard)(l, doel);
}

// ---- Records

template <typename T>
struct Veld {
  std::string naam;
  std::function<bool(JsonLezer&, T&)> lees;
  bool verplicht = false;
};

// A field read by its type.
template <typename T, typename M>
Veld<T> veld(std::string naam, M T::*lid) {
  return {std::move(naam), [lid](JsonLezer& l, T& doel) { return lees(l, doel.*lid); }};
}

// A field read with an explicit reader.
template <typename T, typename M, typename Lezer>
Veld<T> veld(std::string naam, M T::*lid, Lezer lezer) {
  return {std::move(naam), [lid, lezer](JsonLezer& l, T& doel) { return lezer(l, doel.*lid); }};
}

template <typename T>
Veld<T> verplicht(Veld<T> v) {
  v.verplicht = true;
  return v;
}

template <typename T>
class RecordVorm {
 public:
  // naam: the record's name as error texts give it ("Boek" gives "struct Boek").
  RecordVorm(std::string_view naam, std::vector<Veld<T>> velden, T begin = T{})
      : verwacht_(tekst("struct {}", naam)), velden_(std::move(velden)), begin_(std::move(begin)) {}

  bool operator()(JsonLezer& l, T& doel) const {
    switch (l.volgende()) {
      case JsonLezer::Soort::object:
        return lees_object(l, doel);
      case JsonLezer::Soort::lijst:
        return lees_lijst(l, doel);
      default:
        return l.verkeerd_type(verwacht_);
    }
  }

 private:
  bool lees_object(JsonLezer& l, T& doel) const {
    doel = begin_;
    std::vector<bool> gezien(velden_.size(), false);
    const bool gelezen = l.lees_object(verwacht_, [&](const std::string& naam) {
      std::size_t i = 0;
      while (i < velden_.size() && velden_[i].naam != naam) ++i;
      if (i == velden_.size()) return l.sla_over();
      if (gezien[i]) return l.fout(tekst("duplicate field `{}`", uittreksel(naam)));
      gezien[i] = true;
      return velden_[i].lees(l, doel);
    });
    if (!gelezen) return false;
    for (std::size_t i = 0; i < velden_.size(); ++i) {
      if (velden_[i].verplicht && !gezien[i]) return l.fout(tekst("missing field `{}`", velden_[i].naam));
    }
    return true;
  }

  bool lees_lijst(JsonLezer& l, T& doel) const {
    doel = begin_;
    std::size_t aantal = 0;
    const bool gelezen = l.lees_lijst(verwacht_, [&](std::size_t i) {
      if (i >= velden_.size() && !l.uit_waarde()) return l.fout_bij_volgende("trailing characters");
      aantal = i + 1;
      return i < velden_.size() ? velden_[i].lees(l, doel) : l.sla_over();
    });
    if (!gelezen) return false;
    if (aantal > velden_.size()) return l.fout(tekst("invalid length {}, expected fewer elements in array", aantal));
    for (std::size_t i = aantal; i < velden_.size(); ++i) {
      if (velden_[i].verplicht) {
        return l.fout(tekst("invalid length {}, expected {} with {} elements", aantal, verwacht_, velden_.size()));
      }
    }
    return true;
  }

  std::string verwacht_;
  std::vector<Veld<T>> velden_;
  T begin_;
};

// ---- Enumerations, given as one of their texts (or as an object {"text": null})

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`": the expected part of "unknown variant".
std::string varianten_tekst(const std::vector<std::string_view>& namen);

template <typename E>
class EnumVorm {
 public:
  // Strict: another text is "unknown variant `{}`, expected {}"; a value that is no text (nor
  // such an object) is "invalid type: {}, expected enum {naam}". Reading a value
  // (JsonLezer::Bron::waarde): "invalid type: {}, expected string or map", an object without
  // exactly one member "invalid value: map, expected map with a single key", and a member whose
  // value is not null "invalid type: {}, expected unit".
  EnumVorm(std::string_view naam, std::vector<std::pair<std::string_view, E>> waarden)
      : naam_(tekst("enum {}", naam)), waarden_(std::move(waarden)) {}

  // Lenient: any well-formed value; whatever is not one of the texts gives `standaard`.
  static EnumVorm soepel(std::vector<std::pair<std::string_view, E>> waarden, E standaard) {
    EnumVorm v("", std::move(waarden));
    v.standaard_ = standaard;
    return v;
  }

  bool operator()(JsonLezer& l, E& doel) const {
    if (!l.mislukt() && l.volgende() == JsonLezer::Soort::tekst) {
      const auto gevonden = zoek(l.volgende_tekst());
      if (!gevonden && !standaard_) return l.fout_bij_volgende(onbekend(l.volgende_tekst()));
      doel = gevonden ? *gevonden : *standaard_;
      return l.sla_over();
    }
    if (!l.mislukt() && l.volgende() == JsonLezer::Soort::object) {
      return standaard_ || !l.uit_waarde() ? lees_object(l, doel) : lees_object_uit_waarde(l, doel);
    }
    if (!standaard_) return l.verkeerd_type(l.uit_waarde() ? "string or map" : naam_);
    doel = *standaard_;
    return l.sla_over();
  }

 private:
  std::optional<E> zoek(std::string_view s) const {
    for (const auto& [naam, waarde] : waarden_) {
      if (naam == s) return waarde;
    }
    return std::nullopt;
  }

  std::string onbekend(std::string_view s) const {
    std::vector<std::string_view> namen;
    for (const auto& paar : waarden_) namen.push_back(paar.first);
    return tekst("unknown variant `{}`, expected {}", uittreksel(s), varianten_tekst(namen));
  }

  // {"text": null}. Strictly: exactly one member, a known name, a null value.
  bool lees_object(JsonLezer& l, E& doel) const {
    std::size_t leden = 0;
    std::optional<E> gekozen;
    const bool gelezen = l.lees_object(naam_, [&](const std::string& sleutel) {
      ++leden;
      const auto gevonden = zoek(sleutel);
      if (!standaard_) {
        if (leden > 1) return l.fout(tekst("invalid length {}, expected {}", leden, naam_));
        if (!gevonden) return l.fout(onbekend(sleutel));
        if (l.volgende() != JsonLezer::Soort::null) return l.verkeerd_type("unit variant");
      }
      if (leden == 1 && gevonden && l.volgende() == JsonLezer::Soort::null) gekozen = gevonden;
      return l.sla_over();
    });
    if (!gelezen) return false;
    if (leden == 1 && gekozen) {
      doel = *gekozen;
      return true;
    }
    if (!standaard_) return l.fout(tekst("invalid length 0, expected {}", naam_));
    doel = *standaard_;
    return true;
  }

  // A value's object is judged whole: first its number of members, then the name, then the null.
  bool lees_object_uit_waarde(JsonLezer& l, E& doel) const {
    std::size_t leden = 0;
    std::string naam;
    std::optional<std::string> geen_null;  // the description of a member value that is not null
    const bool gelezen = l.lees_object(naam_, [&](const std::string& sleutel) {
      if (++leden == 1) {
        naam = sleutel;
        if (l.volgende() != JsonLezer::Soort::null) geen_null = l.beschrijf_volgende();
      }
      return l.sla_over();
    });
    if (!gelezen) return false;
    if (leden != 1) return l.fout("invalid value: map, expected map with a single key");
    const auto gevonden = zoek(naam);
    if (!gevonden) return l.fout(onbekend(naam));
    if (geen_null) return l.fout(tekst("invalid type: {}, expected unit", *geen_null));
    doel = *gevonden;
    return true;
  }

  std::string naam_;
  std::vector<std::pair<std::string_view, E>> waarden_;
  std::optional<E> standaard_;
};

// ---- Whole texts and values

// Reads one whole text with `lezer`; nothing of a text that breaks a rule is returned.
template <typename T, typename Lezer>
Uitkomst<T> lees_json(std::string_view tekst, const Lezer& lezer, T begin = T{}) {
  JsonLezer l(tekst);
  T doel = std::move(begin);
  if (lezer(l, doel) && l.afsluiten()) return doel;
  return Fout{l.foutmelding()};
}

// Reads a value parsed before (a command argument) with `lezer`, by the rules of a value: its
// members in the value's own order (sorted by name), messages without a place.
template <typename T, typename Lezer>
Uitkomst<T> lees_json_waarde(const Json& waarde, const Lezer& lezer, T begin = T{}) {
  const std::string tekst = json_tekst(waarde);
  JsonLezer l(tekst, JsonLezer::Bron::waarde);
  T doel = std::move(begin);
  if (lezer(l, doel) && l.afsluiten()) return doel;
  return Fout{l.foutmelding()};
}

}  // namespace torvel
