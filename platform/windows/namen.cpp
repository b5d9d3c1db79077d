/*
 * Derives a program's id and display name from its path and description. exe_naam takes the
 * lower-cased last path part; schoon_app_naam drops control and trademark characters, the ASCII
 * trademark markers, extra white space and shortcut or executable suffixes, then cuts to 64;
 * weergavenaam falls back from the description to the stem to the raw executable name.
 */
#include "platform/windows/namen.h"

#include "kern/tekst.h"
#include "kern/unicode.h"

namespace torvel::windows {

namespace {

bool is_scheiding(char c) { return c == '\\' || c == '/'; }

bool is_stuurteken(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Control characters other than white space, and the signs ©, ® and ™, dropped.
std::string zonder_tekens(std::string_view s) {
  std::string uit;
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t begin = pos;
    const char32_t c = lees_scalar(s, pos);
    if (is_stuurteken(c) && !is_witruimte(c)) continue;
    if (c == 0xA9 || c == 0xAE || c == 0x2122) continue;
    // A U+FFFD read from a single byte cannot be the three-byte character itself, so its UTF-8
    // form is written instead of that byte; a real U+FFFD is copied as is.
    if (c == 0xFFFD && pos - begin == 1) {
      uit += "\xEF\xBF\xBD";
    } else {
      uit.append(s.substr(begin, pos - begin));
    }
  }
  return uit;
}

void verwijder_overal(std::string& s, std::string_view stuk) {
  for (auto p = s.find(stuk); p != std::string::npos; p = s.find(stuk, p)) s.erase(p, stuk.size());
}

// The words between runs of white space, joined by single spaces.
std::string enkele_spaties(std::string_view s) {
  std::string uit;
  std::size_t pos = 0;
  std::size_t woord = std::string_view::npos;
  // Adds the open word, if any, with one space before it unless it is the first, so leading,
  // trailing and repeated white space leave no trace.
  const auto sluit_woord = [&](std::size_t einde) {
    if (woord == std::string_view::npos) return;
    if (!uit.empty()) uit += ' ';
    uit.append(s.substr(woord, einde - woord));
    woord = std::string_view::npos;
  };
  while (pos < s.size()) {
    const std::size_t begin = pos;
    if (is_witruimte(lees_scalar(s, pos))) {
      sluit_woord(begin);
    } else if (woord == std::string_view::npos) {
      woord = begin;
    }
  }
  sluit_woord(s.size());
  return uit;
}

bool eindigt_ascii_zonder_case(std::string_view s, std::string_view einde) {
  return s.size() >= einde.size() && gelijk_ascii_zonder_case(s.substr(s.size() - einde.size()), einde);
}

}  // namespace

std::optional<std::string> exe_naam(std::string_view pad) {
  std::string_view s = trim(pad);
  while (!s.empty() && is_scheiding(s.back())) s.remove_suffix(1);
  const auto laatste = s.find_last_of("\\/");
  if (laatste != std::string_view::npos) s.remove_prefix(laatste + 1);
  s = trim(s);
  if (s.empty()) return std::nullopt;
  return klein_unicode(s);
}

std::string bestandsstam(std::string_view naam) {
  const auto punt = naam.rfind('.');
  // A dot at index 0 keeps ".profile" whole.
  if (punt == std::string_view::npos || punt == 0) return std::string(naam);
  return std::string(naam.substr(0, punt));
}

std::string schoon_app_naam(std::string_view naam) {
  std::string s = zonder_tekens(naam);
  for (std::string_view teken : {"(R)", "(r)", "(TM)", "(tm)", "(C)"}) verwijder_overal(s, teken);
  s = enkele_spaties(s);
  for (std::string_view achtervoegsel : {" - Snelkoppeling", " - Shortcut", ".lnk", ".exe"}) {
    // The strict > keeps a name that is only a suffix, like ".exe"; suffixes are tried once each,
    // in order, so "Foo.lnk.exe" ends as "Foo.lnk".
    if (s.size() > achtervoegsel.size() && eindigt_ascii_zonder_case(s, achtervoegsel)) {
      s.resize(s.size() - achtervoegsel.size());
    }
  }
  return std::string(trim(kort_af(trim(s), 64)));
}

std::string weergavenaam(const std::optional<std::string>& beschrijving, std::string_view exe) {
  if (beschrijving) {
    auto schoon = schoon_app_naam(*beschrijving);
    if (!schoon.empty()) return schoon;
  }
  auto stam = schoon_app_naam(bestandsstam(exe));
  if (!stam.empty()) return stam;
  return std::string(exe);
}

}  // namespace torvel::windows
