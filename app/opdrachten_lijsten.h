#pragma once

// The commands that edit this computer's block lists, and the site catalogue the lock screen
// builds its tiles from. Adding only tightens the lock and is always allowed; removing loosens it
// and passes the loosening gate. Adding stops where a list would grow past what a group keeps, so
// the lists always sync. See opdracht.h for the frame.

#include <optional>
#include <string_view>

#include "app/opdracht.h"

namespace torvel::opdrachten {

// The refusal of `sites_erbij` when none of its input is a website.
inline constexpr std::string_view kGeenWebsite = "Dat is geen website. Probeer iets als youtube.com.";

// The refusal of a change that takes the section `sectie` past what a group keeps
// (groeit_voorbij_grens), naming the list that is full; none when it fits. Asked inside
// verander_staat with the state as the change would leave it (`na`, `bladNa`), before it is made.
std::optional<Fout> lijst_vol(const Toestand& t, std::string_view sectie, const Staat& na, const Bureaublad& bladNa,
                              Tijd nu);

// {id: string, naam: string} -> null, or lijst_vol's refusal. An id already on the list (ASCII
// letters in any case) changes nothing.
Antwoord app_erbij(const Oproep& oproep);

// {id: string} -> null, or the gate's refusal. Removes every app with that id.
Antwoord app_weg(const Oproep& oproep);

// {invoer: array of strings} -> the site rules made of the input, in input order (repeats and
// rules already on the list included), each as the list writes it, or kGeenWebsite, or lijst_vol's
// refusal, which adds none of them. Unusable
// input, and a name that would lock nothing, is dropped; when nothing is left the call is refused
// before the state is locked.
Antwoord sites_erbij(const Oproep& oproep);

// {sites: array of strings} -> null, or the gate's refusal. Removes the rules equal byte for byte,
// and with each the other spellings of its site on the list.
Antwoord sites_weg(const Oproep& oproep);

// {} -> the catalogue as an array of {naam, domeinen, groep}. Touches no state.
Antwoord site_catalogus(const Oproep& oproep);

}  // namespace torvel::opdrachten
