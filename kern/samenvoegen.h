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
#include "kern/staat.h"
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

}  // namespace torvel
