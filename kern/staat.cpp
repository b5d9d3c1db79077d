/*
 * Validates opening times and bounds the numeric settings: tijdvak_geldig combines the day, range
 * and length checks, kluis_zonder_tijdvak_terug uses it to drop the vault way out, and
 * normaliseer_config writes the bounded values back before that fallback.
 */
#include "kern/staat.h"

#include <algorithm>

#include "kern/reken.h"

namespace torvel {

std::int64_t tijdvak_lengte(const Tijdvak& t) {
  const std::int64_t verschil = min_sat(t.eindMinuut, t.startMinuut);
  // Example: start 1380 (23:00) and end 60 give -1320, plus 1440 makes 120 minutes; an end equal
  // to the start gives 1440.
  return verschil > 0 ? verschil : plus_sat(verschil, 1440);
}

bool tijdvak_binnen_dag(const Tijdvak& t) {
  const auto binnen = [](std::int64_t minuut) { return minuut >= 0 && minuut < 1440; };
  return binnen(t.startMinuut) && binnen(t.eindMinuut);
}

bool tijdvak_geldig(const Tijdvak& t) {
  // The state file keeps any day number; only Sunday (1) to Saturday (7) ever comes round.
  const bool weekdag = std::any_of(t.dagen.begin(), t.dagen.end(), [](std::uint8_t d) { return d >= 1 && d <= 7; });
  // The inequality is needed because an equal start and end would otherwise pass as a 1440-minute
  // span.
  return weekdag && tijdvak_binnen_dag(t) && t.eindMinuut != t.startMinuut && tijdvak_lengte(t) >= 15;
}

bool kluis_zonder_tijdvak_terug(Config& c) {
  if (c.uitweg != Uitweg::kluis || std::any_of(c.tijdvakken.begin(), c.tijdvakken.end(), tijdvak_geldig)) {
    return false;
  }
  c.uitweg = Uitweg::sommen;
  return true;
}

std::int64_t focus_minuten(const Config& c) { return klem(c.focusMinutes, 1, 240); }
std::int64_t korte_pauze_minuten(const Config& c) { return klem(c.shortBreakMinutes, 1, 120); }
std::int64_t lange_pauze_minuten(const Config& c) { return klem(c.longBreakMinutes, 1, 240); }
std::int64_t verdien_minuten(const Config& c) { return klem(c.earnMinutes, 1, 120); }
std::int64_t dagdoel(const Config& c) { return klem(c.dailyGoal, 1, 24); }
std::int64_t sleutel_minuten(const Config& c) { return klem(c.sleutelMinuten, 1, 120); }

void normaliseer_config(Config& c) {
  c.focusMinutes = focus_minuten(c);
  c.shortBreakMinutes = korte_pauze_minuten(c);
  c.longBreakMinutes = lange_pauze_minuten(c);
  c.earnMinutes = verdien_minuten(c);
  c.dailyGoal = dagdoel(c);
  c.sleutelMinuten = sleutel_minuten(c);
  // The result is ignored; the way out changes only when it is kluis and no opening time is valid.
  kluis_zonder_tijdvak_terug(c);
}

}  // namespace torvel
