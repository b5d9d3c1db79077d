/*
 * Tests the credit and key unlock rules. Credit unlocks are started, opened and stopped, and keys
 * are blocked or started, at fixed Amsterdam instants. Each case builds a fresh Kern through the
 * test helpers and sets fields of its Staat. It calls one function and then checks four things:
 * the Staat, the new facts in nieuweFeiten, the outgoing messages in uitgaand and the gewijzigd
 * flag. Times are milliseconds, so 150'000 is 150 s. Case names are streamed into each expectation
 * so a failing row can be identified.
 */
#include "kern/tegoed.h"

#include <gtest/gtest.h>

#include "kern/reken.h"
#include "kern/tekst.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::kMinuut;
using test::utc;
using test::vak;
using Uitkomst = OntgrendelUitkomst::Soort;
using Blokkade = SleutelBlokkade::Soort;

// Monday 2026-03-23 10:00 in Amsterdam (CET).
const Tijd kNu = utc(2026, 3, 23, 9);

// Builds an Amsterdam Kern whose unlock runs from start to eind in the given mode, ready for
// stop_ontgrendeling.
Kern met_ontgrendeling(SlotModus modus, Tijd start, Tijd eind) {
  Kern k = test::kern_in_amsterdam();
  k.staat.config.slotModus = modus;
  k.staat.scrollStartedAt = start;
  k.staat.scrollEndsAt = eind;
  return k;
}

// Spending 150 s of 1000: the credit drops to 850, and the unlock ends 150'000 ms after kNu. One
// fact keyed "s:<start>" records the credit change as -150. Nothing is written to the day stats
// and no message is sent.
TEST(Tegoed, BeginOntgrendeling) {
  Kern k = test::kern_in_amsterdam();
  k.staat.tegoedSeconds = 1000;
  begin_ontgrendeling(k, kNu, 150);
  EXPECT_EQ(k.staat.tegoedSeconds, 850);
  EXPECT_EQ(k.staat.scrollStartedAt, kNu);
  EXPECT_EQ(k.staat.scrollEndsAt, kNu + 150'000);
  EXPECT_EQ(k.staat.sessiesGezien, std::vector<Tijd>{kNu});
  EXPECT_EQ(k.nieuweFeiten, std::vector<Feit>({{.k = tekst("s:{}", kNu), .tg = -150}}));
  EXPECT_TRUE(k.staat.stats.empty());
  EXPECT_TRUE(k.uitgaand.empty());
  EXPECT_TRUE(k.gewijzigd);
}

// The rows show the rules. Under 60 s nothing opens. 60 s opens for 60 s and uses all the credit.
// 1000 s opens for at most 300 s and leaves 700. Schema mode never opens. A running unlock reports
// AlOpen with its own end and keeps the credit.
TEST(Tegoed, OntgrendelMetTegoed) {
  struct Geval {
    const char* naam;
    std::int64_t tegoed;
    std::function<void(Staat&)> opzet;
    OntgrendelUitkomst uitkomst;
    std::int64_t tegoed_na;
  };
  // Setup for rows that need nothing beyond the credit.
  const auto niets = [](Staat&) {};
  const Geval gevallen[] = {
      {"59 s", 59, niets, {Uitkomst::Geen}, 59},
      {"60 s", 60, niets, {Uitkomst::Open, kNu + 60'000, 60}, 0},
      {"1000 s, hooguit 5 minuten", 1000, niets, {Uitkomst::Open, kNu + 300'000, 300}, 700},
      {"schema", 1000, [](Staat& s) { s.config.slotModus = SlotModus::schema; }, {Uitkomst::Geen}, 1000},
      {"loopt al",
       1000,
       [](Staat& s) {
         // One millisecond on either side of kNu, so the unlock counts as running.
         s.scrollStartedAt = kNu - 1;
         s.scrollEndsAt = kNu + 1;
       },
       {Uitkomst::AlOpen, kNu + 1},
       1000},
      {"vlam brandt",
       1000,
       [](Staat& s) {
         // The round ends after kNu, so the flame still burns and the unlock is refused.
         s.phase = Fase::burning;
         s.roundEndsAt = kNu + 1;
       },
       {Uitkomst::VlamBrandt},
       1000},
      {"ronde voorbij maar nog niet beëindigd",
       1000,
       [](Staat& s) {
         s.phase = Fase::burning;
         // A round that ends exactly at kNu counts as over, so the unlock opens as usual.
         s.roundEndsAt = kNu;
       },
       {Uitkomst::Open, kNu + 300'000, 300},
       700},
      // An unlock that ran out is ended first (no rest back), then a new one starts.
      {"verlopen ontgrendeling",
       1000,
       [](Staat& s) {
         s.scrollStartedAt = kNu - 60'000;
         // An end equal to kNu counts as expired.
         s.scrollEndsAt = kNu;
       },
       {Uitkomst::Open, kNu + 300'000, 300},
       700},
  };
  // A fresh Kern per row keeps one row's state from leaking into the next.
  for (const auto& g : gevallen) {
    Kern k = test::kern_in_amsterdam();
    k.staat.tegoedSeconds = g.tegoed;
    g.opzet(k.staat);
    EXPECT_EQ(ontgrendel_met_tegoed(k, kNu), g.uitkomst) << g.naam;
    EXPECT_EQ(k.staat.tegoedSeconds, g.tegoed_na) << g.naam;
  }
}

// Every row stops 100 s after kNu. rest is the seconds the caller says are left. Spent time is the
// planned length minus the rest, rounded half up to whole seconds and then to whole minutes. For
// example, 300 - 200 = 100 s gives 2 min.
TEST(Tegoed, StopOntgrendeling) {
  struct Geval {
    const char* naam;
    SlotModus modus;
    Tijd start, eind;
    std::int64_t rest;
    std::int64_t terug;        // credit given back
    std::int64_t minuten;      // spent minutes of the day
    Bericht bericht;
  };
  // A planned unlock of 300 s. Most rows start at kNu.
  const Tijd eind = kNu + 300'000;
  // The message when nothing, or less than a whole minute, comes back in verdienen mode. 59 s back
  // still gets this text, but 60 s reads "1 min".
  const Bericht voorbij{"Scroll-tijd voorbij. Het slot is weer dicht.", Stijl::info};
  const Geval gevallen[] = {
      {"verdienen, 200 s over", SlotModus::verdienen, kNu, eind, 200, 200, 2,
       {"Gestopt: 3 min terug in je tegoed. Het slot is weer dicht.", Stijl::succes}},
      {"schema, 200 s over", SlotModus::schema, kNu, eind, 200, 0, 2, {"Gestopt. Het slot is weer dicht.", Stijl::info}},
      {"verdienen, verlopen", SlotModus::verdienen, kNu, eind, 0, 0, 5, voorbij},
      {"verdienen, 59 s over", SlotModus::verdienen, kNu, eind, 59, 59, 4, voorbij},
      {"verdienen, 60 s over", SlotModus::verdienen, kNu, eind, 60, 60, 4,
       {"Gestopt: 1 min terug in je tegoed. Het slot is weer dicht.", Stijl::succes}},
      {"schema, verlopen", SlotModus::schema, kNu, eind, 0, 0, 5, {"Sleutel verlopen. Het slot is weer dicht.", Stijl::info}},
      {"halve seconde telt als hele", SlotModus::verdienen, kNu, kNu + 89'500, 0, 0, 2, voorbij},
      {"halve minuut rondt op", SlotModus::verdienen, kNu, kNu + 90'000, 0, 0, 2, voorbij},
      {"net onder een halve minuut", SlotModus::verdienen, kNu, kNu + 89'499, 0, 0, 1, voorbij},
      // The rest is limited to the planned length: a clock that went back cannot refund more.
      {"klok terug, rest 1000 s", SlotModus::verdienen, kNu, eind, 1000, 300, 0,
       {"Gestopt: 5 min terug in je tegoed. Het slot is weer dicht.", Stijl::succes}},
      {"rest i64 max", SlotModus::verdienen, kNu, eind, kI64Max, 300, 0,
       {"Gestopt: 5 min terug in je tegoed. Het slot is weer dicht.", Stijl::succes}},
      {"negatieve rest", SlotModus::verdienen, kNu, eind, -50, 0, 5, voorbij},
      {"eind voor start", SlotModus::verdienen, eind, kNu, 100, 0, 0, voorbij},
      {"tijden aan de uitersten", SlotModus::verdienen, kI64Min, kI64Max, kI64Max, kI64Max / 1000 + 1, 0,
       {tekst("Gestopt: {} min terug in je tegoed. Het slot is weer dicht.", (kI64Max / 1000 + 1) / 60),
        Stijl::succes}},
  };
  // The message shows the refund in whole minutes rounded down, so 200 s reads as 3 min. The last
  // row: start kI64Min and end kI64Max give a length of kI64Max ms. That rounds half up to kI64Max
  // / 1000 + 1 s, and all of it comes back.
  for (const auto& g : gevallen) {
    Kern k = met_ontgrendeling(g.modus, g.start, g.eind);
    k.staat.tegoedSeconds = 1000;
    stop_ontgrendeling(k, kNu + 100'000, g.rest);
    // The expectation adds with plus_sat, matching the saturating arithmetic the rows at the
    // extremes rely on.
    EXPECT_EQ(k.staat.tegoedSeconds, plus_sat(1000, g.terug)) << g.naam;
    // Spent minutes go to the local date of the unlock.
    EXPECT_EQ(k.staat.stats.at("2026-03-23").spentMinutes, g.minuten) << g.naam;
    ASSERT_EQ(k.nieuweFeiten.size(), 1u) << g.naam;
    // A stop fact is keyed "f:<start>" and carries the local day, the spent minutes and the credit
    // returned.
    EXPECT_EQ(k.nieuweFeiten[0], (Feit{.k = tekst("f:{}", g.start), .dag = "2026-03-23", .s = g.minuten, .tg = g.terug}))
        << g.naam;
    EXPECT_EQ(k.uitgaand, std::vector<Uitgaand>{g.bericht}) << g.naam;
    // After any stop both unlock times are cleared.
    EXPECT_FALSE(k.staat.scrollStartedAt || k.staat.scrollEndsAt) << g.naam;
    EXPECT_TRUE(k.gewijzigd) << g.naam;
  }
}

// With only scrollEndsAt set, the credit stays at 1000 for every rest, including kI64Max.
TEST(Tegoed, StopZonderBekendeStartGeeftNietsTerug) {
  // An unlock whose start is unknown (a received one, or a hand-edited file) has no planned
  // length to limit the refund by: whatever rest the caller computes, no credit comes back.
  for (const std::int64_t rest : {std::int64_t{0}, std::int64_t{200}, std::int64_t{3600}, kI64Max}) {
    Kern k = test::kern_in_amsterdam();
    k.staat.scrollEndsAt = kNu + 300'000;
    k.staat.tegoedSeconds = 1000;
    stop_ontgrendeling(k, kNu + 100'000, rest);
    EXPECT_EQ(k.staat.tegoedSeconds, 1000) << rest;
    ASSERT_EQ(k.nieuweFeiten.size(), 1u) << rest;
    EXPECT_EQ(k.nieuweFeiten[0].tg, 0) << rest;
    EXPECT_EQ(k.uitgaand, std::vector<Uitgaand>{(Bericht{"Scroll-tijd voorbij. Het slot is weer dicht.", Stijl::info})})
        << rest;
    // The end time is still cleared, so the unlock is over.
    EXPECT_FALSE(k.staat.scrollEndsAt) << rest;
  }
}

// The random source gives 0xff, which appears in hex in the key of a fact without a start.
TEST(Tegoed, SessiefeitZonderStartOfZonderOntgrendeling) {
  const Toeval toeval = [] { return std::uint64_t{0xff}; };
  Staat s;
  // With no unlock at all there is no fact.
  EXPECT_FALSE(sessiefeit(s, test::amsterdam(), kNu, 0, toeval));

  // Without a start the planned length is unknown: nothing is given back.
  s.scrollEndsAt = kNu + kMinuut;
  // The key is "x:<now>:<random hex>". The fact carries no minutes and no credit change.
  EXPECT_EQ(sessiefeit(s, test::amsterdam(), kNu, 60, toeval),
            (Feit{.k = tekst("x:{}:ff", kNu), .dag = "2026-03-23"}));

  // Dated by the day the unlock ends: from Saturday 23:58 to Sunday 00:03.
  s.scrollStartedAt = utc(2026, 3, 28, 22, 58);
  s.scrollEndsAt = utc(2026, 3, 28, 23, 3);
  // 22:58Z and 23:03Z on 28 March fall before the switch to summer time. They are 23:58 and 00:03
  // CET, so the fact is dated 29 March with 5 minutes spent.
  EXPECT_EQ(sessiefeit(s, test::amsterdam(), *s.scrollEndsAt, 0, toeval),
            (Feit{.k = tekst("f:{}", *s.scrollStartedAt), .dag = "2026-03-29", .s = 5}));

  // Stopping without an unlock changes nothing.
  Kern k = test::kern_in_amsterdam();
  // No unlock runs, so nothing is recorded and gewijzigd stays false.
  stop_ontgrendeling(k, kNu, 10);
  EXPECT_TRUE(k.uitgaand.empty() && k.nieuweFeiten.empty() && k.staat.stats.empty());
  EXPECT_FALSE(k.gewijzigd);
}

// The opening time of the key tests: Monday 12:00-14:00 local.
Staat schema(Uitweg uitweg) {
  // Schema mode with one window. Day number 2 is Monday, and minutes 720 to 840 are 12:00 to 14:00
  // local. kNu, 10:00 local, lies outside it.
  Staat s;
  s.config.slotModus = SlotModus::schema;
  s.config.uitweg = uitweg;
  s.config.tijdvakken = {vak({2}, 720, 840)};
  return s;
}

// binnen is 12:00Z, which is 13:00 CET, inside the Monday window.
TEST(Sleutel, Blokkade) {
  const Tijd binnen = utc(2026, 3, 23, 12);
  struct Geval {
    const char* naam;
    Staat staat;
    std::optional<SleutelBlokkade> blokkade;
  };
  Staat verdienen;
  Staat open = schema(Uitweg::kluis);
  open.scrollEndsAt = kNu + 1;
  Staat ronde = schema(Uitweg::sommen);
  ronde.phase = Fase::burning;
  ronde.roundEndsAt = kNu + 1;
  // Streng with a wait that ends 1 ms after kNu.
  Staat wacht = schema(Uitweg::streng);
  wacht.volgendeSleutelVanaf = kNu + 1;
  Staat gewacht = schema(Uitweg::streng);
  // A wait that ends exactly at kNu no longer blocks.
  gewacht.volgendeSleutelVanaf = kNu;
  Staat sommen_wacht = schema(Uitweg::sommen);
  sommen_wacht.volgendeSleutelVanaf = kNu + 1;
  // A nullopt result means a key may be taken now. Wachten carries the instant the wait ends.
  const Geval gevallen[] = {
      {"verdienen", verdienen, SleutelBlokkade{Blokkade::nietNodig}},
      {"ontgrendeling loopt", open, SleutelBlokkade{Blokkade::nietNodig}},
      {"ronde brandt", ronde, SleutelBlokkade{Blokkade::vlamBrandt}},
      {"kluis buiten openingstijd", schema(Uitweg::kluis), SleutelBlokkade{Blokkade::kluis}},
      {"streng zonder wachttijd", schema(Uitweg::streng), std::nullopt},
      {"streng, wachten", wacht, SleutelBlokkade{Blokkade::wachten, kNu + 1}},
      {"streng, wachttijd om", gewacht, std::nullopt},
      {"sommen", schema(Uitweg::sommen), std::nullopt},
      {"sommen kijkt niet naar de wachttijd", sommen_wacht, std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(sleutel_blokkade(g.staat, kNu, test::amsterdam()), g.blokkade) << g.naam;
  // Inside opening hours the slot is open, so kluis needs no key.
  EXPECT_EQ(sleutel_blokkade(schema(Uitweg::kluis), binnen, test::amsterdam()), SleutelBlokkade{Blokkade::nietNodig});
}

TEST(Sleutel, SommenPerSleutelVanVandaag) {
  // Keys already taken today map to sums: 0 or fewer give 3, 1 gives 5, 2 gives 8, 3 gives 12, and
  // 4 or more stay at 17.
  const std::pair<std::int64_t, std::int64_t> gevallen[] = {{kI64Min, 3}, {-1, 3}, {0, 3},  {1, 5},
                                                            {2, 8},       {3, 12}, {4, 17}, {6, 17},
                                                            {kI64Max, 17}};
  for (const auto& [sleutels, sommen] : gevallen) EXPECT_EQ(sommen_voor_sleutel(sleutels), sommen) << sleutels;
}

// Each key opens 5 minutes. The next key is allowed after that end plus a wait. The wait goes 15,
// 30, 60 and 120 minutes, then stays at 120.
TEST(Sleutel, StrengeWachttijdGroeitPerDag) {
  Kern k = test::kern_in_amsterdam();
  k.staat = schema(Uitweg::streng);
  // Only day 1 (Sunday) has a window, so the whole Monday is closed and every key is needed.
  k.staat.config.tijdvakken = {vak({1}, 720, 840)};  // Sundays only: shut all Monday
  k.staat.tegoedSeconds = 42;
  // Monday 10:00 local; each next key is taken as soon as the wait allows.
  struct Stap {
    Tijd now;
    Tijd volgende;
  };
  const Tijd m = kMinuut;
  const Stap stappen[] = {
      {kNu, kNu + 5 * m + 15 * m},
      {kNu + 20 * m, kNu + 25 * m + 30 * m},
      {kNu + 55 * m, kNu + 60 * m + 60 * m},
      {kNu + 120 * m, kNu + 125 * m + 120 * m},
      {kNu + 245 * m, kNu + 250 * m + 120 * m},
  };
  for (const auto& s : stappen) {
    if (k.staat.volgendeSleutelVanaf) {
      // One millisecond before the wait ends, the key is still refused.
      ASSERT_FALSE(start_sleutel(k, s.now - 1)) << s.now;  // still waiting
    }
    ASSERT_TRUE(start_sleutel(k, s.now)) << s.now;
    EXPECT_EQ(k.staat.scrollStartedAt, s.now);
    EXPECT_EQ(k.staat.scrollEndsAt, s.now + 5 * m);
    EXPECT_EQ(k.staat.volgendeSleutelVanaf, s.volgende);
    // Clears the unlock so the next step is not refused as already running.
    k.staat.scrollStartedAt.reset();
    k.staat.scrollEndsAt.reset();
  }
  EXPECT_EQ(k.staat.stats.at("2026-03-23").sleutels, 5);
  // Keys never touch the credit.
  EXPECT_EQ(k.staat.tegoedSeconds, 42);

  // The count belongs to the local day: the first key after midnight waits 15 minutes again.
  const Tijd dinsdag = utc(2026, 3, 23, 23, 1);
  ASSERT_TRUE(start_sleutel(k, dinsdag));
  EXPECT_EQ(k.staat.volgendeSleutelVanaf, dinsdag + 20 * m);
  EXPECT_EQ(k.staat.stats.at("2026-03-24").sleutels, 1);
}

// open_minuten is the expected length. sleutelMinuten is limited to 1 through 120, and 0 means the
// key is refused.
TEST(Sleutel, StartSleutel) {
  struct Geval {
    const char* naam;
    Uitweg uitweg;
    std::int64_t minuten;
    std::int64_t open_minuten;
  };
  const Geval gevallen[] = {
      {"sommen", Uitweg::sommen, 5, 5},
      {"kluis in openingstijd mag niet", Uitweg::kluis, 5, 0},
      {"0 minuten opent 1 minuut", Uitweg::sommen, 0, 1},
      {"i64 max opent 120 minuten", Uitweg::sommen, kI64Max, 120},
  };
  for (const auto& g : gevallen) {
    Kern k = test::kern_in_amsterdam();
    k.staat = schema(g.uitweg);
    k.staat.config.sleutelMinuten = g.minuten;
    // An arbitrary earlier instant. It stays unchanged, which shows that only streng writes the
    // wait.
    k.staat.volgendeSleutelVanaf = 77;
    k.staat.tegoedSeconds = 42;
    const bool genomen = start_sleutel(k, kNu);
    EXPECT_EQ(genomen, g.open_minuten > 0) << g.naam;
    EXPECT_EQ(k.staat.volgendeSleutelVanaf, 77) << g.naam;  // only streng sets it
    EXPECT_EQ(k.staat.tegoedSeconds, 42) << g.naam;
    // A refused key leaves no fact, no message and no change.
    if (!genomen) {
      EXPECT_TRUE(k.uitgaand.empty() && k.nieuweFeiten.empty()) << g.naam;
      EXPECT_FALSE(k.gewijzigd) << g.naam;
      continue;
    }
    EXPECT_EQ(k.staat.scrollEndsAt, kNu + g.open_minuten * kMinuut) << g.naam;
    EXPECT_EQ(k.staat.sessiesGezien, std::vector<Tijd>{kNu}) << g.naam;
    // A key fact is keyed "k:<now>", dated by the local day and counts one key.
    EXPECT_EQ(k.nieuweFeiten, std::vector<Feit>({{.k = tekst("k:{}", kNu), .dag = "2026-03-23", .sl = 1}})) << g.naam;
    EXPECT_EQ(k.uitgaand, std::vector<Uitgaand>({Bericht{tekst("Sleutel: {} minuten open.", g.open_minuten),
                                                         Stijl::succes}}))
        << g.naam;
    EXPECT_TRUE(k.gewijzigd) << g.naam;
    // A second key while this one runs is refused.
    EXPECT_FALSE(start_sleutel(k, kNu + 1)) << g.naam;
  }

  Kern verdienen = test::kern_in_amsterdam();
  verdienen.staat.tegoedSeconds = 10'000;
  // In verdienen mode a key is refused even with credit.
  EXPECT_FALSE(start_sleutel(verdienen, kNu));
}

}  // namespace
}  // namespace torvel
