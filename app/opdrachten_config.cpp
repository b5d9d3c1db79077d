#include "app/opdrachten_config.h"

#include <functional>

#include "kern/instellingen.h"
#include "kern/staat_json.h"

namespace torvel::opdrachten {

Antwoord wijzig_config(const Oproep& oproep) {
  const auto waarde = lees_argument<Json>(oproep, "config");
  if (!waarde) return Fout{waarde.fout()};
  auto config = lees_config_waarde(*waarde);
  if (!config) return argument_afwijzing(oproep, "config", config.fout());
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) { vervang_config(t.kern, std::move(*config), nu); });
}

Antwoord zet_bereik(const Oproep& oproep) {
  const auto waarde = lees_argument<Json>(oproep, "bereik");
  if (!waarde) return Fout{waarde.fout()};
  const auto bereik = lees_json_waarde<Bereik>(*waarde, std::cref(bereik_vorm()));
  if (!bereik) return argument_afwijzing(oproep, "bereik", bereik.fout());
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    Bereik& huidig = t.voorkeuren.bereik;
    if (*bereik == Bereik::ronde && huidig == Bereik::altijd) {
      if (auto fout = versoepeling_geweigerd(t.kern, nu)) return std::move(*fout);
    }
    huidig = *bereik;
    return antwoord_null();
  });
}

}  // namespace torvel::opdrachten
