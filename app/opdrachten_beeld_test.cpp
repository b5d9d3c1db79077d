/*
 * Drives the read-only commands through the command fixture, which runs them by name against a
 * shared state and a clock it controls. The snapshot tests compare the answer with published
 * events and with snapshots rebuilt from the state. The log tests install a log file per test and
 * read its warning lines back. The test-action tests check that every string is accepted, that a
 * non-string is refused, and that nothing is broadcast.
 */
#include "app/opdrachten_beeld.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "app/beeld.h"
#include "app/klok.h"
#include "app/logboek.h"
#include "app/opdracht_testhulp.h"
#include "app/proef.h"

namespace torvel {
namespace {

using namespace proef;  // the command test fixture

TEST(Beeld, HeeftDeVormVanHetEventEnDoetGeenTijdstap) {
  OpdrachtOpstelling o;
  EXPECT_EQ(o.roep("start_ronde"), ok());
  const auto events = o.uitzendingen("beeld");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(o.roep("beeld"), ok(events.back()));  // same state, same time: the same text

  // Past the round's end, before any time step: still burning, and nothing is sent or ended.
  o.zet_tijd(kNu + 25 * 60'000 + 1);
  // kNu plus 25 minutes and 1 ms is just past the end of a default 25-minute round started at kNu,
  // so only a time step would end it.
  const auto antwoord = o.roep("beeld");
  ASSERT_TRUE(antwoord.gelukt);
  EXPECT_EQ(Json::parse(antwoord.tekst).at("staat").at("phase"), "burning");
  EXPECT_EQ(o.uitzendingen("beeld").size(), 1u);
  EXPECT_EQ(o.staat().phase, Fase::burning);
}

// Between changes the command answers with the text the last publish sent; after every kind of
// change, and when only the time moved on, it must still be the text of a snapshot built afresh.
TEST(Beeld, GelijkAanEenNieuwGebouwdBeeldNaElkeSoortWijziging) {
  OpdrachtOpstelling o;
  const auto vers = [&o] {
    return o.gedeeld().lees([](const Toestand& t, Tijd nu) {
      // Rebuilt from the state under the lock, independent of any text the publish step kept, so
      // it catches a kept text that has gone stale.
      return json_tekst(*beeld_naar_json(maak_beeld(t, nu, app_klok().verschil())));
    });
  };
  struct Stap {
    std::string naam;
    std::function<void()> doe;
    bool verandert = true;  // the snapshot shows the step
  };
  // The last step is marked as unchanged because the step before it already produced the
  // post-midnight text; the time step only publishes what the answer showed.
  const Stap stappen[] = {
      {"eerste tijdstap", [&] { o.zet([](Toestand&) {}); }},
      {"ronde", [&] { ASSERT_EQ(o.roep("start_ronde"), ok()); }},
      {"doven", [&] { ASSERT_EQ(o.roep("doof"), ok()); }},
      {"config", [&] { ASSERT_EQ(o.roep("wijzig_config", R"({"config":{"focusMinutes":50}})"), ok()); }},
      {"sites", [&] { ASSERT_EQ(o.roep("sites_erbij", R"({"invoer":["nu.nl"]})"), ok(R"(["nu.nl"])")); }},
      {"voorkeur", [&] { ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"ingewerkt","waarde":true})"), ok()); }},
      {"cijfers", [&] { o.zet([](Toestand& t) { t.kern.staat.stats["2025-12-13"].rounds = 4; }); }},
      // No time step and no publish: the day changed, so the kept text no longer holds.
      {"middernacht zonder tijdstap", [&] { o.zet_tijd(kNu + 86'400'000); }},
      {"tijdstap na middernacht", [&] { o.zet([](Toestand&) {}); }, false},
  };
  std::string vorige;
  for (const auto& stap : stappen) {
    stap.doe();
    const auto antwoord = o.roep("beeld");
    ASSERT_TRUE(antwoord.gelukt) << stap.naam;
    EXPECT_EQ(antwoord.tekst, vers()) << stap.naam;
    if (stap.verandert) {
      EXPECT_NE(antwoord.tekst, vorige) << stap.naam;
    }
    // A second call with nothing in between must give the identical text.
    EXPECT_EQ(o.roep("beeld"), antwoord) << stap.naam;
    vorige = antwoord.tekst;
  }
  // The day key has moved one day past kNu's day, so the midnight step was not answered from the
  // kept text.
  EXPECT_EQ(Json::parse(vorige).at("dagSleutel"), "2025-12-15");
}

class LogRegelOpdracht : public ::testing::Test {
 protected:
  // Each test gets a fresh log file in the fixture's folder; TearDown installs -1 in its place.
  void SetUp() override { installeer_logboek(open_logbestand(log_)); }
  void TearDown() override { installeer_logboek(-1); }

  // The messages of the log's warning lines.
  std::vector<std::string> waarschuwingen() const {
    std::vector<std::string> uit;
    std::istringstream in(proef::lees_bestand(log_));
    for (std::string regel; std::getline(in, regel);) {
      // The marker is seven characters long (a space, WARN, two spaces), so substr(plek + 7) keeps
      // only the message.
      const auto plek = regel.find(" WARN  ");
      if (plek != std::string::npos) uit.push_back(regel.substr(plek + 7));
    }
    return uit;
  }

  OpdrachtOpstelling o_;
  // Members initialise in declaration order, so o_ exists before its map() is used here.
  std::filesystem::path log_ = o_.map() / "torvel.log";
};

std::string herhaal(std::string_view s, int n) {
  std::string uit;
  for (int i = 0; i < n; ++i) uit += s;
  return uit;
}

TEST_F(LogRegelOpdracht, KnipOpTekensEnBlijftEenRegel) {
  // One four-byte UTF-8 character: 2000 of them are 8000 bytes but only 2000 characters, so the
  // cut applies at the 2001st.
  const std::string vuur = "\xF0\x9F\x94\xA5";
  struct Geval {
    std::string regel;
    std::string gelogd;
  };
  const Geval gevallen[] = {
      {herhaal("a", 2000), herhaal("a", 2000)},
      {herhaal("a", 2001), herhaal("a", 2000)},
      {herhaal(vuur, 2000), herhaal(vuur, 2000)},  // 8000 bytes, 2000 characters
      {herhaal(vuur, 2001), herhaal(vuur, 2000)},
      {"", ""},
      {"hoofd: fout\n2025-12-14 12:30:00 ERROR vals", "hoofd: fout\\n2025-12-14 12:30:00 ERROR vals"},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(o_.roep("log_regel", json_tekst(Json{{"regel", g.regel}})), ok());
  }
  std::vector<std::string> verwacht;
  for (const auto& g : gevallen) verwacht.push_back(g.gelogd);
  // The last case expects the newline logged as the two characters \n, so the forged ERROR text
  // stays inside one warning line.
  EXPECT_EQ(waarschuwingen(), verwacht);
}

TEST_F(LogRegelOpdracht, ZonderRegelGeenLogEnGeenStaat) {
  EXPECT_EQ(o_.roep("log_regel", R"({"tekst":"x"})"),
            nee("invalid args `regel` for command `log_regel`: command log_regel missing required key regel"));
  EXPECT_TRUE(waarschuwingen().empty());
  // A refused argument changes nothing, so no broadcast reaches the page.
  EXPECT_TRUE(o_.journaal().regels_van("venster.stuur_alle").empty());
}

TEST(Proef, AntwoordtNullOpElkeActie) {
  OpdrachtOpstelling o;
  for (const char* actie : {"rondAf", "bijnaKlaar", "tegoed", "", "iets anders"}) {
    EXPECT_EQ(o.roep("proef", json_tekst(Json{{"actie", actie}})), ok()) << actie;
  }
  // Column 13 is where the boolean ends in the argument text.
  EXPECT_EQ(o.roep("proef", R"({"actie":true})"),
            nee("invalid args `actie` for command `proef`: invalid type: boolean `true`, expected a string at line 1 "
                "column 13"));
  EXPECT_TRUE(o.journaal().regels_van("venster.stuur_alle").empty());
}

}  // namespace
}  // namespace torvel
