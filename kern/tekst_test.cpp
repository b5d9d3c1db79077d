/*
 * Table tests for the UTF-8 helpers. They cover scalar counting and validity, cutting by
 * characters, Unicode trimming, formatting with ASCII case, and the excerpt with its ellipsis and
 * count. The expected values show that each malformed byte counts as one scalar and that a cut
 * never falls inside a valid character.
 */
#include "kern/tekst.h"
#include "kern/uittreksel.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Tekst, TeltScalarsEnHerkentFoutenInUtf8) {
  struct Geval {
    std::string invoer;
    std::size_t scalars;
    bool geldig;
  };
  // A rejected sequence is counted byte by byte. That is why the two-byte overlong form counts as
  // 2 and the three-byte surrogate counts as 3.
  const Geval gevallen[] = {
      {"", 0, true},
      {"abc", 3, true},
      {"vuur \xF0\x9F\x94\xA5", 6, true},         // flame emoji: one scalar
      {"\xC3\xA9t\xC3\xA9", 3, true},              // été
      {"\xEF\xBF\xBD", 1, true},                   // a real U+FFFD
      {"\xC3", 1, false},                          // cut short
      {"\xC0\x80", 2, false},                      // overlong
      {"\xED\xA0\x80", 3, false},                  // surrogate
      {"\xF4\x90\x80\x80", 4, false},              // above U+10FFFF
      {"a\xFF" "b", 3, false},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(aantal_scalars(g.invoer), g.scalars) << g.invoer;
    EXPECT_EQ(is_geldig_utf8(g.invoer), g.geldig) << g.invoer;
  }
}

TEST(Tekst, KortAfTeltTekensNietBytes) {
  struct Geval {
    std::string invoer;
    std::size_t n;
    std::string verwacht;
  };
  const Geval gevallen[] = {
      {"abc", 0, ""},
      {"abc", 2, "ab"},
      {"abc", 3, "abc"},
      {"abc", 9, "abc"},
      {"\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5", 1, "\xF0\x9F\x94\xA5"},  // never inside a character
      {"a\xFF" "b", 2, "a\xFF"},                                  // a stray byte counts as one
  };
  for (const auto& g : gevallen) EXPECT_EQ(kort_af(g.invoer, g.n), g.verwacht) << g.invoer << " " << g.n;
}

TEST(Tekst, TrimtUnicodeWitruimte) {
  struct Geval {
    std::string invoer, verwacht;
  };
  const Geval gevallen[] = {
      {"  a b \t\n", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},      // no-break space, ideographic space
      {"\xE2\x80\x83\xE2\x80\x83", ""},    // only em spaces
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not white space
      {"", ""},
  };
  for (const auto& g : gevallen) EXPECT_EQ(trim(g.invoer), g.verwacht) << g.invoer;
  EXPECT_TRUE(bevat_witruimte("a\xC2\xA0" "b"));
  EXPECT_FALSE(bevat_witruimte("ab"));
}

TEST(Tekst, FormatteertEnVergelijktAsciiZonderCase) {
  EXPECT_EQ(tekst("Nog {} minuten", 5), "Nog 5 minuten");
  // The É is two non-ASCII bytes and is left as it is. Only the ASCII letters are lowered.
  EXPECT_EQ(ascii_klein("ÉxAmple.COM"), "Éxample.com");
  EXPECT_TRUE(gelijk_ascii_zonder_case("HTTPS", "https"));
  EXPECT_FALSE(gelijk_ascii_zonder_case("http", "https"));
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

TEST(Tekst, KortAfTeltTekens) {
  EXPECT_EQ(kort_af("Werkplek-7", 40), "Werkplek-7");
  EXPECT_EQ(kort_af("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9");
  // 50 ASCII bytes cut to 40 scalars is also 40 bytes.
  EXPECT_EQ(kort_af(std::string(50, 'a'), 40), std::string(40, 'a'));
  EXPECT_EQ(kort_af("abc", 0), "");
}

TEST(Tekst, UittrekselIsKortEnGemarkeerd) {
  const std::string zestig(60, 'a');
  std::string e_zestig;
  for (int i = 0; i < 60; ++i) e_zestig += "\xC3\xA9";
  // The limit is 60 scalars. A text of 61 or more keeps 60 and gets the ellipsis with the total
  // count.
  const std::pair<std::string, std::string> gevallen[] = {
      {"", ""},
      {"kort", "kort"},
      {zestig, zestig},  // up to the limit the text is whole
      {zestig + "b", zestig + "\u2026 (61 tekens)"},
      {std::string(1'000'000, 'a'), zestig + "\u2026 (1000000 tekens)"},
      // Counted in characters and cut between them, so the excerpt stays valid UTF-8.
      {e_zestig + "\xC3\xA9", e_zestig + "\u2026 (61 tekens)"},
      {std::string(59, 'a') + "\xE2\x82\xAC\xE2\x82\xAC", std::string(59, 'a') + "\xE2\x82\xAC\u2026 (61 tekens)"},
  };
  for (const auto& [invoer, verwacht] : gevallen) {
    EXPECT_EQ(uittreksel(invoer), verwacht) << invoer.size();
    // Every excerpt, including the cut ones, must stay valid UTF-8.
    EXPECT_TRUE(is_geldig_utf8(uittreksel(invoer)));
  }
}

}  // namespace
}  // namespace torvel
