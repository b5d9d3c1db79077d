#pragma once

// Operating-system notifications (toasts) and start at login: the two small facilities of the
// application shell. Abstract: the in-memory shell records them, the Linux shell shows
// notifications with notify-send and keeps an XDG autostart file.
//
// Rules every caller keeps:
// - Meldingen::toon only enqueues: it never waits for the desktop and never calls back into the
//   program, so the publish step may call it with the state lock held.
// - Meestarten touches a file: call it without the state lock (the program does so on a thread
//   of its own).

#include <string>

#include "platform/schil/resultaat.h"

namespace torvel::schil {

struct GetoondeMelding {
  std::string titel;
  std::string tekst;
  friend bool operator==(const GetoondeMelding&, const GetoondeMelding&) = default;
};

class Meldingen {
 public:
  virtual ~Meldingen() = default;
  // A failure means the notification will not be shown; a failure of the desktop later on is
  // only logged.
  virtual Gelukt toon(const std::string& titel, const std::string& tekst) = 0;
};

class Meestarten {
 public:
  virtual ~Meestarten() = default;
  virtual Gelukt zet_aan() = 0;
  virtual Gelukt zet_uit() = 0;  // succeeds when it was off already
  virtual Resultaat<bool> is_aan() const = 0;
};

}  // namespace torvel::schil
