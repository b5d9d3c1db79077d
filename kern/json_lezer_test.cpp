/*
 * Tests the reader against exact error texts. It covers integers read only within the signed
 * 64-bit range, positions given as line and byte column, text after the value, the byte-order
 * mark, the first error in the text winning and staying, the nesting limit in skipped and raw
 * values, and duplicate members at every depth. Each case reads a whole text, so a read only
 * counts as a success when afsluiten also passes.
 */
#include "kern/json_lezer.h"

#include "kern/tekst.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Reads one i64 as the whole text; the error text, or "" when it reads.
std::string lees_getal(const std::string& tekst, std::int64_t* uit = nullptr) {
  JsonLezer l(tekst);
  std::int64_t waarde = 0;
  // afsluiten is part of success, so anything but whitespace after the number turns a good read
  // into the trailing characters error.
  if (l.lees_i64(waarde) && l.afsluiten()) {
    if (uit) *uit = waarde;
    return "";
  }
  return l.foutmelding();
}

// geneste_lijsten(3) gives "[[[]]]". The n-th '[' is byte n, so a limit error on the 128th opening
// lands at column 128.
std::string geneste_lijsten(int diepte) { return std::string(diepte, '[') + std::string(diepte, ']'); }

TEST(JsonLezer, GehelenZijnExactBinnenI64) {
  struct Geval {
    std::string tekst;
    std::string fout;
    std::int64_t waarde;
  };
  const Geval gevallen[] = {
      {"0", "", 0},
      {"-3", "", -3},
      {"-0", "", 0},
      {"9223372036854775807", "", 9223372036854775807},
      {"-9223372036854775808", "", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19", 0},
      {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected i64 at line 1 column 20", 0},
      {"-9223372036854775809", "invalid value: integer `-9223372036854775809`, expected i64 at line 1 column 20", 0},
      {"1.0", "invalid type: floating point `1.0`, expected i64 at line 1 column 3", 0},
      {"1e3", "invalid type: floating point `1e3`, expected i64 at line 1 column 3", 0},
      {"  2.50 ", "invalid type: floating point `2.50`, expected i64 at line 1 column 6", 0},
      {"\"5\"", "invalid type: string \"5\", expected i64 at line 1 column 3", 0},
      {"null", "invalid type: null, expected i64 at line 1 column 4", 0},
      {"true", "invalid type: boolean `true`, expected i64 at line 1 column 4", 0},
      {"[5]", "invalid type: sequence, expected i64 at line 1 column 1", 0},
      {"\n\n  {}", "invalid type: map, expected i64 at line 3 column 3", 0},
  };
  for (const auto& g : gevallen) {
    std::int64_t waarde = 0;
    EXPECT_EQ(lees_getal(g.tekst, &waarde), g.fout) << g.tekst;
    if (g.fout.empty()) {
      EXPECT_EQ(waarde, g.waarde) << g.tekst;
    }
  }
}

TEST(JsonLezer, TekstNaDeWaardeEnSyntaxfoutenMetPositie) {
  struct Geval {
    std::string tekst;
    std::string fout;  // the whole text, or its start and its position for nlohmann's own wording
  };
  // In "7 x" the number ends at byte 1 and whitespace is skipped to index 2, so the error names
  // index + 1, column 3. The empty text reports column 0 because nothing was read.
  const Geval gevallen[] = {
      {"7 \t\r\n", ""},
      {"7 x", "trailing characters at line 1 column 3"},
      {"7\n\n  }", "trailing characters at line 3 column 3"},
      {"77", ""},
      {"\xEF\xBB\xBF" "7", "syntax error while parsing value - unexpected byte-order mark at line 1 column 1"},
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
           "column 0"},
      {"1e400", "number overflow parsing '1e400' at line 1 column 5"},
      {"tru", "syntax error while parsing value - invalid literal; last read: 'tru' at line 1 column 3"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(lees_getal(g.tekst), g.fout) << g.tekst;
}

TEST(JsonLezer, EersteFoutInDeTekstTelt) {
  // A type error before a syntax error is the error; a syntax error before the bad value too.
  JsonLezer eerst_type(R"(["x", tru])");
  std::int64_t waarde = 0;
  // Element 0, the string ending at byte 4, fails the i64 read before the reader ever reaches the
  // error token recorded for tru.
  EXPECT_FALSE(eerst_type.lees_lijst("a sequence", [&](std::size_t) { return eerst_type.lees_i64(waarde); }));
  EXPECT_EQ(eerst_type.foutmelding(), "invalid type: string \"x\", expected i64 at line 1 column 4");

  JsonLezer eerst_syntax(R"([1, 2,, "x"])");
  // Here 1 and 2 read fine, and then mag_lezen meets the error token recorded at the second comma,
  // byte 7.
  EXPECT_FALSE(eerst_syntax.lees_lijst("a sequence", [&](std::size_t) { return eerst_syntax.lees_i64(waarde); }));
  EXPECT_TRUE(eerst_syntax.foutmelding().starts_with("syntax error while parsing value - unexpected ','"))
      << eerst_syntax.foutmelding();
  EXPECT_TRUE(eerst_syntax.foutmelding().ends_with(" at line 1 column 7")) << eerst_syntax.foutmelding();

  // The first error stays; later reads only fail.
  EXPECT_FALSE(eerst_syntax.lees_i64(waarde));
  // fout after a failure returns false and leaves the recorded message untouched.
  EXPECT_FALSE(eerst_syntax.fout("iets anders"));
  EXPECT_TRUE(eerst_syntax.foutmelding().ends_with(" at line 1 column 7"));
}

TEST(JsonLezer, DiepteGrensGeldtOokInOverslagenEnRuweWaarden) {
  struct Geval {
    std::string tekst;
    bool overslaan;  // skip, or keep as a raw value
    std::string fout;
  };
  // In the last case 126 lists come first, so the '{' at byte 127 is depth 127. The inner '{'
  // after "a": sits at byte 132 and is depth 128.
  const Geval gevallen[] = {
      {geneste_lijsten(127), true, ""},
      {geneste_lijsten(127), false, ""},
      {geneste_lijsten(128), true, "recursion limit exceeded at line 1 column 128"},
      {geneste_lijsten(128), false, "recursion limit exceeded at line 1 column 128"},
      {"[" + geneste_lijsten(200) + "]", true, "recursion limit exceeded at line 1 column 128"},
      {std::string(126, '[') + "{\"a\":{}}" + std::string(126, ']'), true,
       "recursion limit exceeded at line 1 column 132"},
  };
  for (const auto& g : gevallen) {
    JsonLezer l(g.tekst);
    Json ruw;
    const bool gelezen = (g.overslaan ? l.sla_over() : l.lees_waarde(ruw)) && l.afsluiten();
    EXPECT_EQ(gelezen, g.fout.empty()) << g.tekst.size();
    EXPECT_EQ(l.foutmelding(), g.fout);
  }
}

TEST(JsonLezer, RuweWaardeBlijftZoalsGeschreven) {
  // Member b is written first, yet the expected text puts a first because Json sorts members. 1.0
  // must stay a fraction and 18446744073709551615 an unsigned integer.
  JsonLezer l(R"({"b":[1,1.0,-2,18446744073709551615,null,{"x":"y"}],"a":false})");
  Json ruw;
  ASSERT_TRUE(l.lees_waarde(ruw) && l.afsluiten()) << l.foutmelding();
  EXPECT_EQ(json_tekst(ruw), R"({"a":false,"b":[1,1.0,-2,18446744073709551615,null,{"x":"y"}]})");
  EXPECT_TRUE(ruw["b"][0].is_number_integer());
  EXPECT_TRUE(ruw["b"][1].is_number_float());
}

TEST(JsonLezer, RuweWaardeWeigertEenDubbelLidOpElkeDiepte) {
  // The error names the end of the repeated key. In the first case the second "a" closes at byte
  // 13. In the long case that end is 2 + 100000 + 5 + 100000 + 1 = 200008.
  const std::pair<std::string, std::string> gevallen[] = {
      {R"({"a":true,"a":false})", "duplicate field `a` at line 1 column 13"},
      {R"({"b":[{"x":1,"x":2}],"a":true})", "duplicate field `x` at line 1 column 16"},
      {R"([{"p":{"q":{"r":1,"r":1}}}])", "duplicate field `r` at line 1 column 21"},
      // A long name is quoted as an excerpt.
      {tekst(R"({{"{0}":1,"{0}":2}})", std::string(100'000, 'k')),
       tekst("duplicate field `{}\u2026 (100000 tekens)` at line 1 column 200008", std::string(60, 'k'))},
  };
  for (const auto& [tekst, fout] : gevallen) {
    JsonLezer l(tekst);
    Json ruw;
    EXPECT_FALSE(l.lees_waarde(ruw)) << tekst;
    EXPECT_EQ(l.foutmelding(), fout);
  }
  // The same name in two different objects is no repeat.
  JsonLezer l(R"({"a":{"x":1},"b":{"x":2}})");
  Json ruw;
  EXPECT_TRUE(l.lees_waarde(ruw) && l.afsluiten()) << l.foutmelding();
}

TEST(JsonLezer, SyntaxfoutInOverslagenWaardeTeltOok) {
  // The '}' standing where b's value should be is byte 14. sla_over meets that error token while
  // skipping, and still fails.
  JsonLezer l(R"({"a":[1,{"b":}]})");
  EXPECT_FALSE(l.sla_over());
  EXPECT_TRUE(l.foutmelding().ends_with("at line 1 column 14")) << l.foutmelding();
}

}  // namespace
}  // namespace torvel
