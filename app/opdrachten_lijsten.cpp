#include "app/opdrachten_lijsten.h"

#include <string>
#include <vector>

#include "kern/bureaublad.h"
#include "kern/catalogus.h"

namespace torvel::opdrachten {

Antwoord app_erbij(const Oproep& oproep) {
  auto id = lees_argument<std::string>(oproep, "id");
  if (!id) return Fout{id.fout()};
  auto naam = lees_argument<std::string>(oproep, "naam");
  if (!naam) return Fout{naam.fout()};
  return verander_staat(oproep, [&](Toestand& t, Tijd) { voeg_app_toe(t.bureaublad, std::move(*id), std::move(*naam)); });
}

Antwoord app_weg(const Oproep& oproep) {
  const auto id = lees_argument<std::string>(oproep, "id");
  if (!id) return Fout{id.fout()};
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    if (auto fout = versoepeling_geweigerd(t.kern, nu)) return std::move(*fout);
    haal_app_weg(t.bureaublad, *id);
    return antwoord_null();
  });
}

Antwoord sites_erbij(const Oproep& oproep) {
  const auto invoer = lees_argument<std::vector<std::string>>(oproep, "invoer");
  if (!invoer) return Fout{invoer.fout()};
  const std::vector<std::string> regels = normaliseer_sites(*invoer);
  if (regels.empty()) return Fout{std::string(kGeenWebsite)};
  std::vector<std::string> opgeschreven;
  auto antwoord =
      verander_staat(oproep, [&](Toestand& t, Tijd) { opgeschreven = voeg_sites_toe(t.bureaublad, regels); });
  if (!antwoord) return antwoord;
  return AntwoordJson(opgeschreven);
}

Antwoord sites_weg(const Oproep& oproep) {
  const auto sites = lees_argument<std::vector<std::string>>(oproep, "sites");
  if (!sites) return Fout{sites.fout()};
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    if (auto fout = versoepeling_geweigerd(t.kern, nu)) return std::move(*fout);
    haal_sites_weg(t.bureaublad, *sites);
    return antwoord_null();
  });
}

Antwoord site_catalogus(const Oproep&) { return catalogus_json(); }

}  // namespace torvel::opdrachten
