#pragma once

// Start at login from the page: read it, and switch it with the rule of meestartenschakelaar.h.
// Neither command changes or publishes the shared state. Both touch a file through the facility:
// from the blocking pool. See opdracht.h for the frame.

#include "app/opdracht.h"

namespace torvel::opdrachten {

// {} -> true or false; false when the facility cannot tell.
Antwoord autostart_staat(const Oproep& oproep);

// {aan: boolean} -> null, or a refusal: the reason start at login must stay on followed by a full
// stop, or "Dat lukte niet. Probeer het nog eens." when the facility failed.
Antwoord zet_autostart(const Oproep& oproep);

}  // namespace torvel::opdrachten
