#include "kern/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "kern/tekst.h"

namespace torvel {

namespace {

// ICU replaces invalid input with U+FFFD both ways; our own decoder does the same for UTF-8, so
// the input is made valid first and ICU never sees a broken sequence.
icu::UnicodeString als_icu(std::string_view s) {
  icu::UnicodeString uit;
  std::size_t pos = 0;
  while (pos < s.size()) uit.append(static_cast<UChar32>(lees_scalar(s, pos)));
  return uit;
}

std::string als_utf8(const icu::UnicodeString& s) {
  std::string uit;
  s.toUTF8String(uit);
  return uit;
}

}  // namespace

std::string klein_unicode(std::string_view s) {
  auto u = als_icu(s);
  u.toLower(icu::Locale::getRoot());
  return als_utf8(u);
}

bool is_letter_of_cijfer(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(cp)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

std::string van_utf16(std::u16string_view s) {
  return als_utf8(icu::UnicodeString(s.data(), static_cast<int32_t>(s.size())));
}

std::u16string naar_utf16(std::string_view s) {
  const auto u = als_icu(s);
  return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

}  // namespace torvel
