/*
 * Tests the declarative readers end to end through two sample records: Punt, with required id and
 * y, and Proef, which uses every kind of field reader. Each test feeds a JSON text through
 * lees_json, or a parsed Json through lees_json_waarde. It then checks either the values read or
 * the exact error text, positions included. One field list serves both object and array form, so
 * the order of kProef's fields fixes the array layout.
 */
#include "kern/json_vorm.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

enum class Kleur { rood, groen, blauw };

struct Punt {
  std::string id;
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const Punt&, const Punt&) = default;
};

// Its non-default begin values (getal 7, naam "standaard") let the tests see which fields a read
// left untouched.
struct Proef {
  std::int64_t getal = 7;
  bool aan = false;
  std::string naam = "standaard";
  std::optional<std::int64_t> tijd;
  std::vector<std::int64_t> lijst;
  std::map<std::string, Punt> punten;
  std::set<std::uint8_t> dagen;
  Json ruw;
  Kleur kleur = Kleur::rood;
  Kleur soepel = Kleur::rood;
  std::optional<Punt> punt;
};

// x is the only optional field: an object without x keeps 0, while one without id or y fails with
// "missing field".
const RecordVorm<Punt> kPunt("Punt", {verplicht(veld("id", &Punt::id)), veld("x", &Punt::x), verplicht(veld("y", &Punt::y))});

const std::vector<std::pair<std::string_view, Kleur>> kKleuren = {
    {"rood", Kleur::rood}, {"groen", Kleur::groen}, {"blauw", Kleur::blauw}};

// Array form follows this order: getal, aan, naam, tijd, lijst, punten, dagen, ruw, kleur, soepel,
// punt, eleven values in all.
const RecordVorm<Proef> kProef("Proef", {
                                            veld("getal", &Proef::getal),
                                            veld("aan", &Proef::aan),
                                            veld("naam", &Proef::naam),
                                            veld("tijd", &Proef::tijd),
                                            veld("lijst", &Proef::lijst),
                                            veld("punten", &Proef::punten, map_van(kPunt)),
                                            veld("dagen", &Proef::dagen),
                                            veld("ruw", &Proef::ruw),
                                            veld("kleur", &Proef::kleur, EnumVorm<Kleur>("Kleur", kKleuren)),
                                            veld("soepel", &Proef::soepel, EnumVorm<Kleur>::soepel(kKleuren, Kleur::groen)),
                                            veld("punt", &Proef::punt, null_of(kPunt)),
                                        });

Uitkomst<Proef> lees_proef(std::string_view tekst) { return lees_json<Proef>(tekst, kProef); }

TEST(JsonVorm, LegeObjectGeeftBeginwaarden) {
  // An empty object keeps every begin value, since no field of Proef is required.
  const auto p = lees_proef("{}");
  ASSERT_TRUE(p) << p.fout();
  EXPECT_EQ(p->getal, 7);
  EXPECT_EQ(p->naam, "standaard");
  EXPECT_FALSE(p->tijd);
  EXPECT_TRUE(p->ruw.is_null());
  EXPECT_EQ(p->soepel, Kleur::rood);  // a missing member keeps the begin value, also for lenient fields
}

TEST(JsonVorm, ObjectEnLijstVormLezenHetzelfde) {
  // Member order is free, and the unknown member "onbekend" is skipped together with its nested
  // value; soepel is absent and punt gives no x, so both keep their begin values.
  const auto object = lees_proef(R"({"punt":{"y":2,"id":"p"},"onbekend":[{"a":[1,{}]}],"getal":-4,"aan":true,
      "naam":"n","tijd":12,"lijst":[3,1,3],"dagen":[7,1,1],"ruw":{"b":[1.0],"a":null},"kleur":"blauw"})");
  // The same record as eleven values; {} is an empty punten map and "rood" fills soepel, which the
  // loop does not check.
  const auto lijst = lees_proef(R"([-4,true,"n",12,[3,1,3],{},[7,1,1],{"a":null,"b":[1.0]},"blauw","rood",["p",0,2]])");
  for (const auto* p : {&object, &lijst}) {
    ASSERT_TRUE(*p) << p->fout();
    const Proef& v = **p;
    EXPECT_EQ(v.getal, -4);
    EXPECT_TRUE(v.aan);
    EXPECT_EQ(v.naam, "n");
    EXPECT_EQ(v.tijd, 12);
    EXPECT_EQ(v.lijst, (std::vector<std::int64_t>{3, 1, 3}));
    // The set drops the repeated 1 of [7,1,1] and orders its elements.
    EXPECT_EQ(v.dagen, (std::set<std::uint8_t>{1, 7}));
    EXPECT_TRUE(zelfde_inhoud(v.ruw, Json::parse(R"({"a":null,"b":[1.0]})")));
    EXPECT_EQ(v.kleur, Kleur::blauw);
    EXPECT_EQ(v.punt, (Punt{"p", 0, 2}));
  }
  // A shorter array leaves the trailing fields at their begin values.
  const auto kort = lees_proef("[1]");
  ASSERT_TRUE(kort) << kort.fout();
  // Only getal comes from [1]; the other ten fields keep their begin values because none is
  // required.
  EXPECT_EQ(kort->getal, 1);
  EXPECT_EQ(kort->naam, "standaard");
}

TEST(JsonVorm, Foutteksten) {
  struct Geval {
    std::string tekst;
    std::string fout;
  };
  // Positions point at the last character read: in {"punten":{"a":{"id":"a"}}} column 25 is the
  // Punt's closing brace, where the required y is found missing.
  const Geval gevallen[] = {
      {R"({"getal":1,"getal":2})", "duplicate field `getal` at line 1 column 18"},
      {R"({"getal":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 12"},
      {"{\n  \"aan\": 1\n}", "invalid type: integer `1`, expected a boolean at line 2 column 10"},
      {R"({"naam":null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"tijd":"9"})", "invalid type: string \"9\", expected i64 at line 1 column 11"},
      {R"({"lijst":{}})", "invalid type: map, expected a sequence at line 1 column 10"},
      {R"({"lijst":null})", "invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"punten":[]})", "invalid type: sequence, expected a map at line 1 column 11"},
      {R"({"punten":{"a":5}})", "invalid type: integer `5`, expected struct Punt at line 1 column 16"},
      {R"({"punten":{"a":{"id":"a"}}})", "missing field `y` at line 1 column 25"},
      {R"({"punten":{"a":{"y":1}}})", "missing field `id` at line 1 column 22"},
      {R"({"punten":{"a":["a",1]}})", "invalid length 2, expected struct Punt with 3 elements at line 1 column 22"},
      {R"({"punten":{"a":["a",1,2,3]}})", "trailing characters at line 1 column 25"},
      {R"({"punten":{"a":{"id":"a","y":1,"id":"b"}}})", "duplicate field `id` at line 1 column 35"},
      {R"({"dagen":[300]})", "invalid value: integer `300`, expected u8 at line 1 column 13"},
      {R"({"dagen":[-1]})", "invalid value: integer `-1`, expected u8 at line 1 column 12"},
      {R"({"kleur":"paars"})", "unknown variant `paars`, expected one of `rood`, `groen`, `blauw` at line 1 column 16"},
      {R"({"kleur":"Rood"})", "unknown variant `Rood`, expected one of `rood`, `groen`, `blauw` at line 1 column 15"},
      {R"({"kleur":2})", "invalid type: integer `2`, expected enum Kleur at line 1 column 10"},
      {R"({"kleur":{"geel":null}})", "unknown variant `geel`, expected one of `rood`, `groen`, `blauw` at line 1 column 16"},
      {R"({"kleur":{"rood":1}})", "invalid type: integer `1`, expected unit variant at line 1 column 18"},
      {R"({"kleur":{}})", "invalid length 0, expected enum Kleur at line 1 column 11"},
      {"5", "invalid type: integer `5`, expected struct Proef at line 1 column 1"},
      {"[1,true,\"n\",null,[],{},[],null,\"rood\",\"rood\",null,0]", "trailing characters at line 1 column 51"},
      {R"({"ruw":[[[{"a":1,"b":}]]]})", "syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
                                        "literal at line 1 column 22"},
      {"{} {}", "trailing characters at line 1 column 4"},
  };
  // Each case must fail with exactly this text; the twelve-value array fails at its twelfth value,
  // column 51, since kProef has eleven fields.
  for (const auto& g : gevallen) {
    const auto p = lees_proef(g.tekst);
    EXPECT_FALSE(p) << g.tekst;
    EXPECT_EQ(p.fout(), g.fout) << g.tekst;
  }
}

// A value parsed before (a command argument) has no places, and shows mismatches that its text
// could not: surplus elements are counted, an enum object is judged whole.
TEST(JsonVorm, FouttekstenVanEenWaarde) {
  struct Geval {
    std::string waarde;
    std::string fout;
  };
  // In value form an array with surplus values is read through before it fails, so its full length
  // is reported, and a type error in a field comes first.
  const Geval gevallen[] = {
      {R"({"getal":1.0})", "invalid type: floating point `1.0`, expected i64"},
      {R"({"punten":{"a":["a",1]}})", "invalid length 2, expected struct Punt with 3 elements"},
      {R"({"punten":{"a":["a",1,2,3,4]}})", "invalid length 5, expected fewer elements in array"},
      {R"({"punten":{"a":["a",1,"y",3]}})", "invalid type: string \"y\", expected i64"},  // the fields first
      {"[1,true,\"n\",null,[],{},[],null,\"rood\",\"rood\",null,0]",
       "invalid length 12, expected fewer elements in array"},
      {R"({"kleur":2})", "invalid type: integer `2`, expected string or map"},
      {R"({"kleur":{}})", "invalid value: map, expected map with a single key"},
      {R"({"kleur":{"geel":null,"rood":null}})", "invalid value: map, expected map with a single key"},
      {R"({"kleur":{"geel":null}})", "unknown variant `geel`, expected one of `rood`, `groen`, `blauw`"},
      {R"({"kleur":{"geel":1}})", "unknown variant `geel`, expected one of `rood`, `groen`, `blauw`"},
      {R"({"kleur":{"rood":[]}})", "invalid type: sequence, expected unit"},
      {R"({"kleur":"Rood"})", "unknown variant `Rood`, expected one of `rood`, `groen`, `blauw`"},
  };
  for (const auto& g : gevallen) {
    // The text is parsed to a Json first, so only mismatches with kProef are left to fail, none of
    // syntax.
    const auto p = lees_json_waarde<Proef>(Json::parse(g.waarde), kProef);
    EXPECT_FALSE(p) << g.waarde;
    EXPECT_EQ(p.fout(), g.fout) << g.waarde;
  }
  // kleur's object names a known variant with null; soepel's {"x":1} names none, so the lenient
  // reader falls back to groen instead of failing.
  const auto goed = lees_json_waarde<Proef>(Json::parse(R"({"kleur":{"groen":null},"soepel":{"x":1}})"), kProef);
  ASSERT_TRUE(goed) << goed.fout();
  EXPECT_EQ(goed->kleur, Kleur::groen);
  EXPECT_EQ(goed->soepel, Kleur::groen);
}

TEST(JsonVorm, MapSleutelTweeKeerNeemtDeLaatsteHeel) {
  // The second value is read from scratch: nothing of the first remains.
  const auto p = lees_proef(R"({"punten":{"a":{"id":"1","x":5,"y":1},"b":["b",0,0],"a":{"id":"2","y":2}}})");
  ASSERT_TRUE(p) << p.fout();
  EXPECT_EQ(p->punten.size(), 2u);
  // x is 0, not 5: the second "a" was read from Punt's begin value, and insert_or_assign replaced
  // the first.
  EXPECT_EQ(p->punten.at("a"), (Punt{"2", 0, 2}));
}

TEST(JsonVorm, SoepeleEnumNeemtElkeGoedgevormdeWaarde) {
  struct Geval {
    std::string waarde;
    Kleur verwacht;
  };
  // Only "blauw" and {"blauw":null} match; every other well-formed value, including a wrong case,
  // a non-null member value or two members, gives the default groen.
  const Geval gevallen[] = {
      {R"("blauw")", Kleur::blauw}, {R"("Blauw")", Kleur::groen},          {"null", Kleur::groen},
      {"2", Kleur::groen},          {R"(["blauw"])", Kleur::groen},        {R"({"blauw":null})", Kleur::blauw},
      {R"({"blauw":1})", Kleur::groen}, {R"({"blauw":null,"rood":null})", Kleur::groen}, {"{}", Kleur::groen},
  };
  for (const auto& g : gevallen) {
    // Splices the value into the soepel member, e.g. {"soepel":null}.
    const auto p = lees_proef(R"({"soepel":)" + g.waarde + "}");
    ASSERT_TRUE(p) << g.waarde << ": " << p.fout();
    EXPECT_EQ(p->soepel, g.verwacht) << g.waarde;
  }
  // Lenient about the value, not about the text: syntax and depth still count.
  EXPECT_EQ(lees_proef(R"({"soepel":[1,]})").fout().substr(0, 12), "syntax error");
}

}  // namespace
}  // namespace torvel
