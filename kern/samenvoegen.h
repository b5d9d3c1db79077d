#pragma once

// The merge of one answer of the sync service into the local state. It removes from the queue the
// facts the service has taken, enters the group figures, merges every returned register three
// ways (the local section, the last value the group agreed on in `basis`, the received value),
// switches the safety net off by the service's clock, recomputes the local credit, round total and
// day figures from the group figures plus the facts still queued, and takes the versions and the
// device list.
//
// The sync task calls it once per successful request, under the state lock, with the SyncPakket of
// that request and a copy of the Kern's Staat; afterwards it puts the copy in place, sets
// `gewijzigd`, runs the time step and publishes. Pure: no I/O, no clock of its own; it touches only
// the values it is given. It cannot fail.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kern/boek.h"
#include "kern/bureaublad.h"
#include "kern/kern.h"
#include "kern/registerstand.h"
#include "kern/slot.h"
#include "kern/staat.h"
#include "kern/syncverzoek.h"
#include "kern/zone.h"

namespace torvel {

struct Samenvoeging {
  // The sections the merge changed here, each with the device that wrote the register, in the
  // order the registers were handled (ascending byte order of their names).
  std::vector<std::pair<std::string, std::string>> wijzigingen;
  // Send another request at once: a wipe still has to go, a local value differs from the group's,
  // the safety net was switched off, or facts wait in the queue.
  bool meer = false;
  // The device whose newly received settings hold a vault without an opening time this program
  // can read: here the way out is sums, while the group keeps the vault.
  std::optional<std::string> kluisTerugVan;
  friend bool operator==(const Samenvoeging&, const Samenvoeging&) = default;
};

// Merges `antwoord`, the answer to the request that `pakket` describes. Changes `boek`, `staat` and
// `bureaublad`. Facts the merge makes itself (a round or an unlock that the group's value closes)
// go straight into the book's queue with ids from their event times; `toeval` (the Kern's) is only
// asked when such a time is unknown.
Samenvoeging voeg_antwoord_samen(Boek& boek, const SyncPakket& pakket, const RegisterStand& antwoord, Staat& staat,
                                 Bureaublad& bureaublad, const Zone& zone, Tijd now, const Toeval& toeval);

// Settings that stayed on this computer, past what the group keeps, and came back into it.
struct WeerGedeeld {
  // Values of this device gave way to the group's: fields its user left as they were when the
  // settings began to stay here, or lock settings while the group's settings close the vault.
  bool geweken = false;
  // Among them lock settings that differed here, set by the vault the group's settings close.
  bool kluis = false;
  friend bool operator==(const WeerGedeeld&, const WeerGedeeld&) = default;
};

// Follows the settings while they stay on this computer; `stand` is sectie_stand of "config" on
// this very state. While they stay, the book notes once what they held then (Boek::hierGebleven):
// the merge of each answer takes the group's value as its base, so it cannot tell what the user
// changed here since from what only this device held before. Once they stay no more (trimmed, a
// bound raised, any way), they are merged with the group's last known value as if it had just been
// received, three ways with the note as the base, and the note goes: a field changed here since
// stays, any other takes the group's; while the group's settings close the vault its four lock
// settings hold here too; a safety net on here stays on unless it was switched off here. Called
// before a request is built, so that what goes out is what the state shows. Gives what happened
// when the settings came back; none otherwise.
std::optional<WeerGedeeld> volg_hier_gebleven(Boek& boek, Staat& staat, const Zone& zone, Tijd now,
                                              SectieStand stand);

// What the user is told once when settings that came back gave way to the group's.
std::string weer_gedeeld_tekst(const WeerGedeeld& w);

// The lock as it binds on this device. Its own settings decide, as on any device, except while they
// stay on it (Boek::hierGebleven notes them) and the group's settings, as last received here, hold the
// vault closed now: then the lock is the group's vault. It is shut, with no key, no credit and no
// opening time of this device's own, and it opens at the group's next opening time. Nothing else of
// the group's binds beyond a device's own settings: where the group's vault is open, any device may
// loosen the group's lock (the merge keeps a local change of it then), so only the closed vault is a
// promise that settings kept here could break.
//
// Everything that tells or acts on the lock here (the snapshot, the guard, the shield and lock page,
// the commands) reads it from one BindendSlot, so no two of them disagree. It refers to the state it
// was made from: use it while that state stands, under the state lock.
class BindendSlot {
 public:
  // The state whose lock settings bind: this device's own, or a copy of it with the group's four
  // lock settings (lock mode, opening times, way out, key minutes) in place of its own.
  const Staat& staat() const& { return groep_ ? *groep_ : eigen_; }
  const Staat& staat() const&& = delete;  // the copy would go with the temporary
  // The group's closed vault binds here.
  bool groepskluis() const { return groep_.has_value(); }

 private:
  friend BindendSlot bindend_slot(const Boek& boek, const Staat& staat, const Zone& zone, Tijd now);
  explicit BindendSlot(const Staat& eigen) : eigen_(eigen) {}
  const Staat& eigen_;
  std::optional<Staat> groep_;
};

// Whether settings stay here is asked first, so a device whose settings are the group's pays
// nothing for it.
BindendSlot bindend_slot(const Boek& boek, const Staat& staat, const Zone& zone, Tijd now);

}  // namespace torvel
