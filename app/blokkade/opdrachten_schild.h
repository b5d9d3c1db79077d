#pragma once

// The commands of the shield window: what it shows (schild_stand, asked every second and on the
// events "schild" and "beeld"), what its buttons do (schild_actie), and the preview shown from
// the settings (toon_schild_voorbeeld). None of them refuses. See opdracht.h for the frame.
//
// The state lock is taken for reading the target and for the two state steps behind the buttons;
// it is released before the shield is closed, the main window opened or the event sent, which
// take it themselves or work on the windows.

#include <string>
#include <string_view>

#include "app/gedeeld.h"
#include "app/opdracht.h"
#include "kern/schildtekst.h"
#include "platform/schil/app.h"

namespace torvel::opdrachten {

// {} -> {doelwit, soort, tekst, voorbeeld, brandt, rondeStart, rondeEinde, vlamSchaal,
// klokVerschil}, or null while no shield target is set. Changes nothing.
Antwoord schild_stand(const Oproep& oproep);

// {actie: "verder" | "sleutel" | "ontsteek" | "ontgrendel" | "toestemming" | anything else} -> null.
// A preview is only closed, whatever the action. A flame or an opening that could not be kept is
// refused with kMapNietVast; the shield still closes or stays as it would.
Antwoord schild_actie(const Oproep& oproep);

// {} -> null: shows the shield for "Instagram" as a preview, in place of any target.
Antwoord toon_schild_voorbeeld(const Oproep& oproep);

// The parts, for tests and for the lock page.
// The text for the target at `nu`, by its kind.
SchildTekst schild_doel_tekst(const Toestand& t, const SchildDoel& doel, Tijd nu);
// Opens the lock with credit when it can; true when the lock is open afterwards. A change the user
// asked for (verander_bewaard): kMapNietVast when it was not made or not saved.
Uitkomst<bool> schild_ontgrendel(schil::App& app);
// Lights the flame when that may be done by hand and no update is being installed; true when it
// lit. kMapNietVast as above.
Uitkomst<bool> schild_ontsteek(schil::App& app);
// The flame may be lit from this computer: not when strict mode leaves it to a known chip.
bool mag_handmatig_ontsteken(const Staat& s);
// The shield's and the lock page's text for `naam` (`vangnet`: a target of the safety net), with
// the lock as it binds here (bindend_slot). Under the state lock.
SchildTekst schild_tekst_hier(const Toestand& t, std::string_view naam, bool vangnet, Tijd nu);

}  // namespace torvel::opdrachten
