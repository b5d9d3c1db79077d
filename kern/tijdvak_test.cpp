#include "kern/tijdvak.h"

#include <gtest/gtest.h>

#include "kern/reken.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::amsterdam;
using test::utc;
using test::vak;

// Day numbers: 1 Sunday, 2 Monday, 3 Tuesday ... 7 Saturday.
constexpr std::uint8_t zo = 1, ma = 2, za = 7;

TEST(Tijdvak, OpenOpEnOverMiddernacht) {
  struct Geval {
    const char* naam;
    Tijdvak tijdvak;
    Tijd t;
    OptTijd eind;
  };
  const Tijdvak maandagnacht = vak({ma}, 1320, 120);  // Monday 22:00 to 02:00
  const Tijdvak zaterdagnacht = vak({za}, 1320, 180);  // Saturday 22:00 to 03:00
  const Geval gevallen[] = {
      // 2026-03-23 is a Monday; CET, so local = UTC + 1.
      {"maandag 22:00 precies", maandagnacht, utc(2026, 3, 23, 21), utc(2026, 3, 24, 1)},
      {"maandag 21:59", maandagnacht, utc(2026, 3, 23, 20, 59), std::nullopt},
      {"dinsdag 01:30, van gisteren", maandagnacht, utc(2026, 3, 24, 0, 30), utc(2026, 3, 24, 1)},
      {"dinsdag 02:00 is dicht", maandagnacht, utc(2026, 3, 24, 1), std::nullopt},
      {"dinsdag 22:30 is geen dag", maandagnacht, utc(2026, 3, 24, 21, 30), std::nullopt},
      // Across the night the clock goes forward: five hours of elapsed time end at 04:00 CEST.
      {"zomertijd, zondag 03:30", zaterdagnacht, utc(2026, 3, 29, 1, 30), utc(2026, 3, 29, 2)},
      {"zomertijd, zondag 04:00", zaterdagnacht, utc(2026, 3, 29, 2), std::nullopt},
      // Across the night the clock goes back: they end at 02:00 CET.
      {"wintertijd, tweede 01:30", zaterdagnacht, utc(2026, 10, 25, 0, 30), utc(2026, 10, 25, 1)},
      {"wintertijd, 02:00 CET", zaterdagnacht, utc(2026, 10, 25, 1), std::nullopt},
      // Days outside 1..7 never match; wild minutes saturate instead of overflowing.
      {"dag 0 en 8", vak({0, 8, 200}, 0, 1439), utc(2026, 3, 23, 12), std::nullopt},
      {"start i64 max", vak({1, 2, 3, 4, 5, 6, 7}, kI64Max, 0), utc(2026, 3, 23, 12), std::nullopt},
      {"eind i64 min", vak({1, 2, 3, 4, 5, 6, 7}, 0, kI64Min), utc(2026, 3, 23, 12), std::nullopt},
      {"start i64 min", vak({1, 2, 3, 4, 5, 6, 7}, kI64Min, kI64Max), utc(2026, 3, 23, 12), std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(tijdvak_open_op(g.tijdvak, g.t, amsterdam()), g.eind) << g.naam;
}

TEST(Tijdvak, MinutenTellenAlsVerstrekenTijdOpWisseldagen) {
  const Tijdvak nacht = vak({zo}, 60, 240);  // Sunday 01:00 to 04:00 by the minutes
  // Clock forward: starts 01:00 CET, lasts three hours, ends 05:00 CEST.
  EXPECT_EQ(tijdvak_op_dag(nacht, 0, utc(2026, 3, 29, 12), amsterdam()),
            (Voorkomen{utc(2026, 3, 29, 0), utc(2026, 3, 29, 3)}));
  // Clock back: starts 01:00 CEST, ends 03:00 CET.
  EXPECT_EQ(tijdvak_op_dag(nacht, 0, utc(2026, 10, 25, 12), amsterdam()),
            (Voorkomen{utc(2026, 10, 24, 23), utc(2026, 10, 25, 2)}));
  // Asked on the Saturday before with offset 1, and on the Monday after with offset -1.
  EXPECT_EQ(tijdvak_op_dag(nacht, 1, utc(2026, 10, 24, 12), amsterdam()),
            tijdvak_op_dag(nacht, -1, utc(2026, 10, 26, 12), amsterdam()));
  EXPECT_FALSE(tijdvak_op_dag(nacht, 1, utc(2026, 10, 25, 12), amsterdam()));
  EXPECT_FALSE(tijdvak_op_dag(nacht, kI64Max, utc(2026, 10, 25, 12), amsterdam()));
  // A fixed offset has no clock change: 01:00 to 04:00 of that offset.
  EXPECT_EQ(tijdvak_op_dag(nacht, 0, utc(2026, 3, 29, 12), Zone::vaste_offset(3600)),
            (Voorkomen{utc(2026, 3, 29, 0), utc(2026, 3, 29, 3)}));
}

TEST(Tijdvak, VolgendeStart) {
  struct Geval {
    const char* naam;
    Tijdvak tijdvak;
    Tijd t;
    OptTijd start;
  };
  // 2026-01-10 is a Saturday, 2026-01-11 a Sunday (CET).
  const Tijdvak zondagochtend = vak({zo}, 540, 570);  // Sunday 09:00 to 09:30
  const Geval gevallen[] = {
      {"zaterdag 23:00, morgen", zondagochtend, utc(2026, 1, 10, 22), utc(2026, 1, 11, 8)},
      {"zondag 08:59, vandaag", zondagochtend, utc(2026, 1, 11, 7, 59), utc(2026, 1, 11, 8)},
      {"zondag 09:00 precies, volgende week", zondagochtend, utc(2026, 1, 11, 8), utc(2026, 1, 18, 8)},
      {"zondag 10:00, volgende week", zondagochtend, utc(2026, 1, 11, 9), utc(2026, 1, 18, 8)},
      {"geen dagen", vak({}, 540, 570), utc(2026, 1, 11, 9), std::nullopt},
      {"over de klokwisseling", vak({ma}, 540, 600), utc(2026, 3, 28, 12), utc(2026, 3, 30, 7)},
  };
  for (const auto& g : gevallen) EXPECT_EQ(tijdvak_volgende_start(g.tijdvak, g.t, amsterdam()), g.start) << g.naam;
}

TEST(Tijdvak, LijstenNemenAlleenGeldigeOpeningstijden) {
  // 2026-03-23 Monday, CET.
  const Tijd maandag_13 = utc(2026, 3, 23, 12);
  const Tijdvak tot_14 = vak({ma}, 720, 840, "a");          // 12:00-14:00
  const Tijdvak tot_16 = vak({ma}, 600, 960, "b");          // 10:00-16:00
  const Tijdvak kort = vak({ma}, 700, 1300, "c");           // valid, ends 21:40
  const Tijdvak tien_minuten = vak({ma}, 770, 780, "d");     // invalid: too short, open at 13:00
  const Tijdvak zonder_dagen = vak({}, 0, 1439, "e");       // invalid
  const Tijdvak morgen = vak({3}, 480, 540, "f");           // Tuesday 08:00-09:00

  EXPECT_EQ(lopend_tijdvak_einde({tot_14, tot_16}, maandag_13, amsterdam()), utc(2026, 3, 23, 15));
  EXPECT_EQ(lopend_tijdvak_einde({tot_16, tot_14}, maandag_13, amsterdam()), utc(2026, 3, 23, 15));
  EXPECT_EQ(lopend_tijdvak_einde({tot_14, kort, tot_16}, maandag_13, amsterdam()), utc(2026, 3, 23, 20, 40));
  EXPECT_EQ(lopend_tijdvak_einde({tien_minuten, zonder_dagen}, utc(2026, 3, 23, 11, 52), amsterdam()), std::nullopt);
  EXPECT_EQ(lopend_tijdvak_einde({}, maandag_13, amsterdam()), std::nullopt);

  EXPECT_EQ(volgend_tijdvak_start({morgen, tot_14}, maandag_13, amsterdam()), utc(2026, 3, 24, 7));
  EXPECT_EQ(volgend_tijdvak_start({tot_14, morgen}, utc(2026, 3, 23, 10), amsterdam()), utc(2026, 3, 23, 11));
  EXPECT_EQ(volgend_tijdvak_start({tien_minuten, zonder_dagen}, maandag_13, amsterdam()), std::nullopt);
}

TEST(Tijdvak, GeenVoorkomenBuitenDeKalender) {
  // From 2026 the start of these minutes lies past 9999: no local time, no date a screen can show,
  // so no occurrence. (Such minutes never make a valid opening time either.)
  const Tijdvak ver = vak({1, 2, 3, 4, 5, 6, 7}, 4'223'371'600, 4'223'371'679, "ver");
  const Tijd nu = utc(2026, 3, 23, 12);
  EXPECT_EQ(tijdvak_op_dag(ver, 0, nu, amsterdam()), std::nullopt);
  // From the calendar's first years the same minutes land within it.
  const auto v = tijdvak_op_dag(ver, 0, utc(-9000, 1, 1, 12), Zone::vaste_offset(0));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->eind - v->start, 79 * test::kMinuut);
  // A valid opening time on the calendar's last evening that would end past it does not occur.
  const Tijd laatsteAvond = utc(9999, 12, 31, 12);
  EXPECT_EQ(tijdvak_op_dag(vak({1, 2, 3, 4, 5, 6, 7}, 1380, 60), 0, laatsteAvond, Zone::vaste_offset(0)), std::nullopt);
  EXPECT_TRUE(tijdvak_op_dag(vak({1, 2, 3, 4, 5, 6, 7}, 1380, 1439), 0, laatsteAvond, Zone::vaste_offset(0)));
}

TEST(Tijdvak, MinutenBuitenDeDagOpenenNooitEnBeloftenGeenOpening) {
  // Every day, at the minute such an opening time would seem to start (-55 is 23:05 the evening
  // before; 3000 is 02:00 two days on). None of them opens, so none may be promised as the next
  // opening: the lock would say "open at 23:05" and stay shut. Beside a valid one, only the valid
  // one counts.
  const std::set<std::uint8_t> elke_dag = {1, 2, 3, 4, 5, 6, 7};
  const Tijdvak goed = vak({ma}, 600, 660, "goed");  // Monday 10:00-11:00
  struct Geval {
    const char* naam;
    Tijdvak vak;
    Tijd t;  // a Monday, CET
  };
  const Geval gevallen[] = {
      {"-55 tot -40 om 23:05", vak(elke_dag, -55, -40, "a"), utc(2026, 3, 23, 22, 5)},
      {"3000 tot 3060 om 02:00", vak(elke_dag, 3000, 3060, "b"), utc(2026, 3, 23, 1)},
      {"10^9", vak(elke_dag, 1'000'000'000, 1'000'000'060, "c"), utc(2026, 3, 23, 12)},
      {"-10^9", vak(elke_dag, -1'000'000'000, -999'999'940, "d"), utc(2026, 3, 23, 12)},
      {"tot minuut 1440", vak(elke_dag, 1380, 1440, "e"), utc(2026, 3, 23, 22, 30)},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(lopend_tijdvak_einde({g.vak}, g.t, amsterdam()), std::nullopt) << g.naam;
    EXPECT_EQ(volgend_tijdvak_start({g.vak}, g.t, amsterdam()), std::nullopt) << g.naam;
    EXPECT_EQ(volgend_tijdvak_start({g.vak, goed}, utc(2026, 3, 23, 7), amsterdam()), utc(2026, 3, 23, 9)) << g.naam;
    EXPECT_EQ(lopend_tijdvak_einde({g.vak, goed}, utc(2026, 3, 23, 9, 30), amsterdam()), utc(2026, 3, 23, 10))
        << g.naam;
  }
}

}  // namespace
}  // namespace torvel
