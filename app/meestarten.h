#pragma once

// Start at login: why it may not be switched off now. A burning round, a safety net that is on and
// a lock that is a vault are appointments the user made with himself; they must survive a restart.

#include <optional>
#include <string>

#include "kern/staat.h"

namespace torvel {

// The reason start at login stays on at `nu`; none when it may be switched off. Pure; callers read
// the state under the state lock.
std::optional<std::string> meestarten_vast(const Staat& staat, Tijd nu);

// Whether an appointment now needs start at login (the publish step's rising edge).
bool meestarten_nodig(const Config& config);

}  // namespace torvel
