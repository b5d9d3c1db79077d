#include "kern/staat.h"

#include <algorithm>

#include "kern/reken.h"

namespace torvel {

std::int64_t tijdvak_lengte(const Tijdvak& t) {
  const std::int64_t verschil = min_sat(t.eindMinuut, t.startMinuut);
  return verschil > 0 ? verschil : plus_sat(verschil, 1440);
}

bool tijdvak_geldig(const Tijdvak& t) {
  return !t.dagen.empty() && t.eindMinuut != t.startMinuut && tijdvak_lengte(t) >= 15;
}

bool tijdvak_mogelijk(const Tijdvak& t) {
  const auto minuut_past = [](std::int64_t m) { return m >= 0 && m <= 1439; };
  const bool dagen_passen = t.dagen.empty() || (*t.dagen.begin() >= 1 && *t.dagen.rbegin() <= 7);
  return dagen_passen && minuut_past(t.startMinuut) && minuut_past(t.eindMinuut);
}

namespace {

void kluis_zonder_tijdvak_terug(Config& c) {
  if (c.uitweg == Uitweg::kluis && std::none_of(c.tijdvakken.begin(), c.tijdvakken.end(), tijdvak_geldig)) {
    c.uitweg = Uitweg::sommen;
  }
}

}  // namespace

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
  kluis_zonder_tijdvak_terug(c);
}

std::size_t laat_onmogelijke_tijdvakken_vallen(Config& c) {
  const std::size_t weg = std::erase_if(c.tijdvakken, [](const Tijdvak& t) { return !tijdvak_mogelijk(t); });
  if (weg > 0) kluis_zonder_tijdvak_terug(c);
  return weg;
}

}  // namespace torvel
