/*
 * Checks lees_semver against well-formed versions, which must come back field for field, and
 * malformed ones, which must come back empty.
 */
#include "config/semver.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(SemVersie, LeestGeldigeVersies) {
  struct Geval {
    const char* tekst;
    SemVersie verwacht;
  };
  // Covers a hyphen inside a pre-release, build metadata with leading zeros, and the largest
  // uint64 as major.
  const Geval gevallen[] = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"0.9.12", {0, 9, 12, "", ""}},
      {"2.1.0-rc.1", {2, 1, 0, "rc.1", ""}},
      {"2.1.0-rc-1+bouw.7", {2, 1, 0, "rc-1", "bouw.7"}},
      {"1.0.0+0017", {1, 0, 0, "", "0017"}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
  };
  for (const auto& g : gevallen) {
    const auto v = lees_semver(g.tekst);
    ASSERT_TRUE(v.has_value()) << g.tekst;
    EXPECT_EQ(*v, g.verwacht) << g.tekst;
  }
}

TEST(SemVersie, WeigertOngeldigeVersies) {
  // Each text breaks one rule: missing or extra parts, leading zeros, empty identifiers, a
  // non-ASCII byte, a prefix or trailing space, or overflow by one.
  for (const char* tekst : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+",
                            "1.0.0-rc..1", "1.0.0-01", "1.0.0-ü", "v1.0.0", "1.0.0 ", "-1.0.0",
                            "18446744073709551616.0.0", "1..0"}) {
    EXPECT_FALSE(lees_semver(tekst).has_value()) << tekst;
  }
}

}  // namespace
}  // namespace torvel
