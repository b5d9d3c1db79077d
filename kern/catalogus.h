#pragma once

// The catalogue of well-known distracting websites: 46 rows in five groups, built into the
// program. The lock screen shows it as tiles and adds or removes a row by its site rules; the
// guard names a blocked site by it on the lock page. One constant table, read by any thread
// without a lock.
//
// Every site rule of the table is already in the form of `normaliseer_site`, so a row added to
// the block list is stored text for text, and the block list can be compared with a row byte for
// byte. No rule occurs twice in the table; no two rows share a name.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kern/json.h"

namespace torvel {

enum class SiteGroep : std::uint8_t { sociaal = 0, video = 1, nieuws = 2, winkelen = 3, spel = 4 };

struct CatalogusRij {
  std::string_view naam;                       // shown on the tile and on the lock page
  std::span<const std::string_view> domeinen;  // one to three site rules
  SiteGroep groep;
};

// The rows in table order, grouped in the order of SiteGroep.
std::span<const CatalogusRij> catalogus();

std::string_view sitegroep_tekst(SiteGroep groep);

// The name of the first row whose rules hold `regel` byte for byte; none when no row does.
std::optional<std::string_view> catalogus_naam(std::string_view regel);

// The catalogue as the page receives it: an array of one object per row, members "naam",
// "domeinen" and "groep" in that order.
nlohmann::ordered_json catalogus_json();

}  // namespace torvel
