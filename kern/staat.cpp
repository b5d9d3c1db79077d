#include "kern/staat.h"

#include <algorithm>

#include "kern/reken.h"

namespace torvel {

bool tijdvak_geldig(const Tijdvak& t) {
  if (t.dagen.empty() || t.eindMinuut == t.startMinuut) return false;
  std::int64_t lengte = min_sat(t.eindMinuut, t.startMinuut);
  if (lengte <= 0) lengte = plus_sat(lengte, 1440);
  return lengte >= 15;
}

void normaliseer_config(Config& c) {
  c.focusMinutes = klem(c.focusMinutes, 1, 240);
  c.shortBreakMinutes = klem(c.shortBreakMinutes, 1, 120);
  c.longBreakMinutes = klem(c.longBreakMinutes, 1, 240);
  c.earnMinutes = klem(c.earnMinutes, 1, 120);
  c.dailyGoal = klem(c.dailyGoal, 1, 24);
  c.sleutelMinuten = klem(c.sleutelMinuten, 1, 120);
  if (c.uitweg == Uitweg::kluis && std::none_of(c.tijdvakken.begin(), c.tijdvakken.end(), tijdvak_geldig)) {
    c.uitweg = Uitweg::sommen;
  }
}

}  // namespace torvel
