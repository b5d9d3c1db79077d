/*
 * Checks the duration labels at rounding edges and the i64 limits, and the clock-time labels
 * around Amsterdam's clock changes.
 */
#include "kern/labels.h"

#include <gtest/gtest.h>

#include "kern/reken.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::utc;

// kI64Max seconds rounded up still fits in i64 minutes, giving 2562047788015215 hours and 31
// minutes.
TEST(Labels, DuurLabel) {
  struct Geval {
    std::int64_t seconden;
    bool omhoog;
    const char* label;
  };
  const Geval gevallen[] = {
      {0, true, "1 min"},      {59, false, "1 min"},     {61, true, "2 min"},       {61, false, "1 min"},
      {3540, true, "59 min"},  {3541, true, "1 u"},      {3599, true, "1 u"},       {3600, false, "1 u"},
      {3900, false, "1 u 05 m"}, {7260, false, "2 u 01 m"}, {-100, false, "1 min"},
      {kI64Min, false, "1 min"}, {kI64Max, true, "2562047788015215 u 31 m"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(duur_label(g.seconden, g.omhoog), g.label) << g.seconden;
}

// now is Saturday 23:30 CET, so a time after that night's clock jump is labelled "morgen".
TEST(Labels, TijdstipLabel) {
  struct Geval {
    const char* naam;
    Tijd t;
    Tijd now;
    const char* label;
  };
  // Saturday 2026-03-28 23:30 CET; the clock goes forward that night.
  const Tijd zaterdag = utc(2026, 3, 28, 22, 30);
  const Geval gevallen[] = {
      {"zelfde dag", utc(2026, 3, 28, 22, 45), zaterdag, "23:45"},
      {"morgen na de sprong", utc(2026, 3, 29, 1, 15), zaterdag, "morgen 03:15"},
      {"morgen 08:05", utc(2026, 3, 29, 6, 5), zaterdag, "morgen 08:05"},
      {"overmorgen", utc(2026, 3, 30, 10), zaterdag, "ma 12:00"},
      {"volgende week zaterdag", utc(2026, 4, 4, 7), zaterdag, "za 09:00"},
      {"gisteren", utc(2026, 3, 27, 8), zaterdag, "vr 09:00"},
      {"tweede 02:30 van de nacht terug", utc(2026, 10, 25, 1, 30), utc(2026, 10, 25, 0, 45), "02:30"},
      {"middernacht", utc(2026, 3, 28, 23), zaterdag, "morgen 00:00"},
      {"buiten de kalender", kI64Max, 0, "01:00"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(tijdstip_label(g.t, g.now, test::amsterdam()), g.label) << g.naam;
}

}  // namespace
}  // namespace torvel
