#pragma once

// The program's three windows: the main window "hoofd", the floating flame "mini" that sits in the
// bottom-right corner of the work area while a round burns, and the shield "schild" over a locked
// app. Closing the main window hides it; the program lives on in the notification area.
//
// Rules for callers:
// - None of these may be called with the state lock held: they take it themselves, briefly, and
//   never hold it during a window call.
// - Event-loop callbacks (second start, tray, shortcut) never show, hide or build a window
//   themselves; they start a short-lived thread that does (toon_hoofd_in_draad).
// - Window failures are logged where a window cannot be built and ignored otherwise.

#include <memory>
#include <optional>
#include <string_view>

#include "app/exemplaar.h"
#include "app/gedeeld.h"
#include "platform/schil/app.h"

namespace torvel {

inline constexpr std::string_view kHoofd = "hoofd";
inline constexpr std::string_view kMini = "mini";
inline constexpr std::string_view kSchild = "schild";

// The main window's inner size in logical pixels: the primary work area less a margin, between
// 440 x 640 and 1080 x 760; 1080 x 760 without a usable monitor.
struct LogischeMaat {
  double breedte = 0;
  double hoogte = 0;
  friend bool operator==(const LogischeMaat&, const LogischeMaat&) = default;
};
LogischeMaat hoofd_maat(const std::optional<schil::Monitor>& primair);

// Where the floating flame goes on a monitor: the bottom-right corner of its work area with a
// margin of 20 logical pixels, in physical pixels.
schil::Positie mini_positie(const schil::Monitor& monitor);

// How each window is built.
schil::VensterInstellingen hoofd_instellingen(LogischeMaat maat, bool zichtbaar);
schil::VensterInstellingen mini_instellingen();
schil::VensterInstellingen schild_instellingen();

// Builds the main window, sized for the primary monitor.
schil::Gelukt maak_hoofdvenster(schil::App& app, bool zichtbaar);
// Unminimises, shows and focuses the main window, building it when missing.
void toon_hoofdvenster(schil::App& app);
// toon_hoofdvenster on a short-lived thread of its own.
void toon_hoofd_in_draad(const std::shared_ptr<schil::App>& app);
void verberg_hoofdvenster(schil::App& app);
// Hides the main window when it is visible and has focus; otherwise brings it to the front.
void wissel_hoofdvenster(schil::App& app);

// What the command "venster" does with its `actie`: "minimaliseer", "maximaliseer" (toggles),
// "sluit" (hides), "toon"; any other text does nothing.
void venster_actie(schil::App& app, std::string_view actie);

// The close handler: a close request on the main window is prevented and the window hidden; the
// other windows close as the framework does. Runs on the loop thread.
void hoofd_sluiten_verbergen(schil::App& app, schil::VensterGebeurtenis& gebeurtenis);
// Registers hoofd_sluiten_verbergen with the windows; once, when the main window is built.
void verbind_vensters(const std::shared_ptr<schil::App>& app);

// A second start of the program: brings the main window to the front unless it asked to start
// hidden ("--verborgen").
void tweede_exemplaar(const std::shared_ptr<schil::App>& app, const TweedeStart& start);

// Shows or hides the floating flame for the state now: shown while a round burns and the
// preference asks for it. The heartbeat calls it every beat and the preference command when the
// preference changes; calls are serialised, so two callers at once never leave it in the wrong
// state.
void toon_zwevende_vlam(schil::App& app);

// Stores the shield target and shows the shield, centred and focused.
void toon_schildvenster(schil::App& app, SchildDoel doel);
// Tells the shield page to read the shield state again.
void stuur_schild(schil::App& app);

// Shows the main window and asks its page to open a screen: the event "open" {scherm, actie}.
void open_scherm(schil::App& app, std::string_view scherm, std::string_view actie);

}  // namespace torvel
