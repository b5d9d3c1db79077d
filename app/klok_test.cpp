#include "app/klok.h"

#include <gtest/gtest.h>

#include "kern/reken.h"

namespace torvel {
namespace {

// A clock whose wall and tick readings the test sets by hand.
struct NepKlok {
  std::int64_t wand = 1'700'000'000'000;
  std::int64_t tik = 5'000;
  Klok klok{[this] { return wand; }, [this] { return tik; }};
};

TEST(Klok, SprongWordtAlleenInEenGroepOpgevangen) {
  struct Geval {
    bool gekoppeld;
    std::int64_t wand_stap, tik_stap;
    std::int64_t verwacht_stap;  // how far the application time moves
    bool sprong;
  };
  const Geval gevallen[] = {
      {true, 3'601'000, 1000, 1000, true},
      {false, 3'601'000, 1000, 3'601'000, false},
      {true, 3000, 1000, 3000, false},      // a difference of 2000 ms is no jump
      {true, 3001, 1000, 1000, true},       // 2001 ms is
      {true, -5000, 1000, 1000, true},      // the clock set back
      {true, 1000, 1000, 1000, false},
  };
  for (const auto& g : gevallen) {
    NepKlok n;
    n.klok.zet_gekoppeld(g.gekoppeld);
    const std::int64_t eerst = n.klok.nu();
    n.wand += g.wand_stap;
    n.tik += g.tik_stap;
    EXPECT_EQ(n.klok.nu() - eerst, g.verwacht_stap) << g.wand_stap << " gekoppeld " << g.gekoppeld;
    EXPECT_EQ(n.klok.neem_sprong(), g.sprong);
    EXPECT_FALSE(n.klok.neem_sprong());  // taken once
  }
}

TEST(Klok, VerschilTeltMeeEnVervaltBuitenDeGroep) {
  NepKlok n;
  n.klok.zet_gekoppeld(true);
  n.klok.zet_verschil(-2500);
  EXPECT_EQ(n.klok.nu(), n.wand - 2500);
  n.klok.zet_gekoppeld(false);
  EXPECT_EQ(n.klok.verschil(), 0);
  EXPECT_EQ(n.klok.nu(), n.wand);
}

TEST(Klok, GeenOverloopBijUitersteWaarden) {
  NepKlok n;
  n.klok.zet_gekoppeld(true);
  n.klok.zet_verschil(kI64Max);
  EXPECT_EQ(n.klok.nu(), kI64Max);
  n.klok.zet_verschil(kI64Min);
  n.wand = kI64Min;
  EXPECT_EQ(n.klok.nu(), kI64Min);
  n.wand = kI64Max;  // an absurd jump saturates instead of wrapping
  n.tik = kI64Min;
  n.klok.nu();
  EXPECT_TRUE(n.klok.neem_sprong());
}

TEST(Klok, NieuwVerschilNaMeting) {
  struct Geval {
    std::int64_t verzonden, ontvangen, dienst, opgeslagen;
    std::optional<std::int64_t> verwacht;
  };
  const Geval gevallen[] = {
      {1000, 1200, 1100, 0, 0},                 // in step
      {1000, 1200, 4101, 0, 3001},              // first offset needs 2001 ms
      {1000, 1200, 3100, 0, 0},                 // 2000 ms is not enough
      {1000, 1200, 1100 + 900, 3000, 0},        // small difference clears a stored offset
      {1000, 1200, 1100 + 3500, 3000, 3000},    // close to the stored one: keep it
      {1000, 1200, 1100 + 4001, 3000, 4001},    // 1001 away: take the new one
      {1000, 5001, 3000, 0, std::nullopt},      // round trip over 4000 ms
      {1000, 999, 3000, 0, std::nullopt},       // negative round trip
      {1000, 1200, 0, 0, std::nullopt},         // no service time
      {kI64Max - 10, kI64Max, kI64Max, 0, 0},
      {1, 2, 1, 0, 0},                          // midpoint rounds toward zero
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(nieuw_klokverschil(g.verzonden, g.ontvangen, g.dienst, g.opgeslagen), g.verwacht)
        << g.verzonden << " " << g.ontvangen << " " << g.dienst << " " << g.opgeslagen;
  }
}

}  // namespace
}  // namespace torvel
