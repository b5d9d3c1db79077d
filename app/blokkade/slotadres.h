#pragma once

// The signed address of the lock page, and reading its query back. The guard builds the address
// that a browser is sent to; the lock-page server checks the signature of the texts the page
// sends back, so that the page follows its return address only when this program made it.
// Pure and thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/blokkade/site_oordeel.h"

namespace torvel {

inline constexpr std::size_t kSlotNaamTekens = 120;   // characters of the name in the address
inline constexpr std::size_t kSlotTerugBytes = 2000;  // a longer return address is left out

// Letters, digits and "-._~" stay; every other byte becomes "%" and two upper-case hex digits.
std::string procent_codeer(std::string_view tekst);

// "+" becomes a space and "%" with two hex digits (either case) that byte; everything else stays.
// Invalid UTF-8 in the result becomes U+FFFD.
std::string procent_decodeer(std::string_view tekst);

// HMAC-SHA-256 (the whole 32 bytes) of `bericht` under `sleutel`; an empty key is allowed.
std::string hmac_sha256(std::string_view sleutel, std::string_view bericht);

// HMAC-SHA-256 with `sleutel` over soort, 0, naam, 0, terug: the first 8 bytes as 16 lower-case
// hex digits.
std::string slot_handtekening(std::string_view sleutel, std::string_view soort, std::string_view naam,
                              std::string_view terug);

// "http://127.0.0.1:{poort}/slot?soort=..&naam=..[&terug=..]&h=..": the name cut to 120
// characters and a return address over 2000 bytes left out, in the address and in the signed
// texts alike.
std::string slot_adres(std::uint16_t poort, const SiteOordeel& oordeel, std::string_view geheim);

// The pairs of a query ("a=1&b"): split at "&", empty parts skipped, each split at its first "="
// (none: an empty value), key and value decoded.
std::vector<std::pair<std::string, std::string>> vraagparen(std::string_view vraag);

// The value of the first pair with `sleutel`, else the empty text.
std::string vraagwaarde(const std::vector<std::pair<std::string, std::string>>& paren, std::string_view sleutel);

// Whether a secret or a signature given from outside equals ours: the length is compared first,
// the content in constant time. An empty `eigen` never matches.
bool gelijk_geheim(std::string_view gegeven, std::string_view eigen);

}  // namespace torvel
