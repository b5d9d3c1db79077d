/*
 * Turns the monitor setting text into Monitor values and rejects the whole setting when any part
 * fails. lees_monitoren splits on commas and hands each trimmed part to lees_monitor, which takes
 * off the scale after '@', splits the area from the work area at ':', and reads each rectangle
 * with lees_rechthoek, which is built on lees_getal. Monitors are named by their place in the
 * list.
 */
#include "platform/schil/monitoren.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "kern/tekst.h"

namespace torvel::schil {
namespace {

// These bounds keep every accepted size and position inside the int32 and uint32 fields of
// Rechthoek, so the casts below cannot wrap.
constexpr std::int64_t kMaxMaat = 100'000;
constexpr std::int64_t kMaxPlek = 1'000'000;

// Reads a whole number from the front of s and moves s past it.
std::optional<std::int64_t> lees_getal(std::string_view& s, bool met_teken) {
  bool negatief = false;
  if (met_teken) {
    if (s.empty() || (s[0] != '+' && s[0] != '-')) return std::nullopt;
    negatief = s[0] == '-';
    s.remove_prefix(1);
  }
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars reads a '-' of its own, so v < 0 refuses a second sign: "--5" drops the first '-',
  // parses -5 and fails. An empty or non-digit start leaves p where it was and fails too.
  if (ec != std::errc{} || p == s.data() || v < 0) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return negatief ? -v : v;
}

std::optional<Rechthoek> lees_rechthoek(std::string_view s) {
  auto b = lees_getal(s, false);
  // "1920x1080+2560+0" reads b 1920, then h 1080 after the lowercase 'x', and then x 2560 and y 0
  // with nothing left over.
  if (!b || s.empty() || s[0] != 'x') return std::nullopt;
  s.remove_prefix(1);
  auto h = lees_getal(s, false);
  if (!h || *b < 1 || *h < 1 || *b > kMaxMaat || *h > kMaxMaat) return std::nullopt;
  std::int64_t x = 0, y = 0;
  if (!s.empty()) {
    auto px = lees_getal(s, true);
    auto py = lees_getal(s, true);
    if (!px || !py || !s.empty() || std::llabs(*px) > kMaxPlek || std::llabs(*py) > kMaxPlek) {
      return std::nullopt;
    }
    x = *px;
    y = *py;
  }
  return Rechthoek{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)},
                   {static_cast<std::uint32_t>(*b), static_cast<std::uint32_t>(*h)}};
}

bool ligt_in(const Rechthoek& binnen, const Rechthoek& buiten) {
  // Widening to int64 lets a position and a uint32 size be added without wrap-around.
  const std::int64_t bx = buiten.positie.x, by = buiten.positie.y;
  const std::int64_t ix = binnen.positie.x, iy = binnen.positie.y;
  return ix >= bx && iy >= by && ix + binnen.grootte.breedte <= bx + buiten.grootte.breedte &&
         iy + binnen.grootte.hoogte <= by + buiten.grootte.hoogte;
}

std::optional<Monitor> lees_monitor(std::string_view s) {
  Monitor m;
  if (auto at = s.find('@'); at != std::string_view::npos) {
    const std::string_view schaal = s.substr(at + 1);
    double v = 0;
    // The scale must fill everything after '@', so "1.5x" or a bare "@" fails.
    auto [p, ec] = std::from_chars(schaal.data(), schaal.data() + schaal.size(), v);
    if (ec != std::errc{} || p != schaal.data() + schaal.size() || !std::isfinite(v) || v <= 0 ||
        v > 10) {
      return std::nullopt;
    }
    m.schaal = v;
    s = s.substr(0, at);
  }
  const auto dubbelepunt = s.find(':');
  auto gebied = lees_rechthoek(s.substr(0, dubbelepunt));
  if (!gebied) return std::nullopt;
  m.gebied = *gebied;
  m.werkgebied = *gebied;
  if (dubbelepunt != std::string_view::npos) {
    auto werk = lees_rechthoek(s.substr(dubbelepunt + 1));
    if (!werk) return std::nullopt;
    // A work area written without a place starts where its monitor does.
    if (s.substr(dubbelepunt + 1).find_first_of("+-") == std::string_view::npos) {
      werk->positie = gebied->positie;
    }
    // The check runs after the move, so in "1920x1080+2560+0:1920x1040" the work area sits at
    // 2560,0 and fits.
    if (!ligt_in(*werk, *gebied)) return std::nullopt;
    m.werkgebied = *werk;
  }
  return m;
}

}  // namespace

std::vector<Monitor> standaard_monitoren() {
  return {Monitor{"scherm 1", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0}};
}

Resultaat<std::vector<Monitor>> lees_monitoren(std::string_view instelling) {
  std::vector<Monitor> uit;
  std::string_view rest = trim(instelling);
  while (true) {
    const auto komma = rest.find(',');
    // Each part is trimmed separately, so spaces after commas are allowed. An empty setting or a
    // trailing comma gives an empty part, which fails to read.
    const std::string_view deel = trim(rest.substr(0, komma));
    auto m = lees_monitor(deel);
    if (!m) return Fout{tekst("monitorinstelling onleesbaar bij \"{}\"", deel)};
    m->naam = tekst("scherm {}", uit.size() + 1);
    uit.push_back(std::move(*m));
    if (komma == std::string_view::npos) break;
    rest = rest.substr(komma + 1);
  }
  return uit;
}

}  // namespace torvel::schil
