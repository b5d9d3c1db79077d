#include "app/geheim.h"

#include <sys/stat.h>

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "app/test_map.h"

namespace torvel {
namespace {

TEST(Geheim, WillekeurigeHexHeeftAltijdZestienCijfers) {
  std::set<std::string> gezien;
  for (int i = 0; i < 200; ++i) {
    const std::string hex = willekeurige_hex();
    ASSERT_EQ(hex.size(), 16u) << hex;
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    gezien.insert(hex);
  }
  EXPECT_EQ(gezien.size(), 200u);
}

TEST(Geheim, BeschermtEnOpentWeer) {
  TestMap map;
  Bescherming bescherming(map / "lokaal/sleutel");
  const auto beschermd = bescherming.bescherm("0123456789abcdef0123456789abcdef");
  ASSERT_TRUE(beschermd);
  EXPECT_TRUE(beschermd->starts_with(kBeschermdVoorvoegsel));
  EXPECT_EQ(beschermd->find("0123456789abcdef"), std::string::npos);

  struct stat info{};
  ASSERT_EQ(::stat((map / "lokaal/sleutel").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // A second run reads the same key from its file.
  Bescherming later(map / "lokaal/sleutel");
  const Geheim terug = later.lees(*beschermd);
  EXPECT_FALSE(terug.onbruikbaar);
  EXPECT_EQ(terug.platte, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(terug.beschermd, *beschermd);

  // The protected text read is reused, so an unchanged secret stores the same text; a new secret
  // gets its protected text once.
  EXPECT_EQ(later.opslagvorm("0123456789abcdef0123456789abcdef"), *beschermd);
  const auto nieuw = later.opslagvorm("ander");
  ASSERT_TRUE(nieuw);
  EXPECT_NE(*nieuw, *beschermd);
  EXPECT_EQ(later.opslagvorm("ander"), *nieuw);
}

TEST(Geheim, LeestPlatteEnOnbruikbareTeksten) {
  TestMap map;
  Bescherming bescherming(map / "sleutel");
  const Geheim plat = bescherming.lees("plattetoken");
  EXPECT_EQ(plat.platte, "plattetoken");
  EXPECT_TRUE(plat.beschermd.empty());
  EXPECT_FALSE(plat.onbruikbaar);

  Bescherming ander(map / "andere-sleutel");
  const auto vreemd = ander.bescherm("geheim");
  ASSERT_TRUE(vreemd);
  for (const std::string& tekst : {*vreemd, std::string(kBeschermdVoorvoegsel) + "!!", std::string(kBeschermdVoorvoegsel)}) {
    const Geheim g = bescherming.lees(tekst);
    EXPECT_TRUE(g.onbruikbaar) << tekst;
    EXPECT_TRUE(g.platte.empty());
  }
}

TEST(Geheim, BeschadigdeSleutelWordtNietOverschreven) {
  TestMap map;
  std::ofstream(map / "sleutel") << "te kort";
  Bescherming bescherming(map / "sleutel");
  const auto beschermd = bescherming.bescherm("x");  // with a key of this run only
  ASSERT_TRUE(beschermd);
  EXPECT_EQ(bescherming.lees(*beschermd).platte, "x");
  std::ifstream in(map / "sleutel");
  std::string inhoud;
  std::getline(in, inhoud);
  EXPECT_EQ(inhoud, "te kort");
}

}  // namespace
}  // namespace torvel
