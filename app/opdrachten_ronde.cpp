/*
 * Each round command hands verander_staat a lambda that receives the state and the current time
 * and returns either nothing or an Antwoord. The lambdas add the application's refusals before
 * calling the core's round functions, and set kern.gewijzigd themselves where they edit the state
 * directly.
 */
#include "app/opdrachten_ronde.h"

#include "kern/ronde.h"

namespace torvel::opdrachten {
namespace {

// With chips in use, strict mode leaves starting and collecting to the chip.
bool chip_verplicht(const Staat& s) { return s.config.strictChips && !s.knownRoles.empty(); }

}  // namespace

// Refusals are tried in a fixed order, so strict mode with a chip role wins over an installing
// update.
Antwoord start_ronde(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) -> Antwoord {
    if (chip_verplicht(t.kern.staat)) return Fout{"Strikte modus: start je ronde met je chip."};
    if (t.bijwerken.stand == BijwerkFase::installeren) return Fout{"Torvel werkt zich net bij. Start je ronde zo."};
    if (!ontsteek(t.kern, nu)) return Fout{"Er loopt al een ronde."};
    return antwoord_null();
  });
}

Antwoord doof(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) { torvel::doof(t.kern, nu); });
}

Antwoord haal_binnen(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) -> Antwoord {
    if (chip_verplicht(t.kern.staat)) return Fout{"Strikte modus: haal je beloning op met je chip."};
    tel_ronde(t.kern, nu);
    return antwoord_null();
  });
}

Antwoord leg_terug(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd) {
    if (t.kern.staat.phase != Fase::carried) return;
    t.kern.staat.phase = Fase::atHearth;
    bericht_met_stijl(t.kern, "Vlam teruggelegd bij de haard.", Stijl::info);
    t.kern.gewijzigd = true;
  });
}

Antwoord sla_pauze_over(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) {
    Staat& s = t.kern.staat;
    // A missing pause, or one already past, is left untouched here.
    if (!s.pauseEndsAt || *s.pauseEndsAt <= nu) return;
    s.pauseEndsAt.reset();
    t.kern.gewijzigd = true;
  });
}

}  // namespace torvel::opdrachten
