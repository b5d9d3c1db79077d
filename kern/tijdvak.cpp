/*
 * Works out when weekly time windows are open. voorkomen places a window on the local date n days
 * from the date of t, if that weekday is among its days. It runs from local midnight plus
 * startMinuut for tijdvak_lengte minutes. tijdvak_open_op tries today and yesterday, so an
 * occurrence that began the day before and still runs is found. tijdvak_volgende_start scans eight
 * days ahead. The list functions skip invalid windows, then take the latest end among those open
 * and the earliest next start.
 */
#include "kern/tijdvak.h"

#include "kern/kalender.h"
#include "kern/reken.h"

namespace torvel {
namespace {

std::optional<Voorkomen> voorkomen(const Tijdvak& tijdvak, const Datum& vandaag, std::int64_t n,
                                   const Zone& zone) {
  const auto datum = dagen_verder(vandaag, n);
  if (!datum) return std::nullopt;
  const int dag = weekdag_nummer(*datum);
  if (!tijdvak.dagen.contains(static_cast<std::uint8_t>(dag))) return std::nullopt;
  // The additions saturate, so an instant at the extremes does not wrap around.
  const Tijd start = plus_sat(middernacht(zone, *datum), minuten_ms(tijdvak.startMinuut));
  const Tijd eind = plus_sat(start, minuten_ms(tijdvak_lengte(tijdvak)));
  // Beyond the calendar an instant has no local time, and no screen can show it.
  if (!in_kalender(start) || !in_kalender(eind)) return std::nullopt;
  return Voorkomen{start, eind};
}

// A half-open interval: open at start, already closed at eind.
bool bevat(const std::optional<Voorkomen>& v, Tijd t) { return v && v->start <= t && t < v->eind; }

}  // namespace

std::optional<Voorkomen> tijdvak_op_dag(const Tijdvak& tijdvak, std::int64_t n, Tijd t, const Zone& zone) {
  return voorkomen(tijdvak, lokale_datum(zone, t), n, zone);
}

OptTijd tijdvak_open_op(const Tijdvak& tijdvak, Tijd t, const Zone& zone) {
  const Datum vandaag = lokale_datum(zone, t);
  // 0 means the local date of t, and -1 means the day before.
  for (const std::int64_t n : {0, -1}) {
    if (const auto v = voorkomen(tijdvak, vandaag, n, zone); bevat(v, t)) return v->eind;
  }
  return std::nullopt;
}

OptTijd tijdvak_volgende_start(const Tijdvak& tijdvak, Tijd t, const Zone& zone) {
  const Datum vandaag = lokale_datum(zone, t);
  // Days 0 through 7 include the same weekday a week later, for when today's occurrence has
  // already started.
  for (std::int64_t n = 0; n <= 7; ++n) {
    // Only a start strictly after t counts as next.
    if (const auto v = voorkomen(tijdvak, vandaag, n, zone); v && v->start > t) return v->start;
  }
  return std::nullopt;
}

OptTijd lopend_tijdvak_einde(const std::vector<Tijdvak>& tijdvakken, Tijd t, const Zone& zone) {
  OptTijd einde;
  for (const Tijdvak& tijdvak : tijdvakken) {
    if (!tijdvak_geldig(tijdvak)) continue;
    // When several windows are open, the latest end wins.
    if (const OptTijd e = tijdvak_open_op(tijdvak, t, zone); e && (!einde || *e >= *einde)) einde = e;
  }
  return einde;
}

OptTijd volgend_tijdvak_start(const std::vector<Tijdvak>& tijdvakken, Tijd t, const Zone& zone) {
  OptTijd eerste;
  for (const Tijdvak& tijdvak : tijdvakken) {
    if (!tijdvak_geldig(tijdvak)) continue;
    if (const OptTijd s = tijdvak_volgende_start(tijdvak, t, zone); s && (!eerste || *s < *eerste)) eerste = s;
  }
  return eerste;
}

}  // namespace torvel
