/*
 * Unit tests for the lock address. They check HMAC-SHA-256 against fixed vectors, the signature's
 * separators and percent coding both ways. They also check query splitting, whole addresses and
 * the cutting rules, reading each address back with vraagparen and re-signing it as the server
 * does. The signature expected from slot_handtekening reappears as the h of the address built from
 * the same secret and texts, so the two tests pin one value.
 */
#include "app/blokkade/slotadres.h"

#include <gtest/gtest.h>

#include "kern/tekst.h"

namespace torvel {
namespace {

// Lower-case hex of each byte, to compare a raw MAC with a written-out one.
std::string hex(std::string_view bytes) {
  std::string uit;
  for (const char c : bytes) uit += tekst("{:02x}", static_cast<unsigned char>(c));
  return uit;
}

// The query of an address, split as the lock-page server splits it.
std::vector<std::pair<std::string, std::string>> velden_van(std::string_view adres) {
  // Without a "?", find gives npos, and npos + 1 wraps to 0, so the whole text is read as the
  // query.
  return vraagparen(adres.substr(adres.find('?') + 1));
}

TEST(SlotAdres, HmacSha256VolgensRfc4231) {
  struct Geval {
    std::string sleutel;
    std::string bericht;
    std::string_view mac;
  };
  std::string sleutel4;
  // A key made of the 25 bytes 1 through 25.
  for (char c = 1; c <= 25; ++c) sleutel4 += c;
  const Geval gevallen[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {sleutel4, std::string(50, '\xcd'), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      // Test case 5 gives only the first 128 bits.
      {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Geval& g : gevallen) {
    // An expected MAC may be shorter than 32 bytes; comparing only that prefix lets a truncated
    // vector count.
    EXPECT_EQ(hex(hmac_sha256(g.sleutel, g.bericht)).substr(0, g.mac.size()), g.mac) << g.bericht;
  }
}

TEST(SlotAdres, HandtekeningOverSoortNaamEnTerugMetNulBytes) {
  // The same secret and texts give the h expected in AdresVanEenRegel.
  EXPECT_EQ(slot_handtekening("0123456789abcdef0123456789abcdef", "slot", "YouTube",
                              "https://www.youtube.com/watch?v=1"),
            "9b77230564d53d63");
  // The empty key of a lock secret that is not set; an empty return address.
  EXPECT_EQ(slot_handtekening("", "vangnet", "voorbeeld.xxx", ""), "b35219d2b421e191");
  // The separators keep the texts apart: moving a byte from one to the next changes the signature.
  EXPECT_NE(slot_handtekening("k", "slot", "ab", "c"), slot_handtekening("k", "slot", "a", "bc"));
}

TEST(SlotAdres, ProcentCoderenPerByteMetHoofdletters) {
  struct Geval {
    std::string_view in;
    std::string_view uit;
  };
  // Encoding works per byte, so a two-byte UTF-8 letter becomes two escapes, and NUL and DEL are
  // escaped like any other byte.
  const Geval gevallen[] = {
      {"YouTube", "YouTube"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d+e", "a%20b%26c%3Dd%2Be"},
      {"één", "%C3%A9%C3%A9n"},
      {"/?#%", "%2F%3F%23%25"},
      {std::string_view("\x00\x7f", 2), "%00%7F"},
      {"", ""},
  };
  for (const Geval& g : gevallen) EXPECT_EQ(procent_codeer(g.in), g.uit) << g.in;
}

TEST(SlotAdres, ProcentDecoderen) {
  struct Geval {
    std::string_view in;
    std::string_view uit;
  };
  // Decoding tolerates bad input: unfinished escapes stay as they are, and bytes that are not
  // UTF-8 come back as U+FFFD.
  const Geval gevallen[] = {
      {"Mijn+site%2B", "Mijn site+"},
      {"%c3%A9", "é"},
      {"%zz%4", "%zz%4"},  // no escape: the bytes stay
      {"100%", "100%"},
      {"%C3", "\xEF\xBF\xBD"},     // a lone lead byte
      {"caf%E9", "caf\xEF\xBF\xBD"},  // Latin-1, not UTF-8
      {"%00", std::string_view("\0", 1)},
  };
  for (const Geval& g : gevallen) EXPECT_EQ(procent_decodeer(g.in), g.uit) << g.in;
}

TEST(SlotAdres, VraagParen) {
  // Covers a skipped empty part, a key without "=", a value holding "=", a repeated key and an
  // empty key.
  const auto paren = vraagparen("a=1&&b&c=x=y&a=2&=leeg");
  const std::vector<std::pair<std::string, std::string>> verwacht{
      {"a", "1"}, {"b", ""}, {"c", "x=y"}, {"a", "2"}, {"", "leeg"}};
  EXPECT_EQ(paren, verwacht);
  EXPECT_EQ(vraagwaarde(paren, "a"), "1");
  EXPECT_EQ(vraagwaarde(paren, "ontbreekt"), "");
}

TEST(SlotAdres, AdresVanEenRegel) {
  const std::string geheim = "0123456789abcdef0123456789abcdef";
  const SiteOordeel oordeel{"YouTube", "https://www.youtube.com/watch?v=1", false};
  EXPECT_EQ(slot_adres(47113, oordeel, geheim),
            "http://127.0.0.1:47113/slot?soort=slot&naam=YouTube&terug=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3D1"
            "&h=9b77230564d53d63");
  // The safety net with an empty secret and no return address: the address has no terug field, but
  // h is still there.
  EXPECT_EQ(slot_adres(50000, SiteOordeel{"voorbeeld.xxx", std::nullopt, true}, ""),
            "http://127.0.0.1:50000/slot?soort=vangnet&naam=voorbeeld.xxx&h=b35219d2b421e191");
}

// What the server does with the address: decode the query and sign it again.
TEST(SlotAdres, NaamEnTerugWordenGeknipt) {
  const std::string geheim = "0123456789abcdef0123456789abcdef";
  struct Geval {
    std::string naam;
    std::optional<std::string> terug;
    std::string naam_in_adres;
    std::string terug_in_adres;
  };
  std::string lang_terug = "https://voorbeeld.nl/";
  // Exactly 2000 bytes, the longest return address that is kept; terug2001 is one byte over and is
  // dropped.
  const std::string terug2000 = lang_terug + std::string(2000 - lang_terug.size(), 'a');
  const std::string terug2001 = terug2000 + "a";
  std::string naam120;
  // "é" is two bytes in UTF-8, so naam120 is 240 bytes but 120 characters. This shows the cut
  // counts characters; the first case adds three more and expects them cut.
  for (int i = 0; i < 120; ++i) naam120 += "é";
  const Geval gevallen[] = {
      {naam120 + "ééé", std::nullopt, naam120, ""},
      {naam120, std::nullopt, naam120, ""},
      {"a b & c=d+", "https://x.nl/?q=1&r=2 3", "a b & c=d+", "https://x.nl/?q=1&r=2 3"},
      {"x", terug2000, "x", terug2000},
      {"x", terug2001, "x", ""},  // left out, and signed as the empty text
  };
  for (const Geval& g : gevallen) {
    const std::string adres = slot_adres(47113, SiteOordeel{g.naam, g.terug, false}, geheim);
    const auto paren = velden_van(adres);
    EXPECT_EQ(vraagwaarde(paren, "naam"), g.naam_in_adres);
    EXPECT_EQ(vraagwaarde(paren, "terug"), g.terug_in_adres);
    // The terug field appears in the address exactly when a return address survives the cut.
    EXPECT_EQ(adres.find("&terug=") != std::string::npos, !g.terug_in_adres.empty());
    // The signature recomputed from the decoded fields must equal h, the same check the server
    // makes before it trusts a name.
    EXPECT_EQ(vraagwaarde(paren, "h"), slot_handtekening(geheim, "slot", g.naam_in_adres, g.terug_in_adres));
  }
}

TEST(SlotAdres, GeheimVergelijken) {
  EXPECT_TRUE(gelijk_geheim("abc", "abc"));
  EXPECT_FALSE(gelijk_geheim("abd", "abc"));
  EXPECT_FALSE(gelijk_geheim("ab", "abc"));
  EXPECT_FALSE(gelijk_geheim("", ""));  // an unset secret opens nothing
}

}  // namespace
}  // namespace torvel
