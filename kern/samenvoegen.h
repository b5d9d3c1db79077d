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

// While this device's settings stay on it (Boek::hierGebleven notes them) the group's settings as last
// received bind it beside its own: a closed vault of the group binds this device without replacing
// what it keeps. This is the state with the group's settings in place of its own, against which an
// unlock here (a key, credit, an opening time) is checked as well. None in no group, while the
// settings are the group's, and while the group's are not yet known.
std::optional<Staat> onder_groepsinstellingen(const Boek& boek, const Staat& staat);

// The group's settings where they shut the lock here under `bereik` while this device's own leave it
// open (an opening time of its own, say): the state of onder_groepsinstellingen then, none otherwise.
// The lock here is open only where both leave it open.
std::optional<Staat> groep_sluit_hier(const Boek& boek, const Staat& staat, Bereik bereik, const Zone& zone,
                                      Tijd now);

}  // namespace torvel
