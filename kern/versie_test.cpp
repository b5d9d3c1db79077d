/*
 * Checks that lees_versie splits valid texts into their parts and refuses malformed ones, and that
 * vergelijk_versies orders versions by semantic-version precedence while ignoring build metadata.
 */
#include "kern/versie.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Versie, LeestGeldigeVersies) {
  // Build metadata keeps the leading zeros of "007", which a pre-release number may not have
  // ("1.0.0-01" is refused below).
  const auto v = lees_versie("1.20.300-rc.1+bouw.007");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 300u);
  EXPECT_EQ(v->voorversie, "rc.1");
  EXPECT_EQ(v->bouw, "bouw.007");
  // The largest 64-bit value is read, and one more is refused in the next test.
  EXPECT_EQ(lees_versie("18446744073709551615.0.0")->major, 18446744073709551615u);
  // Only the first "-" starts the pre-release, so later hyphens stay inside its identifiers.
  EXPECT_EQ(lees_versie("1.0.0-x-y+a-b")->voorversie, "x-y");
}

TEST(Versie, WeigertWatGeenVersieIs) {
  for (const char* tekst : {"",           "1",       "1.0",      "1.0.0.0",    "v1.0.0",
                            "01.0.0",     "1.00.0",  "1.0.00",   " 1.0.0",     "1.0.0 ",
                            "1.0.0-",     "1.0.0+",  "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b",
                            "1.0.0+a..b", "1.0.0-é", "-1.0.0",   "1.-0.0",     "18446744073709551616.0.0",
                            "1..0"}) {
    EXPECT_FALSE(lees_versie(tekst)) << tekst;
  }
}

// Each row: the left version comes before the right one.
TEST(Versie, VoorrangVolgensSemver) {
  // Numeric identifiers rank below alphanumeric ones, letters compare in ASCII order ("Z" before
  // "a"), and the twenty-digit pair must compare by value beyond 64 bits.
  const std::pair<const char*, const char*> eerder_later[] = {
      {"1.0.0", "2.0.0"},
      {"2.0.0", "2.1.0"},
      {"2.1.0", "2.1.1"},
      {"1.9.9", "1.10.0"},
      {"1.0.0-alpha", "1.0.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0-9", "1.0.0-10"},
      {"1.0.0-99999999999999999999", "1.0.0-100000000000000000000"},
      {"1.0.0-10", "1.0.0-a"},
      {"1.0.0-Z", "1.0.0-a"},
      {"1.0.0-a", "1.0.0-a-"},
      {"0.9.0", "1.0.0-alpha"},
  };
  for (const auto& [eerder, later] : eerder_later) {
    const auto a = lees_versie(eerder);
    const auto b = lees_versie(later);
    ASSERT_TRUE(a && b) << eerder << " " << later;
    // Checking both directions catches a comparison that ignores order or always returns the same
    // sign.
    EXPECT_LT(vergelijk_versies(*a, *b), 0) << eerder << " < " << later;
    EXPECT_GT(vergelijk_versies(*b, *a), 0) << later << " > " << eerder;
  }
}

TEST(Versie, BouwgegevensTellenNiet) {
  for (const auto& [a, b] : {std::pair{"1.0.0+1", "1.0.0+2"}, std::pair{"1.0.0-rc.1+x", "1.0.0-rc.1"},
                             std::pair{"1.2.3", "1.2.3"}}) {
    EXPECT_EQ(vergelijk_versies(*lees_versie(a), *lees_versie(b)), 0) << a << " = " << b;
  }
}

}  // namespace
}  // namespace torvel
