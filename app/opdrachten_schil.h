#pragma once

// The page's commands for the program itself: its main window's caption buttons and the floating
// flame (`venster`), and quitting (`stop_app`). See opdracht.h for the frame.

#include "app/opdracht.h"

namespace torvel::opdrachten {

// {actie: string} -> null. "minimaliseer", "maximaliseer" (toggles), "sluit" (hides; the program
// keeps running) or "toon" on the main window; any other text does nothing. Window work: call it
// without the state lock.
Antwoord venster(const Oproep& oproep);

// {} -> null after asking the loop to exit with code 0, or the refusal "Stoppen kan nu niet: je
// hebt een afspraak met jezelf lopen." while a round burns or the vault is closed.
Antwoord stop_app(const Oproep& oproep);

}  // namespace torvel::opdrachten
