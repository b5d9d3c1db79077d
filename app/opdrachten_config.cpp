#include "app/opdrachten_config.h"

#include <functional>
#include <utility>

#include "kern/instellingen.h"
#include "kern/staat_json.h"
#include "kern/syncverzoek.h"

namespace torvel::opdrachten {

namespace {

// The settings alone as a state: the settings' section is made of nothing else, so measuring it
// does not copy a long history.
Staat alleen_config(Config config) {
  Staat s;
  s.config = std::move(config);
  return s;
}

// Whether the opening times leave no room: one more of the form the settings screen makes (every
// day, a UUID as its id) would already take the settings as they are past what a group keeps. Only
// then is the list full; a change that adds many at once, or one opening time far larger than any
// the screen makes, is refused without calling a list full that is not.
bool openingstijden_vol(const Toestand& t, const Staat& voor, Tijd nu) {
  Staat met = voor;
  met.config.tijdvakken.push_back({std::string(36, '0'), {1, 2, 3, 4, 5, 6, 7}, 1439, 1439});
  return groeit_voorbij_grens(t.boek, "config", voor, t.bureaublad, met, t.bureaublad, nu);
}

}  // namespace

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
    // Only opening times added past what a group keeps are refused: the list has a size, in a group
    // and outside one, so that a device can always join one. Any other setting is the user's own and
    // is taken, also while the settings are past it (an older version, a restore or another device
    // made them so); in a group they then stay on this computer while the rest syncs.
    const Staat voor = alleen_config(t.kern.staat.config);
    Config vakkenNa = t.kern.staat.config;
    vakkenNa.tijdvakken = na.staat.config.tijdvakken;
    if (groeit_voorbij_grens(t.boek, "config", voor, t.bureaublad, alleen_config(std::move(vakkenNa)), t.bureaublad,
                             nu)) {
      return Fout{openingstijden_vol(t, voor, nu) ? lijst_vol_tekst("config") : std::string(kTeGrootOmTeDelen)};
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
      if (auto fout = versoepeling_geweigerd(t.kern, nu)) return std::move(*fout);
    }
    huidig = *bereik;
    return antwoord_null();
  });
}

}  // namespace torvel::opdrachten
