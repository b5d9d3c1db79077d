/*
 * Exercises the round life cycle on a Kern set in the Amsterdam zone at a fixed Monday morning. It
 * covers the time step with its notification lateness window and fixed order, lighting, and
 * counting with long pauses and daily goals per local day. It also covers the round fact per lock
 * mode and putting a round out. Most tests are table-driven and compare whole Staat values or the
 * outgoing queue, so any extra side effect fails them.
 */
#include "kern/ronde.h"

#include <gtest/gtest.h>

#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/tekst.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::kMinuut;
using test::utc;

// Monday 2026-03-23 10:00 in Amsterdam (CET).
const Tijd kNu = utc(2026, 3, 23, 9);

// Keeps only the Bericht entries of the outgoing queue, in order, so messages can be compared
// without the notifications and celebrations between them.
std::vector<Bericht> berichten(const Kern& k) {
  std::vector<Bericht> uit;
  for (const auto& u : k.uitgaand) {
    if (const auto* b = std::get_if<Bericht>(&u)) uit.push_back(*b);
  }
  return uit;
}

std::vector<Melding> meldingen(const Kern& k) {
  std::vector<Melding> uit;
  for (const auto& u : k.uitgaand) {
    if (const auto* m = std::get_if<Melding>(&u)) uit.push_back(*m);
  }
  return uit;
}

// A burning round as ontsteek would leave it, with laatsteRondeStart equal to the start, but with
// no seen list and no message.
Kern brandend(Tijd start, Tijd eind) {
  Kern k = test::kern_in_amsterdam();
  k.staat.phase = Fase::burning;
  k.staat.roundStartedAt = start;
  k.staat.roundEndsAt = eind;
  k.staat.laatsteRondeStart = start;
  return k;
}

TEST(Tik, RondeEindigtZodraHaarTijdGekomenIs) {
  struct Geval {
    const char* naam;
    std::set<std::string> rollen;
    Tijd eind;
    Fase fase;
    std::vector<Bericht> berichten;
    std::vector<Melding> meldingen;
  };
  const Bericht klaar{"Ronde klaar! Haal je beloning op.", Stijl::succes};
  const Melding melding{"Ronde klaar 🔥", "Haal je beloning op in Torvel.", "ronde"};
  // The lateness window is inclusive: due exactly 120000 ms before now still notifies, one
  // millisecond more does not. The message is posted in every row where the round ends. At 1 ms
  // before its end, the round keeps burning.
  const Geval gevallen[] = {
      {"eindtijd is nu", {}, kNu, Fase::awaitingHearth, {klaar}, {melding}},
      {"1 ms te vroeg", {}, kNu + 1, Fase::burning, {}, {}},
      {"met haard",
       {"haard"},
       kNu,
       Fase::awaitingHearth,
       {{"Ronde klaar! Breng de vlam naar de haard.", Stijl::succes}},
       {{"Ronde klaar 🔥", "Breng de vlam naar de haard voor je pauze.", "ronde"}}},
      {"precies 2 minuten geleden", {}, kNu - 120'000, Fase::awaitingHearth, {klaar}, {melding}},
      {"2 minuten en 1 ms geleden", {}, kNu - 120'001, Fase::awaitingHearth, {klaar}, {}},
      {"10 minuten geleden, na slaap", {}, kNu - 10 * kMinuut, Fase::awaitingHearth, {klaar}, {}},
  };
  for (const auto& g : gevallen) {
    // Each round starts 25 minutes before its end, which the check on laatsteRondeStart below
    // relies on.
    Kern k = brandend(g.eind - 25 * kMinuut, g.eind);
    k.staat.knownRoles = g.rollen;
    tik(k, kNu);
    EXPECT_EQ(k.staat.phase, g.fase) << g.naam;
    EXPECT_EQ(berichten(k), g.berichten) << g.naam;
    EXPECT_EQ(meldingen(k), g.meldingen) << g.naam;
    EXPECT_EQ(k.gewijzigd, g.fase == Fase::awaitingHearth) << g.naam;
    if (g.fase == Fase::awaitingHearth) {
      EXPECT_FALSE(k.staat.roundStartedAt || k.staat.roundEndsAt) << g.naam;
      // The start survives the end, so tel_ronde can still build the r: id.
      EXPECT_EQ(k.staat.laatsteRondeStart, g.eind - 25 * kMinuut) << g.naam;
    }
  }
}

// meld alone, on a default Kern. A due time 5 s ahead still notifies. Lateness is judged without
// overflow at the extremes: due at kI64Max with now at kI64Min notifies, and the reverse does not.
TEST(Tik, MeldingAlleenAlsZeNietTeLaatIs) {
  struct Geval {
    Tijd due, now;
    bool gemeld;
  };
  const Geval gevallen[] = {
      {kNu, kNu, true},          {kNu - 120'000, kNu, true}, {kNu - 120'001, kNu, false},
      {kNu + 5'000, kNu, true},  {kI64Max, kI64Min, true},   {kI64Min, kI64Max, false},
  };
  for (const auto& g : gevallen) {
    Kern k;
    meld(k, g.due, g.now, "pauze", "titel", "tekst");
    EXPECT_EQ(k.uitgaand.size(), g.gemeld ? 1u : 0u) << g.due << " " << g.now;
  }
}

TEST(Tik, OntgrendelingPauzeEnVangnet) {
  struct Geval {
    const char* naam;
    SlotModus modus;
    Melding melding;
    Bericht bericht;
  };
  const Geval gevallen[] = {
      {"verdienen",
       SlotModus::verdienen,
       {"Scroll-tijd is op", "Het slot is weer dicht. Verdien meer met een focusronde.", "scroll"},
       {"Scroll-tijd voorbij. Het slot is weer dicht.", Stijl::info}},
      {"schema",
       SlotModus::schema,
       {"Sleutel verlopen", "Het slot is weer dicht.", "scroll"},
       {"Sleutel verlopen. Het slot is weer dicht.", Stijl::info}},
  };
  for (const auto& g : gevallen) {
    // An unlock that began 5 minutes ago ends exactly now, with 40 seconds of credit left.
    Kern k = test::kern_in_amsterdam();
    k.staat.config.slotModus = g.modus;
    k.staat.tegoedSeconds = 40;
    k.staat.scrollStartedAt = kNu - 5 * kMinuut;
    k.staat.scrollEndsAt = kNu;
    tik(k, kNu);
    EXPECT_FALSE(k.staat.scrollEndsAt || k.staat.scrollStartedAt) << g.naam;
    EXPECT_EQ(k.staat.tegoedSeconds, 40) << g.naam;  // rest 0: nothing back
    EXPECT_EQ(berichten(k), std::vector<Bericht>{g.bericht}) << g.naam;
    EXPECT_EQ(meldingen(k), std::vector<Melding>{g.melding}) << g.naam;
    ASSERT_EQ(k.nieuweFeiten.size(), 1u) << g.naam;
    // The booked unlock fact takes its id from scrollStartedAt with the f: prefix.
    EXPECT_EQ(k.nieuweFeiten[0].k, tekst("f:{}", kNu - 5 * kMinuut)) << g.naam;
    EXPECT_EQ(k.nieuweFeiten[0].s, 5) << g.naam;
  }

  // A pause ends with a notification and no message.
  Kern pauze = test::kern_in_amsterdam();
  // Already 1 ms past, so this tik ends the pause.
  pauze.staat.pauseEndsAt = kNu - 1;
  tik(pauze, kNu);
  EXPECT_FALSE(pauze.staat.pauseEndsAt);
  EXPECT_TRUE(berichten(pauze).empty());
  EXPECT_EQ(meldingen(pauze),
            std::vector<Melding>({{"De vlam is uitgerust", "Pak de vlam voor je volgende ronde.", "pauze"}}));
  EXPECT_TRUE(pauze.gewijzigd);

  // The safety net goes off by the local clock only outside a group.
  for (const bool gekoppeld : {false, true}) {
    Kern k = test::kern_in_amsterdam();
    k.gekoppeld = gekoppeld;
    k.staat.config.vangnet = true;
    k.staat.vangnetUitVanaf = kNu;
    tik(k, kNu);
    EXPECT_EQ(k.staat.config.vangnet, gekoppeld);
    EXPECT_EQ(k.staat.vangnetUitVanaf.has_value(), gekoppeld);
    EXPECT_EQ(k.gewijzigd, !gekoppeld);
    // The switch-off posts neither a message nor a notification.
    EXPECT_TRUE(k.uitgaand.empty());
  }
}

TEST(Tik, AllesTegelijkInVasteVolgordeEnTweedeKeerNiets) {
  // Round, unlock, pause and safety net all fall due at the same now.
  Kern k = brandend(kNu - 25 * kMinuut, kNu);
  k.staat.scrollStartedAt = kNu - 5 * kMinuut;
  k.staat.scrollEndsAt = kNu;
  k.staat.pauseEndsAt = kNu;
  k.staat.config.vangnet = true;
  k.staat.vangnetUitVanaf = kNu;
  tik(k, kNu);
  const std::vector<std::string> soorten = [&] {
    std::vector<std::string> s;
    for (const auto& m : meldingen(k)) s.push_back(m.soort);
    return s;
  }();
  // The notification kinds show the order in which tik handles them. The safety net adds no
  // notification, only the cleared flag.
  EXPECT_EQ(soorten, (std::vector<std::string>{"ronde", "scroll", "pauze"}));
  EXPECT_FALSE(k.staat.config.vangnet);

  const Kern na_eerste = k;
  // Resetting the flag lets the check below see whether the second tik sets it again.
  k.gewijzigd = false;
  tik(k, kNu);
  EXPECT_EQ(k.staat, na_eerste.staat);
  EXPECT_EQ(k.uitgaand, na_eerste.uitgaand);
  EXPECT_EQ(k.nieuweFeiten, na_eerste.nieuweFeiten);
  EXPECT_FALSE(k.gewijzigd);
}

TEST(Ontsteek, AlleenVanuitDeHaardOfOnderweg) {
  // Only atHearth and carried may light. The pending pause shows that it is cleared on lighting
  // and kept when lighting is refused.
  const std::pair<Fase, bool> gevallen[] = {
      {Fase::atHearth, true}, {Fase::carried, true}, {Fase::burning, false}, {Fase::awaitingHearth, false}};
  for (const auto& [fase, licht] : gevallen) {
    Kern k = test::kern_in_amsterdam();
    k.staat.phase = fase;
    k.staat.pauseEndsAt = kNu + kMinuut;
    const Staat voor = k.staat;
    EXPECT_EQ(ontsteek(k, kNu), licht);
    if (!licht) {
      EXPECT_EQ(k.staat, voor);
      EXPECT_TRUE(k.uitgaand.empty());
      EXPECT_FALSE(k.gewijzigd);
      continue;
    }
    EXPECT_EQ(k.staat.phase, Fase::burning);
    EXPECT_FALSE(k.staat.pauseEndsAt);
    EXPECT_EQ(k.staat.roundStartedAt, kNu);
    EXPECT_EQ(k.staat.laatsteRondeStart, kNu);
    EXPECT_EQ(k.staat.roundEndsAt, kNu + 25 * kMinuut);
    // Lighting adds its start to the seen round starts.
    EXPECT_EQ(k.staat.rondesGezien, std::vector<Tijd>{kNu});
    EXPECT_TRUE(k.gewijzigd);
  }
}

TEST(Ontsteek, RondeduurEnBerichtUitDeInstellingen) {
  struct Geval {
    std::int64_t focus;
    Tijd now;
    Tijd eind;
    const char* bericht;
  };
  // Out-of-range focus settings are bounded when read: 0 and -5 run 1 minute, and i64 max runs
  // 240. Lit at kI64Max - 1, the end saturates at kI64Max. That time falls on another local day,
  // so the seeded rounds do not count and the message says Ronde 1.
  const Geval gevallen[] = {
      {25, kNu, kNu + 25 * kMinuut, "De vlam brandt. Ronde 3: 25 minuten focus."},
      {0, kNu, kNu + kMinuut, "De vlam brandt. Ronde 3: 1 minuten focus."},
      {-5, kNu, kNu + kMinuut, "De vlam brandt. Ronde 3: 1 minuten focus."},
      {kI64Max, kNu, kNu + 240 * kMinuut, "De vlam brandt. Ronde 3: 240 minuten focus."},
      {25, kI64Max - 1, kI64Max, "De vlam brandt. Ronde 1: 25 minuten focus."},
  };
  for (const auto& g : gevallen) {
    Kern k = test::kern_in_amsterdam();
    k.staat.config.focusMinutes = g.focus;
    // Two rounds already today make the new one round 3.
    k.staat.stats[dag_sleutel_van(k.zone, kNu)].rounds = 2;
    ontsteek(k, g.now);
    EXPECT_EQ(k.staat.roundEndsAt, g.eind) << g.focus;
    EXPECT_EQ(berichten(k), std::vector<Bericht>({{g.bericht, Stijl::succes}})) << g.focus;
  }
}

// Lights, ends and counts one round at `t`.
void hele_ronde(Kern& k, Tijd t) {
  ASSERT_TRUE(ontsteek(k, t));
  tik(k, *k.staat.roundEndsAt);
  ASSERT_EQ(k.staat.phase, Fase::awaitingHearth);
  k.uitgaand.clear();
  tel_ronde(k, *k.staat.laatsteRondeStart + 25 * kMinuut);
}

TEST(TelRonde, BoektFeitTegoedEnReeks) {
  // The expectations show the test Kern's defaults: 25 focus minutes, 10 earned minutes, a
  // 5-minute short pause and a daily goal of 4.
  Kern k = test::kern_in_amsterdam();
  k.staat.streak = 2;
  k.staat.totalRounds = 7;
  k.staat.tegoedSeconds = 30;
  hele_ronde(k, kNu);
  const Tijd geteld = kNu + 25 * kMinuut;
  EXPECT_EQ(k.nieuweFeiten,
            std::vector<Feit>({{.k = tekst("r:{}", kNu), .dag = "2026-03-23", .r = 1, .f = 25, .e = 10, .tg = 600,
                                .tt = 1}}));
  EXPECT_EQ(k.staat.stats.at("2026-03-23"), (DagStats{.rounds = 1, .focusMinutes = 25, .earnedMinutes = 10}));
  EXPECT_EQ(k.staat.streak, 3);
  EXPECT_EQ(k.staat.totalRounds, 8);
  // 30 seconds of credit plus 10 minutes earned: 30 + 600 = 630.
  EXPECT_EQ(k.staat.tegoedSeconds, 630);
  EXPECT_EQ(k.staat.phase, Fase::atHearth);
  EXPECT_FALSE(k.staat.laatsteRondeStart);
  EXPECT_EQ(k.staat.pauseEndsAt, geteld + 5 * kMinuut);
  ASSERT_EQ(k.uitgaand.size(), 2u);
  // 1 round today of a goal of 4, 10 minutes earned, goal not reached, short pause.
  EXPECT_EQ(std::get<Viering>(k.uitgaand[0]), (Viering{1, 4, 10, false, false}));
  EXPECT_EQ(std::get<Bericht>(k.uitgaand[1]), (Bericht{"Ronde geteld. Pauze: 5 minuten.", Stijl::succes}));

  // Outside awaitingHearth nothing happens.
  const Kern voor = k;
  k.gewijzigd = false;
  // Now in atHearth, a second count is refused: state, queue and flag stay untouched.
  tel_ronde(k, geteld + kMinuut);
  EXPECT_EQ(k.staat, voor.staat);
  EXPECT_EQ(k.uitgaand.size(), 2u);
  EXPECT_FALSE(k.gewijzigd);
}

TEST(TelRonde, LangePauzeEnDagdoelPerLokaleDag) {
  struct Ronde {
    Tijd start;
    std::int64_t rondes_vandaag;
    bool lang;
    bool doel;
  };
  // dailyGoal 4. Monday: rounds 1..12; Tuesday: the goal is celebrated again on its 4th round.
  std::vector<Ronde> rondes;
  // Rounds half an hour apart from 10:30 local time. Every 4th gets the long pause, and only the
  // 4th celebrates the goal, since the later ones share its day.
  for (int i = 1; i <= 12; ++i) rondes.push_back({kNu + i * 30 * kMinuut, i, i % 4 == 0, i == 4});
  const Tijd dinsdag = utc(2026, 3, 24, 7);
  // Tuesday restarts the day count at 1, so its 4th round is long and celebrates again.
  for (int i = 1; i <= 4; ++i) rondes.push_back({dinsdag + i * 30 * kMinuut, i, i == 4, i == 4});

  Kern k = test::kern_in_amsterdam();
  // A 20-minute long pause keeps it distinct from the 5-minute short one.
  k.staat.config.longBreakMinutes = 20;
  for (const auto& r : rondes) {
    hele_ronde(k, r.start);
    const Tijd geteld = r.start + 25 * kMinuut;
    const auto viering = std::get<Viering>(k.uitgaand.at(0));
    EXPECT_EQ(viering, (Viering{r.rondes_vandaag, 4, 10, r.doel, r.lang})) << r.start;
    EXPECT_EQ(k.staat.pauseEndsAt, geteld + (r.lang ? 20 : 5) * kMinuut) << r.start;
    EXPECT_EQ(std::get<Bericht>(k.uitgaand.at(1)).tekst,
              r.lang ? "Vier rondes! Lange pauze: 20 minuten." : "Ronde geteld. Pauze: 5 minuten.");
  }
  EXPECT_EQ(k.staat.lastGoalCelebrationDay, "2026-03-24");
  EXPECT_EQ(k.staat.totalRounds, 16);
}

TEST(TelRonde, SchemaVerdientNietsEnOnbekendeStartGeeftUniekId) {
  // With 255 passed here, the unique id ends in ff.
  Kern k = test::kern_in_amsterdam(255);
  k.staat.config.slotModus = SlotModus::schema;
  // Without a recorded start, the unique x: id is used.
  k.staat.phase = Fase::awaitingHearth;  // start not recorded
  tel_ronde(k, kNu);
  ASSERT_EQ(k.nieuweFeiten.size(), 1u);
  EXPECT_EQ(k.nieuweFeiten[0].k, tekst("x:{}:ff", kNu));
  EXPECT_EQ(k.nieuweFeiten[0].e, 0);
  EXPECT_EQ(k.nieuweFeiten[0].tg, 0);
  // Schema mode earns nothing: the fact, the credit, the day figures and the celebration all show
  // 0.
  EXPECT_EQ(k.staat.tegoedSeconds, 0);
  EXPECT_EQ(k.staat.stats.at("2026-03-23").earnedMinutes, 0);
  EXPECT_EQ(std::get<Viering>(k.uitgaand[0]).verdiendeMinuten, 0);
}

TEST(TelRonde, GeteldOpDeDagVanHetTellen) {
  // Lit on Saturday 23:30, counted on Sunday 00:05 (the night the clock goes forward).
  Kern k = test::kern_in_amsterdam();
  ontsteek(k, utc(2026, 3, 28, 22, 30));
  // The 25-minute round ends at 22:55 UTC, before this tik at 23:05 UTC, so it is waiting at the
  // hearth when counted.
  tik(k, utc(2026, 3, 28, 23, 5));
  tel_ronde(k, utc(2026, 3, 28, 23, 5));
  EXPECT_EQ(k.nieuweFeiten.at(0).dag, "2026-03-29");
  // The lighting day gets no figures at all.
  EXPECT_EQ(k.staat.stats.count("2026-03-28"), 0u);
}

TEST(TelRonde, WildeWaardenUitEenBestandLopenNietOver) {
  Kern k = test::kern_in_amsterdam();
  Staat& s = k.staat;
  s.phase = Fase::awaitingHearth;
  s.laatsteRondeStart = kI64Min;
  s.streak = kI64Max;
  s.totalRounds = kI64Max;
  s.tegoedSeconds = kI64Max;
  // Every setting at an extreme. The expectations show focus bounded to 240, credit to 120
  // minutes, the short pause to 120 minutes and the daily goal to 1.
  s.config = Config{.focusMinutes = kI64Max, .shortBreakMinutes = kI64Max, .longBreakMinutes = kI64Min,
                    .earnMinutes = kI64Max, .dailyGoal = kI64Min};
  // All six day figures are at i64 max, so booking the round saturates instead of wrapping.
  s.stats["2026-03-23"] = DagStats{kI64Max, kI64Max, kI64Max, kI64Max, kI64Max, kI64Max};
  tel_ronde(k, kNu);
  EXPECT_EQ(k.nieuweFeiten.at(0), (Feit{.k = tekst("r:{}", kI64Min), .dag = "2026-03-23", .r = 1, .f = 240,
                                        .e = 120, .tg = 7200, .tt = 1}));
  EXPECT_EQ(s.streak, kI64Max);
  EXPECT_EQ(s.totalRounds, kI64Max);
  EXPECT_EQ(s.tegoedSeconds, kI64Max);
  EXPECT_EQ(s.stats.at("2026-03-23").rounds, kI64Max);
  EXPECT_EQ(s.pauseEndsAt, kNu + 120 * kMinuut);  // i64 max rounds today is not a multiple of 4
  // i64 max rounds reach the goal of 1, so the goal is celebrated.
  EXPECT_EQ(std::get<Viering>(k.uitgaand[0]), (Viering{kI64Max, 1, 120, true, false}));

  // At the far end of time the pause saturates.
  k.uitgaand.clear();
  // The first count left atHearth. Setting the phase back makes tel_ronde run again, now without a
  // start.
  s.phase = Fase::awaitingHearth;
  tel_ronde(k, kI64Max - 1);
  EXPECT_EQ(s.pauseEndsAt, kI64Max);
}

// A default Staat reads as 25 focus and 10 earned minutes. Schema leaves e and tg at 0, and a
// missing start takes the x: id with the random value 255 shown as ff.
TEST(Rondefeit, IdEnVerdienstPerModus) {
  struct Geval {
    SlotModus modus;
    OptTijd start;
    Feit feit;
  };
  const Geval gevallen[] = {
      {SlotModus::verdienen, 4000, {.k = "r:4000", .dag = "2026-03-23", .r = 1, .f = 25, .e = 10, .tg = 600, .tt = 1}},
      {SlotModus::schema, 4000, {.k = "r:4000", .dag = "2026-03-23", .r = 1, .f = 25, .tt = 1}},
      {SlotModus::verdienen,
       std::nullopt,
       {.k = tekst("x:{}:ff", kNu), .dag = "2026-03-23", .r = 1, .f = 25, .e = 10, .tg = 600, .tt = 1}},
  };
  for (const auto& g : gevallen) {
    Staat s;
    s.config.slotModus = g.modus;
    EXPECT_EQ(rondefeit(s, test::amsterdam(), g.start, kNu, [] { return std::uint64_t{255}; }), g.feit);
  }
}

TEST(Doof, BrandendeRondeTeltAlsAfgebroken) {
  struct Geval {
    const char* naam;
    OptTijd start;
    Tijd eind;
    Tijd now;
    const char* id;
    const char* dag;
  };
  // The id carries roundStartedAt, so the x: id appears only when that is absent. The day is the
  // local day of the abort, not of the start.
  const Geval gevallen[] = {
      {"midden in de ronde", kNu, kNu + 25 * kMinuut, kNu + 10 * kMinuut, "d:1774256400000", "2026-03-23"},
      // In the second after the end, before the time step: aborted, not finished.
      {"seconde na het einde", kNu, kNu + 25 * kMinuut, kNu + 25 * kMinuut + 500, "d:1774256400000",
       "2026-03-23"},
      {"zonder start", std::nullopt, kNu + 25 * kMinuut, kNu, "x:1774256400000:abc", "2026-03-23"},
      // Started on Monday, aborted after midnight: counted on Tuesday.
      {"over middernacht", utc(2026, 3, 23, 22, 50), utc(2026, 3, 23, 23, 15), utc(2026, 3, 23, 23, 1),
       "d:1774306200000", "2026-03-24"},
  };
  for (const auto& g : gevallen) {
    // brandend needs a time, so the start falls back to 0; the next line then puts the real
    // optional into roundStartedAt.
    Kern k = brandend(g.start.value_or(0), g.eind);
    k.staat.roundStartedAt = g.start;
    k.staat.rondesGezien = {g.start.value_or(0)};
    k.staat.streak = 5;
    k.staat.tegoedSeconds = 300;
    k.staat.totalRounds = 9;
    // The pause, credit, total and seen list are set only to show that doof leaves them alone.
    k.staat.pauseEndsAt = g.now + kMinuut;
    doof(k, g.now);
    EXPECT_EQ(k.nieuweFeiten, std::vector<Feit>({{.k = g.id, .dag = g.dag, .a = 1}})) << g.naam;
    // The only day figure is one abort, on the local day of the abort.
    EXPECT_EQ(k.staat.stats, (std::map<std::string, DagStats>{{g.dag, {.aborted = 1}}})) << g.naam;
    EXPECT_EQ(k.staat.phase, Fase::atHearth) << g.naam;
    EXPECT_EQ(k.staat.streak, 0) << g.naam;
    EXPECT_FALSE(k.staat.roundStartedAt || k.staat.roundEndsAt || k.staat.laatsteRondeStart) << g.naam;
    EXPECT_EQ(k.staat.rondesGezien, std::vector<Tijd>{g.start.value_or(0)}) << g.naam;
    EXPECT_EQ(k.staat.pauseEndsAt, g.now + kMinuut) << g.naam;
    EXPECT_EQ(k.staat.tegoedSeconds, 300) << g.naam;
    EXPECT_EQ(k.staat.totalRounds, 9) << g.naam;
    EXPECT_EQ(k.uitgaand, std::vector<Uitgaand>({Bericht{"Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.",
                                                         Stijl::waarschuwing}}))
        << g.naam;
    EXPECT_TRUE(k.gewijzigd) << g.naam;

    // The time step afterwards finds no round to end, and a second doof changes nothing.
    const Kern na = k;
    // After doof the phase is atHearth, so tik has no round to end and a second doof returns at
    // once.
    tik(k, g.now);
    doof(k, g.now);
    EXPECT_EQ(k.staat, na.staat) << g.naam;
    EXPECT_EQ(k.uitgaand.size(), 1u) << g.naam;
  }
}

TEST(Doof, BuitenEenBrandendeRondeNiets) {
  // awaitingHearth is refused too: a finished round waiting at the hearth cannot be aborted, and
  // its start and streak stay.
  for (const Fase fase : {Fase::atHearth, Fase::carried, Fase::awaitingHearth}) {
    Kern k = test::kern_in_amsterdam();
    k.staat.phase = fase;
    k.staat.laatsteRondeStart = kNu - kMinuut;
    k.staat.streak = 3;
    const Staat voor = k.staat;
    doof(k, kNu);
    EXPECT_EQ(k.staat, voor);
    EXPECT_TRUE(k.uitgaand.empty() && k.nieuweFeiten.empty());
    EXPECT_FALSE(k.gewijzigd);
  }
}

}  // namespace
}  // namespace torvel
