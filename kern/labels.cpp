/*
 * Turns durations and instants into the short Dutch labels, using the saturating division helpers
 * and the calendar functions for local time.
 */
#include "kern/labels.h"

#include <algorithm>

#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/tekst.h"

namespace torvel {

std::string duur_label(std::int64_t seconden, bool omhoog) {
  // Example: 3541 s rounded up is 60 minutes, so "1 u"; 3900 s rounded down is 65, so "1 u 05 m".
  const std::int64_t m = omhoog ? deel_omhoog(seconden, 60) : deel_omlaag(seconden, 60);
  // A zero or negative minute count still shows as 1; the m < 60 test then keeps it in the "min"
  // form.
  const std::int64_t getoond = std::max<std::int64_t>(m, 1);
  if (m < 60) return tekst("{} min", getoond);
  const std::int64_t uren = getoond / 60;
  const std::int64_t rest = getoond % 60;
  return rest == 0 ? tekst("{} u", uren) : tekst("{} u {:02} m", uren, rest);
}

std::string tijdstip_label(Tijd t, Tijd now, const Zone& zone) {
  // weekdag_nummer runs from 1 on Sunday, so index 0 is "zo".
  static const char* const kDagen[] = {"zo", "ma", "di", "wo", "do", "vr", "za"};
  const UurMinuut klok = lokaal_uur_minuut(zone, t);
  std::string tijd = tekst("{:02}:{:02}", klok.uur, klok.minuut);
  const Datum dag = lokale_datum(zone, t);
  const Datum vandaag = lokale_datum(zone, now);
  // Dates are compared after both instants are turned to local dates, so a clock change between
  // them does not move the day.
  if (dag == vandaag) return tijd;
  if (dag == dagen_verder(vandaag, 1)) return tekst("morgen {}", tijd);
  return tekst("{} {}", kDagen[weekdag_nummer(dag) - 1], tijd);
}

}  // namespace torvel
