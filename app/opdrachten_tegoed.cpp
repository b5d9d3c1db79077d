#include "app/opdrachten_tegoed.h"

#include <algorithm>

#include "kern/reken.h"
#include "kern/samenvoegen.h"
#include "kern/slot.h"
#include "kern/tegoed.h"
#include "kern/tekst.h"

namespace torvel::opdrachten {
namespace {

// An opening whose end has come, but which no time step has ended yet, would be overwritten by a
// new one and its fact (the minutes used) lost: it is ended first, as the time step would end it.
void sluit_verlopen_opening(Kern& kern, Tijd nu) {
  if (kern.staat.scrollEndsAt && !ontgrendeling_loopt(kern.staat, nu)) stop_ontgrendeling(kern, nu, 0);
}

}  // namespace

Antwoord start_scroll(const Oproep& oproep) {
  const auto minuten = lees_argument<std::int64_t>(oproep, "minuten");
  if (!minuten) return Fout{minuten.fout()};
  return verander_staat(oproep, [m = *minuten](Toestand& t, Tijd nu) -> Antwoord {
    // Credit opens the lock as it binds here: not where the group's closed vault binds this device.
    const BindendSlot slot = bindend_slot(t.boek, t.kern.staat, t.kern.zone, nu);
    const Staat& s = slot.staat();
    if (ronde_brandt(s, nu)) return Fout{"De vlam brandt. Verzilveren kan na je ronde."};
    if (ontgrendeling_loopt(s, nu) || s.config.slotModus == SlotModus::schema) {
      return Fout{"Daar is nu geen tegoed voor."};
    }
    const std::int64_t n = std::min(t.kern.staat.tegoedSeconds, maal_sat(std::max<std::int64_t>(m, 1), 60));
    if (n < 60) return Fout{"Daar is nu geen tegoed voor."};
    sluit_verlopen_opening(t.kern, nu);
    begin_ontgrendeling(t.kern, nu, n);
    bericht_succes(t.kern, tekst("Het slot is {} minuten open. Geniet ervan.", n / 60));
    return antwoord_null();
  });
}

Antwoord stop_scroll(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) {
    const OptTijd einde = t.kern.staat.scrollEndsAt;
    if (!einde) return;
    // Whole seconds left, cut toward zero; an end that has passed leaves none.
    const std::int64_t rest = std::max<std::int64_t>(min_sat(*einde, nu) / 1000, 0);
    stop_ontgrendeling(t.kern, nu, rest);
  });
}

Antwoord start_sleutel(const Oproep& oproep) {
  return verander_staat(oproep, [](Toestand& t, Tijd nu) -> Antwoord {
    Kern& k = t.kern;
    // A key as the lock binds here: none where the group's closed vault binds this device.
    const BindendSlot slot = bindend_slot(t.boek, k.staat, k.zone, nu);
    if (sleutel_blokkade(slot.staat(), nu, k.zone) || ontgrendeling_loopt(k.staat, nu)) {
      return Fout{"Er is nu geen sleutel te halen."};
    }
    sluit_verlopen_opening(k, nu);
    torvel::start_sleutel(k, nu);  // its own test passes: the same as above
    return antwoord_null();
  });
}

}  // namespace torvel::opdrachten
