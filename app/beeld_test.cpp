/*
 * Tests the view snapshot in five ways. A fully filled state is compared with a stored JSON
 * example, checking both the parsed content and the exact bytes, and checking that no secret
 * leaks. The cached day-figure path is checked against a fresh build after each change to the
 * figures. Table cases cover streaks, the best day and the total. Further cases cover credit
 * minutes and flame scale, then the status line and sync status. Every helper uses one fixed zone
 * and one fixed instant, so the local day and all time values are repeatable.
 */
#include "app/beeld.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kern/staat_json.h"

namespace torvel {
namespace {

constexpr Tijd kZondagMiddag = 1'765'711'800'000;  // Sunday 2025-12-14 12:30 in Amsterdam

// The zone is fixed so that the local day of the test instant, and with it every day key, does not
// depend on the machine.
Toestand basis_toestand() {
  Toestand t;
  t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
  return t;
}

// The snapshot is serialised at the fixed instant with no clock offset unless a test passes other
// values.
std::string tekst_van(const Toestand& t, Tijd nu = kZondagMiddag, std::int64_t verschil = 0) {
  auto json = beeld_naar_json(maak_beeld(t, nu, verschil));
  EXPECT_TRUE(json);
  return json_tekst(*json);
}

Json beeld_van(const Toestand& t, Tijd nu = kZondagMiddag) { return *beeld_naar_json(maak_beeld(t, nu, 0)); }

// This state fills nearly every field the snapshot shows: a burning round, three days of figures,
// a time window, a coupled book with two devices and two queued facts, a pending request, blind
// browsers and an available update. It also holds secret tokens that must never reach the output.
Toestand rijke_toestand() {
  Toestand t = basis_toestand();
  Staat& s = t.kern.staat;
  s.phase = Fase::burning;
  s.roundStartedAt = kZondagMiddag - 600'000;
  s.roundEndsAt = kZondagMiddag + 900'000;
  s.laatsteRondeStart = s.roundStartedAt;
  s.streak = 3;
  s.tegoedSeconds = 1230;
  s.totalRounds = 57;
  s.stats["2025-12-12"] = DagStats{2, 0, 50, 20, 5, 1};
  s.stats["2025-12-13"] = DagStats{4, 1, 100, 40, 10, 2};
  s.stats["2025-12-14"] = DagStats{1, 0, 25, 10, 0, 1};
  s.knownRoles = {"haard"};
  s.config.slotModus = SlotModus::schema;
  s.config.uitweg = Uitweg::kluis;
  s.config.tijdvakken = {Tijdvak{"avond", {1, 2, 3, 4, 5, 6, 7}, 1140, 1320}};
  s.config.vangnet = true;
  s.vangnetUitVanaf = kZondagMiddag + 86'400'000;
  s.rondesGezien = {*s.roundStartedAt};
  t.bureaublad.sites = {"youtube.com/shorts"};
  t.bureaublad.appsWindows = {AppRef{"steam.exe", "Steam"}};
  t.bureaublad.appsMacos = {AppRef{"com.valve.steam", "Steam"}};
  t.boek.koppeling = Koppeling{"vuur-1", "dev-1", "GEHEIM-GROEPSTOKEN"};
  t.boek.apparaten = {Apparaat{"dev-1", "Werk-pc", "windows", kZondagMiddag - 1000, true, true},
                      Apparaat{"dev-2", "Telefoon", "ios", kZondagMiddag - 60'000, false, false}};
  t.boek.wachtrij = {Feit{.k = "r:1"}, Feit{.k = "s:2"}};
  t.boek.laatsteSync = kZondagMiddag - 5000;
  t.syncUitkomst = SyncUitkomst::gelukt;
  t.liveVerbonden = true;
  t.lopendVerzoek = CodeAntwoord{"ABC-123", "GEHEIM-VERZOEK", kZondagMiddag + 300'000};
  t.blindeBrowsers = {{"zen.exe", "Zen"}, {"brave.exe", "Brave"}};
  t.voorkeuren.slotToken = "GEHEIM-SLOTTOKEN";
  t.voorkeuren.apparaatNaam = "Werk-pc";
  t.bijwerken.stand = BijwerkFase::beschikbaar;
  t.bijwerken.versie = "1.1.0";
  t.bijwerken.nieuw = "Sneller.";
  t.bijwerken.gekeken = kZondagMiddag - 3'600'000;
  t.bewarenMislukt = true;
  return t;
}

TEST(Beeld, RijkeToestandKomtOvereenMetHetVoorbeeld) {
  // The clock offset of -1500 must appear unchanged under `app.klokVerschil` in the example.
  const std::string tekst = tekst_van(rijke_toestand(), kZondagMiddag, -1500);
  std::ifstream in(std::string(TORVEL_BRONMAP) + "/app/testdata/beeld_rijk.json");
  std::stringstream gelezen;
  gelezen << in.rdbuf();
  // The list's version names this run, which the example cannot know.
  std::string verwacht = gelezen.str();
  const std::string versie = sites_versie(2);
  // The example file holds the 5-character placeholder "RUN-2" where the site version goes. It is
  // replaced by the real text for version 2, which must also read back as 2.
  verwacht.replace(verwacht.find("RUN-2"), 5, versie);
  EXPECT_EQ(lees_sites_versie(versie), 2u);
  // Comparing parsed documents checks the content. The text comparison that follows checks the
  // member order at every depth, since `json_tekst` of the parsed example gives the canonical
  // bytes.
  EXPECT_EQ(Json::parse(tekst), Json::parse(verwacht));
  // Byte order at every depth, and the same text every time.
  EXPECT_EQ(tekst, json_tekst(Json::parse(verwacht)));
  EXPECT_EQ(tekst, tekst_van(rijke_toestand(), kZondagMiddag, -1500));
  // Neither the secret values nor the member names `slotToken` and `onderweg` may appear in the
  // text.
  for (const char* geheim : {"GEHEIM-GROEPSTOKEN", "GEHEIM-VERZOEK", "GEHEIM-SLOTTOKEN", "slotToken", "onderweg"}) {
    EXPECT_EQ(tekst.find(geheim), std::string::npos) << geheim;
  }
}

// The publish step keeps the text of the day figures between snapshots: the same bytes as a
// snapshot written afresh, after every change of the figures.
TEST(Beeld, MetBewaardeDagcijfersDezelfdeTekst) {
  // One `dagen` is reused across steps, the way the publish step keeps it, so each step also
  // checks that stale cached day text is never spliced in.
  Toestand t = rijke_toestand();
  DagenTekst<Json> dagen;
  const auto met_bewaarde = [&] {
    auto tekst = bouw_beeld_tekst(t, beeld_merk(t, kZondagMiddag, -1500), dagen);
    EXPECT_TRUE(tekst);
    return tekst ? *tekst : std::string{};
  };
  EXPECT_EQ(met_bewaarde(), tekst_van(t, kZondagMiddag, -1500));
  // The steps change one count, zero one field, and finally remove every day, and each result must
  // match a full build.
  ++t.kern.staat.stats["2025-12-14"].rounds;
  EXPECT_EQ(met_bewaarde(), tekst_van(t, kZondagMiddag, -1500));
  t.kern.staat.stats["2025-12-12"].focusMinutes = 0;
  EXPECT_EQ(met_bewaarde(), tekst_van(t, kZondagMiddag, -1500));
  t.kern.staat.stats.clear();
  EXPECT_EQ(met_bewaarde(), tekst_van(t, kZondagMiddag, -1500));
}

TEST(Beeld, DagReeksenBesteDagEnTotaal) {
  struct Geval {
    const char* naam;
    std::map<std::string, DagStats> stats;
    std::int64_t reeks, langste;
    Json beste;
    std::int64_t totaal;
  };
  const DagStats een{1, 0, 25, 0, 0, 0};
  // Each case gives the streak, longest streak, best day and total at the test's fixed Sunday.
  // "gat gisteren" counts only today because yesterday is empty. "geen datum" lets the non-date
  // key win the best day and add to the total, while the zero-round entry for today adds its 3
  // minutes but counts toward no streak.
  const Geval gevallen[] = {
      {"leeg", {}, 0, 0, nullptr, 0},
      {"gisteren en eergisteren", {{"2025-12-12", een}, {"2025-12-13", een}}, 2, 2,
       {{"dag", "2025-12-13"}, {"rondes", 1}, {"focusMinuten", 25}}, 50},
      {"alleen vandaag", {{"2025-12-14", een}}, 1, 1, {{"dag", "2025-12-14"}, {"rondes", 1}, {"focusMinuten", 25}},
       25},
      {"gat gisteren", {{"2025-12-12", een}, {"2025-12-14", een}}, 1, 1,
       {{"dag", "2025-12-14"}, {"rondes", 1}, {"focusMinuten", 25}}, 50},
      {"1 2 3 en 5", {{"2025-11-01", een}, {"2025-11-02", een}, {"2025-11-03", een}, {"2025-11-05", een}}, 0, 3,
       {{"dag", "2025-11-05"}, {"rondes", 1}, {"focusMinuten", 25}}, 100},
      {"over de jaarwisseling", {{"2024-12-31", een}, {"2025-01-01", een}}, 0, 2,
       {{"dag", "2025-01-01"}, {"rondes", 1}, {"focusMinuten", 25}}, 50},
      {"geen datum", {{"later", DagStats{5, 0, 7, 0, 0, 0}}, {"2025-12-14", DagStats{0, 0, 3, 0, 0, 0}}}, 0, 0,
       {{"dag", "later"}, {"rondes", 5}, {"focusMinuten", 7}}, 10},
      {"gelijke dagen: de laatste wint", {{"2025-10-01", DagStats{3, 0, 1, 0, 0, 0}}, {"2025-10-05", DagStats{3, 0, 2, 0, 0, 0}}},
       0, 1, {{"dag", "2025-10-05"}, {"rondes", 3}, {"focusMinuten", 2}}, 3},
  };
  for (const auto& g : gevallen) {
    Toestand t = basis_toestand();
    t.kern.staat.stats = g.stats;
    const Json b = beeld_van(t);
    EXPECT_EQ(b["dagReeks"], g.reeks) << g.naam;
    EXPECT_EQ(b["langsteDagReeks"], g.langste) << g.naam;
    EXPECT_EQ(b["besteDag"], g.beste) << g.naam;
    EXPECT_EQ(b["totaalFocusMinuten"], g.totaal) << g.naam;
    EXPECT_EQ(b["week"].size(), 7u) << g.naam;
  }
}

TEST(Beeld, GetallenUitDeStaat) {
  struct Geval {
    std::int64_t tegoed, minuten, streak;
    double schaal;
  };
  // Each row is credit seconds, expected minutes, streak and expected scale. The rows check
  // truncation toward zero for negative and positive credit, and the 0.7 floor and 1.33 ceiling of
  // the flame scale.
  const Geval gevallen[] = {{-61, -1, 0, 0.7}, {-59, 0, 3, 0.97}, {59, 0, 7, 1.33}, {60, 1, 12, 1.33}, {119, 1, -4, 0.7}};
  for (const auto& g : gevallen) {
    Toestand t = basis_toestand();
    t.kern.staat.tegoedSeconds = g.tegoed;
    t.kern.staat.streak = g.streak;
    const Json b = beeld_van(t);
    EXPECT_EQ(b["tegoedMinuten"], g.minuten) << g.tegoed;
    EXPECT_NEAR(b["vlamSchaal"].get<double>(), g.schaal, 1e-12) << g.streak;
  }

  Toestand t = basis_toestand();
  t.kern.staat.stats["2025-12-14"].sleutels = 7;
  // Seven keys already earned today must ask 17 sums for the next key.
  EXPECT_EQ(beeld_van(t)["slot"]["sommenVoorSleutel"], 17);
}

TEST(Beeld, StatusRegelEnSyncStatus) {
  Toestand t = basis_toestand();
  t.kern.staat.pauseEndsAt = kZondagMiddag - 1;  // passed, not yet cleared by a time step
  Json b = beeld_van(t);
  EXPECT_EQ(b["statusRegel"], "De vlam wacht op jou");
  EXPECT_EQ(b["pauzeActief"], false);
  t.kern.staat.pauseEndsAt = kZondagMiddag + 1;
  EXPECT_EQ(beeld_van(t)["statusRegel"], "Pauze · de vlam rust bij de haard");
  t.kern.staat.phase = Fase::awaitingHearth;
  t.kern.staat.knownRoles = {"haard"};
  EXPECT_EQ(beeld_van(t)["statusRegel"], "Ronde klaar · breng de vlam naar de haard");

  t.syncUitkomst = SyncUitkomst::mislukt;
  // Without a coupling the status stays "uit" even though the last outcome is a failure.
  EXPECT_EQ(beeld_van(t)["sync"]["status"], "uit");  // not coupled
  t.boek.koppeling = Koppeling{"v", "a", "t"};
  EXPECT_EQ(beeld_van(t)["sync"]["status"], "offline");
  t.syncUitkomst = SyncUitkomst::geen;
  EXPECT_EQ(beeld_van(t)["sync"]["status"], "bezig");
  t.syncUitkomst = SyncUitkomst::gelukt;
  EXPECT_EQ(beeld_van(t)["sync"]["status"], "bij");
}

}  // namespace
}  // namespace torvel
