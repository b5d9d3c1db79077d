/*
 * Tests lees_release on a full description and on missing or null optional members. A table of
 * inputs, each broken in exactly one way, checks the beschrijving fault and the start of its
 * message. A last test checks that non-https package addresses fail with niet_https.
 */
#include "platform/bijwerker/release.h"

#include <gtest/gtest.h>

namespace torvel::bijwerker {
namespace {

// Unknown members and another platform's invalid entry ("signature": 5) must not stop the read.
TEST(Release, LeestDeBeschrijving) {
  const auto r = lees_release(R"({
    "version": "1.2.0-rc.1",
    "notes": "  Sneller vuur.  ",
    "pubDate": "2025-03-01T12:00:00Z",
    "nogIets": [1, {"a": 2}],
    "platforms": {
      "windows-x86_64": {"url": "http://elders", "signature": 5},
      "linux-x86_64": {"url": "https://voorbeeld.nl/download/torvel-1.2.0", "signature": "c2ln", "grootte": 3}
    }
  })",
                              "linux-x86_64");
  ASSERT_TRUE(r.gelukt()) << r.fout().tekst;
  const Release& release = r.waarde();
  EXPECT_EQ(release.versie, "1.2.0-rc.1");
  // The part after '-' in "1.2.0-rc.1" is expected in voorversie.
  EXPECT_EQ(release.semver.voorversie, "rc.1");
  // Text is kept as given; the spaces around the notes are not trimmed.
  EXPECT_EQ(release.notities, "  Sneller vuur.  ");
  EXPECT_EQ(release.datum, "2025-03-01T12:00:00Z");
  EXPECT_EQ(release.adres, "https://voorbeeld.nl/download/torvel-1.2.0");
  EXPECT_EQ(release.handtekening, "c2ln");
}

TEST(Release, OptioneleTekstenMogenOntbrekenOfNullZijn) {
  for (
      const char* json : {
          R"({"version":"1.0.1","platforms":{"p":{"url":"https://a/b","signature":"s"}}})",
          R"({"version":"1.0.1","notes":null,"pubDate":null,"platforms":{"p":{"url":"https://a/b","signature":"s"}}})",
      }) {
    // The platform is passed explicitly, so the result does not depend on the build's kPlatform.
    const auto r = lees_release(json, "p");
    ASSERT_TRUE(r.gelukt()) << json << ": " << r.fout().tekst;
    EXPECT_EQ(r.waarde().notities, std::nullopt);
    EXPECT_EQ(r.waarde().datum, std::nullopt);
  }
}

// Each input breaks exactly one rule while the rest stays valid, so the expected message names
// that rule alone.
TEST(Release, WeigertStreng) {
  const std::string goed_platform = R"("platforms":{"p":{"url":"https://a/b","signature":"s"}})";
  // The JSON cases expect only the message prefix, because nlohmann's own error text follows the
  // colon.
  const std::pair<std::string, std::string> gevallen[] = {
      {"", "De beschrijving is geen geldige JSON: "},
      {"{", "De beschrijving is geen geldige JSON: "},
      {R"({"version":"1.0.1",)" + goed_platform + "} x", "De beschrijving is geen geldige JSON: "},
      {"[]", "De beschrijving is geen JSON-object."},
      {"{" + goed_platform + "}", "De beschrijving mist \"version\"."},
      {R"({"version":101,)" + goed_platform + "}", "\"version\" in de beschrijving is geen tekst."},
      {R"({"version":"v1.0.1",)" + goed_platform + "}",
       "\"v1.0.1\" in de beschrijving is geen geldige versie."},
      {R"({"version":"1.0.1","notes":["a"],)" + goed_platform + "}",
       "\"notes\" in de beschrijving is geen tekst."},
      {R"({"version":"1.0.1","pubDate":1,)" + goed_platform + "}",
       "\"pubDate\" in de beschrijving is geen tekst."},
      {R"({"version":"1.0.1"})", "De beschrijving mist \"platforms\"."},
      {R"({"version":"1.0.1","platforms":[]})", "\"platforms\" in de beschrijving is geen object."},
      {R"({"version":"1.0.1","platforms":{"q":{}}})", "De beschrijving noemt geen pakket voor p."},
      {R"({"version":"1.0.1","platforms":{"p":"https://a/b"}})",
       "\"platforms.p\" in de beschrijving is geen object."},
      {R"({"version":"1.0.1","platforms":{"p":{"signature":"s"}}})",
       "De beschrijving mist \"platforms.p.url\"."},
      {R"({"version":"1.0.1","platforms":{"p":{"url":"https://a/b"}}})",
       "De beschrijving mist \"platforms.p.signature\"."},
      {R"({"version":"1.0.1","platforms":{"p":{"url":"https://a/b","signature":""}}})",
       "\"platforms.p.signature\" in de beschrijving is leeg."},
      {R"({"version":"1.0.1","version":"9.0.0",)" + goed_platform + "}",
       "De beschrijving noemt \"version\" twee keer in één object."},
      {R"({"version":"1.0.1","platforms":{"p":{"url":"https://a/b","signature":"s","url":"https://c/d"}}})",
       "De beschrijving noemt \"url\" twee keer in één object."},
      {R"({"version":"1.0.1","x":)" + std::string(16, '[') + std::string(16, ']') + "," + goed_platform + "}",
       "De beschrijving is te diep genest."},
      {"{\"version\":\"1.0.1\",\"notes\":\"\xff\"," + goed_platform + "}",
       "De beschrijving is geen geldige JSON: "},
  };
  // Every case must be beschrijving, never niet_https, since all of them use the https address
  // from goed_platform or fail before the address is read.
  for (const auto& [json, tekst] : gevallen) {
    const auto r = lees_release(json, "p");
    ASSERT_FALSE(r.gelukt()) << json;
    EXPECT_EQ(r.fout().soort, FoutSoort::beschrijving) << json;
    EXPECT_TRUE(r.fout().tekst.starts_with(tekst)) << json << "\n" << r.fout().tekst;
  }
  // Nesting up to the limit is fine.
  EXPECT_TRUE(lees_release(R"({"version":"1.0.1","x":)" + std::string(15, '[') + std::string(15, ']') + "," +
                               goed_platform + "}",
                           "p")
                  .gelukt());
}

TEST(Release, PakketadresMoetHttpsZijn) {
  for (const char* adres :
       {"http://a/b", "ftp://a/b", "//a/b", "/download/x", "https://a b/c", "file:///etc/passwd"}) {
    // The signature "s" is present and valid, so the address is the only fault.
    const auto r = lees_release(
        std::string(R"({"version":"1.0.1","platforms":{"p":{"url":")") + adres + R"(","signature":"s"}}})",
        "p");
    ASSERT_FALSE(r.gelukt()) << adres;
    EXPECT_EQ(r.fout().soort, FoutSoort::niet_https) << adres;
  }
  // An upper-case scheme, a port and a query are still accepted.
  EXPECT_TRUE(is_https_adres("HTTPS://Voorbeeld.NL:8443/pad?x=1"));
}

}  // namespace
}  // namespace torvel::bijwerker
