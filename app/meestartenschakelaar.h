#pragma once

// Switching start at login from the page, with the rule that protects the user's appointments:
// while the safety net is on, the lock is a vault or a round burns, start at login stays on (the
// reason comes from meestarten_vast).
//
// Switching off reads the reason under the state lock, switches off without the lock (the facility
// touches a file) and then reads the reason once more. Whatever began to need start at login in
// between (a safety net switched on, a round lit) had its own request to switch on overtaken by
// ours, so start at login is switched on again and the call is refused with that reason. Either
// way nothing that needs start at login is left without it.
//
// Call without the state lock held; blocking (file work), so from the blocking pool.

#include <optional>
#include <string_view>

#include "app/gedeeld.h"
#include "kern/uitkomst.h"
#include "platform/schil/meldingen.h"

namespace torvel {

inline constexpr std::string_view kMeestartenMislukt = "Dat lukte niet. Probeer het nog eens.";

// None when start at login is now as asked; otherwise the Dutch refusal: the reason followed by a
// full stop, or kMeestartenMislukt when the facility failed (logged as a warning).
std::optional<Fout> schakel_meestarten(Gedeeld& gedeeld, schil::Meestarten& meestarten, bool aan);

// Whether start at login is on; false when the facility cannot tell.
bool meestarten_is_aan(const schil::Meestarten& meestarten);

}  // namespace torvel
