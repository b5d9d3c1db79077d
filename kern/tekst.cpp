/*
 * Handles UTF-8 text through lees_scalar, which decodes one scalar and moves the position past it.
 * Validation, counting, truncation, trimming and the white space checks all walk the text through
 * it. Because a malformed byte is replaced and skipped one byte at a time, each bad byte counts as
 * one character and a cut never falls inside a valid sequence. ASCII case folding and percent
 * decoding work byte by byte instead.
 */
#include "kern/tekst.h"
#include "kern/uittreksel.h"

namespace torvel {

// The caller must ensure pos < s.size(), because s[pos] is read unchecked. Every loop in this file
// tests that first.
char32_t lees_scalar(std::string_view s, std::size_t& pos) {
  constexpr char32_t kFout = 0xFFFD;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int lengte = 0;
  char32_t waarde = 0;
  char32_t minimum = 0;
  // The lead byte gives the length and payload bits. The minimum rejects overlong forms. For "é",
  // C3 A9: the payload is 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  if ((b0 & 0xE0) == 0xC0) {
    lengte = 2, waarde = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    lengte = 3, waarde = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    lengte = 4, waarde = b0 & 0x07, minimum = 0x10000;
  } else {
    // A stray continuation byte, or a lead byte of F8 or above.
    ++pos;
    return kFout;
  }
  // The sequence would run past the end of the text.
  if (pos + lengte > s.size()) {
    ++pos;
    return kFout;
  }
  for (int i = 1; i < lengte; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kFout;
    }
    waarde = (waarde << 6) | (b & 0x3F);
  }
  // This catches overlong forms such as C0 80 (0 < 0x80), values above U+10FFFF, and UTF-16
  // surrogates.
  if (waarde < minimum || waarde > 0x10FFFF || (waarde >= 0xD800 && waarde <= 0xDFFF)) {
    ++pos;
    return kFout;
  }
  pos += lengte;
  return waarde;
}

bool is_geldig_utf8(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t begin = pos;
    const char32_t c = lees_scalar(s, pos);
    // A real U+FFFD in the text takes three bytes; an error marker takes one.
    if (c == 0xFFFD && pos - begin == 1) return false;
  }
  return true;
}

std::size_t aantal_scalars(std::string_view s) {
  std::size_t pos = 0;
  std::size_t n = 0;
  while (pos < s.size()) {
    lees_scalar(s, pos);
    ++n;
  }
  return n;
}

std::string_view kort_af(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  // The position only moves forward by whole decoded steps, so the slice ends between scalars.
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) lees_scalar(s, pos);
  return s.substr(0, pos);
}

std::string uittreksel(std::string_view s) {
  const std::string_view begin = kort_af(s, kUittrekselTekens);
  // A text within the limit comes back unchanged, with no marker.
  if (begin.size() == s.size()) return std::string(s);
  // Appends an ellipsis and the full count of scalars in the original.
  return tekst("{}\u2026 ({} tekens)", begin, aantal_scalars(s));
}

bool is_witruimte(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      // Covers U+2000 through U+200A, the en quad to hair space range. U+200B, the zero-width
      // space, is excluded.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t pos = begin;
    // Skips leading white space one scalar at a time. begin stops at the first other scalar.
    if (!is_witruimte(lees_scalar(s, pos))) break;
    begin = pos;
  }
  std::size_t eind = begin;
  std::size_t pos = begin;
  while (pos < s.size()) {
    // eind stays just past the last non-white scalar, so trailing white space is left out. An
    // all-white text gives an empty slice.
    if (!is_witruimte(lees_scalar(s, pos))) eind = pos;
  }
  return s.substr(begin, eind - begin);
}

bool bevat_witruimte(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (is_witruimte(lees_scalar(s, pos))) return true;
  }
  return false;
}

char ascii_klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_klein(std::string_view s) {
  std::string uit(s);
  for (char& c : uit) c = ascii_klein(c);
  return uit;
}

bool gelijk_ascii_zonder_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_klein(a[i]) != ascii_klein(b[i])) return false;
  }
  return true;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_cijfer(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) {
  return is_ascii_cijfer(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string zonder_procenten(std::string_view s) {
  // Maps one hex digit to its value, either case. For example, 'B' gives 11.
  const auto waarde = [](char c) { return is_ascii_cijfer(c) ? c - '0' : ascii_klein(c) - 'a' + 10; };
  std::string uit;
  uit.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' needs two hex digits after it. Otherwise it is copied as an ordinary byte.
    if (s[i] == '%' && i + 2 < s.size() && is_ascii_hex(s[i + 1]) && is_ascii_hex(s[i + 2])) {
      // "%41" becomes 0x41. "%00" yields a NUL byte.
      uit.push_back(static_cast<char>(waarde(s[i + 1]) * 16 + waarde(s[i + 2])));
      i += 2;
    } else {
      uit.push_back(s[i]);
    }
  }
  return uit;
}

}  // namespace torvel
