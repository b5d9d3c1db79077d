/*
 * Checks that booking facts adds saturating deltas to the day and the totals, and that the clean
 * slate keeps only the settings and roles.
 */
#include "kern/kern.h"

#include <gtest/gtest.h>

#include "kern/reken.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

// Credit starts 5 below the maximum: +600 saturates at kI64Max, and then kI64Min brings it to
// kI64Max + kI64Min, that is -1. spentMinutes at kI64Min plus -1 stays at kI64Min.
TEST(Kern, BoekFeitTeltOpDeDagEnVerzadigt) {
  Kern k;
  k.staat.tegoedSeconds = kI64Max - 5;
  k.staat.totalRounds = 3;
  k.staat.stats["2026-03-23"] = DagStats{.rounds = 1, .spentMinutes = kI64Min};
  boek_feit(k, Feit{.k = "r:1", .dag = "2026-03-23", .r = 1, .f = 25, .e = 10, .s = -1, .tg = 600, .tt = 1});
  boek_feit(k, Feit{.k = "s:2", .tg = kI64Min});
  EXPECT_EQ(k.staat.stats.at("2026-03-23"),
            (DagStats{.rounds = 2, .focusMinutes = 25, .earnedMinutes = 10, .spentMinutes = kI64Min}));
  EXPECT_EQ(k.staat.stats.size(), 1u);  // a fact without a day touches no day
  EXPECT_EQ(k.staat.tegoedSeconds, kI64Max + kI64Min);  // saturated at the top first
  EXPECT_EQ(k.staat.totalRounds, 4);
  ASSERT_EQ(k.nieuweFeiten.size(), 2u);
  EXPECT_EQ(k.nieuweFeiten[1].k, "s:2");
  // boek_feit leaves the changed flag to its caller.
  EXPECT_FALSE(k.gewijzigd);
}

// Every Staat field is set away from its default, so the comparison with a default Staat shows
// that only config and knownRoles survive.
TEST(Kern, SchoneLeiHoudtInstellingenEnRollen) {
  Kern k = test::kern_in_amsterdam();
  Staat& s = k.staat;
  s.phase = Fase::awaitingHearth;  // the uncollected round is lost
  s.pauseEndsAt = s.roundStartedAt = s.roundEndsAt = s.scrollStartedAt = s.scrollEndsAt = 1;
  s.volgendeSleutelVanaf = s.vangnetUitVanaf = s.laatsteRondeStart = 2;
  s.streak = s.tegoedSeconds = s.totalRounds = 9;
  s.stats["2026-03-23"] = DagStats{.rounds = 3, .sleutels = 4};
  s.knownRoles = {"haard"};
  s.config.slotModus = SlotModus::schema;
  s.config.uitweg = Uitweg::streng;
  s.config.vangnet = true;
  s.config.tijdvakken = {test::vak({2}, 600, 700)};
  s.lastGoalCelebrationDay = "2026-03-23";
  s.rondesGezien = {1};
  s.sessiesGezien = {1};
  k.nieuweFeiten.push_back(Feit{.k = "r:1"});
  k.uitgaand.push_back(Bericht{"eerder", Stijl::info});
  const Config config = s.config;

  schone_lei(k);
  Staat verwacht;
  verwacht.config = config;
  verwacht.knownRoles = {"haard"};
  EXPECT_EQ(k.staat, verwacht);
  EXPECT_TRUE(k.nieuweFeiten.empty());
  // The message that was already queued stays first, ahead of Wis and the new info message.
  EXPECT_EQ(k.uitgaand, std::vector<Uitgaand>({Bericht{"eerder", Stijl::info}, Wis{},
                                               Bericht{"Schone lei. De vlam wacht op je eerste ronde.", Stijl::info}}));
  EXPECT_TRUE(k.gewijzigd);
}

}  // namespace
}  // namespace torvel
