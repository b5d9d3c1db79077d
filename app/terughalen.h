#pragma once

// Bringing back the window that was in front of the shield. When the shield closes because the
// user chose to go back to the app, that app's window should be in front again; the system guards
// the foreground against programs taking it, so the bring-back tries a few ways in turn and gives
// up with a warning.
//
// The operating-system calls go through the Windows layer's seams (windows::Systeem), managed
// state of the App: the real system on Windows, the simulated desktop elsewhere. Without them
// there is no other program's window to reach, and a bring-back reports the window gone.

#include "platform/schil/app.h"

namespace torvel {

// Takes the shield target out of the state and hides the shield. With `terughalen`, brings the
// window that was in front of the shield back to the front; a failure is logged as a warning
// "{name} terughalen mislukt: {reason}". Can block for about a second. Call without the state lock.
void haal_terug(schil::App& app, bool terughalen);

}  // namespace torvel
