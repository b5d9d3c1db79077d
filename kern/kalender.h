#pragma once

// The core's local calendar: the local date and clock time of an instant under a Zone, the day
// key that indexes every per-day map, the instant a local day begins, and the day figures and
// overview rows read by day key. Pure functions of their arguments. An instant outside the
// calendar (see kalender_seconden) is taken at the epoch, so no time from a file can overflow here.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <date/date.h>

#include "kern/staat.h"
#include "kern/zone.h"

namespace torvel {

struct Kern;

using Datum = date::year_month_day;

// The local date of t.
Datum lokale_datum(const Zone& zone, Tijd t);

struct UurMinuut {
  int uur = 0;     // 0..23
  int minuut = 0;  // 0..59
  friend bool operator==(const UurMinuut&, const UurMinuut&) = default;
};

// The local clock time of t (seconds dropped). Also the log stamp's clock.
UurMinuut lokaal_uur_minuut(const Zone& zone, Tijd t);

// The day key: "%Y-%m-%d", four-digit year, e.g. "2025-03-07".
std::string dag_sleutel(const Datum& datum);
// The day key of the local date of t.
std::string dag_sleutel_van(const Zone& zone, Tijd t);
// The date a key of the exact form "%Y-%m-%d" names; none for anything else or a date that does
// not exist.
std::optional<Datum> lees_dag_sleutel(std::string_view sleutel);

// 1 is Sunday, 2 Monday ... 7 Saturday: the numbering of Tijdvak::dagen.
int weekdag_nummer(const Datum& datum);

// datum plus n days (n may be negative); none when that leaves the years the calendar can hold.
std::optional<Datum> dagen_verder(const Datum& datum, std::int64_t n);

// The instant at which the local day `datum` begins. With a fixed offset: 00:00 of that offset.
// With a database zone: the earliest instant the local clock reads 00:00 that day (the earlier
// one when the clock is set back over midnight); when the clock skips 00:00, the earliest instant
// it reads 01:00; when that is skipped too, 00:00 UTC of the date.
Tijd middernacht(const Zone& zone, const Datum& datum);

// One day of the overview.
struct DagRij {
  std::string dag;     // day key
  std::string letter;  // "Z" "M" "D" "W" "D" "V" "Z" for Sunday ... Saturday
  std::int64_t rondes = 0;
  std::int64_t focusMinuten = 0;
  bool vandaag = false;
  friend bool operator==(const DagRij&, const DagRij&) = default;
};

// The rows for the day offsets lo (inclusive) to hi (exclusive) back from `vandaag`, oldest first
// and today last; a day that cannot be formed is left out; a day without figures shows zeros.
// The overview asks 0..7: the last seven days.
std::vector<DagRij> dag_rijen(const std::map<std::string, DagStats>& stats, const Datum& vandaag,
                              std::int64_t lo, std::int64_t hi);

// The figures of the local day of t; all zeros when that day has no entry.
DagStats dag_stats(const std::map<std::string, DagStats>& stats, Tijd t, const Zone& zone);

// Stores the figures under the day key of t in the Kern's zone, replacing any entry. Leaves the
// changed flag to the caller.
void zet_dag_stats(Kern& kern, Tijd t, const DagStats& cijfers);

}  // namespace torvel
