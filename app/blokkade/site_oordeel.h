#pragma once

// Whether the address a browser shows must go to the lock page, and under which name. Two things
// lock a site: the 18+ safety net, whenever it is switched on, and the user's own site rules,
// only while the lock is shut. The lock page itself is never a locked site. Pure: it reads only
// its arguments, so any thread may call it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "kern/adres.h"

namespace torvel {

// The verdict on a locked address.
struct SiteOordeel {
  std::string naam;                  // the host for the safety net; the catalogue name or the rule
  std::optional<std::string> terug;  // where to return to; none for the safety net
  bool vangnet = false;              // the lock page then says "vangnet", else "slot"
  friend bool operator==(const SiteOordeel&, const SiteOordeel&) = default;
};

// Why there is no verdict. The guard treats all three alike.
enum class GeenOordeel : std::uint8_t {
  eigenPagina,  // the address is the lock page
  geenSite,     // the address is no website
  niets,        // neither the safety net nor a rule holds it
};

using SiteUitslag = std::variant<GeenOordeel, SiteOordeel>;

// `adres` as the browser showed it; `poort` the lock page's port; `slot_dicht` any lock verdict
// other than open; `sites` the rules in list order, prepared once by the caller (bereid_regels).
// The return address is the page behind a "view-source:", given "https://" when it has no scheme.
SiteUitslag site_oordeel(std::string_view adres, std::uint16_t poort, bool vangnet, bool slot_dicht,
                         std::span<const SiteRegel> sites);

// The safety net's test alone.
bool vangnet_treffer(const Adres& adres);

// The safety net's adult domains, in the order of their data file.
std::span<const std::string_view> vangnet_domeinen();

}  // namespace torvel
