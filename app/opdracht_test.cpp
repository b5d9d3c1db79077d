/*
 * Tests the argument readers and the two frames around the shared state. Argument tests call
 * lees_argument directly. Frame tests run small coroutine commands of the test's own through
 * OpdrachtOpstelling. That fixture journals events and replies in one sequence, so a test can see
 * whether a snapshot went out before the reply. Assertions read the phase, streak, journal lines
 * and the state file.
 */
#include "app/opdracht.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/logboek.h"
#include "app/opdracht_testhulp.h"
#include "app/proef.h"

namespace torvel {
namespace {

using namespace proef;  // the command test fixture

TEST(Argument, LeestStriktPerSleutel) {
  struct Geval {
    const char* argumenten;
    std::string verwacht;  // the value, or the rejection
  };
  // Each rejection of `minuten` starts with this framework prefix, so the cases below compare
  // whole messages, including the reader's line and column.
  const std::string pre = "invalid args `minuten` for command `start_scroll`: ";
  // Other members are skipped unread, and both ends of the signed 64-bit range pass while
  // 9223372036854775808 does not. Every float is refused, 5.0 included. Keys match exactly, so
  // case or a trailing space is a miss. An empty argument text reads as an empty object, and a
  // repeated key fails where its second value starts.
  const Geval gevallen[] = {
      {R"({"minuten":5})", "5"},
      {R"({"extra":[1,{"a":2}],"minuten":-5,"x":null})", "-5"},
      {R"({"minuten":9223372036854775807})", "9223372036854775807"},
      {R"({"minuten":-9223372036854775808})", "-9223372036854775808"},
      {"", pre + "command start_scroll missing required key minuten"},
      {"{}", pre + "command start_scroll missing required key minuten"},
      {R"({"Minuten":5,"minuten ":5})", pre + "command start_scroll missing required key minuten"},
      {R"({"minuten":2.5})", pre + "invalid type: floating point `2.5`, expected i64 at line 1 column 14"},
      {R"({"minuten":5.0})", pre + "invalid type: floating point `5.0`, expected i64 at line 1 column 14"},
      {R"({"minuten":1e3})", pre + "invalid type: floating point `1e3`, expected i64 at line 1 column 14"},
      {R"({"minuten":"5"})", pre + "invalid type: string \"5\", expected i64 at line 1 column 14"},
      {R"({"minuten":null})", pre + "invalid type: null, expected i64 at line 1 column 15"},
      {R"({"minuten":9223372036854775808})",
       pre + "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 30"},
      {R"({"minuten":5,"minuten":6})", pre + "duplicate field `minuten` at line 1 column 22"},
      {"[5]", pre + "invalid type: sequence, expected a map at line 1 column 1"},
  };
  for (const auto& g : gevallen) {
    // The app may be null because argument reading never touches it.
    const Oproep oproep{nullptr, "start_scroll", g.argumenten};
    const auto m = lees_argument<std::int64_t>(oproep, "minuten");
    EXPECT_EQ(m ? std::to_string(*m) : m.fout(), g.verwacht) << g.argumenten;
  }
  // A broken text is rejected with the reader's own syntax message.
  const auto kapot = lees_argument<std::int64_t>(Oproep{nullptr, "start_scroll", R"({"minuten":5)"}, "minuten");
  ASSERT_FALSE(kapot);
  // Only the prefix is pinned: the rest is the reader's own syntax message.
  EXPECT_EQ(kapot.fout().rfind(pre, 0), 0u) << kapot.fout();
}

TEST(Argument, TekstEnVlagZijnStrikt) {
  const Oproep tekst{nullptr, "log_regel", R"({"regel":"a\nb\u00e9"})"};
  EXPECT_EQ(*lees_argument<std::string>(tekst, "regel"), "a\nb\xC3\xA9");
  EXPECT_EQ(lees_argument<std::string>(Oproep{nullptr, "proef", R"({"actie":5})"}, "actie").fout(),
            "invalid args `actie` for command `proef`: invalid type: integer `5`, expected a string at line 1 "
            "column 10");
  EXPECT_EQ(lees_argument<bool>(Oproep{nullptr, "zet_autostart", R"({"aan":1})"}, "aan").fout(),
            "invalid args `aan` for command `zet_autostart`: invalid type: integer `1`, expected a boolean at line "
            "1 column 8");
  EXPECT_TRUE(*lees_argument<bool>(Oproep{nullptr, "zet_autostart", R"({"aan":true})"}, "aan"));
}

// Commands of the test's own, in the frames.
schil::Taak<Antwoord> weiger(Oproep o) {
  // A refusal returned from inside the full frame.
  co_return verander_staat(o, [](Toestand&, Tijd) -> Antwoord { return Fout{"Nee."}; });
}
// A void callback becomes a JSON null reply through als_antwoord.
schil::Taak<Antwoord> niets(Oproep o) { co_return verander_staat(o, [](Toestand&, Tijd) {}); }
schil::Taak<Antwoord> met_argument(Oproep o) {
  const auto m = lees_argument<std::int64_t>(o, "minuten");
  if (!m) co_return Fout{m.fout()};
  co_return verander_staat(o, [](Toestand&, Tijd) {});
}
schil::Taak<Antwoord> fase_lezen(Oproep o) {
  co_return lees_staat(o, [](const Toestand& t, Tijd nu) -> Antwoord {
    return AntwoordJson{{"fase", static_cast<int>(t.kern.staat.phase)}, {"nu", nu}};
  });
}
schil::Taak<Antwoord> tel_traag(Oproep o) {
  co_return verander_staat(o, [](Toestand& t, Tijd) {
    const auto streak = t.kern.staat.streak;
    // Widens the gap between read and write: without the frame's lock, two tasks could read the
    // same streak and one increment would be lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // invites another writer in between
    t.kern.staat.streak = streak + 1;
  });
}
schil::Taak<Antwoord> breekt_midden_in(Oproep o) {
  co_return verander_staat(o, [](Toestand& t, Tijd) -> Antwoord {
    t.kern.staat.streak = 7;
    // Throws after the change is made, so the test can see that the change stays and the lock is
    // still released.
    throw std::runtime_error("kapot\nvals");
  });
}

// Writes around the frame, as no command should.
schil::Taak<Antwoord> schrijft_zelf(Oproep o) {
  // Writes through Gedeeld::schrijf directly, past verander_bewaard and its folder check.
  o.app->zoek<Gedeeld>()->schrijf([](Toestand& t, Tijd) { t.kern.staat.streak += 1; });
  co_return antwoord_null();
}

// A burning round that ended 1 ms before kNu, so the first time step at kNu completes it.
Toestand ronde_net_voorbij() {
  Toestand t;
  t.kern.staat.phase = Fase::burning;
  t.kern.staat.roundStartedAt = kNu - 1'500'000;
  t.kern.staat.roundEndsAt = kNu - 1;
  return t;
}

// Index of the line, or regels.size() when it is absent, which makes the ASSERT_LT below fail.
std::ptrdiff_t plek(const std::vector<std::string>& regels, std::string_view regel) {
  return std::find(regels.begin(), regels.end(), regel) - regels.begin();
}

// Even on a refusal the frame's tail runs: the round completes, the snapshot is journaled before
// the reply, and the state file is written.
TEST(Opdrachtkader, WeigeringRondtEerstDeTijdstapAfEnStuurtHetBeeldVooraf) {
  OpdrachtOpstelling o(ronde_net_voorbij());
  EXPECT_EQ(o.voer_uit(weiger), nee("Nee."));
  EXPECT_EQ(o.staat().phase, Fase::awaitingHearth);
  const auto regels = o.journaal().regels();
  const auto beeld = plek(regels, "venster.stuur_alle beeld");
  ASSERT_LT(beeld, static_cast<std::ptrdiff_t>(regels.size()));
  EXPECT_LT(beeld, plek(regels, "antwoord nee Nee."));
  EXPECT_TRUE(std::filesystem::exists(o.map() / "torvel.json"));
}

TEST(Opdrachtkader, ArgumentfoutRaaktDeStaatNietAan) {
  OpdrachtOpstelling o(ronde_net_voorbij());
  // The argument failure returns before verander_staat, so no time step, publish or save happens.
  EXPECT_EQ(o.voer_uit(met_argument, "start_scroll", R"({"minuten":"10"})"),
            nee(R"(invalid args `minuten` for command `start_scroll`: invalid type: string "10", expected i64 at )"
                "line 1 column 15"));
  EXPECT_EQ(o.staat().phase, Fase::burning);  // no time step ran
  EXPECT_TRUE(o.journaal().regels_van("venster.stuur_alle").empty());
  EXPECT_FALSE(std::filesystem::exists(o.map() / "torvel.json"));
  // A valid value with an extra member passes, and the time step finally runs.
  EXPECT_EQ(o.voer_uit(met_argument, "start_scroll", R"({"minuten":10,"over":true})"), ok());
  EXPECT_EQ(o.staat().phase, Fase::awaitingHearth);
}

TEST(Opdrachtkader, LeesKaderDoetGeenTijdstapEnPubliceertNiet) {
  OpdrachtOpstelling o(ronde_net_voorbij());
  // The phase stays as ronde_net_voorbij set it, because the read frame takes no time step, and
  // `nu` is the fixture's clock.
  EXPECT_EQ(o.voer_uit(fase_lezen), ok(tekst(R"({{"fase":2,"nu":{}}})", kNu)));
  EXPECT_TRUE(o.journaal().regels_van("venster.stuur_alle").empty());
}

// A state in a group (koppeling set) keeps the clock's 5'000 ms offset and counts wall-clock
// jumps. Without a group the offset resets to 0 and jumps are not counted.
TEST(Opdrachtkader, GroepSchakeltDeKlokcorrectie) {
  struct Geval {
    const char* naam;
    bool groep;
    std::int64_t verschil_na;
    bool sprong_gezien;
  };
  const Geval gevallen[] = {
      {"in een groep blijft het verschil en tellen sprongen", true, 5'000, true},
      {"zonder groep is het verschil 0 en tellen sprongen niet", false, 0, false},
  };
  for (const auto& g : gevallen) {
    Toestand t;
    if (g.groep) t.boek.koppeling = Koppeling{"v", "a", "t"};
    OpdrachtOpstelling o(std::move(t));
    o.klok().zet_verschil(5'000);
    EXPECT_EQ(o.voer_uit(niets), ok()) << g.naam;
    EXPECT_EQ(o.klok().verschil(), g.verschil_na) << g.naam;
    EXPECT_EQ(o.toestand().kern.gekoppeld, g.groep) << g.naam;
    // Moves the wall clock by an hour without the monotonic tick, which is what a jump is.
    o.spring(3'600'000);
    EXPECT_EQ(o.voer_uit(niets), ok()) << g.naam;
    EXPECT_EQ(o.klok().neem_sprong(), g.sprong_gezien) << g.naam;
  }
}

TEST(Opdrachtkader, TweeOpdrachtenTegelijkLopenNooitDoorElkaar) {
  OpdrachtOpstelling o;
  std::vector<std::future<proef::Reactie>> toekomsten;
  // Sixteen slow read-modify-write commands at once; a streak of exactly 16 shows that none
  // overlapped.
  for (int i = 0; i < 16; ++i) {
    toekomsten.push_back(std::async(std::launch::async, [&o] { return o.voer_uit(tel_traag); }));
  }
  for (auto& t : toekomsten) EXPECT_EQ(t.get(), ok());
  EXPECT_EQ(o.staat().streak, 16);
}

TEST(Opdrachtkader, MisluktOnverwachtEenKeerEnLaatDeStaatBruikbaar) {
  OpdrachtOpstelling o;
  const auto log = o.map() / "torvel.log";
  installeer_logboek(open_logbestand(log));
  EXPECT_EQ(o.voer_uit(breekt_midden_in), nee(std::string(kOnverwacht)));
  installeer_logboek(-1);
  // The exception's newline is logged escaped, so the message stays on one log line.
  EXPECT_NE(proef::lees_bestand(log).find("opdracht proefopdracht mislukt: kapot\\nvals\n"), std::string::npos);
  // Exactly one reply, although the command failed.
  EXPECT_EQ(o.journaal().regels_van("antwoord").size(), 1u);
  // The lock was released and the next call works on the state as the failed one left it.
  EXPECT_EQ(o.voer_uit(niets), ok());
  // The change made before the throw is kept, not rolled back.
  EXPECT_EQ(o.staat().streak, 7);
}

// Whether the data folder is held is asked under the lock right before the change: while it is not,
// the change is not made and the reply says it was not saved. When the folder goes between that
// look and the save (here: the folder is held for a set number of looks), the change stays in
// memory and reaches the file once the folder is held again, and the reply still says it was not
// saved. A command that writes around the frame gets the same reply from the dispatch.
TEST(Opdrachtkader, EenWijzigingTerwijlDeMapNietVastIsWordtNietGemaaktEnNietOkGenoemd) {
  // Each look increments gevraagd and answers held only while it is at most vast_tot.
  std::atomic<int> gevraagd{0};
  std::atomic<int> vast_tot{0};  // looks answered "held"
  OpdrachtOpstelling o;
  o.app()->beheer(std::make_shared<Mapgreep>(Mapgreep{[&] { return ++gevraagd <= vast_tot.load(); }}));
  const auto bestand = o.map() / "torvel.json";
  const auto een_erbij = [&] {
    return verander_staat(Oproep{o.app(), "proef", ""}, [](Toestand& t, Tijd) { t.kern.staat.streak += 1; });
  };
  const std::string niet_bewaard(kMapNietVast);

  // The first look is answered not held, so the change is not made and nothing is written.
  EXPECT_EQ(een_erbij().fout(), niet_bewaard);
  EXPECT_EQ(o.staat().streak, 0);
  EXPECT_FALSE(std::filesystem::exists(bestand));

  // Only the next look is answered held: the change is made in memory (streak 1), but the look at
  // saving fails, so the file is still absent.
  vast_tot = gevraagd + 1;
  EXPECT_EQ(een_erbij().fout(), niet_bewaard);
  EXPECT_EQ(o.staat().streak, 1);
  EXPECT_FALSE(std::filesystem::exists(bestand));

  vast_tot = gevraagd + 1;  // the dispatch's look
  // The write around the frame still lands in memory, yet the dispatch replies with kMapNietVast.
  EXPECT_EQ(o.voer_uit(schrijft_zelf), nee(niet_bewaard));
  EXPECT_EQ(o.staat().streak, 2);

  // With every look held, this change and the two kept in memory reach the file together as streak
  // 3.
  vast_tot = 1'000'000;
  EXPECT_TRUE(een_erbij());
  EXPECT_EQ(o.staat().streak, 3);
  EXPECT_EQ(Json::parse(lees_bestand(bestand))["staat"]["streak"], 3);
  EXPECT_EQ(o.voer_uit(schrijft_zelf), ok());
}

TEST(Opdrachtkader, VersoepelingsPoortHeeftTweeZinnen) {
  // Which state counts as a burning round or a closed vault is stop_blokkade's; here only its words.
  Toestand brandt;
  brandt.kern.staat.phase = Fase::burning;
  brandt.kern.staat.roundEndsAt = kNu + 1;
  EXPECT_EQ(versoepeling_geweigerd(brandt, kNu), Fout{std::string(kWeigerTijdensRonde)});
  // At nu equal to roundEndsAt the round no longer blocks.
  EXPECT_EQ(versoepeling_geweigerd(brandt, kNu + 1), std::nullopt);

  Toestand kluis;
  kluis.kern.zone = *Zone::genaamd("Europe/Amsterdam");
  kluis.kern.staat.config.slotModus = SlotModus::schema;
  kluis.kern.staat.config.uitweg = Uitweg::kluis;
  kluis.kern.staat.config.tijdvakken = {Tijdvak{"t", {1}, 1200, 1300}};  // Sundays 20:00 to 21:40
  // kNu, 12:30 on a Sunday, lies outside the only opening window, so the vault counts as closed.
  EXPECT_EQ(versoepeling_geweigerd(kluis, kNu), Fout{std::string(kWeigerKluisDicht)});
}

}  // namespace
}  // namespace torvel
