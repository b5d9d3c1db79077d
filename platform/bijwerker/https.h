#pragma once

// One GET over HTTPS through libcurl, for the update check and the package download.
//
// Only https is spoken, on the first address and on every redirect (a redirect elsewhere is
// refused); certificates and host names are always checked. The whole request, redirects
// included, must end within `tijdslimiet`; the answer may hold at most `max_bytes`. Thread-safe:
// every call has its own handle. Nothing throws; a callback that throws ends the request.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/bijwerker/fout.h"

namespace torvel::bijwerker {

// Called on the requesting thread for every chunk of the answer's body as it arrives: its length,
// and the total length when the answer gave one. Only for answers with a status in 200 to 299.
using PerStuk = std::function<void(std::size_t lengte, std::optional<std::uint64_t> totaal)>;

struct HttpsVerzoek {
  std::string adres;
  std::chrono::milliseconds tijdslimiet{30'000};
  std::uint64_t max_bytes = 0;
  std::string gebruiker;                 // the User-Agent
  std::filesystem::path vertrouwde_cas;  // empty: the system's certificate authorities
  PerStuk per_stuk;                      // may be empty
  std::stop_token stop;                  // a stop request ends the request soon
};

// The body of the answer. Fails with verbinding, status, niet_https, te_groot, afgebroken or
// anders.
Resultaat<std::vector<std::uint8_t>> haal_https(const HttpsVerzoek& verzoek);

}  // namespace torvel::bijwerker
