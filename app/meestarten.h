#pragma once

// Start at login: why it may not be switched off now, and switching it back on when an appointment
// needs it. A burning round, a safety net that is on and a lock that is a vault are appointments
// the user made with himself; they must survive a restart.

#include <memory>
#include <optional>
#include <string>

#include "kern/staat.h"
#include "platform/schil/app.h"

namespace torvel {

// The reason start at login stays on at `nu`; none when it may be switched off. Pure; callers read
// the state under the state lock.
std::optional<std::string> meestarten_vast(const Staat& staat, Tijd nu);

// Whether an appointment now needs start at login (the publish step's rising edge).
bool meestarten_nodig(const Config& config);

// Switches start at login on when it is off (or when asking failed); never switches it off. Runs
// on a short-lived thread of its own, without any lock: the facility touches a file.
void houd_meestarten_aan(const std::shared_ptr<schil::App>& app);

}  // namespace torvel
