#include "kern/unicode.h"

#include <unicode/idna.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <limits>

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

std::optional<std::string> idna_unicode(std::string_view naam) {
  // Made once and never freed: ICU's instance is immutable and safe to share between threads, and
  // a detached thread may still use it while the program exits.
  static const icu::IDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::IDNA* uts46 = icu::IDNA::createUTS46Instance(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        status);
    return U_SUCCESS(status) ? uts46 : nullptr;
  }();
  constexpr std::uint32_t kNietStreng = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (idna == nullptr || naam.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    return std::nullopt;
  }
  // Invalid UTF-8 becomes U+FFFD first, which the mapping refuses.
  const icu::UnicodeString invoer = als_icu(naam);
  icu::UnicodeString uit;
  icu::IDNAInfo info;
  UErrorCode status = U_ZERO_ERROR;
  idna->nameToUnicode(invoer, uit, info, status);
  if (U_FAILURE(status) || (info.getErrors() & ~kNietStreng) != 0) return std::nullopt;
  return als_utf8(uit);
}

}  // namespace torvel
