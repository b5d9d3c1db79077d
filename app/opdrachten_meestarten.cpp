#include "app/opdrachten_meestarten.h"

#include "app/meestartenschakelaar.h"

namespace torvel::opdrachten {

Antwoord autostart_staat(const Oproep& oproep) { return AntwoordJson(meestarten_is_aan(oproep.app->meestarten())); }

Antwoord zet_autostart(const Oproep& oproep) {
  const auto aan = lees_argument<bool>(oproep, "aan");
  if (!aan) return Fout{aan.fout()};
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) return Fout{std::string(kOnverwacht)};
  if (auto weigering = schakel_meestarten(*gedeeld, oproep.app->meestarten(), *aan)) return std::move(*weigering);
  return antwoord_null();
}

}  // namespace torvel::opdrachten
