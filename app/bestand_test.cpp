/*
 * Tests the state-file text in both directions: writing with a fixed key order and fixed bytes,
 * reading leniently where allowed and strictly with a located error otherwise, and handling the
 * two protected secrets. A fixture gives each test a `Bescherming` whose key file sits in a fresh
 * `TestMap`, and `schrijf` and `lees` go through it. `rijk_bestand` fills nearly every member with
 * edge values, and the round-trip, partial-write and secret tests reuse it. Secrets written with a
 * key from another map show what a run with the wrong key keeps and writes back.
 */
#include "app/bestand.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/test_map.h"
#include "kern/kalender.h"

namespace torvel {
namespace {

// The exact text of `bestand_standaard()`, built from adjacent raw literals. It has no member for
// the unopened secrets, so an empty `Ongeopend` adds nothing to the text. The empty lock secret is
// written as a plain `""`. The day-figure test splices its days into the empty `"stats"` and
// `"dagen"` objects here.
const char* kStandaardTekst =
    R"({"staat":{"phase":"atHearth","pauseEndsAt":null,"roundStartedAt":null,"roundEndsAt":null,)"
    R"("scrollStartedAt":null,"scrollEndsAt":null,"streak":0,"tegoedSeconds":0,"totalRounds":0,"stats":{},)"
    R"("knownRoles":[],"config":{"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,"earnMinutes":10,)"
    R"("dailyGoal":4,"strictChips":false,"slotModus":"verdienen","tijdvakken":[],"uitweg":"sommen",)"
    R"("sleutelMinuten":5,"vangnet":false},"lastGoalCelebrationDay":null,"volgendeSleutelVanaf":null,)"
    R"("vangnetUitVanaf":null,"laatsteRondeStart":null,"rondesGezien":[],"sessiesGezien":[]},)"
    R"("bureaublad":{"sites":[],"appsMacos":[],"appsWindows":[]},)"
    R"("boek":{"koppeling":null,"versie":0,"tijdperk":0,"basis":{},"ruw":{},"wachtrij":[],)"
    R"("server":{"totalen":{"tegoed":0,"rondes":0},"dagen":{}},"inheems":false,"wisGepland":false,)"
    R"("eersteSyncGedaan":false,"apparaten":[],"laatsteSync":null,"klok":0},)"
    R"("voorkeuren":{"bereik":"altijd","ingewerkt":false,"apparaatNaam":"Windows-pc","tijdInMenubalk":true,)"
    R"("zwevendeVlam":false,"meldingen":true,"sneltoets":true,"slotToken":"","versie":"","onderweg":null}})";

class BestandTest : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT so the helper can return a value. On failure it returns an
  // empty string, which then fails the caller's comparison as well.
  std::string schrijf(const Bestand& b) {
    auto tekst = bestand_naar_json(b, bescherming);
    EXPECT_TRUE(tekst) << tekst.fout();
    return tekst ? *tekst : std::string{};
  }
  Uitkomst<Bestand> lees(std::string_view tekst) { return bestand_uit_json(tekst, bescherming); }

  TestMap map;
  // Declared after `map`, so the members are built in that order and the key path's directory
  // exists when `Bescherming` is made.
  Bescherming bescherming{map / "sleutel"};
};

// Ten years of figures, in the state and in the group's sums: every day in key order, each
// member in field order, the same bytes as the text written member by member.
TEST_F(BestandTest, JarenAanDagcijfersInVasteVolgorde) {
  Bestand b;
  std::string stats;
  // The start day and 3650 steps give ten years of keys in ascending order, so the map order and
  // the written order agree.
  const Datum begin{date::year{2016}, date::month{1}, date::day{1}};
  for (int i = 0; i < 3650; ++i) {
    const std::string dag = dag_sleutel(*dagen_verder(begin, i));
    // Each field cycles with its own modulus, so neighbouring days differ. For example, i = 10
    // gives {3, 1, 75, 30, 0, 0}.
    const DagStats d{i % 7, i % 3, 25 * (i % 7), 10 * (i % 7), i % 5, i % 2};
    b.staat.stats[dag] = d;
    b.boek.server.dagen[dag] = d;
    // Builds the expected member for one day by hand, with a comma before every member except the
    // first.
    stats += (i == 0 ? "\"" : ",\"") + dag + "\":" +
             fmt::format(R"({{"rounds":{},"aborted":{},"focusMinutes":{},"earnedMinutes":{},"spentMinutes":{},)"
                         R"("sleutels":{}}})",
                         d.rounds, d.aborted, d.focusMinutes, d.earnedMinutes, d.spentMinutes, d.sleutels);
  }
  // Both day maps hold the same figures, so the same spliced text replaces both empty objects.
  std::string verwacht = kStandaardTekst;
  for (const std::string_view leeg : {R"("stats":{})", R"("dagen":{})"}) {
    const auto plek = verwacht.find(leeg);
    ASSERT_NE(plek, std::string::npos);
    // Keeps the opening brace of the empty object, drops its closing one, and appends the day
    // members and a new closing brace. For example, `"stats":{}` becomes `"stats":{"…":{…},…}`.
    verwacht.replace(plek, leeg.size(), std::string(leeg.substr(0, leeg.size() - 1)) + stats + "}");
  }
  EXPECT_EQ(schrijf(b), verwacht);
}

// Exercises the writer's edge cases. It uses negative times and balances, a schedule id with a
// quote, a newline and a control byte, a member of a newer program kept in `hierGebleven`, both
// secrets, and an update in progress.
Bestand rijk_bestand() {
  Bestand b;
  Staat& s = b.staat;
  s.phase = Fase::burning;
  s.roundStartedAt = 1'765'650'000'000;
  s.roundEndsAt = 1'765'651'500'000;
  s.scrollStartedAt = -5;
  s.scrollEndsAt = 9'000;
  s.streak = 3;
  s.tegoedSeconds = -61;
  s.totalRounds = 40;
  s.stats["2026-12-13"] = DagStats{4, 1, 100, 40, 12, 2};
  s.stats["2026-12-14"] = DagStats{1, 0, 25, 10, 0, 0};
  s.knownRoles = {"haard", "bureau"};
  s.config.slotModus = SlotModus::schema;
  s.config.uitweg = Uitweg::kluis;
  // The second day set holds 300 % 256 = 44, which fits a u8. Its minutes -1 and 99999 show that
  // the writer does not clamp them.
  s.config.tijdvakken = {Tijdvak{"a\"b\n\x01", {1, 7}, 1320, 120}, Tijdvak{"x", {300 % 256}, -1, 99999}};
  s.config.vangnet = true;
  s.lastGoalCelebrationDay = "2026-12-13";
  s.volgendeSleutelVanaf = 7;
  s.laatsteRondeStart = 1'765'650'000'000;
  s.rondesGezien = {1, 2, 3};
  s.sessiesGezien = {4};
  b.bureaublad.sites = {"youtube.com/shorts", "bücher.de"};
  b.bureaublad.appsWindows = {AppRef{"steam.exe", "Steam"}};
  b.bureaublad.appsMacos = {AppRef{"com.valve.steam", "Steam"}};
  Boek& k = b.boek;
  k.koppeling = Koppeling{"vuur-1", "dev-2", "geheime-token"};
  k.versie = 12;
  k.tijdperk = 3;
  k.basis["sessie"] = Basis{Json::parse(R"({"b":1,"a":[1,2.5,null]})"), 4};
  k.ruw["config"] = Json(7);
  // Designated initializers leave every other field of each `Feit` at its default, which the
  // writer must still render.
  k.wachtrij = {Feit{.k = "r:1", .dag = "2026-12-14", .r = 1, .tt = 1}, Feit{.k = "s:2", .tg = -600}};
  k.server.totalen = Totalen{600, 40};
  k.server.dagen["2026-12-14"] = DagStats{2, 0, 50, 20, 0, 1};
  k.inheems = true;
  k.wisGepland = true;
  k.apparaten = {Apparaat{"dev-2", "Laptop", "windows", 17, true, true}};
  k.laatsteSync = 1'765'650'000'001;
  k.klok = -250;
  // Settings that stay here, noted with a member of a newer program: written back as they came.
  k.hierGebleven["config"] = Json::parse(R"({"focusMinuten":120,"toekomst":[1,{"a":null}]})");
  Voorkeuren& v = b.voorkeuren;
  v.bereik = Bereik::ronde;
  v.ingewerkt = true;
  v.apparaatNaam = "Jan's pc";
  v.slotToken = "0123456789abcdef0123456789abcdef";
  v.versie = "1.0.0";
  v.onderweg = Onderweg{"1.1.0", true};
  return b;
}

// The publish step writes from the state's parts and keeps the day figures' texts between writes:
// every write gives the bytes of the whole written afresh, whatever changed in between.
TEST_F(BestandTest, MetBewaardeDagcijfersDezelfdeTekst) {
  // The changes below build on each other. Each write compares the part-wise writer, which keeps
  // `dagen` across calls, against a full write of the same state.
  Bestand b = rijk_bestand();
  BestandDagen dagen;
  const auto schrijf_uit_delen = [&] {
    auto tekst = bestand_naar_json(b.staat, b.bureaublad, b.boek, b.voorkeuren, b.ongeopend, bescherming, dagen);
    EXPECT_TRUE(tekst) << tekst.fout();
    return tekst ? *tekst : std::string{};
  };
  // The cases cover no change, an edited day, an added day, an older day inserted before existing
  // keys, a zeroed field, a change outside the day maps, and both maps emptied.
  const std::function<void()> veranderingen[] = {
      [] {},
      [&] { ++b.staat.stats["2026-12-14"].rounds; },
      [&] { b.staat.stats["2026-12-15"] = DagStats{1, 0, 25, 10, 0, 0}; },
      [&] { b.boek.server.dagen["2026-12-01"] = DagStats{3, 0, 75, 30, 0, 0}; },  // an older day merged in
      [&] { b.staat.stats["2026-12-13"].spentMinutes = 0; },
      [&] { b.staat.tegoedSeconds = 600; },
      [&] {
        b.boek.server.dagen.clear();  // a wipe of the group
        b.staat.stats.clear();
      },
  };
  // The message names the change index, so a failure points at the change that broke the reuse of
  // the kept texts.
  for (std::size_t i = 0; i < std::size(veranderingen); ++i) {
    veranderingen[i]();
    EXPECT_EQ(schrijf_uit_delen(), schrijf(b)) << "na verandering " << i;
  }
}

TEST_F(BestandTest, StandaardTekstEnHeenEnWeer) {
  // The defaults must give the reference text exactly, and reading that text back must give the
  // defaults.
  EXPECT_EQ(schrijf(bestand_standaard()), kStandaardTekst);
  auto terug = lees(kStandaardTekst);
  ASSERT_TRUE(terug) << terug.fout();
  EXPECT_EQ(*terug, bestand_standaard());

  const Bestand rijk = rijk_bestand();
  const std::string eerste = schrijf(rijk);
  // Neither secret may appear as plain text in the written file.
  EXPECT_EQ(eerste.find("geheime-token"), std::string::npos);
  EXPECT_EQ(eerste.find("0123456789abcdef0123456789abcdef"), std::string::npos);
  EXPECT_NE(eerste.find(R"("id":"a\"b\n\u0001")"), std::string::npos);
  EXPECT_EQ(schrijf(rijk), eerste);  // secrets included: the protected texts are reused
  auto gelezen = lees(eerste);
  ASSERT_TRUE(gelezen) << gelezen.fout();
  EXPECT_EQ(*gelezen, rijk);
  EXPECT_EQ(schrijf(*gelezen), eerste);

  // Another run with the same key reads the same secrets and writes the same text.
  Bescherming later(map / "sleutel");
  // A second `Bescherming` on the same key file stands for another run. It opens the stored
  // secrets and writes identical bytes.
  auto opnieuw = bestand_uit_json(eerste, later);
  ASSERT_TRUE(opnieuw);
  EXPECT_EQ(*bestand_naar_json(*opnieuw, later), eerste);
}

// Each case names itself in the failure message, and its check runs only after the read succeeded.
TEST_F(BestandTest, LeestSoepelWaarDatMag) {
  struct Geval {
    const char* naam;
    std::string tekst;
    std::function<void(const Bestand&)> controle;
  };
  const Geval gevallen[] = {
      {"leeg object", "{}", [](const Bestand& b) { EXPECT_EQ(b, bestand_standaard()); }},
      {"alleen phase", R"({"staat":{"phase":"carried"}})",
       [](const Bestand& b) {
         Staat verwacht;
         verwacht.phase = Fase::carried;
         EXPECT_EQ(b.staat, verwacht);
       }},
      {"onbekende sleutels overal", R"({"x":[{"y":1}],"staat":{"nieuw":{"a":[1,{}]},"config":{"z":null}}})",
       [](const Bestand& b) { EXPECT_EQ(b, bestand_standaard()); }},
      {"soepele enums",
       R"({"staat":{"phase":7,"config":{"slotModus":"Schema","uitweg":2}}})",
       [](const Bestand& b) {
         EXPECT_EQ(b.staat.phase, Fase::atHearth);
         EXPECT_EQ(b.staat.config.slotModus, SlotModus::verdienen);
         EXPECT_EQ(b.staat.config.uitweg, Uitweg::sommen);
       }},
      {"enum als object en null",
       R"({"staat":{"phase":null,"config":{"uitweg":{"kluis":null},"slotModus":["schema"]}}})",
       [](const Bestand& b) {
         EXPECT_EQ(b.staat.phase, Fase::atHearth);
         EXPECT_EQ(b.staat.config.uitweg, Uitweg::kluis);
         EXPECT_EQ(b.staat.config.slotModus, SlotModus::verdienen);
       }},
      {"dagen gesorteerd en ontdubbeld",
       R"({"staat":{"config":{"tijdvakken":[{"id":"a","dagen":[7,1,1],"startMinuut":0,"eindMinuut":60}]}}})",
       [](const Bestand& b) {
         EXPECT_EQ(b.staat.config.tijdvakken.at(0).dagen, (std::set<std::uint8_t>{1, 7}));
       }},
      {"staat als lijst", R"({"staat":["burning",5]})",
       [](const Bestand& b) {
         EXPECT_EQ(b.staat.phase, Fase::burning);
         EXPECT_EQ(b.staat.pauseEndsAt, 5);
         EXPECT_EQ(b.staat.streak, 0);
       }},
      {"rollen en dubbele dag",
       R"({"staat":{"knownRoles":["haard","haard"],"stats":{"d":{"rounds":1},"d":{"aborted":2}}}})",
       [](const Bestand& b) {
         EXPECT_EQ(b.staat.knownRoles.size(), 1u);
         EXPECT_EQ(b.staat.stats.at("d"), (DagStats{0, 2, 0, 0, 0, 0}));
       }},
      {"witruimte tussen tokens", "\n{ \"staat\" :\r\n\t{ } }\n ",
       [](const Bestand& b) { EXPECT_EQ(b, bestand_standaard()); }},
      {"leeg boek is inheems", R"({"boek":{}})",
       [](const Bestand& b) {
         Boek verwacht = nieuw_boek();
         verwacht.inheems = true;
         EXPECT_EQ(b.boek, verwacht);
       }},
      {"wachtrij met een leeg feit", R"({"boek":{"wachtrij":[{}],"koppeling":null}})",
       [](const Bestand& b) {
         ASSERT_EQ(b.boek.wachtrij.size(), 1u);
         EXPECT_EQ(b.boek.wachtrij[0], Feit{});
         EXPECT_FALSE(b.boek.koppeling);
       }},
      {"basis en ruw", R"({"boek":{"basis":{"sessie":{"v":3}},"ruw":{"config":7}}})",
       [](const Bestand& b) {
         EXPECT_EQ(b.boek.basis.at("sessie").v, 3);
         EXPECT_TRUE(b.boek.basis.at("sessie").w.is_null());
         EXPECT_TRUE(zelfde_inhoud(b.boek.ruw.at("config"), Json(7)));
       }},
      {"platte geheimen",
       R"({"boek":{"koppeling":{"vuur":"v","apparaat":"a","token":"plat"}},"voorkeuren":{"slotToken":"abc"}})",
       [](const Bestand& b) {
         EXPECT_EQ(b.boek.koppeling->token, "plat");
         EXPECT_EQ(b.voorkeuren.slotToken, "abc");
       }},
  };
  // ASSERT stops at the first failing case, so the checks never run on a missing value.
  for (const auto& g : gevallen) {
    auto b = lees(g.tekst);
    ASSERT_TRUE(b) << g.naam << ": " << b.fout();
    g.controle(*b);
  }
}

TEST_F(BestandTest, FoutenMetRegelEnKolom) {
  struct Geval {
    std::string tekst;
    std::string fout;
  };
  const Geval gevallen[] = {
      {R"({"voorkeuren":{"bereik":"nooit"}})",
       "unknown variant `nooit`, expected `altijd` or `ronde` at line 1 column 31"},
      {R"({"staat":{"config":{"tijdvakken":[{"id":"a","dagen":[1],"startMinuut":0}]}}})",
       "missing field `eindMinuut` at line 1 column 72"},
      {R"({"staat":{"config":{"tijdvakken":[{"startMinuut":0,"eindMinuut":1}]}}})",
       "missing field `id` at line 1 column 66"},
      {R"({"staat":{"config":{"tijdvakken":[["a",[1],0]]}}})",
       "invalid length 3, expected struct Tijdvak with 4 elements at line 1 column 45"},
      {R"({"staat":{"config":{"tijdvakken":[{"id":"a","dagen":[300],"startMinuut":0,"eindMinuut":1}]}}})",
       "invalid value: integer `300`, expected u8 at line 1 column 56"},
      {R"({"staat":{"config":{"focusMinutes":25.0}}})",
       "invalid type: floating point `25.0`, expected i64 at line 1 column 39"},
      {R"({"staat":{"streak":null}})", "invalid type: null, expected i64 at line 1 column 23"},
      {R"({"bureaublad":{"sites":null}})", "invalid type: null, expected a sequence at line 1 column 27"},
      {R"({"voorkeuren":{"bereik":null}})", "invalid type: null, expected enum Bereik at line 1 column 28"},
      {R"({"staat":{"phase":"burning","phase":"carried"}})", "duplicate field `phase` at line 1 column 35"},
      {R"({"staat":{},"staat":{}})", "duplicate field `staat` at line 1 column 19"},
      {R"({"staat":{}} x)", "trailing characters at line 1 column 14"},
      {"\xEF\xBB\xBF{}", "syntax error while parsing value - unexpected byte-order mark at line 1 column 1"},
      {R"({"boek":{"koppeling":{"vuur":"v","apparaat":"a"}}})", "missing field `token` at line 1 column 48"},
      {R"({"boek":{"versie":1.0}})", "invalid type: floating point `1.0`, expected i64 at line 1 column 21"},
      {R"({"boek":{"versie":9223372036854775808}})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 37"},
      {R"({"boek":{"inheems":1}})", "invalid type: integer `1`, expected a boolean at line 1 column 20"},
      {R"({"boek":{"versie":1,"versie":2}})", "duplicate field `versie` at line 1 column 28"},
      {R"({"boek":[]})", ""},  // an array is a book with every member absent
      {"{\"staat\":\n  {\"streak\": \"3\"}}", "invalid type: string \"3\", expected i64 at line 2 column 16"},
      {R"({"staat":)", ""},
  };
  // An empty expected message means no message is compared. The array book must read, and the text
  // that stops after `"staat":` must fail with any message.
  for (const auto& g : gevallen) {
    auto b = lees(g.tekst);
    if (g.fout.empty()) {
      if (g.tekst == R"({"staat":)") {
        EXPECT_FALSE(b) << g.tekst;
      } else {
        EXPECT_TRUE(b) << g.tekst << ": " << b.fout();
      }
      continue;
    }
    ASSERT_FALSE(b) << g.tekst;
    EXPECT_EQ(b.fout(), g.fout) << g.tekst;
  }
}

// A key from a different map stands for another user or computer. The test's own `bescherming`
// cannot open what it wrote.
TEST_F(BestandTest, OnbruikbareGeheimen) {
  TestMap elders;
  Bescherming vreemd(elders / "sleutel");
  Bestand b = rijk_bestand();
  const std::string tekst = *bestand_naar_json(b, vreemd);

  auto gelezen = lees(tekst);
  ASSERT_TRUE(gelezen) << gelezen.fout();
  // The unopened lock secret is kept as stored while the plain one stays empty, and the coupling
  // moves from the book to `ongeopend`.
  EXPECT_FALSE(gelezen->ongeopend.slotToken.empty());
  EXPECT_TRUE(gelezen->voorkeuren.slotToken.empty());
  EXPECT_FALSE(gelezen->boek.koppeling);  // this run is in no group through it
  ASSERT_TRUE(gelezen->ongeopend.koppeling);
  EXPECT_EQ(gelezen->ongeopend.koppeling->vuur, b.boek.koppeling->vuur);
  EXPECT_EQ(gelezen->staat, b.staat);  // the rest is kept
  EXPECT_EQ(gelezen->boek.wachtrij, b.boek.wachtrij);

  // Written back as they were stored, so a start with the right key opens them again; a new lock
  // secret takes the place of the old one once it can be stored.
  Bestand terug = *gelezen;
  // With the original plain secret back and the foreign key, the written text matches the first
  // one byte for byte.
  terug.voorkeuren.slotToken = b.voorkeuren.slotToken;
  EXPECT_EQ(*bestand_naar_json(terug, vreemd), tekst);
  Bestand nieuw = *gelezen;
  // A new 32-character secret written with this run's key takes the old secret's place, while the
  // unopened coupling is carried over unchanged.
  nieuw.voorkeuren.slotToken = std::string(32, 'a');
  const auto nieuwe_tekst = bestand_naar_json(nieuw, bescherming);
  ASSERT_TRUE(nieuwe_tekst);
  auto later = lees(*nieuwe_tekst);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->voorkeuren.slotToken, std::string(32, 'a'));
  EXPECT_EQ(later->ongeopend.koppeling, gelezen->ongeopend.koppeling);
  // The foreign key can still open the kept token, which shows it was written back as stored.
  EXPECT_EQ(vreemd.lees(later->ongeopend.koppeling->token).platte, b.boek.koppeling->token);
}

}  // namespace
}  // namespace torvel
