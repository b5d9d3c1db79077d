/*
 * These tests exercise Middelen over tables built by ProefMiddelen and over the table packed into
 * this executable. They cover lookup by exact key, the rejection of undecodable or wrongly sized
 * streams, the stored order, and whether the packed fingerprints match the packed scripts.
 */
#include "config/middelen.h"

#include <gtest/gtest.h>

#include "config/proef_middelen.h"
#include "config/vingerafdruk.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

TEST(Middelen, HaalGeeftDeOnverpakteBytesOfNiets) {
  ProefMiddelen proef({{"/index.html", "<!doctype html><title>Torvel</title>"},
                       {"/assets/leeg.txt", ""},
                       {"/assets/groot.js", std::string(300000, 'x') + "einde"}});
  // The bytes are not Brotli, and 11 is just their length, so only decoding can fail.
  proef.voeg_toe("/kapot.js", "geen brotli", 11);
  // A stream that decodes fine but to another size than the table states is not trusted.
  proef.voeg_toe("/te-kort.js", comprimeer("abc"), 4);
  // Every key below goes through one haal call. An empty stored file must come back as an empty
  // string, not as absent.
  const Middelen middelen = proef.middelen();

  const struct {
    std::string_view sleutel;
    std::optional<std::string> verwacht;
  } gevallen[] = {
      {"/index.html", "<!doctype html><title>Torvel</title>"},
      {"/assets/leeg.txt", ""},
      {"/assets/groot.js", std::string(300000, 'x') + "einde"},
      {"index.html", std::nullopt},  // keys always begin with "/"
      {"/INDEX.html", std::nullopt},
      {"/index.html ", std::nullopt},
      {"/assets", std::nullopt},
      {"", std::nullopt},
      {"/kapot.js", std::nullopt},
      {"/te-kort.js", std::nullopt},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(middelen.haal(g.sleutel), g.verwacht) << g.sleutel;
  }
}

// The entries are deliberately given out of byte order, to show that alle keeps the order given
// rather than sorting.
TEST(Middelen, AlleGeeftDeOpgeslagenVormInVolgorde) {
  ProefMiddelen proef({{"/b.css", std::string(5000, 'b')}, {"/a.js", "alert(1)"}});
  const auto alle = proef.middelen().alle();
  ASSERT_EQ(alle.size(), 2u);
  EXPECT_EQ(alle[0].sleutel, "/b.css");
  EXPECT_EQ(alle[1].sleutel, "/a.js");
  const std::string opgeslagen(reinterpret_cast<const char*>(alle[0].gegevens.data()),
                               alle[0].gegevens.size());
  EXPECT_EQ(opgeslagen, comprimeer(std::string(5000, 'b')));
  // Long runs compress well, so the stored form is visibly smaller than the 5000 source bytes.
  EXPECT_LT(alle[0].gegevens.size(), 5000u);
}

// Whatever front end was packed: the build step's table must hold together.
TEST(Middelen, IngebouwdeVoorkantKlopt) {
  const Middelen middelen = ingebouwde_middelen();
  ASSERT_TRUE(middelen.haal("/index.html"));
  std::vector<std::string> verwacht;
  std::string vorige;
  for (const Middel& m : middelen.alle()) {
    EXPECT_TRUE(m.sleutel.starts_with('/')) << m.sleutel;
    // vorige starts empty, which sorts before any "/" key. Strict less-than then proves the keys
    // are both unique and ascending.
    EXPECT_LT(vorige, m.sleutel) << "keys are unique and in byte order";
    vorige = m.sleutel;
    const auto inhoud = middelen.haal(m.sleutel);
    ASSERT_TRUE(inhoud) << m.sleutel;
    EXPECT_EQ(inhoud->size(), m.grootte) << m.sleutel;
    const std::string naam = ascii_klein(m.sleutel);
    if (naam.ends_with(".js") || naam.ends_with(".mjs")) {
      verwacht.push_back(script_hash(*inhoud));
    }
  }
  const auto hashes = middelen.script_hashes();
  EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), verwacht);
  // At least one script must have been packed, so an empty fingerprint list cannot pass by
  // matching nothing.
  EXPECT_FALSE(verwacht.empty());
}

}  // namespace
}  // namespace torvel
