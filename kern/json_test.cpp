/*
 * Tests the JSON helpers. These are content equality that keeps integers and fractions apart but
 * ignores member order, compact writing that replaces invalid UTF-8 instead of throwing, and the
 * direct writers, which must give byte for byte what json_tekst gives.
 */
#include "kern/json.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Json, InhoudGelijkOnderscheidtGeheelEnFractie) {
  struct Geval {
    const char* a;
    const char* b;
    bool gelijk;
  };
  const Geval gevallen[] = {
      {"1", "1", true},
      {"1", "1.0", false},
      {"1.5", "1.5", true},
      {"-1", "18446744073709551615", false},
      {"9223372036854775807", "9223372036854775807", true},
      {"0", "-0", true},
      {"0", "false", false},
      {"null", "null", true},
      {"\"a\"", "\"a\"", true},
      {"\"a\"", "\"A\"", false},
      {"[1,2]", "[2,1]", false},
      {"[1,[2.0]]", "[1,[2.0]]", true},
      {"[1,[2.0]]", "[1,[2]]", false},
      {R"({"a":1,"b":{"c":[true]}})", R"({"b":{"c":[true]},"a":1})", true},
      {R"({"a":1})", R"({"a":1,"b":null})", false},
      {R"({"a":1})", R"({"a":1.0})", false},
  };
  for (const auto& g : gevallen) {
    // Each pair is checked in both orders, so zelfde_inhoud must be symmetric for every case,
    // including -1 against the largest unsigned value.
    EXPECT_EQ(zelfde_inhoud(Json::parse(g.a), Json::parse(g.b)), g.gelijk) << g.a << " vs " << g.b;
    EXPECT_EQ(zelfde_inhoud(Json::parse(g.b), Json::parse(g.a)), g.gelijk) << g.b << " vs " << g.a;
  }
  // nlohmann's own equality calls these equal; ours must not.
  EXPECT_TRUE(Json(1) == Json(1.0));
}

TEST(Json, SchrijvenIsCompactEnStruikeltNietOverOngeldigeUtf8) {
  nlohmann::ordered_json j;
  // 0xFF is no valid UTF-8; the expected text carries EF BF BD, the bytes of U+FFFD, in its place.
  j["z"] = "a\xFF" "b";
  j["a"] = {1, 2.5, nullptr};
  j["tekst"] = "\"\\\n\x01 é";
  EXPECT_EQ(json_tekst(j), "{\"z\":\"a\xEF\xBF\xBD" "b\",\"a\":[1,2.5,null],\"tekst\":\"\\\"\\\\\\n\\u0001 é\"}");
  // Json sorts the members, so a comes out before b, and 1.0 keeps its fraction.
  EXPECT_EQ(json_tekst(Json::parse(R"({"b":1.0,"a":{}})")), R"({"a":{},"b":1.0})");
}

// A list of texts written directly gives the bytes the document would.
TEST(Json, EenRijTekstenZoalsHetDocument) {
  const std::vector<std::vector<std::string>> rijen = {
      {},
      {"youtube.com"},
      {"a\xFF" "b", "\"\\\n\x01 é", "\x7F", "", "ｙｏｕｔｕｂｅ.com/pad?x=1"},
  };
  // The rows cover the empty list, invalid UTF-8, escapes, the DEL byte, an empty text and
  // non-ASCII text.
  for (const auto& rij : rijen) EXPECT_EQ(json_teksten(rij), json_tekst(Json(rij)));
  const Json waarden[] = {
      Json::parse(R"({"apps":{"macos":[],"windows":[{"id":"a.exe","naam":"A \"b\""}]},"sites":["a.nl","é.nl"]})"),
      Json::parse(R"([1,-2,2.5,1e300,true,false,null,{},[],"",{"\u0001\n":{"z":[[]],"a":0}}])"),
      Json{{"a\xFF", {"b\xFE" "c", 18446744073709551615u, -9223372036854775807LL - 1}}},
      Json("los"),
      Json(),
  };
  // The values mix plain texts with numbers at both 64-bit limits, nested objects, invalid UTF-8,
  // a bare text and null.
  for (const Json& w : waarden) EXPECT_EQ(json_tekst_snel(w), json_tekst(w)) << json_tekst(w);
}

}  // namespace
}  // namespace torvel
