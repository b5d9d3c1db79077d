#pragma once

// JSON values as this program holds and writes them. Values that travel between devices (the
// registers of the sync service, their raw forms) are held as `Json`: objects keep their members
// sorted by name, so member order never matters. Writers build `nlohmann::ordered_json` where the
// key order is fixed and turn it into text with `json_tekst`, which never throws.

#include <map>
#include <string>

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

}  // namespace torvel
