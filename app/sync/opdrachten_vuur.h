#pragma once

// The device-group commands of the page.

#include "app/opdracht.h"

namespace torvel::opdrachten {

// Wakes the sync task; replies null. An idle task starts a pass shortly after; one that is
// backing off or busy keeps the signal for its next ordinary wait.
Antwoord sync_nu(const Oproep& oproep);

}  // namespace torvel::opdrachten
