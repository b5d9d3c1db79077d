#pragma once

// Instants and zones shared by the core's tests. Test-only; included by *_test.cpp files.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <date/date.h>
#include <gtest/gtest.h>

#include "kern/json.h"
#include "kern/kern.h"
#include "kern/sectie.h"
#include "kern/staat.h"
#include "kern/syncverzoek.h"
#include "kern/zone.h"

namespace torvel::test {

// Milliseconds since the epoch of a UTC date and clock time.
inline Tijd utc(int jaar, unsigned maand, unsigned dag, int uur = 0, int minuut = 0, int seconde = 0) {
  const auto dagen = date::sys_days{date::year{jaar} / date::month{maand} / date::day{dag}};
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             (dagen + std::chrono::hours{uur} + std::chrono::minutes{minuut} + std::chrono::seconds{seconde})
                 .time_since_epoch())
      .count();
}

inline Zone zone(std::string_view naam) {
  const auto z = Zone::genaamd(naam);
  EXPECT_TRUE(z) << naam;
  return z ? *z : Zone::vaste_offset(0);
}

// Amsterdam: CET (+1) in winter, CEST (+2) from 2026-03-29 01:00Z to 2026-10-25 01:00Z.
inline Zone amsterdam() { return zone("Europe/Amsterdam"); }

// A Kern in Amsterdam whose random source gives `toeval`.
inline Kern kern_in_amsterdam(std::uint64_t toeval = 0xabc) {
  Kern k;
  k.zone = amsterdam();
  k.toeval = [toeval] { return toeval; };
  return k;
}

inline Tijdvak vak(std::set<std::uint8_t> dagen, std::int64_t start, std::int64_t eind, std::string id = "t") {
  return Tijdvak{std::move(id), std::move(dagen), start, eind};
}

inline constexpr std::int64_t kMinuut = 60'000;

// Every member of the object `verwacht` (JSON text) is in `waarde` with equal content.
inline testing::AssertionResult heeft_leden(const std::optional<Json>& waarde, std::string_view verwacht) {
  if (!waarde) return testing::AssertionFailure() << "geen waarde";
  const Json leden = Json::parse(verwacht);
  for (const auto& [sleutel, lid] : leden.items()) {
    if (!zelfde_inhoud(lid_van(*waarde, sleutel), lid)) {
      return testing::AssertionFailure() << sleutel << " is " << lid_van(*waarde, sleutel).dump() << " in "
                                         << waarde->dump();
    }
  }
  return testing::AssertionSuccess();
}

// Block lists whose section, as a group keeps it, is exactly `bytes` bytes: numbered sites, the
// last one padded. At least 60 bytes.
inline Bureaublad blad_van(std::size_t bytes) {
  Bureaublad blad;
  std::size_t n = bewaarde_grootte(*sectie_waarde("bureaublad", Staat{}, blad, 0));
  const auto erbij = [&](std::string site) {
    n += site.size() + (blad.sites.empty() ? 2 : 3);  // quotes, and a comma after the first
    blad.sites.push_back(std::move(site));
  };
  for (int i = 0; n + 30 < bytes; ++i) erbij("site" + std::to_string(i) + ".nl");
  erbij(std::string(bytes - n - 3 - 3, 'x') + ".nl");
  EXPECT_EQ(bewaarde_grootte(*sectie_waarde("bureaublad", Staat{}, blad, 0)), bytes);
  return blad;
}

}  // namespace torvel::test
