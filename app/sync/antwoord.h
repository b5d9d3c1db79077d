#pragma once

// The sync service's answers as this program reads them, once the body was parsed as JSON: which
// answers are usable and what they carry. Pure functions of the parsed value: no state, no lock,
// no network, so that they can be checked on their own against any body a service might send.
// The sync answer's records themselves are read strictly by registerstand_uit_json
// (kern/registerstand.h); these are the looser checks around it and the small answers of the
// group commands.

#include <cstdint>
#include <optional>
#include <string>

#include "app/gedeeld.h"
#include "kern/json.h"

namespace torvel {

// A coupling as the service hands it out: on creating a group, and when a join is approved.
struct NieuweKoppeling {
  std::string vuur;
  std::string apparaat;
  std::string token;
  std::string door;  // who admitted this device; empty when absent
  friend bool operator==(const NieuweKoppeling&, const NieuweKoppeling&) = default;
};

// The device behind a pairing code, as the service describes it.
struct Aanvrager {
  std::string naam;
  std::string platform;
  friend bool operator==(const Aanvrager&, const Aanvrager&) = default;
};

// vuur, apparaat and token texts are required, door is optional; none for anything else.
std::optional<NieuweKoppeling> lees_nieuwe_koppeling(const Json& j);
// naam and platform texts are required.
std::optional<Aanvrager> lees_aanvrager(const Json& j);

// code and geheim texts and verloopt an integer in the signed 64-bit range; none otherwise.
std::optional<CodeAntwoord> lees_code_antwoord(const Json& j);

// The sync answer is usable only as an object whose versie, tijdperk and nu are integers within
// the signed 64-bit range and whose totalen is an object.
bool is_leesbaar_antwoord(const Json& antwoord);

// True only for the JSON string "nieuw".
bool is_nieuw(const Json& waarde);
// A live message that announces a group version newer than `bekend`: an object whose "t" is
// "nieuw" and whose "versie" is an integer within the signed 64-bit range.
bool wekt_sync(const Json& bericht, std::int64_t bekend);

}  // namespace torvel
