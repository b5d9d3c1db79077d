#pragma once

// Why, and until when, the lock is shut at a time t, and whether the vault is closed. Pure
// functions of a Staat, t and the zone; they take a Staat rather than the Kern so that the merge of
// a sync answer can ask them of a copy.

#include <cstdint>
#include <optional>

#include "kern/staat.h"
#include "kern/zone.h"

namespace torvel {

// Why the lock is shut. An open lock is the absence of a reason (std::nullopt).
struct SlotReden {
  enum class Soort : std::uint8_t {
    gesloten = 0,  // outside the opening times; `open` is the next opening start, if any
    altijd = 1,    // lock mode verdienen: shut at all times
    ronde = 2,     // a burning round, until `tot` (its roundEndsAt)
  };
  Soort soort = Soort::altijd;
  OptTijd open;  // gesloten only
  Tijd tot = 0;  // ronde only

  static SlotReden gesloten(OptTijd open) { return {Soort::gesloten, open, 0}; }
  static SlotReden altijd() { return {Soort::altijd, std::nullopt, 0}; }
  static SlotReden ronde(Tijd tot) { return {Soort::ronde, std::nullopt, tot}; }
  friend bool operator==(const SlotReden&, const SlotReden&) = default;
};

// A round burns at t: phase burning and t before its roundEndsAt. A burning round whose end has
// come but which the time step has not ended yet no longer counts.
bool ronde_brandt(const Staat& staat, Tijd t);

// An unlock (credit or key) runs at t: scrollEndsAt present and t before it.
bool ontgrendeling_loopt(const Staat& staat, Tijd t);

// The reason for the device group, first match wins: a running unlock opens the lock (both lock
// modes, also during a round); lock mode verdienen shuts it always; in schema a burning round
// shuts it, an open valid opening time opens it, else it is shut until the next opening start.
std::optional<SlotReden> slot_reden(const Staat& staat, Tijd t, const Zone& zone);

// The reason on this computer under its lock scope: with `altijd` the group's reason; with `ronde`
// only a burning round shuts the lock (a running unlock does not open it then).
std::optional<SlotReden> slot_reden_hier(const Staat& staat, Bereik bereik, Tijd t, const Zone& zone);

// The vault is closed: lock mode schema, way out kluis, and the lock shut (a burning round too).
bool kluis_dicht(const Staat& staat, Tijd t, const Zone& zone);

}  // namespace torvel
