#pragma once

// Weekly opening times turned into real instants in local time. An occurrence starts at the local
// midnight of its day plus startMinuut and lasts tijdvak_lengte minutes, both counted as elapsed
// time: on a day the clock changes, an occurrence moves with the elapsed time, not with the wall
// clock (a 01:00-04:00 opening time on the night the clock goes forward ends at 05:00 local).
// The day numbers and minutes are used as they are; days outside 1..7 never match, and an
// occurrence that would start or end beyond the calendar (in_kalender) does not occur. The list
// functions skip invalid opening times (tijdvak_geldig).

#include <cstdint>
#include <optional>
#include <vector>

#include "kern/staat.h"
#include "kern/zone.h"

namespace torvel {

struct Voorkomen {
  Tijd start = 0;
  Tijd eind = 0;  // exclusive
  friend bool operator==(const Voorkomen&, const Voorkomen&) = default;
};

// The occurrence on the local day n days after the local date of t (n may be negative); none when
// that day is not one of its days, or the day or the occurrence lies outside the calendar.
std::optional<Voorkomen> tijdvak_op_dag(const Tijdvak& tijdvak, std::int64_t n, Tijd t, const Zone& zone);

// The end of the occurrence that contains t: today's, else yesterday's (for opening times that run
// past midnight). None when t lies in neither.
OptTijd tijdvak_open_op(const Tijdvak& tijdvak, Tijd t, const Zone& zone);

// The first start later than t, looking at today and the seven days after it.
OptTijd tijdvak_volgende_start(const Tijdvak& tijdvak, Tijd t, const Zone& zone);

// Present when a valid opening time is open at t: the latest end among those open.
OptTijd lopend_tijdvak_einde(const std::vector<Tijdvak>& tijdvakken, Tijd t, const Zone& zone);

// The earliest next start over the valid opening times; none when there is none.
OptTijd volgend_tijdvak_start(const std::vector<Tijdvak>& tijdvakken, Tijd t, const Zone& zone);

}  // namespace torvel
