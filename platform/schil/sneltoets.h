#pragma once

// The global-shortcut registry of the application shell. Abstract so the shared model
// (sneltoetsmodel.h) and a Windows implementation can stand behind it.
//
// Rules every caller keeps:
// - registreer, afmelden and is_geregistreerd are thread-safe, return quickly and never call back
//   into the program.
// - The handler runs on the loop thread for each press and each release of a registered
//   shortcut, with no shell lock held. It must not block: it starts a thread for its work.

#include <compare>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/schil/resultaat.h"

namespace torvel::schil {

struct Sneltoets {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  char toets = 0;  // an upper-case letter or a digit

  // "Ctrl+Alt+F".
  std::string tekst() const;
  friend auto operator<=>(const Sneltoets&, const Sneltoets&) = default;
};

enum class ToetsStand : std::uint8_t { ingedrukt, losgelaten };

using SneltoetsHandler = std::function<void(const Sneltoets&, ToetsStand)>;

class Sneltoetsen {
 public:
  virtual ~Sneltoetsen() = default;

  // The one handler for every shortcut; set before the first registration.
  virtual void zet_handler(SneltoetsHandler handler) = 0;
  // Fails when the shortcut is registered already (by this program or, on a real desktop,
  // another one).
  virtual Gelukt registreer(const Sneltoets& sneltoets) = 0;
  // Fails when the shortcut is not registered.
  virtual Gelukt afmelden(const Sneltoets& sneltoets) = 0;
  virtual bool is_geregistreerd(const Sneltoets& sneltoets) const = 0;
};

}  // namespace torvel::schil
