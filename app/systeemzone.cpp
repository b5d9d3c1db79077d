/*
 * Chooses the process's time zone from TZ, TZDIR and a default zone file. It tries a named zone
 * file first, then the text as a rule, and falls back to UTC with a warning. zoek_systeem_zone
 * makes that choice from an environment it is given. systeem_zone reads the real environment once
 * and hands out that result for the rest of the process.
 */
#include "app/systeemzone.h"

#include <cstdlib>

#include "app/logboek.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

std::optional<std::string> omgeving(const char* naam) {
  const char* waarde = std::getenv(naam);
  return waarde ? std::optional<std::string>(waarde) : std::nullopt;
}

SysteemZone utc_omdat(std::string reden) {
  return {Zone::vaste_offset(0), tekst("{}; de tijden gaan in UTC", reden)};
}

}  // namespace

SysteemZone zoek_systeem_zone(const ZoneOmgeving& o) {
  if (!o.tz) {
    if (auto zone = Zone::genaamd(o.standaard)) return {std::move(*zone), std::nullopt};
    return utc_omdat(tekst("de tijdzone van de computer ({}) is niet te lezen", o.standaard));
  }
  if (o.tz->empty()) return {Zone::vaste_offset(0), std::nullopt};
  std::string_view naam = *o.tz;
  // Only one colon is dropped, so ":" alone becomes empty and the next line turns it into "UTC".
  if (naam.front() == ':') naam.remove_prefix(1);
  if (naam.empty()) naam = "UTC";
  // An empty TZDIR counts as unset and falls back to kZoneMap.
  const std::string map = o.tzdir && !o.tzdir->empty() ? *o.tzdir : std::string(kZoneMap);
  if (auto zone = Zone::genaamd(naam, map)) return {std::move(*zone), std::nullopt};
  if (auto zone = Zone::uit_regeltekst(naam)) return {std::move(*zone), std::nullopt};
  return utc_omdat(tekst("de tijdzone uit TZ ({}) is niet te lezen", Extern{naam}));
}

const SysteemZone& systeem_zone() {
  static const SysteemZone* const zone =
      new SysteemZone(zoek_systeem_zone({omgeving("TZ"), omgeving("TZDIR")}));
  return *zone;
}

}  // namespace torvel
