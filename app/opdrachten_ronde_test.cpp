/*
 * Tests the round commands mostly through tables: each Geval prepares a fresh state with voor, and
 * toets runs the command once per case through probeer with empty arguments. It then compares the
 * reply, the phase after, the messages sent and whatever na checks. Fixed times come from kNu, so
 * round ids and deadlines in the expectations are exact numbers. Separate tests cover two starts
 * at once, and how skipping a pause combines with the next start or with the time step.
 */
#include "app/opdrachten_ronde.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/opdracht_testhulp.h"

namespace torvel {
namespace {

using namespace proef;  // the command test fixture

using proef::kMinuut;
// Ten minutes before kNu, the start time given to burning rounds, so abort and count ids such as
// d:kStart are predictable.
constexpr Tijd kStart = kNu - 10 * kMinuut;

// One command on one state: the reply, the phase after, the messages sent to the pages, and what
// else the case wants to see of the state after.
struct Geval {
  // Shown by SCOPED_TRACE so a failing expectation names its case.
  const char* naam;
  std::function<void(Toestand&)> voor;
  Reactie antwoord;
  Fase fase;
  std::vector<std::string> berichten;
  // Defaults to checking nothing, so most cases can leave it out.
  std::function<void(const Toestand&)> na = [](const Toestand&) {};
};

void toets(const char* opdracht, const std::vector<Geval>& gevallen) {
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    // Each case gets its own probeer run, so no case sees another's changes.
    const Uitslag u = probeer(opdracht, "{}", g.voor);
    EXPECT_EQ(u.antwoord, g.antwoord);
    EXPECT_EQ(u.na.kern.staat.phase, g.fase);
    EXPECT_EQ(u.berichten, g.berichten);
    g.na(u.na);
  }
}

// The end time decides the case: kNu + kMinuut is a round still burning at kNu, and kNu - 500 is
// one whose end has just passed without a time step yet.
void brandt(Toestand& t, Tijd einde) {
  t.kern.staat.phase = Fase::burning;
  t.kern.staat.roundStartedAt = kStart;
  t.kern.staat.laatsteRondeStart = kStart;
  t.kern.staat.roundEndsAt = einde;
}

// Today's statistics, looked up under the day key that kNu falls on in these tests.
const DagStats& vandaag(const Toestand& t) { return t.kern.staat.stats.at("2025-12-14"); }

TEST(StartRonde, WeigeringenEnOntsteken) {
  // The reply for round 1 with 25 focus minutes, which the deadline kNu + 25 * kMinuut matches.
  const std::string lit = "De vlam brandt. Ronde 1: 25 minuten focus.";
  const auto strikt_met_chip = [](Toestand& t) {
    t.kern.staat.config.strictChips = true;
    t.kern.staat.knownRoles = {"haard"};
  };
  const auto brandt_tot = [](Tijd einde) {
    return [einde](const Toestand& t) { EXPECT_EQ(t.kern.staat.roundEndsAt, einde); };
  };
  toets("start_ronde",
        {
            {"aan de haard", [](Toestand&) {}, ok(), Fase::burning, {lit}, brandt_tot(kNu + 25 * kMinuut)},
            {"gedragen", [](Toestand& t) { t.kern.staat.phase = Fase::carried; }, ok(), Fase::burning, {lit}},
            {"strikt zonder chiprollen", [](Toestand& t) { t.kern.staat.config.strictChips = true; }, ok(),
             Fase::burning, {lit}},
            {"focus 0 geeft een minuut", [](Toestand& t) { t.kern.staat.config.focusMinutes = 0; }, ok(),
             Fase::burning, {"De vlam brandt. Ronde 1: 1 minuten focus."}, brandt_tot(kNu + kMinuut)},
            {"tijdens een pauze", [](Toestand& t) { t.kern.staat.pauseEndsAt = kNu + kMinuut; }, ok(), Fase::burning,
             {lit}, [](const Toestand& t) { EXPECT_EQ(t.kern.staat.pauseEndsAt, std::nullopt); }},
            {"strikt met een chiprol", strikt_met_chip, nee("Strikte modus: start je ronde met je chip."),
             Fase::atHearth, {}},
            {"strikt gaat voor bijwerken",
             [&](Toestand& t) {
               // Both refusal causes at once: the chip message comes back, since chip_verplicht is
               // tested before the update.
               strikt_met_chip(t);
               t.bijwerken.stand = BijwerkFase::installeren;
             },
             nee("Strikte modus: start je ronde met je chip."), Fase::atHearth, {}},
            {"bijwerken", [](Toestand& t) { t.bijwerken.stand = BijwerkFase::installeren; },
             nee("Torvel werkt zich net bij. Start je ronde zo."), Fase::atHearth, {}},
            {"ronde brandt", [](Toestand& t) { brandt(t, kNu + kMinuut); }, nee("Er loopt al een ronde."),
             Fase::burning, {}, brandt_tot(kNu + kMinuut)},
            {"beloning wacht", [](Toestand& t) { t.kern.staat.phase = Fase::awaitingHearth; },
             nee("Er loopt al een ronde."), Fase::awaitingHearth, {}},
            // In the second after the end, before the heartbeat: refused, and the call's own time
            // step ends the round, so the reward waits.
            {"seconde na het einde", [](Toestand& t) { brandt(t, kNu - 500); }, nee("Er loopt al een ronde."),
             Fase::awaitingHearth, {"Ronde klaar! Haal je beloning op."}},
        });
}

// Two start_ronde calls run at the same time; exactly one may light the flame, and the other must
// see the round already running.
TEST(StartRonde, TweeTegelijkOntstekenEenKeer) {
  OpdrachtOpstelling o;
  auto a = o.start("start_ronde");
  auto b = o.start("start_ronde");
  std::vector<Reactie> antwoorden{OpdrachtOpstelling::wacht(std::move(a)), OpdrachtOpstelling::wacht(std::move(b))};
  // Sorting on gelukt puts the refusal (false) first, so the check does not depend on which call
  // finished first.
  std::sort(antwoorden.begin(), antwoorden.end(), [](const Reactie& x, const Reactie& y) { return x.gelukt < y.gelukt; });
  EXPECT_EQ(antwoorden, (std::vector<Reactie>{nee("Er loopt al een ronde."), ok()}));
}

TEST(Doof, BreektAfOokInDeSecondeNaHetEinde) {
  const std::string afgebroken = "Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.";
  // Checks of an abort: streak, round times and the total are reset, one aborted round is counted
  // today, and one fact keyed by the given id is queued.
  const auto afgebroken_met = [](std::string id) {
    return [id](const Toestand& t) {
      const Staat& s = t.kern.staat;
      EXPECT_EQ(s.streak, 0);
      EXPECT_EQ(s.roundStartedAt, std::nullopt);
      EXPECT_EQ(s.roundEndsAt, std::nullopt);
      EXPECT_EQ(s.laatsteRondeStart, std::nullopt);
      EXPECT_EQ(s.pauseEndsAt, kNu + kMinuut);  // an abort leaves the pause alone
      EXPECT_EQ(vandaag(t).aborted, 1);
      EXPECT_EQ(vandaag(t).rounds, 0);
      EXPECT_EQ(s.totalRounds, 0);
      EXPECT_EQ(t.boek.wachtrij, (std::vector<Feit>{Feit{.k = id, .dag = "2025-12-14", .a = 1}}));
    };
  };
  // A burning round with a streak of 3 and a running pause, so the check can see the streak drop
  // to 0 while the pause stays.
  const auto voor = [](Tijd start, Tijd einde) {
    return [start, einde](Toestand& t) {
      brandt(t, einde);
      t.kern.staat.roundStartedAt = start;
      t.kern.staat.streak = 3;
      t.kern.staat.pauseEndsAt = kNu + kMinuut;
    };
  };
  // Putting out a flame that is not burning records nothing.
  const auto niets_veranderd = [](const Toestand& t) {
    EXPECT_TRUE(t.kern.staat.stats.empty());
    EXPECT_TRUE(t.boek.wachtrij.empty());
  };
  toets("doof",
        {
            {"brandend", voor(kStart, kNu + kMinuut), ok(), Fase::atHearth, {afgebroken},
             afgebroken_met(tekst("d:{}", kStart))},
            {"seconde na het einde", voor(kStart, kNu - 500), ok(), Fase::atHearth, {afgebroken},
             afgebroken_met(tekst("d:{}", kStart))},
            {"begonnen op de dag ervoor", voor(kNu - 24 * 60 * kMinuut, kNu + kMinuut), ok(), Fase::atHearth,
             {afgebroken}, afgebroken_met(tekst("d:{}", kNu - 24 * 60 * kMinuut))},
            {"zonder begintijd",
             [&](Toestand& t) {
               // A round without a start time: its id then takes the x: form with kNu instead of
               // the d: form with the start.
               voor(kStart, kNu + kMinuut)(t);
               t.kern.staat.roundStartedAt.reset();
             },
             ok(), Fase::atHearth, {afgebroken}, afgebroken_met(tekst("x:{}:abc", kNu))},
            {"aan de haard", [](Toestand&) {}, ok(), Fase::atHearth, {}, niets_veranderd},
            {"beloning wacht", [](Toestand& t) { t.kern.staat.phase = Fase::awaitingHearth; }, ok(),
             Fase::awaitingHearth, {}, niets_veranderd},
        });
}

// haal_binnen answers null in every phase but counts only awaitingHearth; strict mode with a chip
// role refuses and leaves the credit at 0.
TEST(HaalBinnen, TeltAlleenEenWachtendeRonde) {
  const auto wacht = [](Toestand& t) {
    t.kern.staat.phase = Fase::awaitingHearth;
    t.kern.staat.laatsteRondeStart = kStart;
  };
  toets("haal_binnen",
        {
            {"beloning wacht", wacht, ok(), Fase::atHearth, {"Ronde geteld. Pauze: 5 minuten."},
             [](const Toestand& t) {
               // Counting a waiting round starts a 5 minute pause, adds to tegoedSeconds, counts
               // one round today and queues an r: fact for the round's start.
               EXPECT_EQ(t.kern.staat.pauseEndsAt, kNu + 5 * kMinuut);
               EXPECT_EQ(t.kern.staat.tegoedSeconds, 600);
               EXPECT_EQ(vandaag(t).rounds, 1);
               ASSERT_EQ(t.boek.wachtrij.size(), 1u);
               EXPECT_EQ(t.boek.wachtrij[0].k, tekst("r:{}", kStart));
             }},
            {"strikt met een chiprol",
             [&](Toestand& t) {
               wacht(t);
               t.kern.staat.config.strictChips = true;
               t.kern.staat.knownRoles = {"pak"};
             },
             nee("Strikte modus: haal je beloning op met je chip."), Fase::awaitingHearth, {},
             [](const Toestand& t) { EXPECT_EQ(t.kern.staat.tegoedSeconds, 0); }},
            {"aan de haard", [](Toestand&) {}, ok(), Fase::atHearth, {},
             [](const Toestand& t) { EXPECT_TRUE(t.boek.wachtrij.empty()); }},
            {"brandend", [](Toestand& t) { brandt(t, kNu + kMinuut); }, ok(), Fase::burning, {}},
        });
}

// Only carried goes back to atHearth; other phases keep their phase and send no message.
TEST(LegTerug, AlleenEenGedragenVlam) {
  toets("leg_terug",
        {
            {"gedragen", [](Toestand& t) { t.kern.staat.phase = Fase::carried; }, ok(), Fase::atHearth,
             {"Vlam teruggelegd bij de haard."}},
            {"aan de haard", [](Toestand&) {}, ok(), Fase::atHearth, {}},
            {"brandend", [](Toestand& t) { brandt(t, kNu + kMinuut); }, ok(), Fase::burning, {}},
            {"beloning wacht", [](Toestand& t) { t.kern.staat.phase = Fase::awaitingHearth; }, ok(),
             Fase::awaitingHearth, {}},
        });
}

TEST(SlaPauzeOver, AlleenEenLopendePauze) {
  const auto geen_pauze = [](const Toestand& t) { EXPECT_EQ(t.kern.staat.pauseEndsAt, std::nullopt); };
  toets("sla_pauze_over",
        {
            {"lopende pauze", [](Toestand& t) { t.kern.staat.pauseEndsAt = kNu + kMinuut; }, ok(), Fase::atHearth,
             {}, geen_pauze},
            {"geen pauze", [](Toestand&) {}, ok(), Fase::atHearth, {}, geen_pauze},
        });
}

// Skipping a pause ends it at once, so a start right after succeeds with a full 25 minute round
// and no rest notification.
TEST(SlaPauzeOver, DaarnaStartDeVolgendeRondeMeteen) {
  Toestand t;
  t.kern.staat.pauseEndsAt = kNu + 5 * kMinuut;
  OpdrachtOpstelling o(std::move(t));
  EXPECT_EQ(o.roep("sla_pauze_over"), ok());
  EXPECT_EQ(o.roep("start_ronde"), ok());
  EXPECT_EQ(o.staat().roundEndsAt, kNu + 25 * kMinuut);
  EXPECT_TRUE(o.schil().meldingen.getoond().empty());  // skipping a pause is not "rested"
}

// A pause already past at kNu is not skipped but ended by the call's time step, which clears it
// and shows one notification.
TEST(SlaPauzeOver, EenVoorbijePauzeBeeindigtDeTijdstapMetMelding) {
  Toestand t;
  t.kern.staat.pauseEndsAt = kNu - 1;
  OpdrachtOpstelling o(std::move(t));
  EXPECT_EQ(o.roep("sla_pauze_over"), ok());
  EXPECT_EQ(o.staat().pauseEndsAt, std::nullopt);
  ASSERT_EQ(o.schil().meldingen.getoond().size(), 1u);
  EXPECT_EQ(o.schil().meldingen.getoond()[0].titel, "De vlam is uitgerust");
}

}  // namespace
}  // namespace torvel
