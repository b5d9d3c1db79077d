#pragma once

// The computer's own time zone, found as the C library finds it, so that the log and the core
// agree with every other program of the user:
// - TZ unset: the zone file /etc/localtime.
// - TZ empty: UTC.
// - otherwise, a leading colon dropped: the zone file of that name (under TZDIR when set, else the
//   system's zone folder; a name that starts with a slash is a file of its own), and when no such
//   file can be read, the text itself as a rule ("CET-1CEST,M3.5.0,M10.5.0/3").
// When none of these gives a zone the program counts in UTC and says why.
//
// The process's zone is read once, at the first call, and never freed: a thread that logs while
// the process ends still finds it.

#include <optional>
#include <string>
#include <string_view>

#include "kern/zone.h"

namespace torvel {

struct SysteemZone {
  Zone zone = Zone::vaste_offset(0);
  // Why the program counts in UTC when the computer's setting could not be used.
  std::optional<std::string> waarschuwing;
};

struct ZoneOmgeving {
  std::optional<std::string> tz;     // the TZ variable, when set
  std::optional<std::string> tzdir;  // the TZDIR variable, when set
  std::string standaard = "/etc/localtime";
};

// The zone the given environment names. Pure but for reading the zone files.
SysteemZone zoek_systeem_zone(const ZoneOmgeving& omgeving);

// The zone of this process's environment; thread-safe.
const SysteemZone& systeem_zone();

}  // namespace torvel
