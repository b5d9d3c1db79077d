#include "app/opdrachten_config.h"

#include <functional>

#include "app/opdrachten_lijsten.h"
#include "kern/instellingen.h"
#include "kern/staat_json.h"

namespace torvel::opdrachten {

Antwoord wijzig_config(const Oproep& oproep) {
  const auto waarde = lees_argument<Json>(oproep, "config");
  if (!waarde) return Fout{waarde.fout()};
  auto config = lees_config_waarde(*waarde);
  if (!config) return argument_afwijzing(oproep, "config", config.fout());
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    // Made on a copy, which takes the vault's rules and settles a running unlock, so that a refusal
    // leaves everything as it was.
    Kern na = t.kern;
    vervang_config(na, std::move(*config), nu);
    if (auto fout = lijst_vol(t, "config", na.staat, t.bureaublad, nu)) return std::move(*fout);
    t.kern = std::move(na);
    return antwoord_null();
  });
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
