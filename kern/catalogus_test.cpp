/*
 * Pins the catalogue down: the exact rows in order, the rules' normal form and uniqueness, the
 * name lookup, the JSON the page receives, and the front end's mock copy of that JSON. A change to
 * the table must also be made in the expected list here and in the mock file, or these tests fail.
 */
#include "kern/catalogus.h"

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "kern/adres.h"
#include "kern/json.h"

namespace torvel {
namespace {

TEST(Catalogus, RijenOpVolgorde) {
  using enum SiteGroep;
  struct Rij {
    std::string_view naam;
    SiteGroep groep;
    std::vector<std::string_view> domeinen;
  };
  // Written out in full, so any change to a name, group, rule or row order shows up as a failing
  // index.
  const std::vector<Rij> verwacht = {
      {"Instagram", sociaal, {"instagram.com"}},
      {"TikTok", sociaal, {"tiktok.com"}},
      {"X", sociaal, {"x.com", "twitter.com"}},
      {"Facebook", sociaal, {"facebook.com"}},
      {"Reddit", sociaal, {"reddit.com"}},
      {"Snapchat", sociaal, {"snapchat.com"}},
      {"Threads", sociaal, {"threads.com", "threads.net"}},
      {"LinkedIn", sociaal, {"linkedin.com"}},
      {"Pinterest", sociaal, {"pinterest.com"}},
      {"Bluesky", sociaal, {"bsky.app"}},
      {"Discord", sociaal, {"discord.com"}},
      {"WhatsApp Web", sociaal, {"web.whatsapp.com"}},
      {"Telegram Web", sociaal, {"web.telegram.org"}},
      {"9GAG", sociaal, {"9gag.com"}},
      {"YouTube", video, {"youtube.com"}},
      {"YouTube Shorts", video, {"youtube.com/shorts"}},
      {"Netflix", video, {"netflix.com"}},
      {"Twitch", video, {"twitch.tv"}},
      {"Disney+", video, {"disneyplus.com"}},
      {"Prime Video", video, {"primevideo.com"}},
      {"HBO Max", video, {"hbomax.com", "max.com"}},
      {"Videoland", video, {"videoland.com"}},
      {"NPO Start", video, {"npo.nl"}},
      {"Kick", video, {"kick.com"}},
      {"Dumpert", video, {"dumpert.nl"}},
      {"NU.nl", nieuws, {"nu.nl"}},
      {"NOS", nieuws, {"nos.nl"}},
      {"AD", nieuws, {"ad.nl"}},
      {"De Telegraaf", nieuws, {"telegraaf.nl"}},
      {"GeenStijl", nieuws, {"geenstijl.nl"}},
      {"Tweakers", nieuws, {"tweakers.net"}},
      {"Hacker News", nieuws, {"news.ycombinator.com"}},
      {"Bol", winkelen, {"bol.com"}},
      {"Amazon", winkelen, {"amazon.nl", "amazon.com", "amazon.de"}},
      {"Marktplaats", winkelen, {"marktplaats.nl"}},
      {"Vinted", winkelen, {"vinted.nl"}},
      {"Zalando", winkelen, {"zalando.nl"}},
      {"AliExpress", winkelen, {"aliexpress.com"}},
      {"Temu", winkelen, {"temu.com"}},
      {"Coolblue", winkelen, {"coolblue.nl"}},
      {"Steam", spel, {"steampowered.com", "steamcommunity.com"}},
      {"Chess.com", spel, {"chess.com"}},
      {"Lichess", spel, {"lichess.org"}},
      {"Roblox", spel, {"roblox.com"}},
      {"Epic Games", spel, {"epicgames.com"}},
      {"Poki", spel, {"poki.com"}},
  };
  const auto rijen = catalogus();
  // ASSERT stops the test on a count mismatch, so the loop below never indexes past either list.
  ASSERT_EQ(rijen.size(), verwacht.size());
  for (std::size_t i = 0; i < rijen.size(); ++i) {
    EXPECT_EQ(rijen[i].naam, verwacht[i].naam) << i;
    EXPECT_EQ(rijen[i].groep, verwacht[i].groep) << i;
    EXPECT_EQ(std::vector<std::string_view>(rijen[i].domeinen.begin(), rijen[i].domeinen.end()),
              verwacht[i].domeinen)
        << i;
  }
}

TEST(Catalogus, RegelsZijnGenormaliseerdEnUniek) {
  std::set<std::string_view> regels;
  std::set<std::string_view> namen;
  for (const CatalogusRij& rij : catalogus()) {
    EXPECT_TRUE(namen.insert(rij.naam).second) << rij.naam;
    EXPECT_GE(rij.domeinen.size(), 1u);
    EXPECT_LE(rij.domeinen.size(), 3u);
    for (std::string_view regel : rij.domeinen) {
      // normaliseer_site gives an optional text. Equality with the rule itself means the rule is
      // already in normal form and is not dropped.
      EXPECT_EQ(normaliseer_site(regel), std::string(regel));
      // set::insert reports false on a repeat, so a rule found in two rows, or twice in one row,
      // fails here.
      EXPECT_TRUE(regels.insert(regel).second) << regel;
    }
  }
  // 46 rows, plus one extra rule each for X, Threads, HBO Max and Steam and two for Amazon: 46 + 6
  // = 52.
  EXPECT_EQ(regels.size(), 52u);
}

TEST(Catalogus, NaamVanEenRegel) {
  EXPECT_EQ(catalogus_naam("youtube.com"), "YouTube");
  EXPECT_EQ(catalogus_naam("youtube.com/shorts"), "YouTube Shorts");
  EXPECT_EQ(catalogus_naam("amazon.de"), "Amazon");
  EXPECT_EQ(catalogus_naam("twitter.com"), "X");
  // Only the case differs, and the lookup never folds case.
  EXPECT_EQ(catalogus_naam("YouTube.com"), std::nullopt);  // byte for byte
  EXPECT_EQ(catalogus_naam("youtube.com/"), std::nullopt);
  EXPECT_EQ(catalogus_naam("voorbeeld.nl"), std::nullopt);
  EXPECT_EQ(catalogus_naam(""), std::nullopt);
}

TEST(Catalogus, JsonVoorDePagina) {
  const std::string tekst = json_tekst(catalogus_json());
  EXPECT_TRUE(tekst.starts_with(R"([{"naam":"Instagram","domeinen":["instagram.com"],"groep":"sociaal"},{"naam":)"));
  EXPECT_TRUE(tekst.ends_with(R"({"naam":"Poki","domeinen":["poki.com"],"groep":"spel"}])"));
  // dump() without an indent writes compact text, and reparsing as ordered_json keeps member
  // order. Equality therefore means the text is compact, with members in table order.
  EXPECT_EQ(nlohmann::ordered_json::parse(tekst).dump(), tekst);  // compact, members in order
  EXPECT_NE(tekst.find(R"({"naam":"Disney+","domeinen":["disneyplus.com"],"groep":"video"})"), std::string::npos);
  EXPECT_NE(tekst.find(R"({"naam":"Amazon","domeinen":["amazon.nl","amazon.com","amazon.de"],"groep":"winkelen"})"),
            std::string::npos);

  // Parsed again as Json only to count rows, groups and rules; member order plays no part here.
  const Json rijen = Json::parse(tekst);
  ASSERT_EQ(rijen.size(), 46u);
  std::map<std::string, int> per_groep;
  std::size_t regels = 0;
  for (const Json& rij : rijen) {
    ++per_groep[rij.at("groep").get<std::string>()];
    regels += rij.at("domeinen").size();
  }
  // 14 + 11 + 7 + 8 + 6 = 46, one per row.
  EXPECT_EQ(per_groep, (std::map<std::string, int>{{"sociaal", 14}, {"video", 11}, {"nieuws", 7}, {"winkelen", 8},
                                                   {"spel", 6}}));
  EXPECT_EQ(regels, 52u);
}

// The development mock of the front end serves the catalogue from a copy of this table; the copy
// must be the table, row for row. After a change here, write the new copy with the JSON below.
TEST(Catalogus, DeKopieVanDeVoorkantIsDezeTabel) {
  // Reads the mock copy below the directory named by TORVEL_BRONMAP. A missing file stops the
  // test, with the path in the message.
  std::ifstream in(std::string(TORVEL_BRONMAP) + "/ui/src/mock/catalogus.json");
  ASSERT_TRUE(in) << "ui/src/mock/catalogus.json ontbreekt";
  const std::string tekst{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // With no callback and exceptions off, invalid JSON yields a discarded value instead of
  // throwing. A broken file then fails the comparison below and still prints the expected text.
  const auto kopie = nlohmann::ordered_json::parse(tekst, nullptr, false);
  // dump(2) prints the table indented by two spaces, ready to paste into the mock file.
  EXPECT_EQ(kopie, catalogus_json()) << "ui/src/mock/catalogus.json hoort te zijn:\n"
                                     << catalogus_json().dump(2);
}

}  // namespace
}  // namespace torvel
