#pragma once

// The browser permission commands of the lock screen's browser list. On Windows no browser needs
// the operating system's permission to have its address bar read, so the request answers
// "nietNodig" and opening the permission settings does nothing; the commands keep their shape for
// the page. See opdracht.h for the frame.

#include <functional>
#include <string>

#include "app/opdracht.h"
#include "platform/schil/taak.h"
#include "platform/windows/browsers.h"

namespace torvel::opdrachten {

// The state as the page reads it: its name as a JSON string, e.g. "nietNodig".
Json toestemming_stand_json(windows::ToestemmingStand stand);

// {id: string} -> the resulting state; the platform's request runs on the blocking pool, and a
// request that fails counts as "geweigerd".
schil::Taak<Antwoord> vraag_toestemming(Oproep oproep);
// The same with the platform's request given, for tests.
schil::Taak<Antwoord> vraag_toestemming_met(Oproep oproep,
                                            std::function<windows::ToestemmingStand(const std::string&)> vraag);

// {id: string} -> null.
Antwoord open_toestemmingen(const Oproep& oproep);

}  // namespace torvel::opdrachten
