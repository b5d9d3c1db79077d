/*
 * Switches the safety net and wipes progress, each as one state change through verander_staat.
 * Switching on acts at once and drops a pending switch-off; switching off only sets its due time,
 * a day of cooling off after now.
 */
#include "app/opdrachten_vangnet.h"

#include "kern/kern.h"
#include "kern/reken.h"

namespace torvel::opdrachten {

Antwoord vangnet_aan(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd) {
    t.kern.staat.config.vangnet = true;
    t.kern.staat.vangnetUitVanaf.reset();
    t.kern.gewijzigd = true;
  });
}

Antwoord vangnet_uit_aanvragen(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) {
    Staat& s = t.kern.staat;
    // A second request keeps the first due time; with the net off nothing is set.
    if (!s.config.vangnet || s.vangnetUitVanaf) return;
    s.vangnetUitVanaf = plus_sat(nu, kVangnetAfkoelMs);
    t.kern.gewijzigd = true;
  });
}

Antwoord vangnet_uit_annuleren(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd) {
    if (!t.kern.staat.vangnetUitVanaf) return;
    t.kern.staat.vangnetUitVanaf.reset();
    t.kern.gewijzigd = true;
  });
}

Antwoord schone_lei(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) -> Antwoord {
    // The gate's refusal is returned as it is, before anything is wiped.
    if (auto nee = versoepeling_geweigerd(t, nu)) return std::move(*nee);
    torvel::schone_lei(t.kern);
    return antwoord_null();
  });
}

}  // namespace torvel::opdrachten
