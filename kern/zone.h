#pragma once

// The time zone under which the core computes local dates, opening times and clock labels:
// either a zone of the time-zone database (the system's local zone in the running program, any
// zone by name in tests) or a fixed offset in whole seconds east of UTC. Held by value; the zone
// pointer refers into the database, which lives for the whole process.

#include <cstdint>
#include <optional>
#include <string_view>

namespace date {
class time_zone;
}

namespace torvel {

// The whole seconds of t (ms since the epoch, floored) when t lies within the calendar this program
// computes with (9999-12-31T23:59:59Z either side of the epoch); 0, the epoch, for any instant
// beyond, so that a wild time from a file still gives a date instead of an overflow.
std::int64_t kalender_seconden(std::int64_t t);

class Zone {
 public:
  // The system's local zone; UTC when the system names none the database knows.
  static Zone systeem();
  // A database zone by name ("Europe/Amsterdam"); none when the name is unknown.
  static std::optional<Zone> genaamd(std::string_view naam);
  static Zone vaste_offset(std::int32_t seconden_oost);

  // The offset east of UTC in seconds in force at t (ms since the epoch).
  std::int64_t offset_seconden(std::int64_t t) const;

  bool is_vast() const { return tz_ == nullptr; }
  const date::time_zone* database_zone() const { return tz_; }
  std::int32_t vaste_seconden() const { return vast_; }

  friend bool operator==(const Zone&, const Zone&) = default;

 private:
  Zone(const date::time_zone* tz, std::int32_t vast) : tz_(tz), vast_(vast) {}
  const date::time_zone* tz_;
  std::int32_t vast_;
};

}  // namespace torvel
