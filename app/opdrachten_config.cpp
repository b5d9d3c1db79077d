#include "app/opdrachten_config.h"

#include <functional>
#include <string>
#include <utility>

#include "kern/instellingen.h"
#include "kern/staat_json.h"
#include "kern/syncverzoek.h"

namespace torvel::opdrachten {

namespace {

// Whether the opening times leave no room: one more of the form the settings screen makes (every
// day, a UUID as its id) would already take the settings as they are past what a group keeps. Only
// then is the list full; a change that adds many at once, or one opening time far larger than any
// the screen makes, is refused without calling a list full that is not.
bool openingstijden_vol(const Boek& boek, const Config& voor, Tijd nu) {
  Config met = voor;
  met.tijdvakken.push_back({std::string(36, '0'), {1, 2, 3, 4, 5, 6, 7}, 1439, 1439});
  return voegt_openingstijden_toe_voorbij_grens(boek, voor, met, nu);
}

}  // namespace

Antwoord wijzig_config(const Oproep& oproep) {
  const auto waarde = lees_argument<Json>(oproep, "config");
  if (!waarde) return Fout{waarde.fout()};
  auto config = lees_config_waarde(*waarde);
  if (!config) return argument_afwijzing(oproep, "config", config.fout());
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    if (tijdvak_buiten_maat(*config, t.kern.staat.config)) return Fout{std::string(kBuitenMaat)};
    // Made on a copy, which takes the vault's rules and settles a running unlock, so that a refusal
    // leaves everything as it was.
    Kern na = t.kern;
    vervang_config(na, std::move(*config), nu);
    // Only opening times added past what a group keeps are refused: the list has a size, in a group
    // and outside one, so that a device can always join one. Any other setting is the user's own and
    // is taken, also while the settings are past it (an older version, a restore or another device
    // made them so); in a group they then stay on this computer while the rest syncs.
    const Config& voor = t.kern.staat.config;
    if (voegt_openingstijden_toe_voorbij_grens(t.boek, voor, na.staat.config, nu)) {
      return Fout{openingstijden_vol(t.boek, voor, nu) ? lijst_vol_tekst("config") : std::string(kTeGrootOmTeDelen)};
    }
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
      if (auto fout = versoepeling_geweigerd(t, nu)) return std::move(*fout);
    }
    huidig = *bereik;
    return antwoord_null();
  });
}

}  // namespace torvel::opdrachten
