#pragma once

// The domain core's in-memory object. Pure: no operation on it reads a clock, a file or the
// network, holds a lock or starts a thread. Every operation takes the application time and reports
// its effects through the outbox, the new facts and the changed flag, which the publish step
// drains and clears. Not thread-safe; the application keeps its one Kern under the state lock.

#include <cstdint>
#include <functional>
#include <vector>

#include "kern/feit.h"
#include "kern/staat.h"
#include "kern/uitgaand.h"
#include "kern/zone.h"

namespace torvel {

// A fresh random 64-bit value from the system's secure source.
std::uint64_t willekeurig_u64();

struct Kern {
  Staat staat;
  std::vector<Uitgaand> uitgaand;
  std::vector<Feit> nieuweFeiten;
  Zone zone = Zone::systeem();
  bool gekoppeld = false;
  bool gewijzigd = false;
  // Source of the random part of "x:" fact ids; replaceable in tests.
  std::function<std::uint64_t()> toeval = willekeurig_u64;
};

}  // namespace torvel
