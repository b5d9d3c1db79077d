#pragma once

// The commands that change nothing in the shared state: the whole snapshot on demand, a line of
// the page's own log, and the page's test actions. See opdracht.h for the frame.

#include "app/opdracht.h"

namespace torvel::opdrachten {

// {actie: string} -> null. Accepted and ignored; no value has any effect.
Antwoord proef(const Oproep& oproep);

}  // namespace torvel::opdrachten
