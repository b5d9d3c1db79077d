#include "app/opdrachten_lijsten.h"

#include <string>
#include <vector>

#include "kern/bureaublad.h"
#include "kern/catalogus.h"
#include "kern/syncverzoek.h"

namespace torvel::opdrachten {

std::optional<Fout> lijst_vol(const Toestand& t, std::string_view sectie, const Staat& na, const Bureaublad& bladNa,
                              Tijd nu) {
  if (!groeit_voorbij_grens(t.boek, sectie, t.kern.staat, t.bureaublad, na, bladNa, nu)) return std::nullopt;
  return Fout{lijst_vol_tekst(sectie)};
}

Antwoord app_erbij(const Oproep& oproep) {
  auto id = lees_argument<std::string>(oproep, "id");
  if (!id) return Fout{id.fout()};
  auto naam = lees_argument<std::string>(oproep, "naam");
  if (!naam) return Fout{naam.fout()};
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    Bureaublad na = t.bureaublad;
    voeg_app_toe(na, std::move(*id), std::move(*naam));
    if (auto fout = lijst_vol(t, "bureaublad", t.kern.staat, na, nu)) return std::move(*fout);
    t.bureaublad = std::move(na);
    return antwoord_null();
  });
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
  auto antwoord = verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    Bureaublad na = t.bureaublad;
    opgeschreven = voeg_sites_toe(na, regels);
    if (auto fout = lijst_vol(t, "bureaublad", t.kern.staat, na, nu)) return std::move(*fout);
    t.bureaublad = std::move(na);
    return antwoord_null();
  });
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
