#pragma once

// The commands that move the flame through a round: light it, put it out early, collect the
// reward, put a carried flame back, and end a pause early. Each takes no arguments and runs in the
// full frame (opdracht.h); the round's own rules are the core's (kern/ronde.h). What these add is
// what only the application knows: strict mode with chips, and an update being installed.

#include "app/opdracht.h"

namespace torvel::opdrachten {

// null, or one of "Strikte modus: start je ronde met je chip.", "Torvel werkt zich net bij. Start
// je ronde zo." and "Er loopt al een ronde.", tested in that order.
Antwoord start_ronde(const Oproep& oproep);
// null. A burning round is aborted, also in the second after its end before the time step.
Antwoord doof(const Oproep& oproep);
// null, or "Strikte modus: haal je beloning op met je chip.". Counts only a round that waits.
Antwoord haal_binnen(const Oproep& oproep);
// null. Only a carried flame goes back.
Antwoord leg_terug(const Oproep& oproep);
// null. Only a pause still running ends.
Antwoord sla_pauze_over(const Oproep& oproep);

}  // namespace torvel::opdrachten
