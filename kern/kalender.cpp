/*
 * Converts core instants to local calendar values by adding the zone's offset to calendar seconds
 * and counting whole days from the epoch. Day numbers bridge seconds and date::year_month_day, so
 * date steps, key formatting and day boundaries share one floor-based rule. The per-day figures
 * are read and written under the day key built here.
 */
#include "kern/kalender.h"

#include <chrono>

#include <date/date.h>

#include "kern/kern.h"
#include "kern/reken.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr std::int64_t kDagSeconden = 86'400;

// Seconds since the epoch of the local clock reading at t.
std::int64_t lokale_seconden(const Zone& zone, Tijd t) {
  // Seconds on the calendar scale; the zone is asked for its offset at the same instant in
  // milliseconds.
  const std::int64_t s = kalender_seconden(t);
  return s + zone.offset_seconden(maal_sat(s, 1000));
}

constexpr std::int64_t dagnummer(const Datum& datum) { return date::sys_days{datum}.time_since_epoch().count(); }

Datum datum_van_dagnummer(std::int64_t dag) {
  return Datum{date::sys_days{date::days{static_cast<date::days::rep>(dag)}}};
}

}  // namespace

Datum lokale_datum(const Zone& zone, Tijd t) {
  // Floor division keeps times before the epoch on the right day: -1 s gives day -1, 1969-12-31,
  // where truncation would give day 0.
  return datum_van_dagnummer(deel_omlaag(lokale_seconden(zone, t), kDagSeconden));
}

UurMinuut lokaal_uur_minuut(const Zone& zone, Tijd t) {
  const std::int64_t in_dag = rest_omlaag(lokale_seconden(zone, t), kDagSeconden);
  // From 45296 seconds into the day: 45296 / 3600 = 12 hours, 45296 / 60 % 60 = 34 minutes.
  return UurMinuut{static_cast<int>(in_dag / 3600), static_cast<int>(in_dag / 60 % 60)};
}

std::string dag_sleutel(const Datum& datum) {
  return tekst("{:04}-{:02}-{:02}", static_cast<int>(datum.year()), static_cast<unsigned>(datum.month()),
               static_cast<unsigned>(datum.day()));
}

std::string dag_sleutel_van(const Zone& zone, Tijd t) { return dag_sleutel(lokale_datum(zone, t)); }

std::optional<Datum> lees_dag_sleutel(std::string_view sleutel) {
  // Only the exact ten-character shape passes; "2025-3-07" or a trailing space gives none.
  if (sleutel.size() != 10 || sleutel[4] != '-' || sleutel[7] != '-') return std::nullopt;
  int delen[3] = {0, 0, 0};
  const std::size_t begin[3] = {0, 5, 8};
  const std::size_t lengte[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t j = begin[i]; j < begin[i] + lengte[i]; ++j) {
      if (!is_ascii_cijfer(sleutel[j])) return std::nullopt;
      delen[i] = delen[i] * 10 + (sleutel[j] - '0');
    }
  }
  const Datum datum{date::year{delen[0]}, date::month{static_cast<unsigned>(delen[1])},
                    date::day{static_cast<unsigned>(delen[2])}};
  // Digits alone do not make a date: "2025-02-30" parses into parts but fails ok().
  if (!datum.ok()) return std::nullopt;
  return datum;
}

int weekdag_nummer(const Datum& datum) {
  // c_encoding counts Sunday as 0, so +1 gives 1 for Sunday through 7 for Saturday.
  return static_cast<int>(date::weekday{date::sys_days{datum}}.c_encoding()) + 1;
}

std::optional<Datum> dagen_verder(const Datum& datum, std::int64_t n) {
  constexpr std::int64_t eerste = dagnummer(date::year::min() / date::January / 1);
  constexpr std::int64_t laatste = dagnummer(date::year::max() / date::December / 31);
  const std::int64_t dag = plus_sat(dagnummer(datum), n);
  // Results outside year::min()..year::max() give none instead of a date the type cannot hold.
  if (dag < eerste || dag > laatste) return std::nullopt;
  return datum_van_dagnummer(dag);
}

Tijd middernacht(const Zone& zone, const Datum& datum) {
  // The local reading equal to this date's 00:00 on the UTC scale is looked up; the zone answers
  // in seconds, turned into milliseconds.
  const std::int64_t utc_middernacht = dagnummer(datum) * kDagSeconden;
  if (auto m = zone.eerste_moment(utc_middernacht)) return *m * 1000;
  if (auto m = zone.eerste_moment(utc_middernacht + 3600)) return *m * 1000;
  return utc_middernacht * 1000;
}

std::vector<DagRij> dag_rijen(const std::map<std::string, DagStats>& stats, const Datum& vandaag,
                              std::int64_t lo, std::int64_t hi) {
  static const char* const kLetters[] = {"Z", "M", "D", "W", "D", "V", "Z"};
  std::vector<DagRij> rijen;
  // o runs from hi-1 down to lo, so with 0..7 the first row is six days back and the last, o 0, is
  // today.
  for (std::int64_t o = hi; o > lo;) {
    --o;
    const auto datum = dagen_verder(vandaag, min_sat(0, o));
    if (!datum) continue;
    DagRij rij{dag_sleutel(*datum), kLetters[weekdag_nummer(*datum) - 1], 0, 0, o == 0};
    if (auto it = stats.find(rij.dag); it != stats.end()) {
      rij.rondes = it->second.rounds;
      rij.focusMinuten = it->second.focusMinutes;
    }
    rijen.push_back(std::move(rij));
  }
  return rijen;
}

DagStats dag_stats(const std::map<std::string, DagStats>& stats, Tijd t, const Zone& zone) {
  const auto it = stats.find(dag_sleutel_van(zone, t));
  return it == stats.end() ? DagStats{} : it->second;
}

void zet_dag_stats(Kern& kern, Tijd t, const DagStats& cijfers) {
  kern.staat.stats[dag_sleutel_van(kern.zone, t)] = cijfers;
}

}  // namespace torvel
