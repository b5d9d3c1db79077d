#pragma once

// The failures of the updater: a kind that decides what the user is told, and a text for the log.
// Nothing in the updater throws; every operation returns one of these instead.

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "kern/uitkomst.h"

namespace torvel::bijwerker {

enum class FoutSoort : std::uint8_t {
  instelling,          // a setting was refused: public key, running version, address, no address
  verbinding,          // the request failed: no connection, time-out, TLS, cut off midway
  status,              // the answer's status lies outside 200 to 299
  niet_https,          // an address, or a redirect, that leaves https
  beschrijving,        // the release description is not one we accept
  te_groot,            // the answer is larger than allowed
  handtekening,        // the signature does not verify, has another key or a broken form
  handtekening_tekst,  // the signature text is not Base64 of UTF-8 text
  andere_versie,       // the signature names another version than the one announced
  geen_versie,         // the signature names no version, and a signed version is required
  afgebroken,          // the caller cancelled
  installatie,         // the installer could not be written or started
  anders,              // anything else (a callback that threw, memory)
};

struct Fout {
  FoutSoort soort = FoutSoort::anders;
  std::string tekst;  // for the log: Dutch, or the English texts of a refused signed version

  friend bool operator==(const Fout&, const Fout&) = default;
};

// The one sentence the user sees for a failed download or installation.
std::string_view zin_voor_gebruiker(FoutSoort soort);

// A value, or the failure that prevented it.
template <typename T>
class Resultaat : public WaardeOf<T, Fout> {
 public:
  using WaardeOf<T, Fout>::WaardeOf;
  const Fout& fout() const { return this->foutwaarde(); }
};

}  // namespace torvel::bijwerker
