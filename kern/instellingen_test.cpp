/*
 * Tests reading settings from JSON and putting them in place in a Kern. The reader cases check the
 * accepted shapes and the exact English refusal messages. The vervang_config cases build a Kern in
 * Amsterdam at a fixed Sunday time, set the state up through small helpers, replace the config,
 * and then check the config, the gewijzigd flag, outgoing messages and new facts.
 */
#include "kern/instellingen.h"

#include <functional>

#include <gtest/gtest.h>

#include "kern/tegoed.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::kMinuut;
using test::vak;

// Starts from the default Config so each expected value names only the fields it changes.
Config met(const std::function<void(Config&)>& zet) {
  Config c;
  zet(c);
  return c;
}

TEST(LeesConfigWaarde, GoedeWaarden) {
  struct Geval {
    const char* waarde;
    Config verwacht;
  };
  const Geval gevallen[] = {
      {"{}", Config{}},
      {"[]", Config{}},
      {R"({"focusMinutes":50})", met([](Config& c) { c.focusMinutes = 50; })},
      // The reader clamps nothing: the command does.
      {R"({"focusMinutes":-5,"dailyGoal":0})", met([](Config& c) { c.focusMinutes = -5, c.dailyGoal = 0; })},
      {R"({"earnMinutes":9223372036854775807,"sleutelMinuten":-9223372036854775808})",
       met([](Config& c) { c.earnMinutes = INT64_MAX, c.sleutelMinuten = INT64_MIN; })},
      {R"({"FocusMinutes":"x","onbekend":[{}],"focusMinutes ":null})", Config{}},
      {R"({"strictChips":true,"vangnet":true})", met([](Config& c) { c.strictChips = c.vangnet = true; })},
      // Lock mode and way out: a name, or an object of one name with null; anything else the first.
      {R"({"slotModus":"schema","uitweg":"streng"})",
       met([](Config& c) { c.slotModus = SlotModus::schema, c.uitweg = Uitweg::streng; })},
      {R"({"slotModus":{"schema":null},"uitweg":{"kluis":null}})",
       met([](Config& c) { c.slotModus = SlotModus::schema, c.uitweg = Uitweg::kluis; })},
      {R"({"slotModus":"Schema","uitweg":{"kluis":1}})", Config{}},
      {R"({"slotModus":1,"uitweg":{"kluis":null,"streng":null}})", Config{}},
      {R"({"slotModus":null,"uitweg":[]})", Config{}},
      {R"({"slotModus":{},"uitweg":"KLUIS"})", Config{}},
      // Opening times as objects or as arrays; days as a set; minutes and ids unchecked.
      {R"({"tijdvakken":[{"id":"","dagen":[2,2,1],"startMinuut":-3,"eindMinuut":5000,"x":1},
                         ["b",[8,0,255],540,1020]]})",
       met([](Config& c) { c.tijdvakken = {vak({1, 2}, -3, 5000, ""), vak({0, 8, 255}, 540, 1020, "b")}; })},
      // The array form in field order; missing trailing fields take their defaults.
      {R"([30,6,20,12,5,true,"schema",[],"kluis",7,true])", met([](Config& c) {
         // All eleven fields are given in aggregate order, so this checks that each array position
         // lands on its own field.
         c = Config{30, 6, 20, 12, 5, true, SlotModus::schema, {}, Uitweg::kluis, 7, true};
       })},
      {"[30,6]", met([](Config& c) { c.focusMinutes = 30, c.shortBreakMinutes = 6; })},
      // In a value a key is there once; of a repeated key in the text the later one counts.
      {R"({"focusMinutes":30,"focusMinutes":40})", met([](Config& c) { c.focusMinutes = 40; })},
  };
  // ASSERT ends the test on a failed read, so the Uitkomst is never dereferenced while it holds an
  // error; the message shows the input and the reader's text.
  for (const auto& g : gevallen) {
    const auto c = lees_config_waarde(Json::parse(g.waarde));
    ASSERT_TRUE(c) << g.waarde << ": " << c.fout();
    EXPECT_EQ(*c, g.verwacht) << g.waarde;
  }
}

TEST(LeesConfigWaarde, Weigeringen) {
  struct Geval {
    const char* waarde;
    const char* fout;
  };
  // The messages are compared word for word. 9223372036854775808 is one past the int64 maximum and
  // is refused as a value. 18446744073709551616 is past the uint64 maximum, so the parser already
  // made it a floating point number, and it is refused as a type.
  const Geval gevallen[] = {
      {"\"x\"", "invalid type: string \"x\", expected struct Config"},
      {"null", "invalid type: null, expected struct Config"},
      {"5", "invalid type: integer `5`, expected struct Config"},
      {R"({"focusMinutes":25.0})", "invalid type: floating point `25.0`, expected i64"},
      {R"({"focusMinutes":1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"focusMinutes":"25"})", "invalid type: string \"25\", expected i64"},
      {R"({"focusMinutes":null})", "invalid type: null, expected i64"},
      {R"({"focusMinutes":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"focusMinutes":18446744073709551616})", "invalid type: floating point `1.8446744073709552e+19`, expected i64"},
      {R"({"sleutelMinuten":[]})", "invalid type: sequence, expected i64"},
      {R"({"strictChips":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"vangnet":null})", "invalid type: null, expected a boolean"},
      {R"({"vangnet":"true"})", "invalid type: string \"true\", expected a boolean"},
      // Keys are read in byte order: dailyGoal before focusMinutes.
      {R"({"focusMinutes":"a","dailyGoal":"b"})", "invalid type: string \"b\", expected i64"},
      {R"({"tijdvakken":{}})", "invalid type: map, expected a sequence"},
      {R"({"tijdvakken":[5]})", "invalid type: integer `5`, expected struct Tijdvak"},
      {R"({"tijdvakken":[{"id":"a","dagen":[1],"startMinuut":0}]})", "missing field `eindMinuut`"},
      {R"({"tijdvakken":[{"startMinuut":0,"eindMinuut":0}]})", "missing field `id`"},
      {R"({"tijdvakken":[{"id":5,"dagen":[1],"startMinuut":0,"eindMinuut":0}]})",
       "invalid type: integer `5`, expected a string"},
      {R"({"tijdvakken":[["a",[1],0]]})", "invalid length 3, expected struct Tijdvak with 4 elements"},
      {R"({"tijdvakken":[["a",[1],0,60,"x"]]})", "invalid length 5, expected fewer elements in array"},
      {R"({"tijdvakken":[["a",[1],0,60],["b",[1],0.5,60]]})", "invalid type: floating point `0.5`, expected i64"},
      {R"({"tijdvakken":[["a",[256],0,60]]})", "invalid value: integer `256`, expected u8"},
      {R"({"tijdvakken":[["a",[-1],0,60]]})", "invalid value: integer `-1`, expected u8"},
      {R"({"tijdvakken":[["a",[1.0],0,60]]})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"tijdvakken":[["a",1,0,60]]})", "invalid type: integer `1`, expected a sequence"},
      {"[1,2,3,4,5,false,null,[],null,6,false,7]", "invalid length 12, expected fewer elements in array"},
      // The first eleven are read before the length is judged.
      {"[1,2,3,4,5,false,null,[],null,\"6\",false,7]", "invalid type: string \"6\", expected i64"},
  };
  // Every case must fail, and with exactly the given message.
  for (const auto& g : gevallen) {
    const auto c = lees_config_waarde(Json::parse(g.waarde));
    EXPECT_FALSE(c) << g.waarde;
    EXPECT_EQ(c.fout(), g.fout) << g.waarde;
  }
}

// Sunday 14 December 2025, 12:30 in Amsterdam.
constexpr Tijd kNu = 1'765'711'800'000;

// The caller's lambda changes the state before the Kern is used.
Kern kern_met(const std::function<void(Staat&)>& zet) {
  Kern k = test::kern_in_amsterdam();
  zet(k.staat);
  return k;
}

// Lock mode schema with the vault as way out; open on Sundays from `start` to `eind`.
void kluis(Staat& s, std::int64_t start, std::int64_t eind) {
  s.config.slotModus = SlotModus::schema;
  s.config.uitweg = Uitweg::kluis;
  s.config.tijdvakken = {vak({1}, start, eind, "zondag")};
}

// Every lock field differs from what kluis sets: verdienen, no opening times, sommen, 60 key
// minutes. The numbers differ from the defaults as well, so a test can see which fields
// vervang_config kept.
Config losser() {
  return Config{50, 10, 30, 20, 8, true, SlotModus::verdienen, {}, Uitweg::sommen, 60, false};
}

TEST(VervangConfig, DeKluisHoudtSlotEnOpeningstijdenVast) {
  struct Geval {
    const char* naam;
    std::int64_t start, eind;
    bool ronde;
    bool vast;
  };
  // kNu is 12:30, minute 750 of the day. 780 to 840 is 13:00 to 14:00, so the vault is closed and
  // the lock fields stay. 720 to 780 contains 12:30, so the new fields pass. A round still burning
  // keeps them fixed even inside that window.
  const Geval gevallen[] = {
      {"buiten een openingstijd", 780, 840, false, true},
      {"binnen een openingstijd", 720, 780, false, false},
      {"een ronde binnen een openingstijd", 720, 780, true, true},
  };
  for (const auto& g : gevallen) {
    Kern k = kern_met([&](Staat& s) {
      kluis(s, g.start, g.eind);
      if (g.ronde) {
        s.phase = Fase::burning;
        s.roundEndsAt = kNu + 10 * kMinuut;
      }
    });
    // Copied before the call, since vervang_config replaces k.staat.config.
    const Config oud = k.staat.config;
    vervang_config(k, losser(), kNu);
    Config verwacht = losser();
    if (g.vast) {
      verwacht.slotModus = oud.slotModus;
      verwacht.tijdvakken = oud.tijdvakken;
      verwacht.uitweg = oud.uitweg;
      verwacht.sleutelMinuten = oud.sleutelMinuten;
    }
    EXPECT_EQ(k.staat.config, verwacht) << g.naam;
    // gewijzigd is set in every case, because the numbers in losser differ from the current ones
    // even when the lock fields are kept.
    EXPECT_TRUE(k.gewijzigd) << g.naam;
  }
}

TEST(VervangConfig, VangnetBlijftAanEnGrenzenWordenBewaakt) {
  Kern k = kern_met([](Staat& s) {
    s.config.vangnet = true;
    s.vangnetUitVanaf = kNu + 5;
  });
  // The clamping is traced here: 0 and 0 become 1 and 1, 300 becomes 240, 150 becomes 120, 30
  // becomes 24, and 200 key minutes become 120. A vault without opening times falls back to
  // sommen, and the safety net that was on stays on though false was sent.
  vervang_config(k, Config{0, 0, 300, 150, 30, false, SlotModus::verdienen, {}, Uitweg::kluis, 200, false}, kNu);
  EXPECT_EQ(k.staat.config, (Config{1, 1, 240, 120, 24, false, SlotModus::verdienen, {}, Uitweg::sommen, 120, true}));
  // Replacing the config leaves vangnetUitVanaf as it was.
  EXPECT_EQ(k.staat.vangnetUitVanaf, kNu + 5);

  // With the net off, turning it on is taken as sent.
  Kern uit = kern_met([](Staat& s) { s.vangnetUitVanaf = kNu + 5; });
  vervang_config(uit, met([](Config& c) { c.vangnet = true; }), kNu);
  EXPECT_TRUE(uit.staat.config.vangnet);
  EXPECT_EQ(uit.staat.vangnetUitVanaf, kNu + 5);
}

TEST(VervangConfig, KluisZonderGeldigeOpeningstijdWordtSommen) {
  // Empty list, no days, zero length, 14 minutes, and 1430 to 4 across midnight: each leaves the
  // vault no usable opening time, so the way out becomes sommen.
  const std::vector<std::vector<Tijdvak>> lijsten = {
      {}, {vak({}, 540, 1020)}, {vak({1}, 540, 540)}, {vak({1}, 540, 554)}, {vak({1}, 1430, 4)}};
  for (const auto& tijdvakken : lijsten) {
    Kern k = test::kern_in_amsterdam();
    vervang_config(k, met([&](Config& c) {
                     c.slotModus = SlotModus::schema, c.uitweg = Uitweg::kluis, c.tijdvakken = tijdvakken;
                   }),
                   kNu);
    EXPECT_EQ(k.staat.config.uitweg, Uitweg::sommen) << tijdvakken.size();
    // No unlock is running, so the change sends nothing out.
    EXPECT_TRUE(k.uitgaand.empty());
  }
}

TEST(VervangConfig, GelijkeConfigMarkeertNiets) {
  // 780 to 840 is outside 12:30, so the vault is closed and even the lock fields come in
  // unchanged.
  Kern k = kern_met([](Staat& s) { kluis(s, 780, 840); });
  Config zelfde = k.staat.config;
  vervang_config(k, zelfde, kNu);
  EXPECT_FALSE(k.gewijzigd);
  // Values that clamp to the current ones change nothing either.
  k.staat.config.focusMinutes = 240;
  zelfde.focusMinutes = 900;
  vervang_config(k, zelfde, kNu);
  EXPECT_FALSE(k.gewijzigd);
}

// Switching the lock mode settles a running unlock under the old mode.
TEST(VervangConfig, WisselVanSlotModusSluitEenLopendeOntgrendeling) {
  struct Geval {
    const char* naam;
    SlotModus van, naar;
    std::int64_t rest_ms;  // from now to scrollEndsAt
    bool loopt_door;
    std::int64_t tegoed;  // afterwards; 100 before
    const char* bericht;
  };
  // With 100 s of credit, 90 999 ms left is rounded down to 90 s back, giving 190, and the message
  // speaks of 1 min. 30 000 ms gives 130 with the expiry message. From a key the credit stays 100.
  // With the same mode, or with the end already reached at kNu, nothing is stopped and
  // scrollEndsAt remains set.
  const Geval gevallen[] = {
      {"tegoed, 90 s over", SlotModus::verdienen, SlotModus::schema, 90'999, false, 190,
       "Gestopt: 1 min terug in je tegoed. Het slot is weer dicht."},
      {"tegoed, 30 s over", SlotModus::verdienen, SlotModus::schema, 30'000, false, 130,
       "Scroll-tijd voorbij. Het slot is weer dicht."},
      // Without this a key's rest would become credit, again with every key.
      {"sleutel, 4 min over", SlotModus::schema, SlotModus::verdienen, 240'000, false, 100,
       "Gestopt. Het slot is weer dicht."},
      {"sleutel, 20 s over", SlotModus::schema, SlotModus::verdienen, 20'000, false, 100,
       "Sleutel verlopen. Het slot is weer dicht."},
      {"zelfde modus", SlotModus::schema, SlotModus::schema, 240'000, true, 100, nullptr},
      {"al verlopen", SlotModus::verdienen, SlotModus::schema, 0, true, 100, nullptr},
  };
  for (const auto& g : gevallen) {
    Kern k = kern_met([&](Staat& s) {
      s.config.slotModus = g.van;
      s.tegoedSeconds = 100;
      // The unlock started one minute ago; the settling fact's id is built from that start.
      s.scrollStartedAt = kNu - 60'000;
      s.scrollEndsAt = kNu + g.rest_ms;
    });
    vervang_config(k, met([&](Config& c) { c.slotModus = g.naar; }), kNu);
    EXPECT_EQ(k.staat.config.slotModus, g.naar) << g.naam;
    EXPECT_EQ(k.staat.scrollEndsAt.has_value(), g.loopt_door) << g.naam;
    EXPECT_EQ(k.staat.tegoedSeconds, g.tegoed) << g.naam;
    // A null message marks the cases where no unlock was stopped, so neither a message nor a fact
    // may appear.
    if (!g.bericht) {
      EXPECT_TRUE(k.uitgaand.empty()) << g.naam;
      EXPECT_TRUE(k.nieuweFeiten.empty()) << g.naam;
      continue;
    }
    ASSERT_EQ(k.uitgaand.size(), 1u) << g.naam;
    EXPECT_EQ(std::get<Bericht>(k.uitgaand[0]).tekst, g.bericht) << g.naam;
    ASSERT_EQ(k.nieuweFeiten.size(), 1u) << g.naam;
    // The fact's tg carries exactly the credit change, 0 when a key was settled.
    EXPECT_EQ(k.nieuweFeiten[0].k, "f:" + std::to_string(kNu - 60'000)) << g.naam;
    EXPECT_EQ(k.nieuweFeiten[0].tg, g.tegoed - 100) << g.naam;
  }
}

}  // namespace
}  // namespace torvel
