#pragma once

// The domain core's in-memory object. Pure: no operation on it reads a clock, a file or the
// network, holds a lock or starts a thread. Every operation takes the application time and reports
// its effects through the outbox, the new facts and the changed flag, which the publish step
// drains and clears. Not thread-safe; the application keeps its one Kern under the state lock.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/feit.h"
#include "kern/staat.h"
#include "kern/uitgaand.h"
#include "kern/zone.h"

namespace torvel {

// A fresh random 64-bit value from the system's secure source.
std::uint64_t willekeurig_u64();

// A source of random 64-bit values; never empty.
using Toeval = std::function<std::uint64_t()>;

struct Kern {
  Staat staat;
  std::vector<Uitgaand> uitgaand;
  std::vector<Feit> nieuweFeiten;
  Zone zone = Zone::vaste_offset(0);  // the application hands in the computer's zone
  bool gekoppeld = false;
  bool gewijzigd = false;
  // Source of the random part of "x:" fact ids; replaceable in tests.
  Toeval toeval = willekeurig_u64;
};

// Outbox. These only push; they leave the changed flag alone.
void bericht_met_stijl(Kern& kern, std::string_view tekst, Stijl stijl);
void bericht_succes(Kern& kern, std::string tekst);

// Queues an operating-system notification for something that fell due at `due`, unless it is
// stale: more than two minutes (120000 ms) before now. A due time in the future always passes. So
// a round that ended while the computer slept still changes the state, but does not pop up.
void meld(Kern& kern, Tijd due, Tijd now, std::string_view soort, std::string_view titel, std::string_view tekst);

// Books a fact made on this device: its day deltas join the figures under its `dag` (when it has
// one), its credit and round-total deltas join the Staat, all saturating, and it is appended to
// nieuweFeiten. The caller makes the fact's day the local day of now, and sets `gewijzigd`.
void boek_feit(Kern& kern, Feit feit);

// The core of the clean slate: the Staat back to its defaults but for the settings and the known
// chip roles, the facts not yet published dropped (they never reach the group), then the wipe
// marker Wis and an info message pushed, and `gewijzigd` set. The outbox keeps what it held.
// Whether a wipe is allowed now (a burning round, a closed vault) is the command's question.
void schone_lei(Kern& kern);

}  // namespace torvel
