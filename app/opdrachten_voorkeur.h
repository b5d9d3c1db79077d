#pragma once

// The preferences of this computer that the page switches: the onboarding flag, the time beside
// the tray icon, the floating flame, notifications and the global shortcut. See opdracht.h for the
// frame.

#include <string_view>

#include "app/bestand.h"
#include "app/opdracht.h"

namespace torvel::opdrachten {

// The field of the preference named `naam` (compared whole, byte for byte), or null.
bool* voorkeur_veld(Voorkeuren& voorkeuren, std::string_view naam);

// {naam: string, waarde: boolean} -> null, or "Onbekende voorkeur: {naam}". Stored in the full
// frame; after the state is released the floating flame follows `zwevendeVlam` and the shortcut
// follows `sneltoets`, also when the value did not change. Blocking (the shortcut waits for the
// main thread): from the blocking pool.
Antwoord zet_voorkeur(const Oproep& oproep);

}  // namespace torvel::opdrachten
