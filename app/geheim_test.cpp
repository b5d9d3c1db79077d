#include "app/geheim.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "app/schrijfproef.h"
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

std::string inhoud_van(const std::filesystem::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> namen_in(const std::filesystem::path& map) {
  std::vector<std::string> namen;
  for (const auto& e : std::filesystem::directory_iterator(map)) namen.push_back(e.path().filename().string());
  std::sort(namen.begin(), namen.end());
  return namen;
}

TEST(Geheim, BeschadigdeOfLegeSleutelGaatOpzijEnWordtEenKeerVervangen) {
  for (const std::string& kapot : {std::string("te kort"), std::string(), std::string(33, 'x')}) {
    TestMap map;
    const auto pad = map / "sleutel";
    std::ofstream(pad, std::ios::binary) << kapot;
    Bescherming bescherming(pad);
    const Sleutelstand stand = bescherming.laad();
    EXPECT_EQ(stand.soort, Sleutelstand::Soort::vervangen) << kapot.size();
    EXPECT_TRUE(stand.tekst.starts_with("de beschermsleutel was beschadigd en is opzij gezet als ")) << stand.tekst;

    // The damaged file is kept for repair by hand, and a new key is kept in its place.
    const auto namen = namen_in(map.pad());
    ASSERT_EQ(namen.size(), 2u);
    EXPECT_TRUE(namen[1].starts_with("sleutel.kapot-")) << namen[1];
    EXPECT_EQ(inhoud_van(map / namen[1]), kapot);
    EXPECT_EQ(inhoud_van(pad).size(), 32u);
    struct stat info{};
    ASSERT_EQ(::stat(pad.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // So the secrets are made anew once: the next start reads the new key.
    const auto beschermd = bescherming.bescherm("geheim");
    Bescherming later(pad);
    EXPECT_EQ(later.laad().soort, Sleutelstand::Soort::gelezen);
    EXPECT_EQ(later.lees(*beschermd).platte, "geheim");
  }
}

TEST(Geheim, OnleesbareSleutelBlijftStaan) {
  TestMap map;
  const auto pad = map / "sleutel";
  std::filesystem::create_directory(pad);  // reading it fails for a reason of the system
  Bescherming bescherming(pad);
  const Sleutelstand stand = bescherming.laad();
  EXPECT_EQ(stand.soort, Sleutelstand::Soort::onleesbaar);
  EXPECT_TRUE(stand.tekst.starts_with("de beschermsleutel is onleesbaar (")) << stand.tekst;
  EXPECT_TRUE(std::filesystem::is_directory(pad));
  EXPECT_EQ(namen_in(map.pad()), std::vector<std::string>{"sleutel"});
  // This run still protects its secrets, with a key of its own that is never kept.
  const auto beschermd = bescherming.bescherm("geheim");
  ASSERT_TRUE(beschermd);
  EXPECT_EQ(bescherming.lees(*beschermd).platte, "geheim");
  EXPECT_EQ(namen_in(map.pad()), std::vector<std::string>{"sleutel"});
}

TEST(Geheim, StroomuitvalTijdensHetEersteBewarenVanDeSleutel) {
  TestMap map;
  const auto pad = map / "lokaal/sleutel";
  const std::string tmp = (map / "lokaal/sleutel.tmp").string();
  {
    // The first key goes to a temporary file, to the disk, and only then to its name.
    proef::Schrijfproef proef;
    Bescherming bescherming(pad);
    EXPECT_EQ(bescherming.laad().soort, Sleutelstand::Soort::nieuw);
    const auto aanroepen = proef.aanroepen();
    ASSERT_GE(aanroepen.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(aanroepen.begin(), aanroepen.begin() + 3),
              (std::vector<std::string>{"open " + tmp, "fsync " + tmp, "rename " + tmp + " " + pad.string()}));
  }

  // The power fails before the rename: what the next start finds is never taken for a damaged key.
  struct Geval {
    const char* naam;
    std::optional<std::string> tijdelijk;  // what the temporary file holds, if anything
  };
  const Geval gevallen[] = {
      {"niets geschreven", std::nullopt},
      {"leeg tijdelijk bestand", ""},
      {"half tijdelijk bestand", std::string(10, 'k')},
      {"heel tijdelijk bestand", std::string(32, 'k')},
  };
  for (const auto& g : gevallen) {
    std::filesystem::remove_all(map / "lokaal");
    std::filesystem::create_directories(map / "lokaal");
    if (g.tijdelijk) std::ofstream(tmp, std::ios::binary) << *g.tijdelijk;
    Bescherming bescherming(pad);
    const Sleutelstand stand = bescherming.laad();
    EXPECT_EQ(stand.soort, Sleutelstand::Soort::nieuw) << g.naam;
    EXPECT_TRUE(stand.tekst.empty()) << g.naam;
    EXPECT_EQ(namen_in(map / "lokaal"), std::vector<std::string>{"sleutel"}) << g.naam;
    EXPECT_EQ(inhoud_van(pad).size(), 32u) << g.naam;
  }

  // A key that could not be kept protects this run only; the next start makes a new one.
  std::filesystem::remove_all(map / "lokaal");
  std::optional<std::string> beschermd;
  {
    proef::Schrijfproef proef;
    proef.faal_rename(pad.string(), EIO);
    Bescherming bescherming(pad);
    const Sleutelstand stand = bescherming.laad();
    EXPECT_EQ(stand.soort, Sleutelstand::Soort::niet_bewaard);
    EXPECT_TRUE(stand.tekst.starts_with("de beschermsleutel is niet te bewaren: ")) << stand.tekst;
    beschermd = bescherming.bescherm("geheim");
    ASSERT_TRUE(beschermd);
  }
  Bescherming later(pad);
  EXPECT_EQ(later.laad().soort, Sleutelstand::Soort::nieuw);
  EXPECT_TRUE(later.lees(*beschermd).onbruikbaar);
}

}  // namespace
}  // namespace torvel
