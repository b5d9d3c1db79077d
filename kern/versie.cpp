/*
 * Parses version texts of the form major.minor.patch with an optional "-" pre-release part and "+"
 * build part, and orders two parsed versions. lees_versie cuts off the build part at the first
 * '+', then the pre-release part at the first '-' of what remains, and reads the three numbers
 * last. Any malformed piece rejects the whole text. vergelijk_versies returns -1, 0 or 1 and never
 * looks at the build part.
 */
#include "kern/versie.h"

#include "kern/tekst.h"

namespace torvel {

namespace {

bool is_cijfers(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!is_ascii_cijfer(c)) return false;
  }
  return true;
}

bool is_numeriek_zonder_voorloopnul(std::string_view s) {
  // "0" passes, "007" does not.
  return is_cijfers(s) && (s.size() == 1 || s[0] != '0');
}

// None for empty text, a non-digit, a leading zero, or a value past 2^64-1 such as
// "18446744073709551616".
std::optional<std::uint64_t> lees_getal(std::string_view s) {
  if (!is_numeriek_zonder_voorloopnul(s)) return std::nullopt;
  std::uint64_t waarde = 0;
  for (char c : s) {
    const auto cijfer = static_cast<std::uint64_t>(c - '0');
    if (__builtin_mul_overflow(waarde, 10u, &waarde) || __builtin_add_overflow(waarde, cijfer, &waarde)) {
      return std::nullopt;
    }
  }
  return waarde;
}

// Dot-separated identifiers of letters, digits and "-"; pre-release numbers have no leading zero.
bool zijn_identificaties(std::string_view s, bool voorversie) {
  std::size_t begin = 0;
  while (true) {
    const auto punt = s.find('.', begin);
    const std::string_view deel = s.substr(begin, punt == std::string_view::npos ? punt : punt - begin);
    // An empty identifier, as in "1.0.0-" or "a..b", rejects the whole list.
    if (deel.empty()) return false;
    for (char c : deel) {
      if (!is_ascii_letter(c) && !is_ascii_cijfer(c) && c != '-') return false;
    }
    // Build identifiers may keep leading zeros ("+001"); numeric pre-release identifiers may not.
    if (voorversie && is_cijfers(deel) && !is_numeriek_zonder_voorloopnul(deel)) return false;
    if (punt == std::string_view::npos) return true;
    begin = punt + 1;
  }
}

int teken(auto a, auto b) { return a < b ? -1 : (a > b ? 1 : 0); }

// One pre-release identifier against another: numbers by value (no leading zeros, so the longer
// is the larger), numbers before words, words in ASCII order.
int vergelijk_identificatie(std::string_view a, std::string_view b) {
  const bool a_getal = is_cijfers(a);
  const bool b_getal = is_cijfers(b);
  if (a_getal && b_getal) {
    // Relies on lees_versie having refused leading zeros; with them, "01" would rank above "2".
    if (a.size() != b.size()) return teken(a.size(), b.size());
    return teken(a.compare(b), 0);
  }
  if (a_getal != b_getal) return a_getal ? -1 : 1;
  return teken(a.compare(b), 0);
}

}  // namespace

std::optional<Versie> lees_versie(std::string_view tekst) {
  Versie v;
  const auto plus = tekst.find('+');
  // Searching for '+' before '-' lets the build part hold a '-', as in "1.0.0+x-y".
  if (plus != std::string_view::npos) {
    v.bouw = std::string(tekst.substr(plus + 1));
    if (!zijn_identificaties(v.bouw, false)) return std::nullopt;
    tekst = tekst.substr(0, plus);
  }
  const auto streep = tekst.find('-');
  if (streep != std::string_view::npos) {
    v.voorversie = std::string(tekst.substr(streep + 1));
    if (!zijn_identificaties(v.voorversie, true)) return std::nullopt;
    tekst = tekst.substr(0, streep);
  }
  const auto punt1 = tekst.find('.');
  if (punt1 == std::string_view::npos) return std::nullopt;
  const auto punt2 = tekst.find('.', punt1 + 1);
  if (punt2 == std::string_view::npos) return std::nullopt;
  const auto major = lees_getal(tekst.substr(0, punt1));
  const auto minor = lees_getal(tekst.substr(punt1 + 1, punt2 - punt1 - 1));
  // A fourth dot ends up in the patch text and makes it fail, since '.' is not a digit.
  const auto patch = lees_getal(tekst.substr(punt2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

int vergelijk_versies(const Versie& a, const Versie& b) {
  if (a.major != b.major) return teken(a.major, b.major);
  if (a.minor != b.minor) return teken(a.minor, b.minor);
  if (a.patch != b.patch) return teken(a.patch, b.patch);
  // A version without a pre-release ranks above one with it: 1.0.0-alpha against 1.0.0 gives
  // teken(0, 1) = -1, and two empty ones give 0.
  if (a.voorversie.empty() || b.voorversie.empty()) {
    return teken(!a.voorversie.empty() ? 0 : 1, !b.voorversie.empty() ? 0 : 1);
  }
  std::string_view x = a.voorversie;
  std::string_view y = b.voorversie;
  while (true) {
    const auto px = x.find('.');
    const auto py = y.find('.');
    if (const int r = vergelijk_identificatie(x.substr(0, px), y.substr(0, py)); r != 0) return r;
    const bool x_op = px == std::string_view::npos;
    const bool y_op = py == std::string_view::npos;
    // For "alpha" against "alpha.1", x has ended and y has not, so teken(0, 1) = -1.
    if (x_op || y_op) return teken(!x_op, !y_op);  // the shorter list of equal heads comes first
    x = x.substr(px + 1);
    y = y.substr(py + 1);
  }
}

}  // namespace torvel
