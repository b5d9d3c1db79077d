/*
 * Reads a semantic version strictly. lees_semver first cuts off build metadata at the first "+",
 * then cuts off a pre-release at the first "-" of what remains, and checks each part with
 * zijn_identificaties. It then splits the core at its first two dots and reads each number with
 * lees_getal. Any failing step makes the whole result empty; nothing is trimmed or guessed.
 */
#include "config/semver.h"

#include <charconv>

#include "kern/tekst.h"

namespace torvel {
namespace {

bool is_identificatieteken(char c) { return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '-'; }

bool alle_cijfers(std::string_view s) {
  for (char c : s) {
    if (!is_ascii_cijfer(c)) return false;
  }
  return true;
}

std::optional<std::uint64_t> lees_getal(std::string_view s) {
  // Leading zeros are refused except for "0" itself: "01" fails, "0" gives 0.
  if (s.empty() || !alle_cijfers(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t waarde = 0;
  const auto [eind, fout] = std::from_chars(s.data(), s.data() + s.size(), waarde);
  // from_chars reports result_out_of_range past the uint64 limit, so "18446744073709551616" fails
  // instead of wrapping.
  if (fout != std::errc() || eind != s.data() + s.size()) return std::nullopt;
  return waarde;
}

// Dot-separated identifiers, none empty; numeric ones of a pre-release have no leading zero.
bool zijn_identificaties(std::string_view s, bool voorversie) {
  if (s.empty()) return false;
  std::size_t begin = 0;
  while (true) {
    const std::size_t punt = s.find('.', begin);
    const std::string_view deel = s.substr(begin, punt == std::string_view::npos ? punt : punt - begin);
    if (deel.empty()) return false;
    for (char c : deel) {
      if (!is_identificatieteken(c)) return false;
    }
    // Only all-digit pre-release identifiers are checked for zeros, so build metadata such as
    // "0017" is accepted.
    if (voorversie && alle_cijfers(deel) && deel.size() > 1 && deel[0] == '0') return false;
    if (punt == std::string_view::npos) return true;
    begin = punt + 1;
  }
}

}  // namespace

std::optional<SemVersie> lees_semver(std::string_view tekst) {
  SemVersie v;
  // Build metadata is cut first so that a hyphen inside it, as in "1.0.0+a-b", is not taken as the
  // start of a pre-release.
  if (const std::size_t plus = tekst.find('+'); plus != std::string_view::npos) {
    v.bouw = std::string(tekst.substr(plus + 1));
    if (!zijn_identificaties(v.bouw, false)) return std::nullopt;
    tekst = tekst.substr(0, plus);
  }
  if (const std::size_t streep = tekst.find('-'); streep != std::string_view::npos) {
    v.voorversie = std::string(tekst.substr(streep + 1));
    if (!zijn_identificaties(v.voorversie, true)) return std::nullopt;
    tekst = tekst.substr(0, streep);
  }
  const std::size_t p1 = tekst.find('.');
  const std::size_t p2 = p1 == std::string_view::npos ? p1 : tekst.find('.', p1 + 1);
  // This also catches a missing first dot, because p2 then equals p1. "1.0" fails here, and so
  // does "-1.0.0", whose core is empty once "-1.0.0" is cut as a pre-release. An extra dot ends up
  // in the patch text and fails there.
  if (p2 == std::string_view::npos) return std::nullopt;
  const auto major = lees_getal(tekst.substr(0, p1));
  const auto minor = lees_getal(tekst.substr(p1 + 1, p2 - p1 - 1));
  const auto patch = lees_getal(tekst.substr(p2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

}  // namespace torvel
