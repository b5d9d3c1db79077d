/*
 * Sets one of five boolean preferences by name inside a state change. Once the state is released,
 * it brings the floating flame window and the global shortcut in line with the value stored.
 */
#include "app/opdrachten_voorkeur.h"

#include "app/sneltoets.h"
#include "app/vensters.h"
#include "kern/tekst.h"
#include "kern/uittreksel.h"

namespace torvel::opdrachten {

// Only exact names match: another case, a leading space or an empty name gives null.
bool* voorkeur_veld(Voorkeuren& v, std::string_view naam) {
  if (naam == "ingewerkt") return &v.ingewerkt;
  if (naam == "tijdInMenubalk") return &v.tijdInMenubalk;
  if (naam == "zwevendeVlam") return &v.zwevendeVlam;
  if (naam == "meldingen") return &v.meldingen;
  if (naam == "sneltoets") return &v.sneltoets;
  return nullptr;
}

Antwoord zet_voorkeur(const Oproep& oproep) {
  const auto naam = lees_argument<std::string>(oproep, "naam");
  if (!naam) return Fout{naam.fout()};
  const auto waarde = lees_argument<bool>(oproep, "waarde");
  if (!waarde) return Fout{waarde.fout()};

  // Set only when a field was written, so an unknown name leaves the window and the shortcut
  // alone.
  bool opgeslagen = false;
  auto antwoord = verander_staat(oproep, [&](Toestand& t, Tijd) -> Antwoord {
    bool* veld = voorkeur_veld(t.voorkeuren, *naam);
    if (veld == nullptr) return Fout{tekst("Onbekende voorkeur: {}", uittreksel(*naam))};
    *veld = *waarde;
    opgeslagen = true;
    return antwoord_null();
  });
  // Both take locks of their own or wait for the main thread: only now that the state is free.
  if (opgeslagen && *naam == "zwevendeVlam") toon_zwevende_vlam(*oproep.app);
  if (opgeslagen && *naam == "sneltoets") zet_sneltoets(*oproep.app, *waarde);
  return antwoord;
}

}  // namespace torvel::opdrachten
