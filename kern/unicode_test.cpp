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

}  // namespace
}  // namespace torvel
