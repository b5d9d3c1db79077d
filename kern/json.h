#pragma once

// JSON values as this program holds and writes them. Values that travel between devices (the
// registers of the sync service, their raw forms) are held as `Json`: objects keep their members
// sorted by name, so member order never matters. Writers build `nlohmann::ordered_json` where the
// key order is fixed and turn it into text with `json_tekst`, which never throws.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace torvel {

using Json = nlohmann::json;

// Content equality: same type and content. An integer and a number with a fraction are never
// equal (1 differs from 1.0), integers compare by value whatever their signedness, texts byte for
// byte, arrays element by element, objects by member names and values whatever the order.
bool zelfde_inhoud(const Json& a, const Json& b);
bool zelfde_inhoud(const std::map<std::string, Json>& a, const std::map<std::string, Json>& b);

// Compact text: no whitespace between tokens. Invalid UTF-8 inside texts is written as U+FFFD
// instead of throwing, so a writer cannot fail on bytes that came from outside.
std::string json_tekst(const nlohmann::ordered_json& waarde);
std::string json_tekst(const Json& waarde);

// Whether json_tekst writes `s` as it is between quotes: printable ASCII without a quote or a
// backslash. Any other text is escaped, invalid UTF-8 replaced.
bool kale_tekst(std::string_view s);

// The text json_tekst writes for an array of `teksten`, written without building the array: a list
// of a million texts is not held as a JSON document as well.
std::string json_teksten(const std::vector<std::string>& teksten);
// The text json_tekst writes for `waarde`, written faster where a value holds many plain texts (a
// block list): the same bytes.
std::string json_tekst_snel(const Json& waarde);

// The text json_tekst writes for the object `object`, with each member named in `vervangen` written
// as the JSON text given there instead of its own value. For large members whose text is kept
// between writes; each text given must be one JSON value in compact form.
using Vervanging = std::pair<std::string_view, std::string_view>;
std::string json_tekst_met(const nlohmann::ordered_json& object, std::initializer_list<Vervanging> vervangen);
std::string json_tekst_met(const Json& object, std::initializer_list<Vervanging> vervangen);

// An object with one member per entry of a std::map, in the map's order, `waarde` turning each
// mapped value into JSON. Built in linear time: ordered_json looks for the key on every insert,
// so filling it with `uit[sleutel] = ...` takes time quadratic in the number of members. The
// map's keys are unique and ascending, so no search is needed.
template <typename J, typename Map, typename Fn>
J object_uit_map(const Map& map, Fn waarde) {
  J uit = J::object();
  auto& leden = uit.template get_ref<typename J::object_t&>();
  if constexpr (std::is_same_v<J, nlohmann::ordered_json>) {
    auto& rij = static_cast<typename J::object_t::Container&>(leden);
    rij.reserve(map.size());
    for (const auto& [sleutel, w] : map) rij.emplace_back(sleutel, waarde(w));
  } else {
    for (const auto& [sleutel, w] : map) leden.emplace_hint(leden.end(), sleutel, waarde(w));
  }
  return uit;
}

}  // namespace torvel
