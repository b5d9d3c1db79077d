#pragma once

// The global shortcut Ctrl+Alt+F, which toggles the main window from anywhere. It is registered
// while the preference "sneltoets" is on.

#include <memory>

#include "platform/schil/app.h"

namespace torvel {

inline constexpr schil::Sneltoets kSneltoets{.ctrl = true, .alt = true, .toets = 'F'};

// The shortcut facility's handler: a press toggles the main window on a short-lived thread of its
// own; a release does nothing. Runs on the loop thread.
void sneltoets_ingedrukt(const std::shared_ptr<schil::App>& app, const schil::Sneltoets& sneltoets,
                         schil::ToetsStand stand);

// Gives the facility its handler; once, before the first zet_sneltoets.
void verbind_sneltoets(const std::shared_ptr<schil::App>& app);

// Registers the shortcut when `aan`, unregisters it otherwise; a failure of the facility is
// logged as a warning. Asking for the state it is in already does nothing.
void zet_sneltoets(schil::App& app, bool aan);

}  // namespace torvel
