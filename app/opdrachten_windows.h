#pragma once

// The commands that read this computer through the Windows layer: the installed browsers and a
// browser's permission, the programs that can be locked, and a program's icon. The reading blocks
// (registry, disk, processes, shell), so it runs on the task runtime's pool for slow platform
// reads while the command's task waits without holding any lock: however many searches wait, the
// other commands keep their threads. Only forgetting unreadable browsers touches the shared state.
// See opdracht.h for the frame.
//
// The Windows layer's seams (windows::Systeem) are managed state of the application: the real
// system on Windows, the simulated desktop elsewhere.

#include <memory>
#include <string>
#include <vector>

#include "app/icooncache.h"
#include "app/opdracht.h"
#include "platform/schil/taak.h"
#include "platform/windows/apps.h"
#include "platform/windows/browsers.h"
#include "platform/windows/systeem.h"

namespace torvel::opdrachten {

// {} -> [{id, naam, soort, ondersteund, actief, toestemming, plek}, ...] in table order; [] when
// the search failed. The lower-case ids of the browsers whose permission is given are forgotten
// as unreadable first.
schil::Taak<Antwoord> browsers(Oproep oproep);

// {id: string} -> the browser's permission state: "nietNodig" on this platform.
Antwoord toestemming(const Oproep& oproep);

// {} -> [{id, naam, pad, voorgesteld}, ...] in the order of the search; [] when it failed.
schil::Taak<Antwoord> apps_lijst(Oproep oproep);

// {pad: string} -> "data:image/png;base64,..." or null. Only a local absolute path off the network
// is looked at (anything else is null at once); answers come from the icon cache when it has one.
schil::Taak<Antwoord> app_icoon(Oproep oproep);

// The parts, for tests.
AntwoordJson browser_json(const windows::GevondenBrowser& browser);
AntwoordJson app_json(const windows::GevondenApp& app);
// The lower-case ids (full Unicode mapping) of the browsers whose permission is given.
std::vector<std::string> gegeven_browsers(const std::vector<windows::GevondenBrowser>& lijst);
// Removes the ids (compared byte for byte) from the unreadable browsers; only when one of them is
// there does it change the state, with the time step and the publish. Takes the state lock: call
// it without. Blocking (the publish may write the state file).
void vergeet_blinde_browsers(Gedeeld& gedeeld, const std::vector<std::string>& ids);
// The application's icon cache, made at the first use.
std::shared_ptr<IcoonCache> icoon_cache(schil::App& app);

}  // namespace torvel::opdrachten
