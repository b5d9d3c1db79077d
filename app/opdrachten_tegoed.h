#pragma once

// The commands that open the lock for a while and close it again: spend scroll credit, take a
// key, end either kind of opening early. Full frame (opdracht.h); the openings themselves are the
// core's (kern/tegoed.h).

#include "app/opdracht.h"

namespace torvel::opdrachten {

// {minuten: integer} -> null, or "De vlam brandt. Verzilveren kan na je ronde." or "Daar is nu
// geen tegoed voor.". Opens max(minuten, 1) minutes, at most the whole credit to the second.
Antwoord start_scroll(const Oproep& oproep);
// null. Ends the opening with the whole seconds left; without an opening nothing happens.
Antwoord stop_scroll(const Oproep& oproep);
// null, or "Er is nu geen sleutel te halen." for every cause (the page words the cause itself).
Antwoord start_sleutel(const Oproep& oproep);

}  // namespace torvel::opdrachten
