#include "kern/unicode.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Unicode, KleinVolgtDeVolledigeAfbeelding) {
  struct Geval {
    std::string_view in, uit;
  };
  for (const Geval& g : std::initializer_list<Geval>{
           {"Chrome.EXE", "chrome.exe"},
           {"ÄÖÜ", "äöü"},
           {"ΣΑΣ", "σας"},               // final sigma
           {"İ", "i\xCC\x87"},           // dotted capital I: two scalars
           {"\xFF" "A", "\xEF\xBF\xBD" "a"},  // a broken byte becomes U+FFFD
       }) {
    EXPECT_EQ(klein_unicode(g.in), g.uit) << g.in;
  }
}

TEST(Unicode, LetterOfCijfer) {
  for (char32_t c : {U'a', U'Z', U'7', U'é', U'ß', U'Ⅻ', U'½', U'٣', U'漢'}) EXPECT_TRUE(is_letter_of_cijfer(c)) << static_cast<unsigned>(c);
  for (char32_t c : {U' ', U'-', U'_', U'.', U'(', U'™', U'\u00A0'}) EXPECT_FALSE(is_letter_of_cijfer(c)) << static_cast<unsigned>(c);
}

TEST(Unicode, Utf16HeenEnTerug) {
  EXPECT_EQ(van_utf16(u"C:\\Program Files\\Zoë\\😀.exe"), "C:\\Program Files\\Zoë\\😀.exe");
  EXPECT_EQ(naar_utf16("Zoë😀"), u"Zoë😀");
  const char16_t los[] = {u'a', 0xD800, u'b', 0xDC00};
  EXPECT_EQ(van_utf16(std::u16string_view(los, 4)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(naar_utf16("a\xC0z"), u"a\uFFFDz");
}

// A refused label as a browser with newer tables writes it: mapped where our tables know the
// code point and the mapping allows it, kept in lower case where not.
TEST(Unicode, Uts46VormVanEenGeweigerdLabel) {
  const std::pair<const char*, const char*> gevallen[] = {
      {"\U0001FAE9Ａ", "\U0001FAE9a"},
      {"\U0001FAE9e\u0301", "\U0001FAE9\u00E9"},
      {"A\u00AD\U00040000ß", "a\U00040000ß"},  // the sharp s stays, as in the nontransitional mapping
      {"a\u200dB", "a\u200db"},
      {"\U000E0001X", "\U000E0001x"},           // not allowed: kept as it stands
      {"xn--ZZ", "xn--zz"},
  };
  for (const auto& [label, vorm] : gevallen) EXPECT_EQ(uts46_vorm(label), vorm) << label;
}

// Where our ICU tables are older than the browsers': the capital sharp s is "ß" (not "ss"), and
// the capitals of Unicode 16 and 17 are their small letters, whether the name maps as a whole or
// a label is written as the newer tables write it.
TEST(Unicode, NieuwereTabellenVoorHoofdletters) {
  const std::pair<const char*, const char*> namen[] = {
      {"faẞ.de", "faß.de"},
      {"ẞ.de", "ß.de"},
      {"Ɤ.example.org", "ɤ.example.org"},
      {"Ƛ.example.org", "ƛ.example.org"},
      {"xn--zca.de", "ß.de"},
  };
  for (const auto& [naam, gemapt] : namen) EXPECT_EQ(idna_unicode(naam), gemapt) << naam;
  // A capital in an "xn--" label is refused by the newer tables too.
  EXPECT_FALSE(idna_unicode(ace_label("faẞ") + ".de"));

  const std::pair<const char*, const char*> labels[] = {
      {"🫩ẞ", "🫩ß"},
      {"Ᲊ", "ᲊ"},
      {"Ꟍ꟎꟒꟔Ꟛ", "ꟍ꟏ꟓꟕꟛ"},
      {"𐵐𐵥", "𐵰𐶅"},
      {"𖺠𖺸", "𖺻𖻓"},
      {"𐵦", "𐵦"},  // past the end of the Garay capitals
  };
  for (const auto& [label, vorm] : labels) EXPECT_EQ(uts46_vorm(label), vorm) << label;
}

TEST(Unicode, AceHeenEnTerug) {
  for (const char* label : {"b\u00FCcher", "\U0001FAE9", "\U0001FAE9a", "\u00E9\U0001FAE9"}) {
    EXPECT_EQ(ace_gedecodeerd(ace_label(label)), label) << label;
  }
  EXPECT_EQ(ace_gedecodeerd("XN--bcher-kva"), "b\u00FCcher");
  EXPECT_EQ(ace_gedecodeerd("xn--abc-"), "abc");
  EXPECT_FALSE(ace_gedecodeerd("bcher-kva"));
  EXPECT_FALSE(ace_gedecodeerd("xn--b39"));      // stops inside a number
  EXPECT_FALSE(ace_gedecodeerd("xn--a!b"));
  EXPECT_FALSE(ace_gedecodeerd("xn--99999999")); // beyond the last code point
}

}  // namespace
}  // namespace torvel
