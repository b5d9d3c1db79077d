#pragma once

// The duration and clock-time labels of the shield, lock-page and tray texts.

#include <cstdint>
#include <string>

#include "kern/staat.h"
#include "kern/zone.h"

namespace torvel {

// Whole minutes of `seconden`, rounded up when `omhoog`, else down, and shown as at least 1:
// "{} min" below an hour, else "{} u" or "{} u {:02} m" ("1 u 05 m").
std::string duur_label(std::int64_t seconden, bool omhoog);

// The local clock time of t ("08:05"); "morgen 08:05" when t falls on the local day after now;
// "za 08:05" (weekday abbreviation zo ma di wo do vr za) for any other day, past days included.
std::string tijdstip_label(Tijd t, Tijd now, const Zone& zone);

}  // namespace torvel
