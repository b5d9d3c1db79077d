#pragma once

// The time zone under which the core computes local dates, opening times and clock labels:
// either the rules of a zone file (the computer's own zone in the running program, any zone by
// name in tests), a rule text in the form the TZ variable takes ("CET-1CEST,M3.5.0,M10.5.0/3"),
// or a fixed offset in whole seconds east of UTC.
//
// Held by value and cheap to copy: the rules are immutable and shared, so a Zone may be copied
// into and read from any thread. Rules are read as the C library reads them: the transitions a
// zone file lists, then the rule text at its end for every instant after the last of them, and
// the leap-second corrections of the "right/" files.
//
// Nothing here reads the environment; the application finds the computer's zone at its edge and
// hands it in.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kern/reken.h"

namespace torvel {

// The whole seconds of t (ms since the epoch, floored) when t lies within the calendar this program
// computes with (9999-12-31T23:59:59Z either side of the epoch); 0, the epoch, for any instant
// beyond, so that a wild time from a file still gives a date instead of an overflow.
std::int64_t kalender_seconden(std::int64_t t);

// The calendar's edge in whole seconds either side of the epoch: 9999-12-31T23:59:59Z.
inline constexpr std::int64_t kKalenderGrens = 253'402'300'799LL;

// Whether t (ms since the epoch) lies within that calendar.
constexpr bool in_kalender(std::int64_t t) {
  const std::int64_t s = deel_omlaag(t, 1000);
  return s >= -kKalenderGrens && s <= kKalenderGrens;
}

// The folder of the system's zone files.
inline constexpr std::string_view kZoneMap = "/usr/share/zoneinfo";

struct ZoneRegels;

class Zone {
 public:
  // A zone of the system's zone folder by name ("Europe/Amsterdam"); none when the name is
  // unknown or its file cannot be read. Reads the file at each call.
  static std::optional<Zone> genaamd(std::string_view naam, std::string_view map = kZoneMap);
  // The zone a zone file's bytes describe; none when they are not a zone file this reader takes.
  static std::optional<Zone> uit_zonebestand(std::span<const unsigned char> bytes, std::string naam);
  // The zone of a rule text in the form of the TZ variable; none when the text is not one.
  static std::optional<Zone> uit_regeltekst(std::string_view tekst);
  static Zone vaste_offset(std::int32_t seconden_oost);

  // The offset east of UTC in seconds in force at t (ms since the epoch).
  std::int64_t offset_seconden(std::int64_t t) const;

  // The earliest instant (seconds since the epoch) at which the local clock reads
  // `lokale_seconden` (a local clock reading counted like seconds since the epoch); none when the
  // clock skips that reading.
  std::optional<std::int64_t> eerste_moment(std::int64_t lokale_seconden) const;

  bool is_vast() const { return regels_ == nullptr; }
  // The zone's name for the log: the file name, the rule text, or "UTC+hh:mm".
  std::string naam() const;

  friend bool operator==(const Zone&, const Zone&) = default;

 private:
  Zone(std::shared_ptr<const ZoneRegels> regels, std::int32_t vast) : regels_(std::move(regels)), vast_(vast) {}
  std::shared_ptr<const ZoneRegels> regels_;
  std::int32_t vast_;
};

}  // namespace torvel
