/*
 * Drives the three credit commands through the fixture's probeer, one table of cases per command.
 * Each Geval prepares the state with its voor setup. toets then calls the command with the case's
 * JSON arguments and compares the reply, the credit in seconds, the end of the opening, the queued
 * facts and the messages, then runs the case's own extra check. The setup helpers tegoed, opening
 * and dicht compose through their optional follow-up; besteed, open_voor and sleutelfeit build the
 * facts and messages the cases expect.
 */
#include "app/opdrachten_tegoed.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/opdracht_testhulp.h"
#include "kern/reken.h"

namespace torvel {
namespace {

using namespace proef;  // the command test fixture

using proef::kMinuut;
// The day key under which the facts and stats of a call at kNu are expected.
const std::string kVandaag = "2025-12-14";

// One call on one state: the reply, the credit and the opening after, the facts made and the
// messages, and what else the case checks.
struct Geval {
  // Passed to SCOPED_TRACE, so a failing expectation names the case it came from.
  const char* naam;
  std::function<void(Toestand&)> voor;
  // The arguments as JSON text, parsed by the command itself, so wrongly typed or missing values
  // reach its own error replies.
  std::string argumenten;
  Reactie antwoord;
  // Expected credit in seconds after the call; a refusal must leave the prepared value as it was.
  std::int64_t tegoed;
  OptTijd open_tot;
  // Compared whole with the book's queue, so a missing, extra or reordered fact fails the case.
  std::vector<Feit> feiten;
  std::vector<std::string> berichten;
  // Does nothing by default, so only cases with more to check give it.
  std::function<void(const Staat&)> na = [](const Staat&) {};
};

void toets(const char* opdracht, const std::vector<Geval>& gevallen) {
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    const Uitslag u = probeer(opdracht, g.argumenten, g.voor);
    const Staat& s = u.na.kern.staat;
    EXPECT_EQ(u.antwoord, g.antwoord);
    EXPECT_EQ(s.tegoedSeconds, g.tegoed);
    EXPECT_EQ(s.scrollEndsAt, g.open_tot);
    EXPECT_EQ(u.na.boek.wachtrij, g.feiten);
    EXPECT_EQ(u.berichten, g.berichten);
    g.na(s);
  }
}

// Sets the credit first and runs meer after it, so meer may overwrite the credit too, as the
// largest-credit stop case does; captured by value, the setup outlives this call.
std::function<void(Toestand&)> tegoed(std::int64_t seconden, std::function<void(Staat&)> meer = [](Staat&) {}) {
  return [=](Toestand& t) {
    t.kern.staat.tegoedSeconds = seconden;
    meer(t.kern.staat);
  };
}

void opening(Staat& s, Tijd begin, Tijd einde) {
  s.scrollStartedAt = begin;
  s.scrollEndsAt = einde;
}

// The fact of a spend at kNu, with the spent seconds as a negative tg: besteed(600) carries tg
// -600.
Feit besteed(std::int64_t seconden) { return Feit{.k = tekst("s:{}", kNu), .tg = -seconden}; }

// The minutes named are whole, the spent seconds divided by 60 and cut toward zero.
std::string open_voor(std::int64_t minuten) { return tekst("Het slot is {} minuten open. Geniet ervan.", minuten); }

// The spend is min(credit, max(minuten, 1) * 60), with the product saturating, and is refused
// below 60. Ten minutes on 3000 gives min(3000, 600) = 600, leaving 2400 and ending 600,000 ms
// after kNu. Ten minutes on 150 gives 150 seconds, named as 150 / 60 = 2 minutes. The largest
// request takes all 500 seconds, 8 minutes; zero, negative and the smallest request count as one
// minute.
TEST(StartScroll, OpentMinutenVanHetTegoed) {
  const std::string geen = "Daar is nu geen tegoed voor.";
  // In schema mode start_scroll refuses whatever the credit.
  const auto schema = [](Staat& s) { s.config.slotModus = SlotModus::schema; };
  // Failing cases leave credit, opening, facts and messages as prepared; the parse errors refuse
  // even with 3000 seconds of credit.
  toets("start_scroll",
        {
            {"tien minuten", tegoed(3000), R"({"minuten":10})", ok(), 2400, kNu + 10 * kMinuut, {besteed(600)},
             {open_voor(10)}, [](const Staat& s) { EXPECT_EQ(s.sessiesGezien, std::vector<Tijd>{kNu}); }},
            {"nul telt als een minuut", tegoed(300), R"({"minuten":0})", ok(), 240, kNu + kMinuut, {besteed(60)},
             {open_voor(1)}},
            {"negatief telt als een minuut", tegoed(300), R"({"minuten":-5})", ok(), 240, kNu + kMinuut,
             {besteed(60)}, {open_voor(1)}},
            {"meer dan het tegoed opent het tegoed tot op de seconde", tegoed(150), R"({"minuten":10})", ok(), 0,
             kNu + 150'000, {besteed(150)}, {open_voor(2)}},
            {"grootste verzoek", tegoed(500), R"({"minuten":9223372036854775807})", ok(), 0, kNu + 500'000,
             {besteed(500)}, {open_voor(8)}},
            {"kleinste verzoek", tegoed(500), R"({"minuten":-9223372036854775808})", ok(), 440, kNu + kMinuut,
             {besteed(60)}, {open_voor(1)}},
            {"59 seconden", tegoed(59), R"({"minuten":1})", nee(geen), 59, std::nullopt, {}, {}},
            {"negatief tegoed uit het bestand", tegoed(-1000), R"({"minuten":1})", nee(geen), -1000, std::nullopt,
             {}, {}},
            {"schema", tegoed(3000, schema), R"({"minuten":1})", nee(geen), 3000, std::nullopt, {}, {}},
            {"opening loopt", tegoed(3000, [](Staat& s) { opening(s, kNu - kMinuut, kNu + kMinuut); }),
             R"({"minuten":1})", nee(geen), 3000, kNu + kMinuut, {}, {}},
            {"ronde brandt",
             tegoed(3000,
                    [](Staat& s) {
                      // A minute of burning remains, so the flame sentence comes before any credit
                      // check.
                      s.phase = Fase::burning;
                      s.roundEndsAt = kNu + kMinuut;
                    }),
             R"({"minuten":1})", nee("De vlam brandt. Verzilveren kan na je ronde."), 3000, std::nullopt, {}, {}},
            {"ronde net voorbij",
             tegoed(3000,
                    [](Staat& s) {
                      // Ended a millisecond ago, so it no longer burns: credit is spent as usual,
                      // and the ended round is closed in the same call with its own message and
                      // the hearth phase.
                      s.phase = Fase::burning;
                      s.roundEndsAt = kNu - 1;
                    }),
             R"({"minuten":1})", ok(), 2940, kNu + kMinuut, {besteed(60)},
             {open_voor(1), "Ronde klaar! Haal je beloning op."},
             [](const Staat& s) { EXPECT_EQ(s.phase, Fase::awaitingHearth); }},
            // An opening that ran out a moment ago, before any time step, is booked before the new
            // one replaces it.
            {"vorige opening net voorbij", tegoed(600, [](Staat& s) { opening(s, kNu - 5 * kMinuut, kNu - 1); }),
             R"({"minuten":10})", ok(), 0, kNu + 10 * kMinuut,
             {Feit{.k = tekst("f:{}", kNu - 5 * kMinuut), .dag = kVandaag, .s = 5}, besteed(600)},
             {"Scroll-tijd voorbij. Het slot is weer dicht.", open_voor(10)},
             [](const Staat& s) { EXPECT_EQ(s.stats.at(kVandaag).spentMinutes, 5); }},
            {"minuten als breuk", tegoed(3000), R"({"minuten":2.5})",
             nee("invalid args `minuten` for command `start_scroll`: invalid type: floating point `2.5`, expected "
                 "i64 at line 1 column 14"),
             3000, std::nullopt, {}, {}},
            {"zonder minuten", tegoed(3000), "{}",
             nee("invalid args `minuten` for command `start_scroll`: command start_scroll missing required key "
                 "minuten"),
             3000, std::nullopt, {}, {}},
        });
}

// The refund is (end - now) / 1000, cut toward zero and never below zero. 59,900 ms left gives
// back 59 seconds, so 100 + 59 = 159; 150,000 ms gives 250 in all and names 150 / 60 = 2 minutes.
TEST(StopScroll, GeeftDeHeleSecondenTerug) {
  // Every opening here starts with 100 seconds of credit, so the refund is the credit after minus
  // 100.
  const auto open = [](Tijd begin, Tijd einde, std::function<void(Staat&)> meer = [](Staat&) {}) {
    return tegoed(100, [=](Staat& s) {
      opening(s, begin, einde);
      meer(s);
    });
  };
  // 4 minutes and 100 ms before kNu, so each fact books 4 whole minutes of use.
  const Tijd begin = kNu - 240'100;
  const std::string dicht = "Scroll-tijd voorbij. Het slot is weer dicht.";
  // An end at the smallest time saturates and gives nothing back. An end at the largest gives
  // (kI64Max - kNu) / 1000 seconds while the credit, already at its maximum, stays there. In
  // schema mode the minutes are booked but no seconds return.
  toets("stop_scroll",
        {
            {"geen opening", tegoed(100), "{}", ok(), 100, std::nullopt, {}, {}},
            {"59,9 seconden over", open(begin, kNu + 59'900), "{}", ok(), 159, std::nullopt,
             {Feit{.k = tekst("f:{}", begin), .dag = kVandaag, .s = 4, .tg = 59}}, {dicht}},
            {"150 seconden over", open(begin, kNu + 150'000), "{}", ok(), 250, std::nullopt,
             {Feit{.k = tekst("f:{}", begin), .dag = kVandaag, .s = 4, .tg = 150}},
             {"Gestopt: 2 min terug in je tegoed. Het slot is weer dicht."}},
            {"einde net voorbij", open(begin, kNu - 1), "{}", ok(), 100, std::nullopt,
             {Feit{.k = tekst("f:{}", begin), .dag = kVandaag, .s = 4}}, {dicht}},
            {"sleutel in schema",
             open(begin, kNu + 10 * kMinuut, [](Staat& s) { s.config.slotModus = SlotModus::schema; }), "{}", ok(),
             100, std::nullopt, {Feit{.k = tekst("f:{}", begin), .dag = kVandaag, .s = 4}},
             {"Gestopt. Het slot is weer dicht."}},
            {"einde op het kleinste", open(begin, kI64Min), "{}", ok(), 100, std::nullopt,
             {Feit{.k = tekst("f:{}", begin), .dag = kVandaag}}, {dicht}},
            {"einde op het grootste bij het grootste tegoed",
             open(kNu - 1000, kI64Max, [](Staat& s) { s.tegoedSeconds = kI64Max; }), "{}", ok(), kI64Max,
             std::nullopt, {Feit{.k = tekst("f:{}", kNu - 1000), .dag = kVandaag, .tg = (kI64Max - kNu) / 1000}},
             {tekst("Gestopt: {} min terug in je tegoed. Het slot is weer dicht.", (kI64Max - kNu) / 1000 / 60)}},
        });
}

// Schema mode, shut now (Sunday 12:30; the opening time is Sunday evening), no credit.
std::function<void(Toestand&)> dicht(Uitweg uitweg, std::function<void(Staat&)> meer = [](Staat&) {}) {
  // No credit at all, so any opening in these cases comes from the key.
  return tegoed(0, [=](Staat& s) {
    s.config.slotModus = SlotModus::schema;
    s.config.uitweg = uitweg;
    s.config.tijdvakken = {Tijdvak{"t", {1}, 1200, 1300}};
    // Runs last, so a case may replace the way out, the opening times or anything set above.
    meer(s);
  });
}

// The fact of a key taken at kNu, counting one key on the day.
Feit sleutelfeit() { return Feit{.k = tekst("k:{}", kNu), .dag = kVandaag, .sl = 1}; }

// A key opens the lock for the key minutes, 5 by default, so it ends at eind. Under the strict way
// out the next key waits after that end: 15 minutes after the day's first key, 120 after the
// fifth. Under sums an earlier wait is left as it was. One sentence refuses every cause.
TEST(StartSleutel, OpentHetSlotVoorDeSleutelminuten) {
  const std::string geen = "Er is nu geen sleutel te halen.";
  const std::string sleutel = "Sleutel: 5 minuten open.";
  const auto volgende = [](OptTijd verwacht) {
    return [verwacht](const Staat& s) { EXPECT_EQ(s.volgendeSleutelVanaf, verwacht); };
  };
  // Sets the keys already taken on a day, today by default; only today's count moves the strict
  // wait.
  const auto al = [](std::int64_t sleutels, const std::string& dag = kVandaag) {
    return [=](Staat& s) { s.stats[dag].sleutels = sleutels; };
  };
  const Tijd eind = kNu + 5 * kMinuut;
  toets("start_sleutel",
        {
            {"sommen", dicht(Uitweg::sommen), "{}", ok(), 0, eind, {sleutelfeit()}, {sleutel},
             [](const Staat& s) {
               EXPECT_EQ(s.stats.at(kVandaag).sleutels, 1);
               EXPECT_EQ(s.sessiesGezien, std::vector<Tijd>{kNu});
               EXPECT_EQ(s.volgendeSleutelVanaf, std::nullopt);
             }},
            {"sommen laat een oude wachttijd staan",
             dicht(Uitweg::sommen, [](Staat& s) { s.volgendeSleutelVanaf = kNu + 60 * kMinuut; }), "{}", ok(), 0,
             eind, {sleutelfeit()}, {sleutel}, volgende(kNu + 60 * kMinuut)},
            {"streng, eerste van de dag", dicht(Uitweg::streng), "{}", ok(), 0, eind, {sleutelfeit()}, {sleutel},
             volgende(eind + 15 * kMinuut)},
            {"streng, vijfde van de dag", dicht(Uitweg::streng, al(4)), "{}", ok(), 0, eind, {sleutelfeit()},
             {sleutel}, volgende(eind + 120 * kMinuut)},
            {"streng, de sleutels van gisteren tellen niet", dicht(Uitweg::streng, al(3, "2025-12-13")), "{}", ok(),
             0, eind, {sleutelfeit()}, {sleutel}, volgende(eind + 15 * kMinuut)},
            {"streng, nog wachten",
             dicht(Uitweg::streng, [](Staat& s) { s.volgendeSleutelVanaf = kNu + 1; }), "{}", nee(geen), 0,
             std::nullopt, {}, {}, volgende(kNu + 1)},
            {"sleutelminuten 0 geeft een minuut",
             dicht(Uitweg::sommen, [](Staat& s) { s.config.sleutelMinuten = 0; }), "{}", ok(), 0, kNu + kMinuut,
             {sleutelfeit()}, {"Sleutel: 1 minuten open."}},
            {"kluis", dicht(Uitweg::kluis), "{}", nee(geen), 0, std::nullopt, {}, {}},
            {"verdienen, ook met tegoed", tegoed(6000), "{}", nee(geen), 6000, std::nullopt, {}, {}},
            {"openingstijd loopt",
             dicht(Uitweg::sommen, [](Staat& s) { s.config.tijdvakken = {Tijdvak{"t", {1}, 700, 800}}; }), "{}",
             nee(geen), 0, std::nullopt, {}, {}},
            {"ronde brandt",
             dicht(Uitweg::sommen,
                   [](Staat& s) {
                     // The round burns on for a minute, so no key is given, even with sums as the
                     // way out.
                     s.phase = Fase::burning;
                     s.roundEndsAt = kNu + kMinuut;
                   }),
             "{}", nee(geen), 0, std::nullopt, {}, {}},
            {"opening loopt", dicht(Uitweg::sommen, [](Staat& s) { opening(s, kNu - kMinuut, kNu + kMinuut); }),
             "{}", nee(geen), 0, kNu + kMinuut, {}, {}},
            {"vorige sleutel net voorbij",
             dicht(Uitweg::sommen, [](Staat& s) { opening(s, kNu - 5 * kMinuut, kNu - 1); }), "{}", ok(), 0, eind,
             {Feit{.k = tekst("f:{}", kNu - 5 * kMinuut), .dag = kVandaag, .s = 5}, sleutelfeit()},
             {"Sleutel verlopen. Het slot is weer dicht.", sleutel}},
        });
}

// This device's settings are past what its group keeps (1,200 opening times, none open now; way out
// strict, which gives a key now), so they stay on it; the group's are as given, in their section form.
// Only the group's closed vault binds this device beyond its own settings: there no key is had. Where
// the group's vault is open (its opening time runs, or its lock earns credit or asks sums), this
// device's own settings give the key, as they would to any device of a group whose lock it loosened.
TEST(StartSleutel, InstellingenDieHierBlijvenKrijgenEenSleutelTenzijDeKluisVanHetVuurDichtIs) {
  // This device: strict way out in schema mode, no credit, 1,200 opening times on day 2; the
  // group's settings come from groep as JSON.
  const auto blijft_hier = [](std::string groep) -> std::function<void(Toestand&)> {
    const auto eigen = dicht(Uitweg::streng, [](Staat& s) {
      // Distinct ids from the index, so each opening time stays its own entry.
      for (int i = 0; i < 1200; ++i) {
        s.config.tijdvakken.push_back(Tijdvak{tekst("{:08}-0000-0000-0000-000000000000", i), {2}, 600, 700});
      }
    });
    return [=](Toestand& t) {
      eigen(t);
      t.boek.basis["config"] = Basis{Json::parse(groep), 3};
      t.boek.hierGebleven["config"] = Json::object();
    };
  };
  // Sunday 12:30; a group's opening time on Sunday 11:40 to 13:20 runs now, one on Monday does not.
  const auto groep = [](const char* modus, const char* uitweg, int dag) {
    return tekst(R"({{"slotModus":"{}","uitweg":"{}","tijdvakken":[{{"id":"g","dagen":[{}],"start":700,"einde":800}}]}})",
                 modus, uitweg, dag);
  };
  const std::string geen = "Er is nu geen sleutel te halen.";
  const auto wacht = [](OptTijd verwacht) {
    return [verwacht](const Staat& s) { EXPECT_EQ(s.volgendeSleutelVanaf, verwacht); };
  };
  const Tijd eind = kNu + 5 * kMinuut;
  // Every key given lasts this device's 5 minutes and waits 15 minutes under its strict way out,
  // even where the group asks sums or gives 2-minute keys; only the group's vault, shut on day 2,
  // refuses.
  toets("start_sleutel",
        {
            {"het vuur geeft een sleutel", blijft_hier(groep("schema", "sommen", 2)), "{}", ok(), 0, eind,
             {sleutelfeit()}, {"Sleutel: 5 minuten open."}, wacht(eind + 15 * kMinuut)},
            {"de kluis van het vuur is dicht", blijft_hier(groep("schema", "kluis", 2)), "{}", nee(geen), 0,
             std::nullopt, {}, {}},
            {"het vuur is in een openingstijd", blijft_hier(groep("schema", "kluis", 1)), "{}", ok(), 0, eind,
             {sleutelfeit()}, {"Sleutel: 5 minuten open."}, wacht(eind + 15 * kMinuut)},
            {"het vuur verdient", blijft_hier(groep("verdienen", "sommen", 2)), "{}", ok(), 0, eind, {sleutelfeit()},
             {"Sleutel: 5 minuten open."}, wacht(eind + 15 * kMinuut)},
            {"het vuur geeft kortere sleutels", blijft_hier(R"({"slotModus":"schema","uitweg":"sommen","sleutelMinuten":2})"),
             "{}", ok(), 0, eind, {sleutelfeit()}, {"Sleutel: 5 minuten open."}, wacht(eind + 15 * kMinuut)},
        });
  // The same settings in no group: the key is this device's own.
  const Uitslag u = probeer("start_sleutel", "{}", [&](Toestand& t) {
    // The settings whose group vault refused above; with the link reset there is no group, so this
    // device's own way out gives the key.
    blijft_hier(groep("schema", "kluis", 2))(t);
    t.boek.koppeling.reset();
  });
  EXPECT_EQ(u.antwoord, ok());
}

}  // namespace
}  // namespace torvel
