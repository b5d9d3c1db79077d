#include "app/opdrachten_meestarten.h"

#include <chrono>

#include "app/meestartenschakelaar.h"

namespace torvel::opdrachten {

Antwoord autostart_staat(const Oproep& oproep) {
  // The page asks once it sees that an appointment needs start at login; the program switches it
  // on for that on a thread of its own, which may not have written the entry yet. Its answer waits
  // for that, so that it is not off while the entry is about to be on; a write that hangs (a stuck
  // disk) holds the answer a few seconds at most, after which it says how the entry stands now.
  if (const auto gedeeld = gedeeld_van(oproep)) {
    const auto gehouden = gedeeld->lees([](const Toestand& t, Tijd) { return t.meestartenGehouden; });
    if (gehouden.valid()) gehouden.wait_for(std::chrono::seconds(5));
  }
  return AntwoordJson(meestarten_is_aan(oproep.app->meestarten()));
}

Antwoord zet_autostart(const Oproep& oproep) {
  const auto aan = lees_argument<bool>(oproep, "aan");
  if (!aan) return Fout{aan.fout()};
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) return Fout{std::string(kOnverwacht)};
  if (auto weigering = schakel_meestarten(*gedeeld, oproep.app->meestarten(), *aan)) return std::move(*weigering);
  return antwoord_null();
}

}  // namespace torvel::opdrachten
