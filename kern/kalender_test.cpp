/*
 * Checks the calendar functions against the Amsterdam zone, a few other zones and fixed offsets,
 * across clock changes and at the edges of the calendar. The checks cover day keys, local clock
 * time, midnight, stepping by days, weekday numbers, the rows of the last week and the stats
 * stored per local day. Most tests loop over a table of named cases and tag each failure with the
 * case name.
 */
#include "kern/kalender.h"

#include <gtest/gtest.h>

#include "kern/kern.h"
#include "kern/reken.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::amsterdam;
using test::utc;
using date::year;

// Each instant is checked three ways that must agree: the key of its local date, the key made
// directly from the instant, and the local hour and minute. Example: utc(2026, 3, 29, 1) would be
// 02:00 CET, which is skipped, so it reads 03:00.
TEST(Kalender, DagsleutelEnKloktijd) {
  struct Geval {
    const char* naam;
    Zone zone;
    Tijd t;
    const char* sleutel;
    int uur, minuut;
  };
  const Zone ams = amsterdam();
  // The -1 case shows rounding down for negative times: one millisecond before the epoch lands on
  // 1969-12-31 23:59. The i64 limits are read at the epoch, so Amsterdam shows its 1970 offset as
  // 01:00, and offset -3600 gives 1969-12-31 23:00.
  const Geval gevallen[] = {
      // Midnight on the day the clock goes forward (02:00 CET becomes 03:00 CEST).
      {"laatste ms van zaterdag", ams, utc(2026, 3, 28, 23) - 1, "2026-03-28", 23, 59},
      {"middernacht zondag", ams, utc(2026, 3, 28, 23), "2026-03-29", 0, 0},
      {"voor de sprong", ams, utc(2026, 3, 29, 1) - 1, "2026-03-29", 1, 59},
      {"na de sprong", ams, utc(2026, 3, 29, 1), "2026-03-29", 3, 0},
      {"laatste ms van zondag zomertijd", ams, utc(2026, 3, 29, 22) - 1, "2026-03-29", 23, 59},
      {"maandag zomertijd", ams, utc(2026, 3, 29, 22), "2026-03-30", 0, 0},
      // The day the clock goes back: 02:00-03:00 happens twice.
      {"middernacht zondag zomertijd", ams, utc(2026, 10, 24, 22), "2026-10-25", 0, 0},
      {"eerste 02:30", ams, utc(2026, 10, 25, 0, 30), "2026-10-25", 2, 30},
      {"tweede 02:30", ams, utc(2026, 10, 25, 1, 30), "2026-10-25", 2, 30},
      {"laatste ms van zondag wintertijd", ams, utc(2026, 10, 25, 23) - 1, "2026-10-25", 23, 59},
      {"maandag wintertijd", ams, utc(2026, 10, 25, 23), "2026-10-26", 0, 0},
      // Fixed offsets.
      {"+1 u over middernacht", Zone::vaste_offset(3600), utc(2026, 3, 7, 23, 30), "2026-03-08", 0, 30},
      {"-5 u terug", Zone::vaste_offset(-18000), utc(2026, 1, 1, 3), "2025-12-31", 22, 0},
      {"voor 1970", Zone::vaste_offset(0), -1, "1969-12-31", 23, 59},
      {"ver voor 1970", Zone::vaste_offset(0), utc(1, 1, 1, 12, 5), "0001-01-01", 12, 5},
      // Instants outside the calendar are taken at the epoch.
      {"i64 max", Zone::vaste_offset(0), kI64Max, "1970-01-01", 0, 0},
      {"i64 min", Zone::vaste_offset(0), kI64Min, "1970-01-01", 0, 0},
      {"i64 max in Amsterdam", ams, kI64Max, "1970-01-01", 1, 0},
      {"i64 min met vaste offset", Zone::vaste_offset(-3600), kI64Min, "1969-12-31", 23, 0},
  };
  // dag_sleutel_van must give the same key as the two-step route through lokale_datum.
  for (const auto& g : gevallen) {
    EXPECT_EQ(dag_sleutel(lokale_datum(g.zone, g.t)), g.sleutel) << g.naam;
    EXPECT_EQ(dag_sleutel_van(g.zone, g.t), g.sleutel) << g.naam;
    EXPECT_EQ(lokaal_uur_minuut(g.zone, g.t), (UurMinuut{g.uur, g.minuut})) << g.naam;
  }
}

// middernacht gives the UTC instant of a date's first local moment. When 00:00 is skipped the day
// begins at the first local time that exists, and when it repeats the earlier instant is taken.
// With a fixed +1 h offset, local midnight of 2026-03-07 is 2026-03-06 23:00 UTC.
TEST(Kalender, MiddernachtBijKlokwisselingen) {
  struct Geval {
    const char* naam;
    Zone zone;
    Datum datum;
    Tijd verwacht;
  };
  const Geval gevallen[] = {
      {"Amsterdam, klok vooruit", amsterdam(), year{2026} / 3 / 29, utc(2026, 3, 28, 23)},
      {"Amsterdam, dag erna", amsterdam(), year{2026} / 3 / 30, utc(2026, 3, 29, 22)},
      {"Amsterdam, klok terug", amsterdam(), year{2026} / 10 / 25, utc(2026, 10, 24, 22)},
      {"Amsterdam, dag erna", amsterdam(), year{2026} / 10 / 26, utc(2026, 10, 25, 23)},
      // Havana moves the clock at midnight: 00:00 is skipped in March (the day begins at 01:00)
      // and shown twice in November (the earlier one counts).
      {"00:00 overgeslagen", test::zone("America/Havana"), year{2026} / 3 / 8, utc(2026, 3, 8, 5)},
      {"00:00 dubbel", test::zone("America/Havana"), year{2026} / 11 / 1, utc(2026, 11, 1, 4)},
      // Samoa skipped the whole of 2011-12-30.
      {"dag overgeslagen", test::zone("Pacific/Apia"), year{2011} / 12 / 30, utc(2011, 12, 30)},
      {"vaste offset", Zone::vaste_offset(3600), year{2026} / 3 / 7, utc(2026, 3, 6, 23)},
      {"vaste offset voor 1970", Zone::vaste_offset(-7200), year{1969} / 12 / 31, utc(1969, 12, 31, 2)},
  };
  // A failure names its case, since two cases share the name "Amsterdam, dag erna".
  for (const auto& g : gevallen) EXPECT_EQ(middernacht(g.zone, g.datum), g.verwacht) << g.naam;

  // The calendar's outer days still give a midnight without overflow.
  EXPECT_LT(middernacht(amsterdam(), year::min() / 1 / 1), 0);
  EXPECT_GT(middernacht(amsterdam(), year::max() / 12 / 31), 0);
}

// dagen_verder gives an empty result once the step leaves the calendar, including steps of the i64
// limits. 2026 is not a leap year, so 03-01 minus one day is 02-28.
TEST(Kalender, DagenVerderBlijftBinnenDeKalender) {
  EXPECT_EQ(dagen_verder(year{2026} / 3 / 1, -1), Datum{year{2026} / 2 / 28});
  EXPECT_EQ(dagen_verder(year{2024} / 12 / 25, 7), Datum{year{2025} / 1 / 1});
  EXPECT_EQ(dagen_verder(year::max() / 12 / 31, 0), Datum{year::max() / 12 / 31});
  EXPECT_FALSE(dagen_verder(year::max() / 12 / 31, 1));
  EXPECT_FALSE(dagen_verder(year::min() / 1 / 1, -1));
  EXPECT_FALSE(dagen_verder(year{2026} / 1 / 1, kI64Max));
  EXPECT_FALSE(dagen_verder(year{2026} / 1 / 1, kI64Min));

  // weekdag_nummer counts Sunday as 1 through Saturday as 7; labels.cpp relies on this order.
  const int verwacht[] = {1, 2, 3, 4, 5, 6, 7};  // 2026-03-29 is a Sunday
  for (int i = 0; i < 7; ++i) EXPECT_EQ(weekdag_nummer(*dagen_verder(year{2026} / 3 / 29, i)), verwacht[i]);
}

// Rows run up to and include the given day, which is flagged vandaag; a day after it is left out
// even when it has stats. Days without stats get zeros, and the letters follow the week from
// Monday.
TEST(Kalender, DagRijenVanDeLaatsteWeek) {
  const std::map<std::string, DagStats> stats = {
      {"2026-03-23", {.rounds = 2, .focusMinutes = 50}},
      {"2026-03-29", {.rounds = 4, .aborted = 1, .focusMinutes = 100}},
      {"2026-03-30", {.rounds = 9}},  // tomorrow: not shown
  };
  const std::vector<DagRij> verwacht = {
      {"2026-03-23", "M", 2, 50, false}, {"2026-03-24", "D", 0, 0, false}, {"2026-03-25", "W", 0, 0, false},
      {"2026-03-26", "D", 0, 0, false},  {"2026-03-27", "V", 0, 0, false}, {"2026-03-28", "Z", 0, 0, false},
      {"2026-03-29", "Z", 4, 100, true},
  };
  EXPECT_EQ(dag_rijen(stats, year{2026} / 3 / 29, 0, 7), verwacht);

  // Days that cannot be formed are left out.
  const auto rand = dag_rijen({}, year::min() / 1 / 3, 0, 7);
  ASSERT_EQ(rand.size(), 3u);
  EXPECT_TRUE(rand.back().vandaag);
  // With 3 and 3 as the last two arguments no row is made.
  EXPECT_TRUE(dag_rijen(stats, year{2026} / 3 / 29, 3, 3).empty());
}

// zet_dag_stats files figures under the local day of the instant in the Kern's zone. dag_stats
// looks them up by the local day in the zone it is given.
TEST(Kalender, DagcijfersPerLokaleDag) {
  Kern k = test::kern_in_amsterdam();
  const Tijd zaterdag_laat = utc(2026, 3, 28, 22, 59);  // 23:59 CET
  const Tijd zondag_vroeg = utc(2026, 3, 28, 23, 1);   // 00:01 CET, 2026-03-29
  zet_dag_stats(k, zaterdag_laat, DagStats{.rounds = 3});
  zet_dag_stats(k, zondag_vroeg, DagStats{.aborted = 1});
  EXPECT_EQ(dag_stats(k.staat.stats, zaterdag_laat, k.zone).rounds, 3);
  // 21:00 UTC on the 29th is 23:00 CEST, still Sunday; one hour later it is Monday.
  EXPECT_EQ(dag_stats(k.staat.stats, utc(2026, 3, 29, 21), k.zone), DagStats{.aborted = 1});
  EXPECT_EQ(dag_stats(k.staat.stats, utc(2026, 3, 29, 22), k.zone), DagStats{});  // Monday
  // The same instant under UTC still belongs to Saturday.
  EXPECT_EQ(dag_stats(k.staat.stats, zondag_vroeg, Zone::vaste_offset(0)).rounds, 3);
  // Writing empty figures keeps the key with default values, and it does not set the changed flag.
  zet_dag_stats(k, zaterdag_laat, DagStats{});
  EXPECT_EQ(k.staat.stats.at("2026-03-28"), DagStats{});
  EXPECT_FALSE(k.gewijzigd);
}

}  // namespace
}  // namespace torvel
