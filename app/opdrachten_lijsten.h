#pragma once

// The commands that edit this computer's block lists, and the site catalogue the lock screen
// builds its tiles from. Adding only tightens the lock and is always allowed; removing loosens it
// and passes the loosening gate. Adding never stops at what a group keeps: a list past it stays on
// this computer while the rest syncs (bouw_syncverzoek), since a sync bound must never limit the
// user's own lock. See opdracht.h for the frame.

#include <cstddef>
#include <string_view>

#include "app/opdracht.h"

namespace torvel::opdrachten {

// The refusal of `sites_erbij` when none of its input is a website.
inline constexpr std::string_view kGeenWebsite = "Dat is geen website. Probeer iets als youtube.com.";

// The longest id and name of an app the picker can offer, with room: an executable's file name or a
// bundle id is at most 255 UTF-16 units, each up to three bytes of UTF-8, and a name is one such
// name. Past it an app is no user's doing, and a page that sends one would have it carried in
// every snapshot and save.
inline constexpr std::size_t kAppTekstMax = 4'096;  // bytes
inline constexpr std::string_view kAppTeLang =
    "Die app heeft een naam die veel langer is dan een app op een computer kan hebben; er is niets veranderd.";

// {id: string, naam: string} -> null, or kAppTeLang before the state is locked when the id or the
// name is past kAppTekstMax. An id already on the list (ASCII letters in any case) changes nothing.
Antwoord app_erbij(const Oproep& oproep);

// {id: string} -> null, or the gate's refusal. Removes every app with that id.
Antwoord app_weg(const Oproep& oproep);

// {invoer: array of strings} -> the site rules made of the input, in input order (repeats and
// rules already on the list included), each as the list writes it, or kGeenWebsite. Unusable
// input, and a name that would lock nothing, is dropped; when nothing is left the call is refused
// before the state is locked.
Antwoord sites_erbij(const Oproep& oproep);

// {sites: array of strings} -> null, or the gate's refusal. Removes the rules equal byte for byte,
// and with each the other spellings of its site on the list.
Antwoord sites_weg(const Oproep& oproep);

// {sinds?: string} -> the site rules. Whole, {versie, sites, vormen} (vormen[i] the form of
// sites[i]), unless `sinds` names a version of this run whose change to now the program can
// still tell: then {versie, sinds, weg, erbij, erbijVormen} (see SiteVerschil). `versie` is the
// snapshot's bureaublad.sitesVersie of the list given. Read frame; changes nothing.
TekstAntwoord sites_lijst(const Oproep& oproep);

// {} -> the catalogue as an array of {naam, domeinen, groep}. Touches no state.
Antwoord site_catalogus(const Oproep& oproep);

}  // namespace torvel::opdrachten
