#pragma once

// The commands that set how the lock behaves: the whole configuration, and this computer's lock
// scope. Both run in the full frame (opdracht.h) and read their one argument as a value with a
// reader of their own, whose messages the frame wraps as argument rejections.

#include <string_view>

#include "app/opdracht.h"

namespace torvel::opdrachten {

// {config: the whole configuration} -> null. Refused, before the state is locked, when the value
// cannot be read as a configuration (the frame's rejection with the reader's message) or holds an
// opening time that can never open (a Dutch sentence); refused with kBuitenMaat when it holds an
// opening time far past what the settings screen makes (tijdvak_buiten_maat). Otherwise the settings are replaced with
// the protections of `vervang_config`, unless the change adds opening times past what a group keeps
// (in a group or not): then the refusal names them as full when they leave no room for one more
// (lijst_vol_tekst), and is kTeGrootOmTeDelen otherwise. Every other change is taken, also while
// the settings are past it (moving, widening or swapping an opening time among them); in a group
// they then stay on this computer.
Antwoord wijzig_config(const Oproep& oproep);

// The refusal of opening times added past what a group keeps while the list is not full.
inline constexpr std::string_view kTeGrootOmTeDelen =
    "Zo worden je instellingen te groot om met je andere apparaten te delen; er is niets veranderd.";

// The refusal of an opening time far past what the settings screen makes.
inline constexpr std::string_view kBuitenMaat =
    "Een openingstijd in deze instellingen is veel groter dan Torvel er een maakt; er is niets veranderd.";

// {bereik: "altijd" | "ronde", or {"altijd": null} | {"ronde": null}} -> null. Only the move from
// `altijd` to `ronde` loosens the lock and passes the loosening gate; every other move is stored
// at once, also during a round or with the vault closed.
Antwoord zet_bereik(const Oproep& oproep);

}  // namespace torvel::opdrachten
