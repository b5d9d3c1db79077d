/*
 * Tests the minisign checks against keys and signatures made by the test helpers. One temporary
 * folder and two key pairs, eigen and vreemd, are created once per suite and shared by every test.
 * Signatures made with eigen must pass, and vreemd stands for another key. The tests cover reading
 * the key, both signature forms, each refused signature with its exact Fout, reading the version
 * field and the order of checks in controleer_pakket.
 */
#include "platform/bijwerker/minisign.h"

#include <gtest/gtest.h>

#include "platform/bijwerker/testhulp.h"

namespace torvel::bijwerker {
namespace {

using test::base64;
using test::bytes;

class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Created once per suite and deleted in reverse order in TearDownTestSuite, so the key pairs
    // go before the folder that holds them.
    map_ = new test::TijdelijkeMap;
    eigen_ = new test::Sleutelpaar(map_->pad(), "eigen");
    vreemd_ = new test::Sleutelpaar(map_->pad(), "vreemd");
  }
  static void TearDownTestSuite() {
    delete vreemd_;
    delete eigen_;
    delete map_;
  }
  // Parses the eigen key anew on each use. waarde() assumes the parse succeeds, which the first
  // test asserts.
  static PubliekeSleutel sleutel() { return lees_publieke_sleutel(eigen_->pubkey()).waarde(); }

  static inline test::TijdelijkeMap* map_ = nullptr;
  static inline test::Sleutelpaar* eigen_ = nullptr;
  static inline test::Sleutelpaar* vreemd_ = nullptr;
};

constexpr std::string_view kPakket = "#!/bin/sh\necho nieuw\n";

TEST_F(Minisign, PubliekeSleutelVanHetSleutelbestand) {
  const std::string pubkey = eigen_->pubkey();
  // minisign writes the key id in the comment without leading zeros, so a key file is 152
  // characters in Base64 or, for a key id that begins with zeros, a few less.
  EXPECT_LE(pubkey.size(), 152u);
  ASSERT_TRUE(lees_publieke_sleutel(pubkey).gelukt());

  const std::string bestand = test::lees_bestand(map_->pad() / "eigen.pub");
  const std::size_t begin = bestand.find('\n') + 1;
  const std::string sleutelregel = bestand.substr(begin, bestand.find('\n', begin) - begin);
  // 42 bytes in Base64 take 42 / 3 * 4 = 56 characters, with no padding.
  ASSERT_EQ(sleutelregel.size(), 56u);
  // Each text must fail with instelling. The key line alone decodes to a single line and breaks
  // the two-line rule, as does the three-line file. The 42 bytes with another prefix fail the
  // algorithm check, and the byte after the comment prefix fails the UTF-8 check.
  const std::string verkeerde[] = {
      "",
      "niet base64!",
      pubkey.substr(0, 140),                                          // cut short
      base64(sleutelregel),                                           // the key line alone, no file
      base64("untrusted comment: x\n" + sleutelregel + "\nextra\n"),  // three lines
      base64("commentaar\n" + sleutelregel + "\n"),                   // no comment prefix
      base64("untrusted comment: x\nRWQ=\n"),                         // key too short
      base64("untrusted comment: x\n" + base64("Xy" + std::string(40, 'k')) + "\n"),  // other algorithm
      base64("untrusted comment: \xff\n" + sleutelregel + "\n"),                      // not UTF-8
  };
  for (const auto& tekst : verkeerde) {
    const auto r = lees_publieke_sleutel(tekst);
    ASSERT_FALSE(r.gelukt()) << tekst;
    EXPECT_EQ(r.fout().soort, FoutSoort::instelling);
  }
  // Windows line ends in the key file are fine.
  EXPECT_TRUE(lees_publieke_sleutel(base64("untrusted comment: x\r\n" + sleutelregel + "\r\n")).gelukt());
}

TEST_F(Minisign, BeideAlgoritmenVerifieren) {
  // Both values of the flag passed to teken must verify and return the trusted comment unchanged.
  for (bool voorgehasht : {true, false}) {
    const auto r = controleer_handtekening(sleutel(), eigen_->teken(kPakket, "version:1.1.0", voorgehasht),
                                           bytes(kPakket));
    ASSERT_TRUE(r.gelukt()) << voorgehasht << ": " << r.fout().tekst;
    EXPECT_EQ(r.waarde(), "version:1.1.0");
  }
}

TEST_F(Minisign, WeigertWatNietKlopt) {
  // tekenbestand gives the signature file as plain text, so single lines can be taken out and
  // reassembled; regel(n) returns line n, counting from 0.
  const std::string goed = eigen_->tekenbestand(kPakket, "version:1.1.0");
  const auto regel = [&](int n) {
    std::size_t begin = 0;
    for (int i = 0; i < n; ++i) begin = goed.find('\n', begin) + 1;
    return goed.substr(begin, goed.find('\n', begin) - begin);
  };
  const std::string andere_inhoud = std::string(kPakket) + "# extra\n";
  struct Geval {
    const char* naam;
    std::string handtekening;
    std::string inhoud;
    FoutSoort soort;
    const char* tekst;
  };
  const Geval gevallen[] = {
      {"ander pakket", base64(goed), andere_inhoud, FoutSoort::handtekening,
       "De handtekening past niet bij het pakket."},
      {"andere sleutel", vreemd_->teken(kPakket, "version:1.1.0"), std::string(kPakket),
       FoutSoort::handtekening, "De handtekening is met een andere sleutel gezet."},
      {"vertrouwd commentaar veranderd",
       base64(regel(0) + "\n" + regel(1) + "\ntrusted comment: version:9.9.9\n" + regel(3) + "\n"),
       std::string(kPakket), FoutSoort::handtekening,
       "Het vertrouwde commentaar van de handtekening klopt niet."},
      {"geen base64", "!!", std::string(kPakket), FoutSoort::handtekening_tekst,
       "De handtekening is geen geldige Base64-tekst."},
      {"base64 met witruimte", base64(goed) + "\n", std::string(kPakket), FoutSoort::handtekening_tekst,
       "De handtekening is geen geldige Base64-tekst."},
      {"geen UTF-8", base64("\xc3(" + goed), std::string(kPakket), FoutSoort::handtekening_tekst,
       "De handtekening is geen geldige UTF-8-tekst."},
      {"drie regels", base64(regel(0) + "\n" + regel(1) + "\n" + regel(2) + "\n"), std::string(kPakket),
       FoutSoort::handtekening, "De handtekening heeft een onbekende vorm: niet vier regels."},
      {"handtekening afgekapt",
       base64(regel(0) + "\n" + regel(1).substr(0, 40) + "\n" + regel(2) + "\n" + regel(3)),
       std::string(kPakket), FoutSoort::handtekening,
       "De handtekening heeft een onbekende vorm: de handtekening zelf."},
  };
  for (const auto& g : gevallen) {
    const auto r = controleer_handtekening(sleutel(), g.handtekening, bytes(g.inhoud));
    ASSERT_FALSE(r.gelukt()) << g.naam;
    // The whole Fout is compared, so the log text is fixed as well.
    EXPECT_EQ(r.fout(), (Fout{g.soort, g.tekst})) << g.naam;
  }
}

TEST_F(Minisign, GetekendeVersieUitHetVertrouwdeCommentaar) {
  // A bare version: gives an empty version, which differs from none. A prefix in the middle of a
  // field or with another case does not count.
  const std::pair<const char*, std::optional<std::string>> gevallen[] = {
      {"timestamp:1700000000\tfile:torvel\tversion:1.1.0", "1.1.0"},
      {"version:1.1.0-rc.1 file:torvel", "1.1.0-rc.1"},
      {"timestamp:1700000000\tfile:torvel", std::nullopt},
      {"", std::nullopt},
      {"myversion:1.1.0 Version:1.1.0", std::nullopt},
      {"version:", ""},
  };
  for (const auto& [commentaar, verwacht] : gevallen) {
    const auto r = getekende_versie(commentaar);
    ASSERT_TRUE(r.gelukt()) << commentaar;
    EXPECT_EQ(r.waarde(), verwacht) << commentaar;
  }
  // Two version fields are refused as a broken signature, not resolved by taking one.
  const auto dubbel = getekende_versie("version:1.1.0\tversion:1.2.0");
  ASSERT_FALSE(dubbel.gelukt());
  EXPECT_EQ(dubbel.fout().soort, FoutSoort::handtekening);
}

TEST_F(Minisign, GetekendeVersieMoetDeAangekondigdeZijn) {
  const auto pakket = bytes(kPakket);
  // The version field may follow other fields in the comment.
  EXPECT_EQ(controleer_pakket(sleutel(), eigen_->teken(kPakket, "timestamp:1\tversion:1.1.0"), pakket,
                              "1.1.0", true),
            std::nullopt);

  const auto anders =
      controleer_pakket(sleutel(), eigen_->teken(kPakket, "version:1.2.0"), pakket, "1.1.0", true);
  ASSERT_TRUE(anders);
  EXPECT_EQ(*anders,
            (Fout{FoutSoort::andere_versie,
                  "The update was signed for version 1.2.0 but the update endpoint announced version 1.1.0. "
                  "The endpoint response may have been tampered with to force installing a different "
                  "release."}));
  // Even when a signed version is not required, a different one is never accepted.
  EXPECT_TRUE(controleer_pakket(sleutel(), eigen_->teken(kPakket, "version:1.2.0"), pakket, "1.1.0", false));

  // A comment without a version field is refused only while a signed version is required.
  const std::string zonder = eigen_->teken(kPakket, "timestamp:1\tfile:torvel");
  const auto geen = controleer_pakket(sleutel(), zonder, pakket, "1.1.0", true);
  ASSERT_TRUE(geen);
  EXPECT_EQ(*geen, (Fout{FoutSoort::geen_versie,
                         "The update signature does not specify the version it was signed for, which "
                         "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
                         "`requireSignedVersion`."}));
  EXPECT_EQ(controleer_pakket(sleutel(), zonder, pakket, "1.1.0", false), std::nullopt);

  // The version is read only once the signature holds.
  const auto vals =
      controleer_pakket(sleutel(), vreemd_->teken(kPakket, "version:1.2.0"), pakket, "1.1.0", true);
  // A signature from the other key is refused as handtekening, not as andere_versie, because the
  // version is read only after the signature holds.
  ASSERT_TRUE(vals);
  EXPECT_EQ(vals->soort, FoutSoort::handtekening);
}

}  // namespace
}  // namespace torvel::bijwerker
