#pragma once

// The safety net's switch and the clean slate. Full frame (opdracht.h). Switching the net on
// works at once; switching it off is asked for and happens after a day of cooling off, unless the
// request is withdrawn. Only the clean slate passes the loosening gate.

#include <cstdint>

#include "app/opdracht.h"

namespace torvel::opdrachten {

// The cooling-off before a requested switch-off happens.
inline constexpr std::int64_t kVangnetAfkoelMs = 86'400'000;

// null. On, and a pending switch-off withdrawn; every time.
Antwoord vangnet_aan(const Oproep& oproep);
// null. While the net is on and nothing is pending: off from now plus the cooling-off.
Antwoord vangnet_uit_aanvragen(const Oproep& oproep);
// null. Withdraws a pending switch-off.
Antwoord vangnet_uit_annuleren(const Oproep& oproep);
// null, or one of the gate's two sentences. Wipes the progress (in a group the group's figures
// too), keeping the settings and the known chip roles.
Antwoord schone_lei(const Oproep& oproep);

}  // namespace torvel::opdrachten
