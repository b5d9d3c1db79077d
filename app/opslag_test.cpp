/*
 * Tests the storage layer, each in a fresh TestMap folder: atomic writes through a temporary name
 * next to the target, private permissions, the fsync and rename order, reading a file into one of
 * several outcomes, and setting a damaged file aside. schrijf_atomair and maak_map return an error
 * code, so ASSERT_FALSE means success and EXPECT_TRUE means failure. lees_bytes yields a string,
 * Ontbreekt for a missing file, or Leesfout, whose inhoud flag separates unusable content from a
 * system error. opslag_inhoud folds every non-string outcome into "<geen>", so a comparison with
 * real text fails whenever the read failed.
 */
#include "app/opslag.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "app/pijpproef.h"
#include "app/schrijfproef.h"
#include "app/test_map.h"

namespace torvel {
namespace {

namespace fs = std::filesystem;

std::string opslag_inhoud(const fs::path& pad) {
  auto bytes = lees_bytes(pad);
  return std::holds_alternative<std::string>(bytes) ? std::get<std::string>(bytes) : "<geen>";
}

TEST(Opslag, SchrijftAtomairEnPrivé) {
  TestMap map;
  const fs::path doel = map / "diep/in/torvel.json";
  ASSERT_FALSE(schrijf_atomair(doel, "{\"a\":1}"));
  EXPECT_EQ(opslag_inhoud(doel), "{\"a\":1}");
  // The temporary name is the target's name with a .tmp extension in the same folder, and it must
  // be gone once the rename has happened.
  EXPECT_FALSE(fs::exists(map / "diep/in/torvel.tmp"));
  struct stat info{};
  ASSERT_EQ(::stat(doel.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // A temporary file left behind by an interrupted write is simply overwritten.
  std::ofstream(map / "diep/in/torvel.tmp") << "half geschreven";
  ASSERT_FALSE(schrijf_atomair(doel, "nieuw"));
  EXPECT_EQ(opslag_inhoud(doel), "nieuw");
}

TEST(Opslag, SpoeltBestandEnMapVoorEnNaHetHernoemen) {
  TestMap map;
  const fs::path doel = map / "data/torvel.json";
  ASSERT_FALSE(schrijf_atomair(doel, "oud"));
  // The probe records only calls made after it is constructed, so the first write of "oud" is not
  // in the list.
  proef::Schrijfproef proef;
  ASSERT_FALSE(schrijf_atomair(doel, "nieuw"));
  const std::string tmp = (map / "data/torvel.tmp").string();
  const std::string data = (map / "data").string();
  // The file reaches the disk before it replaces the target, and the folder after, so that the
  // rename itself survives a power loss.
  EXPECT_EQ(proef.aanroepen(), (std::vector<std::string>{"open " + tmp, "fsync " + tmp,
                                                         "rename " + tmp + " " + doel.string(), "open " + data,
                                                         "fsync " + data}));
}

TEST(Opslag, VolgtGeenKoppelingOpDeTijdelijkeNaam) {
  // Both a link to an existing file and a dangling link are tried; the write must replace the link
  // itself and never write through it.
  for (const bool bestaat : {true, false}) {
    TestMap map;
    const fs::path doel = map / "torvel.json";
    const fs::path ander = map / "ander-bestand";
    if (bestaat) std::ofstream(ander) << "van iemand anders";
    fs::create_symlink(ander, map / "torvel.tmp");
    ASSERT_FALSE(schrijf_atomair(doel, "nieuw")) << bestaat;
    EXPECT_EQ(opslag_inhoud(doel), "nieuw");
    EXPECT_FALSE(fs::is_symlink(doel));
    EXPECT_EQ(fs::exists(ander), bestaat);
    if (bestaat) {
      EXPECT_EQ(opslag_inhoud(ander), "van iemand anders");
    }
  }
}

TEST(Opslag, MaaktMappenPrivéWatDeUmaskOokIs) {
  // With a mask of 0277, a plain mkdir with mode 0700 would give 0500, so the expected 0700 shows
  // that the mode is set explicitly.
  for (const mode_t masker : {mode_t{0022}, mode_t{0277}}) {
    TestMap map;
    const mode_t vorig = ::umask(masker);
    const std::error_code fout = schrijf_atomair(map / "a/b/torvel.json", "x");
    ::umask(vorig);
    ASSERT_FALSE(fout) << fout.message();
    for (const char* deel : {"a", "a/b"}) {
      struct stat info{};
      ASSERT_EQ(::stat((map / deel).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0700) << deel << " met umask " << masker;
    }
    struct stat bestand{};
    ASSERT_EQ(::stat((map / "a/b/torvel.json").c_str(), &bestand), 0);
    EXPECT_EQ(bestand.st_mode & 0777, 0600);
  }
  TestMap map;
  ::chmod(map.pad().c_str(), 0755);  // a folder that exists is left as it is
  ASSERT_FALSE(maak_map(map.pad()));
  struct stat info{};
  ASSERT_EQ(::stat(map.pad().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755);
  std::ofstream(map / "bestand") << "x";
  // A path that exists but is a regular file is an error, not a folder to leave alone.
  EXPECT_TRUE(maak_map(map / "bestand"));
}

TEST(Opslag, MisluktSchrijvenLaatHetDoelHeel) {
  TestMap map;
  const fs::path doel = map / "torvel.json";
  ASSERT_FALSE(schrijf_atomair(doel, "oud"));
  // The temporary name is taken by a folder: the write fails before the rename.
  fs::create_directory(map / "torvel.tmp");
  // The write fails before the rename, so the old content stays in place.
  EXPECT_TRUE(schrijf_atomair(doel, "nieuw"));
  EXPECT_EQ(opslag_inhoud(doel), "oud");
}

TEST(Opslag, LeestBytesOfZegtWaaromNiet) {
  TestMap map;
  EXPECT_TRUE(std::holds_alternative<Ontbreekt>(lees_bytes(map / "er-niet.json")));

  std::ofstream(map / "fout.json", std::ios::binary) << "{\"x\":\"\xC3\x28\"}";
  const auto fout = lees_bytes(map / "fout.json");
  ASSERT_TRUE(std::holds_alternative<Leesfout>(fout));
  // The inhoud flag is true here, marking the content itself as unusable.
  EXPECT_TRUE(std::get<Leesfout>(fout).inhoud);

  // A folder cannot be read as a file: a system error, not damaged content.
  fs::create_directory(map / "map.json");
  const auto systeem = lees_bytes(map / "map.json");
  ASSERT_TRUE(std::holds_alternative<Leesfout>(systeem));
  EXPECT_FALSE(std::get<Leesfout>(systeem).inhoud);

  std::ofstream(map / "leeg.json");
  // An empty file is read as an empty string, not reported as missing or as an error.
  EXPECT_EQ(opslag_inhoud(map / "leeg.json"), "");
}

TEST(Opslag, PijpOfApparaatIsOnleesbaarZonderTeWachten) {
  TestMap map;
  const fs::path pijp = map / "torvel.json";
  ASSERT_EQ(::mkfifo(pijp.c_str(), 0600), 0);
  // The read of a FIFO must return without blocking, and as a Leesfout.
  const auto gelezen = proef::zonder_wachten_op<Bytes>(pijp, [&] { return lees_bytes(pijp); });
  ASSERT_TRUE(gelezen && std::holds_alternative<Leesfout>(*gelezen));
  EXPECT_TRUE(std::get<Leesfout>(*gelezen).inhoud);  // not a state file: it may be set aside

  const fs::path apparaat = map / "apparaat.json";
  // lees_bytes follows the link to the device and rejects it because it is not a regular file.
  fs::create_symlink("/dev/null", apparaat);
  const Bytes leeg = lees_bytes(apparaat);
  ASSERT_TRUE(std::holds_alternative<Leesfout>(leeg));
  EXPECT_EQ(std::get<Leesfout>(leeg).tekst, "het is geen gewoon bestand");
}

TEST(Opslag, ZetOpzijZonderIetsTeVervangen) {
  TestMap map;
  const fs::path pad = map / "torvel.json";
  // The set-aside name puts ".kapot-<seconds>" before the extension; negative seconds become 0.
  EXPECT_EQ(opzij_naam(pad, 1765650000), map / "torvel.kapot-1765650000.json");
  EXPECT_EQ(opzij_naam(pad, -5), map / "torvel.kapot-0.json");

  std::ofstream(pad) << "eerste";
  auto eerste = zet_opzij(pad, 100);
  ASSERT_TRUE(std::holds_alternative<fs::path>(eerste));
  EXPECT_EQ(std::get<fs::path>(eerste), map / "torvel.kapot-100.json");

  std::ofstream(pad) << "tweede";
  // The same second again gets a "-2" suffix rather than replacing the first copy, and the
  // original path is left empty.
  auto tweede = zet_opzij(pad, 100);
  ASSERT_TRUE(std::holds_alternative<fs::path>(tweede));
  EXPECT_EQ(std::get<fs::path>(tweede), map / "torvel.kapot-100-2.json");
  EXPECT_EQ(opslag_inhoud(map / "torvel.kapot-100.json"), "eerste");
  EXPECT_EQ(opslag_inhoud(map / "torvel.kapot-100-2.json"), "tweede");
  EXPECT_FALSE(fs::exists(pad));

  EXPECT_TRUE(std::holds_alternative<std::error_code>(zet_opzij(map / "er-niet.json", 1)));
}

}  // namespace
}  // namespace torvel
