#pragma once

// The tray icon and its menu. The publish step computes the tray view (Bladteksten) under the state
// lock and queues `ververs_blad` on the main thread; this file applies it and handles the menu and
// the icon. The tray is built once by the set-up and lives as long as the process.
//
// Rules for callers:
// - ververs_blad runs on the loop thread, without the state lock.
// - The handlers run on the loop thread and never block: every item's work runs on a short-lived
//   thread of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/publiceer.h"
#include "platform/schil/app.h"

namespace torvel {

// The decoded tray image: the grey unlit flame for 0, the burning one for anything else; none when
// the embedded image cannot be decoded.
std::optional<schil::Afbeelding> blad_icoon(std::uint8_t toestand);

// The menu for a tray view: status, separator, button (when it has a text), "Open Torvel", update
// (when there is one), separator, stop.
std::vector<schil::MenuItem> blad_menu(const Bladteksten& blad);

// Builds the tray icon ("torvel", tooltip "Torvel", unlit, no menu until the first publish, no menu
// on a left click) and registers the tray record, so that from now on every publish hands its tray
// view to ververs_blad. Fails when the tray icon cannot be built.
schil::Gelukt bouw_blad(const std::shared_ptr<schil::App>& app);

// Applies a new tray view; `vorig` is the one applied before (none the first time): only what
// differs from it is set again, and the menu is rebuilt as a whole.
void ververs_blad(const std::shared_ptr<schil::App>& app, const Bladteksten& nieuw,
                  const std::optional<Bladteksten>& vorig);

// The tray's handlers.
void blad_menu_gebeurtenis(const std::shared_ptr<schil::App>& app, std::string_view id);
void blad_icoon_gebeurtenis(const std::shared_ptr<schil::App>& app, const schil::IcoonGebeurtenis& gebeurtenis);

// The menu items' work.
// The button: lights the flame (not while an update is being installed) or collects the reward;
// nothing while a round burns or chips decide. Takes the state lock like a command.
void blad_knop(schil::App& app);
// The update item: the main window opens the settings at the update.
void blad_bijwerken(schil::App& app);

}  // namespace torvel
