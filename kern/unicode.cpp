#include "kern/unicode.h"

#include <unicode/idna.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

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

// Where the UTS #46 mapping of newer Unicode versions differs from the ICU tables we link: the
// capital sharp s is "ß" since 15.1 (ours make it "ss"), and capitals new in 16 and 17 map to
// their small letters (ours do not know them). Browsers with newer tables load these names in
// lower case, so a rule and an address must name the same host. A range maps each code point
// to the one `verschil` further on.
struct NieuwereKleineLetter {
  char32_t van;
  char32_t tot;  // inclusive
  std::int32_t verschil;
};
constexpr NieuwereKleineLetter kNieuwereKleineLetters[] = {
    {0x1C89, 0x1C89, 0x1C8A - 0x1C89},    // Cyrillic capital tje
    {0x1E9E, 0x1E9E, 0x00DF - 0x1E9E},    // capital sharp s
    {0xA7CB, 0xA7CB, 0x0264 - 0xA7CB},    // Latin capital ram's horn
    {0xA7CC, 0xA7CC, 1},                  // Latin capital s with diagonal stroke
    {0xA7CE, 0xA7CE, 1},                  // Latin capital pharyngeal voiced fricative
    {0xA7D2, 0xA7D2, 1},                  // Latin capital double thorn
    {0xA7D4, 0xA7D4, 1},                  // Latin capital double wynn
    {0xA7DA, 0xA7DA, 1},                  // Latin capital lambda
    {0xA7DC, 0xA7DC, 0x019B - 0xA7DC},    // Latin capital lambda with stroke
    {0x10D50, 0x10D65, 0x10D70 - 0x10D50},  // Garay capitals
    {0x16EA0, 0x16EB8, 0x16EBB - 0x16EA0},  // Beria Erfe capitals
};

UChar32 nieuwere_kleine_letter(UChar32 c) {
  for (const auto& r : kNieuwereKleineLetters) {
    if (static_cast<char32_t>(c) >= r.van && static_cast<char32_t>(c) <= r.tot) return c + r.verschil;
  }
  return c;
}

// The text with those code points in their newer mapping; every other one as it is.
icu::UnicodeString als_icu_met_nieuwere_letters(std::string_view s) {
  icu::UnicodeString uit;
  std::size_t pos = 0;
  while (pos < s.size()) uit.append(nieuwere_kleine_letter(static_cast<UChar32>(lees_scalar(s, pos))));
  return uit;
}

std::string als_utf8(const icu::UnicodeString& s) {
  std::string uit;
  s.toUTF8String(uit);
  return uit;
}

// Punycode's parameters for IDNA (RFC 3492, section 5), and its bias adaptation (section 6.1).
constexpr std::uint64_t kGrond = 36, kTmin = 1, kTmax = 26, kScheef = 38, kDemping = 700;

std::uint64_t pas_aan(std::uint64_t delta, std::uint64_t punten, bool eerste) {
  delta = eerste ? delta / kDemping : delta / 2;
  delta += delta / punten;
  std::uint64_t k = 0;
  while (delta > ((kGrond - kTmin) * kTmax) / 2) {
    delta /= kGrond - kTmin;
    k += kGrond;
  }
  return k + (kGrond - kTmin + 1) * delta / (delta + kScheef);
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
  const icu::UnicodeString invoer = als_icu_met_nieuwere_letters(naam);
  icu::UnicodeString uit;
  icu::IDNAInfo info;
  UErrorCode status = U_ZERO_ERROR;
  idna->nameToUnicode(invoer, uit, info, status);
  if (U_FAILURE(status) || (info.getErrors() & ~kNietStreng) != 0) return std::nullopt;
  return als_utf8(uit);
}

std::string uts46_vorm(std::string_view label) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU's own instance, shared and immutable: the data of its UTS #46 mapping.
  const icu::Normalizer2* const uts46 = icu::Normalizer2::getInstance(nullptr, "uts46", UNORM2_COMPOSE, status);
  if (U_FAILURE(status) || uts46 == nullptr) return klein_unicode(label);
  // The data makes every code point it does not allow U+FFFD, the ones it does not know yet too.
  // Those stay as they are, in lower case; the runs between them are mapped.
  std::string uit;
  icu::UnicodeString reeks;
  const auto schrijf_reeks = [&] {
    if (reeks.isEmpty()) return;
    UErrorCode fout = U_ZERO_ERROR;
    const icu::UnicodeString gemapt = uts46->normalize(reeks, fout);
    uit += U_SUCCESS(fout) ? als_utf8(gemapt) : klein_unicode(als_utf8(reeks));
    reeks.remove();
  };
  for (std::size_t pos = 0; pos < label.size();) {
    const auto c = nieuwere_kleine_letter(static_cast<UChar32>(lees_scalar(label, pos)));
    UErrorCode fout = U_ZERO_ERROR;
    const icu::UnicodeString los = uts46->normalize(icu::UnicodeString(c), fout);
    if (U_SUCCESS(fout) && los.indexOf(static_cast<UChar>(0xfffd)) < 0) {
      reeks.append(c);
      continue;
    }
    schrijf_reeks();
    uit += klein_unicode(als_utf8(icu::UnicodeString(c)));
  }
  schrijf_reeks();
  return uit;
}

std::optional<std::string> ace_gedecodeerd(std::string_view label) {
  if (label.size() < 4 || !gelijk_ascii_zonder_case(label.substr(0, 4), "xn--")) return std::nullopt;
  std::string_view rest = label.substr(4);
  std::u32string uit;
  // RFC 3492, section 6.2: the basic code points before the last '-', then the deltas.
  if (const auto streep = rest.rfind('-'); streep != std::string_view::npos) {
    for (char c : rest.substr(0, streep)) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      uit.push_back(static_cast<char32_t>(c));
    }
    rest.remove_prefix(streep + 1);
  }
  constexpr std::uint64_t kGrens = 0x10FFFF;
  std::uint64_t n = 0x80, i = 0, bias = 72;
  for (std::size_t pos = 0; pos < rest.size();) {
    const std::uint64_t oud = i;
    std::uint64_t w = 1;
    for (std::uint64_t k = kGrond;; k += kGrond) {
      if (pos == rest.size()) return std::nullopt;
      const char c = ascii_klein(rest[pos++]);
      const std::uint64_t cijfer = is_ascii_letter(c) ? static_cast<std::uint64_t>(c - 'a')
                                   : is_ascii_cijfer(c) ? static_cast<std::uint64_t>(c - '0') + 26
                                                        : kGrond;
      if (cijfer >= kGrond) return std::nullopt;
      i += cijfer * w;
      const std::uint64_t t = k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
      if (i > kGrens * (uit.size() + 1) || cijfer < t) break;
      w *= kGrond - t;
      if (w > kGrens * (uit.size() + 1)) return std::nullopt;
    }
    if (i > kGrens * (uit.size() + 1)) return std::nullopt;
    bias = pas_aan(i - oud, uit.size() + 1, oud == 0);
    n += i / (uit.size() + 1);
    i %= uit.size() + 1;
    if (n > kGrens || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    uit.insert(uit.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    ++i;
  }
  icu::UnicodeString tekens;
  for (char32_t c : uit) tekens.append(static_cast<UChar32>(c));
  return als_utf8(tekens);
}

bool nog_onbekend(char32_t c) {
  const auto cp = static_cast<UChar32>(c);
  return u_charType(cp) == U_UNASSIGNED && !u_hasBinaryProperty(cp, UCHAR_NONCHARACTER_CODE_POINT);
}

std::string ace_label(std::string_view label) {
  std::vector<char32_t> tekens;
  for (std::size_t pos = 0; pos < label.size();) tekens.push_back(lees_scalar(label, pos));
  std::string uit;
  for (char32_t c : tekens) {
    if (c < 0x80) uit.push_back(static_cast<char>(c));
  }
  const std::size_t basis = uit.size();
  if (basis == tekens.size()) return uit;
  if (basis > 0) uit.push_back('-');
  // RFC 3492, section 6.3. 64 bits hold delta for any label of fewer than 2^40 scalars.
  const auto cijfer = [](std::uint64_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); };
  std::uint64_t n = 0x80, delta = 0, bias = 72, h = basis;
  while (h < tekens.size()) {
    std::uint64_t m = std::numeric_limits<std::uint64_t>::max();
    for (char32_t c : tekens) {
      if (c >= n) m = std::min<std::uint64_t>(m, c);
    }
    delta += (m - n) * (h + 1);
    n = m;
    for (char32_t c : tekens) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint64_t k = kGrond;; k += kGrond) {
        const std::uint64_t t = k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
        if (q < t) break;
        uit.push_back(cijfer(t + (q - t) % (kGrond - t)));
        q = (q - t) / (kGrond - t);
      }
      uit.push_back(cijfer(q));
      bias = pas_aan(delta, h + 1, h == basis);
      delta = 0;
      ++h;
    }
    ++delta;
    ++n;
  }
  return "xn--" + uit;
}

}  // namespace torvel
