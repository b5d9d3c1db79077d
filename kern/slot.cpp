/*
 * Computes lock reasons from a Staat, a time and a zone: slot_reden tests its cases in order and
 * returns at the first hit, slot_reden_hier narrows it for scope ronde, and kluis_dicht gates it
 * by lock mode and way out.
 */
#include "kern/slot.h"

#include "kern/tijdvak.h"

namespace torvel {

bool ronde_brandt(const Staat& staat, Tijd t) {
  return staat.phase == Fase::burning && staat.roundEndsAt && t < *staat.roundEndsAt;
}

bool ontgrendeling_loopt(const Staat& staat, Tijd t) { return staat.scrollEndsAt && t < *staat.scrollEndsAt; }

std::optional<SlotReden> slot_reden(const Staat& staat, Tijd t, const Zone& zone) {
  if (ontgrendeling_loopt(staat, t)) return std::nullopt;
  if (staat.config.slotModus == SlotModus::verdienen) return SlotReden::altijd();
  if (ronde_brandt(staat, t)) return SlotReden::ronde(*staat.roundEndsAt);
  // Any result from lopend_tijdvak_einde counts as an opening time running at t; its value is not
  // used here.
  if (lopend_tijdvak_einde(staat.config.tijdvakken, t, zone)) return std::nullopt;
  return SlotReden::gesloten(volgend_tijdvak_start(staat.config.tijdvakken, t, zone));
}

std::optional<SlotReden> slot_reden_hier(const Staat& staat, Bereik bereik, Tijd t, const Zone& zone) {
  if (bereik == Bereik::altijd) return slot_reden(staat, t, zone);
  // Outside a burning round, scope ronde leaves the lock open, whatever the lock mode or opening
  // times.
  if (ronde_brandt(staat, t)) return SlotReden::ronde(*staat.roundEndsAt);
  return std::nullopt;
}

bool kluis_dicht(const Staat& staat, Tijd t, const Zone& zone) {
  return staat.config.slotModus == SlotModus::schema && staat.config.uitweg == Uitweg::kluis &&
         slot_reden(staat, t, zone).has_value();
}

}  // namespace torvel
