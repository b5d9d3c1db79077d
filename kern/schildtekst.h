#pragma once

// The texts shown in front of a locked target: in the shield window before a locked app or
// browser, and on the lock page that replaces a locked website. Pure; reads the Staat at `now`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kern/staat.h"
#include "kern/zone.h"

namespace torvel {

enum class ActieSoort : std::uint8_t {
  ontgrendel = 0,   // spend credit
  sleutel = 1,      // take a key
  verder = 2,       // go on to the target
  ontsteek = 3,     // light the flame
  toestemming = 4,  // grant a browser permission; made only by the shield command of the blocking layer
};

struct Actie {
  ActieSoort soort = ActieSoort::verder;
  std::string label;
  friend bool operator==(const Actie&, const Actie&) = default;
};

struct SchildTekst {
  std::string titel;
  std::string ondertitel;
  std::string primair;  // the plain button that closes the shield
  std::optional<Actie> actie;
  bool open = false;  // the lock is open for this target
  friend bool operator==(const SchildTekst&, const SchildTekst&) = default;
};

// The texts for one target. `naam` is its display name (trimmed; "Dit" when empty). `vangnet_doel`:
// the target is an adult site held by the safety net, which neither credit, keys nor opening times
// open. `bereik` is this computer's lock scope. `mag_ontsteken` is false when the flame may not be
// lit from this computer (strict chips with a known role); the shield then offers no light action.
SchildTekst schild_tekst(const Staat& staat, std::string_view naam, bool vangnet_doel, Bereik bereik,
                         bool mag_ontsteken, Tijd now, const Zone& zone);

// The texts for a target whose lock is open: go on, or stay.
SchildTekst slot_open_tekst(std::string_view naam);

// "ontgrendel", "sleutel", "verder", "ontsteek" or "toestemming".
std::string_view actie_soort_naam(ActieSoort soort);

// {"titel", "ondertitel", "primair", "actie": null or {"soort", "label"}, "open"} in this order.
nlohmann::ordered_json schild_tekst_naar_json(const SchildTekst& tekst);

}  // namespace torvel
