#include "app/opslag.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "app/test_map.h"

namespace torvel {
namespace {

namespace fs = std::filesystem;

std::string inhoud_van(const fs::path& pad) {
  auto bytes = lees_bytes(pad);
  return std::holds_alternative<std::string>(bytes) ? std::get<std::string>(bytes) : "<geen>";
}

TEST(Opslag, SchrijftAtomairEnPrivé) {
  TestMap map;
  const fs::path doel = map / "diep/in/torvel.json";
  ASSERT_FALSE(schrijf_atomair(doel, "{\"a\":1}"));
  EXPECT_EQ(inhoud_van(doel), "{\"a\":1}");
  EXPECT_FALSE(fs::exists(map / "diep/in/torvel.tmp"));
  struct stat info{};
  ASSERT_EQ(::stat(doel.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // A temporary file left behind by an interrupted write is simply overwritten.
  std::ofstream(map / "diep/in/torvel.tmp") << "half geschreven";
  ASSERT_FALSE(schrijf_atomair(doel, "nieuw"));
  EXPECT_EQ(inhoud_van(doel), "nieuw");
}

TEST(Opslag, MisluktSchrijvenLaatHetDoelHeel) {
  TestMap map;
  const fs::path doel = map / "torvel.json";
  ASSERT_FALSE(schrijf_atomair(doel, "oud"));
  // The temporary name is taken by a folder: the write fails before the rename.
  fs::create_directory(map / "torvel.tmp");
  EXPECT_TRUE(schrijf_atomair(doel, "nieuw"));
  EXPECT_EQ(inhoud_van(doel), "oud");
}

TEST(Opslag, LeestBytesOfZegtWaaromNiet) {
  TestMap map;
  EXPECT_TRUE(std::holds_alternative<Ontbreekt>(lees_bytes(map / "er-niet.json")));

  std::ofstream(map / "fout.json", std::ios::binary) << "{\"x\":\"\xC3\x28\"}";
  const auto fout = lees_bytes(map / "fout.json");
  ASSERT_TRUE(std::holds_alternative<Leesfout>(fout));
  EXPECT_TRUE(std::get<Leesfout>(fout).inhoud);

  // A folder cannot be read as a file: a system error, not damaged content.
  fs::create_directory(map / "map.json");
  const auto systeem = lees_bytes(map / "map.json");
  ASSERT_TRUE(std::holds_alternative<Leesfout>(systeem));
  EXPECT_FALSE(std::get<Leesfout>(systeem).inhoud);

  std::ofstream(map / "leeg.json");
  EXPECT_EQ(inhoud_van(map / "leeg.json"), "");
}

TEST(Opslag, ZetOpzijZonderIetsTeVervangen) {
  TestMap map;
  const fs::path pad = map / "torvel.json";
  EXPECT_EQ(opzij_naam(pad, 1765650000), map / "torvel.kapot-1765650000.json");
  EXPECT_EQ(opzij_naam(pad, -5), map / "torvel.kapot-0.json");

  std::ofstream(pad) << "eerste";
  auto eerste = zet_opzij(pad, 100);
  ASSERT_TRUE(std::holds_alternative<fs::path>(eerste));
  EXPECT_EQ(std::get<fs::path>(eerste), map / "torvel.kapot-100.json");

  std::ofstream(pad) << "tweede";
  auto tweede = zet_opzij(pad, 100);
  ASSERT_TRUE(std::holds_alternative<fs::path>(tweede));
  EXPECT_EQ(std::get<fs::path>(tweede), map / "torvel.kapot-100-2.json");
  EXPECT_EQ(inhoud_van(map / "torvel.kapot-100.json"), "eerste");
  EXPECT_EQ(inhoud_van(map / "torvel.kapot-100-2.json"), "tweede");
  EXPECT_FALSE(fs::exists(pad));

  EXPECT_TRUE(std::holds_alternative<std::error_code>(zet_opzij(map / "er-niet.json", 1)));
}

}  // namespace
}  // namespace torvel
