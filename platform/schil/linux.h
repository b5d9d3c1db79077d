#pragma once

// The Linux application shell the program runs with: the shared models for windows, tray and
// global shortcuts (their pages and test controls are served by the page host), notifications
// through notify-send (notify_meldingen.h), start at login as an XDG autostart entry
// (xdg_meestarten.h) and the monitors of the setting TORVEL_MONITOREN (monitoren.h).
//
// Nothing is journaled, so the program does not grow. A restart replaces the process image with
// the same executable and arguments (execv): file descriptors without close-on-exec survive it,
// so everything the program opens (the single-instance lock in particular) must set it.

#include <memory>
#include <string>
#include <vector>

#include "platform/schil/notify_meldingen.h"
#include "platform/schil/schil.h"
#include "platform/schil/xdg_meestarten.h"

namespace torvel::schil {

struct LinuxOpties {
  std::vector<std::string> argumenten;  // the process's own, program path first
  std::vector<std::string> meestart_argumenten = {"--verborgen"};
  Taken::Opties taken;
};

struct LinuxSchil : Schil<NotifyMeldingen, XdgMeestarten> {
  std::vector<std::string> argumenten;

  // Runs the loop on the calling (main) thread until an exit request is let through. On a
  // restart the process starts afresh and this does not return, unless that fails (then it logs
  // and returns 1). Otherwise gives the exit code.
  int draai(const LusHandler& handler);
};

LinuxSchil maak_linux_schil(LinuxOpties opties);

}  // namespace torvel::schil
