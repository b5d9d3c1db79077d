/*
 * Checks both list readers against the embedded list and against small hand-written lists, and
 * checks the phase texts. Each table row pairs one list with what update_adressen and
 * eerste_downloadplek must each return.
 */
#include "app/bijwerklijst.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Bijwerklijst, IngebouwdeLijstGeeftTweeAdressen) {
  EXPECT_TRUE(heeft_updatelijst());
  EXPECT_EQ(update_adressen(), (std::vector<std::string>{"https://bijwerken.torvel.nl/latest.json",
                                                          "https://spiegel.torvel.eu/reserve/latest.json"}));
  EXPECT_EQ(eerste_downloadplek(), "bijwerken.torvel.nl");
  EXPECT_TRUE(kUpdateLijst.ends_with("\r\n"));
}

TEST(Bijwerklijst, LeestRegelsZoalsBedoeld) {
  struct Geval {
    std::string lijst;
    std::vector<std::string> adressen;
    std::string plek;
  };
  const Geval gevallen[] = {
      {"# a\r\nhttps://a.nl/\r\nhttps://b.nl/reserve//\r\n",
       {"https://a.nl/latest.json", "https://b.nl/reserve/latest.json"}, "a.nl"},
      {"  /  \r\nhttps://a.nl\n", {"https://a.nl/latest.json"}, "a.nl"},  // a lone slash is skipped
      {"https://a b.nl\r\nhttps://c.nl\r\n", {"https://c.nl/latest.json"}, "a b.nl"},
      {"geen-url\r\nhttps://c.nl\r\n", {"https://c.nl/latest.json"}, ""},  // not https: no place
      {"#\r\n# alleen commentaar\r\n", {}, ""},
      {"", {}, ""},
      {"http://los.nl", {"http://los.nl/latest.json"}, ""},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(update_adressen(g.lijst), g.adressen) << g.lijst;
    EXPECT_EQ(eerste_downloadplek(g.lijst), g.plek) << g.lijst;
  }
}

TEST(Bijwerklijst, FaseTeksten) {
  EXPECT_EQ(fase_tekst(BijwerkFase::installeren), "installeren");
  EXPECT_EQ(fase_tekst(BijwerkFase::onbekend), "onbekend");
  // Nine lies outside the enum, so it reaches the default branch.
  EXPECT_EQ(fase_tekst(static_cast<BijwerkFase>(9)), "onbekend");
  EXPECT_EQ(BijwerkStand{}.stand, BijwerkFase::onbekend);
}

}  // namespace
}  // namespace torvel
