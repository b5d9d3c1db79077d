/*
 * Checks the sync answer reader on the object form, the array form, missing members and a long
 * list of unreadable answers with their exact error texts.
 */
#include "kern/registerstand.h"

#include <string>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// The one expected result that both the object form and the array form must produce.
RegisterStand volledig_antwoord() {
  RegisterStand r;
  r.versie = 12;
  r.tijdperk = -3;
  r.volledig = true;
  // The parsed value keeps the key order "fase" then "rondes", although the test text lists
  // "rondes" first.
  r.registers["sessie"] = {Json::parse(R"({"fase":"burning","rondes":[1,[2,{"x":null}]]})"), 4, "mac-1"};
  // "config" gave only its version, so w is null and door is empty.
  r.registers["config"] = {nullptr, 4, ""};
  r.registers["rollen"] = {nullptr, 1, "ios-1"};
  r.afgewezen = {"scroll", "config"};
  r.totalen = {600, 3};
  r.dagen["2024-05-01"] = {1, 2, 3, 4, 5, 6};
  // "2024-05-02" appears twice; the later {"f": 50} replaces the earlier {"r": 2} as a whole,
  // without merging.
  r.dagen["2024-05-02"] = {.f = 50};
  r.apparaten = {{"win-1", "Laptop", "windows", 5000, true, true}, {"ios-1", "", "", 0, false, false}};
  r.nu = 1'700'000'000'000;
  return r;
}

// The unknown top-level member "toekomst" and the register member "extra" are skipped.
TEST(RegisterStand, LeestObjectVorm) {
  // Unknown members are skipped whatever they hold; a day given twice keeps the later figures.
  const auto r = registerstand_uit_json(R"({
    "versie": 12, "tijdperk": -3, "volledig": true,
    "registers": {
      "sessie": {"w": {"rondes": [1, [2, {"x": null}]], "fase": "burning"}, "v": 4, "door": "mac-1"},
      "config": {"v": 4},
      "rollen": {"w": null, "v": 1, "door": "ios-1", "extra": [{"a": 1}]}
    },
    "afgewezen": ["scroll", "config"],
    "totalen": {"tegoed": 600, "rondes": 3},
    "dagen": {"2024-05-02": {"r": 2}, "2024-05-01": {"r": 1, "a": 2, "f": 3, "e": 4, "s": 5, "sl": 6},
              "2024-05-02": {"f": 50}},
    "apparaten": [{"ik": true, "id": "win-1", "naam": "Laptop", "platform": "windows", "gezien": 5000, "live": true},
                  {"id": "ios-1"}],
    "nu": 1700000000000,
    "toekomst": [{"iets": [1, 2]}]
  })");
  ASSERT_TRUE(r) << r.fout();
  EXPECT_EQ(*r, volledig_antwoord());
  // The stored value's text has "fase" before "rondes", not the order of the answer.
  EXPECT_EQ(json_tekst(r->registers.at("sessie").w), R"({"fase":"burning","rondes":[1,[2,{"x":null}]]})");
}

// The same answer with every record as an array of values in field order. Short arrays such as
// [null, 4] or ["ios-1"] leave the remaining fields at their defaults.
TEST(RegisterStand, LeestElkRecordOokAlsLijst) {
  const auto r = registerstand_uit_json(R"([12, -3, true,
    {"sessie": [{"fase": "burning", "rondes": [1, [2, {"x": null}]]}, 4, "mac-1"], "config": [null, 4],
     "rollen": [null, 1, "ios-1"]},
    ["scroll", "config"], [600, 3],
    {"2024-05-02": [0, 0, 50], "2024-05-01": [1, 2, 3, 4, 5, 6]},
    [["win-1", "Laptop", "windows", 5000, true, true], ["ios-1"]],
    1700000000000])");
  ASSERT_TRUE(r) << r.fout();
  EXPECT_EQ(*r, volledig_antwoord());
}

// An empty object, or an empty array for a record, gives all defaults.
TEST(RegisterStand, OntbrekendeLedenNemenHunStandaard) {
  const auto leeg = registerstand_uit_json("{}");
  ASSERT_TRUE(leeg) << leeg.fout();
  EXPECT_EQ(*leeg, RegisterStand{});

  const auto r = registerstand_uit_json(R"({"registers":{"b":{"v":4},"a":[]},"dagen":{"d":{"r":2},"e":[]},
                                            "apparaten":[{"id":"x"},[]],"totalen":{}})");
  ASSERT_TRUE(r) << r.fout();
  EXPECT_EQ(r->registers.at("b"), (RegisterWaarde{nullptr, 4, ""}));
  EXPECT_EQ(r->registers.at("a"), RegisterWaarde{});
  EXPECT_EQ(r->dagen.at("d"), DagSom{.r = 2});
  EXPECT_EQ(r->dagen.at("e"), DagSom{});
  EXPECT_EQ(r->apparaten, (std::vector<Apparaat>{{.id = "x"}, {}}));
}

TEST(RegisterStand, OnleesbareAntwoordenMetFouttekstEnPositie) {
  // 127 nested arrays under a skipped member and 125 inside a register's w both hit the nesting
  // limit; skipping does not get around it.
  const std::string diep_overgeslagen = R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
  const std::string diep_in_w = R"({"registers":{"s":{"w":)" + std::string(125, '[') + std::string(125, ']') + "}}}";
  struct Geval {
    std::string tekst;
    std::string fout;
  };
  const Geval gevallen[] = {
      {R"({"versie":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 13"},
      {R"({"versie":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 29"},
      {R"({"tijdperk":-9223372036854775809})",
       "invalid value: integer `-9223372036854775809`, expected i64 at line 1 column 32"},
      {R"({"nu":"5"})", "invalid type: string \"5\", expected i64 at line 1 column 9"},
      {R"({"versie":1,"versie":2})", "duplicate field `versie` at line 1 column 20"},
      {"{\n  \"versie\": 1,\n  \"nu\": 1e3\n}", "invalid type: floating point `1e3`, expected i64 at line 3 column 11"},
      {R"({"volledig":1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
      {R"({"volledig":null})", "invalid type: null, expected a boolean at line 1 column 16"},
      {R"({"registers":[]})", "invalid type: sequence, expected a map at line 1 column 14"},
      {R"({"registers":{"sessie":5}})", "invalid type: integer `5`, expected struct RegisterWaarde at line 1 column 24"},
      {R"({"registers":{"sessie":{"door":null}}})", "invalid type: null, expected a string at line 1 column 35"},
      {R"({"registers":{"sessie":{"v":1,"v":2}}})", "duplicate field `v` at line 1 column 33"},
      // Inside a register's value too: an app entry naming two ids leaves the whole answer, and so
      // the app list, unapplied.
      {R"({"registers":{"bureaublad":{"w":{"sites":[],"apps":{"windows":[{"id":"a.exe","naam":"A","id":"b.exe"}]}},"v":3}}})",
       "duplicate field `id` at line 1 column 92"},
      {R"({"registers":{"sessie":[null,1,"d",0]}})", "trailing characters at line 1 column 36"},
      {R"({"afgewezen":"sessie"})", "invalid type: string \"sessie\", expected a sequence at line 1 column 21"},
      {R"({"afgewezen":[1]})", "invalid type: integer `1`, expected a string at line 1 column 15"},
      {R"({"totalen":null})", "invalid type: null, expected struct Totalen at line 1 column 15"},
      {R"({"totalen":{"tegoed":"600"}})", "invalid type: string \"600\", expected i64 at line 1 column 26"},
      {R"({"dagen":{"2024-05-01":{"r":2.5}}})", "invalid type: floating point `2.5`, expected i64 at line 1 column 31"},
      {R"({"dagen":{"2024-05-01":7}})", "invalid type: integer `7`, expected struct DagSom at line 1 column 24"},
      {R"({"apparaten":{}})", "invalid type: map, expected a sequence at line 1 column 14"},
      {R"({"apparaten":[5]})", "invalid type: integer `5`, expected struct Apparaat at line 1 column 15"},
      {R"({"apparaten":[{"id":"a","gezien":null}]})", "invalid type: null, expected i64 at line 1 column 37"},
      {R"({"apparaten":[{"live":"ja"}]})", "invalid type: string \"ja\", expected a boolean at line 1 column 26"},
      {R"("antwoord")", "invalid type: string \"antwoord\", expected struct RegisterStand at line 1 column 10"},
      {R"([1,2,false,{},[],{},{},[],3,4])", "trailing characters at line 1 column 29"},
      {diep_overgeslagen, "recursion limit exceeded at line 1 column 132"},
      {diep_in_w, "recursion limit exceeded at line 1 column 148"},
      {R"({"versie":1} {})", "trailing characters at line 1 column 14"},
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
           "column 0"},
      {R"({"versie":1)", "syntax error while parsing object - unexpected end of input; expected '}' at line 1 "
                         "column 11"},
      {R"({"versie":1,})", "syntax error while parsing object key - unexpected '}'; expected string literal at line 1 "
                           "column 13"},
  };
  // Every case must fail and give exactly the expected text with its line and column.
  for (const auto& g : gevallen) {
    const auto r = registerstand_uit_json(g.tekst);
    EXPECT_FALSE(r) << g.tekst;
    EXPECT_EQ(r.fout(), g.fout) << g.tekst;
  }
}

}  // namespace
}  // namespace torvel
