// The sync service's guessing limits against many sources and networks, on the service's logic
// in-process: the caller's address is given to it directly, because loopback cannot reach
// thousands of IPv6 networks. Wrong look-ups of a code, statuses counted:
//
//   torvel_dienst_netten
//
// 1. 24,000 /64s of one /48, one look-up each; 24,000 /64s each in a /48 of its own.
// 2. 20,000 IPv4 sources, each in a /24 of its own, one look-up each, two rounds.
// 3. An hour of simulated time: 20,000 sources in as many /24s, each trying every minute until
//    it is refused; the wrong codes answered per minute, the rate a guesser with many sources gets.

#include <fmt/core.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "dienst/dienst.h"

namespace {

using torvel::dienst::Dienst;
using torvel::dienst::maak_geheugen_opslag;

constexpr std::int64_t kNu = 1'765'711'800'000;
constexpr const char* kFout = R"({"code":"ZZZZZZZZ"})";

unsigned bekijk(Dienst& d, const std::string& bron, std::int64_t nu) {
  return d.behandel({"/v1/verzoek/bekijk", {}, kFout, bron, nu}).status;
}

std::string v4(int i) { return fmt::format("10.{}.{}.1", i / 256 % 256, i % 256); }

void rondes(const char* wat, int bronnen, int aantal, const std::function<std::string(int)>& bron) {
  Dienst d(maak_geheugen_opslag());
  const auto begin = std::chrono::steady_clock::now();
  for (int r = 0; r < aantal; ++r) {
    std::map<unsigned, int> statussen;
    for (int i = 0; i < bronnen; ++i) ++statussen[bekijk(d, bron(i), kNu + r)];
    std::string uit;
    for (const auto& [status, n] : statussen) uit += fmt::format(" {} x {}", n, status);
    fmt::print("{}, ronde {}:{}\n", wat, r + 1, uit);
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  fmt::print("  ({:.0f} look-ups a second)\n", bronnen * aantal / s);
}

}  // namespace

int main() {
  rondes("24,000 /64s in one /48", 24'000, 1, [](int i) { return fmt::format("2001:db8:7:{:x}::1", i); });
  rondes("24,000 /64s, each in its own /48", 24'000, 1,
         [](int i) { return fmt::format("2001:db8:{:x}:1::1", i); });
  rondes("20,000 IPv4 sources, each in its own /24", 20'000, 2, v4);

  Dienst d(maak_geheugen_opslag());
  long long totaal = 0;
  for (int minuut = 0; minuut < 60; ++minuut) {
    long long goed = 0;
    const std::int64_t nu = kNu + minuut * 60'000LL;
    for (int i = 0; i < 20'000; ++i) {
      for (int j = 0; j < 20 && bekijk(d, v4(i), nu) == 404; ++j) ++goed;
    }
    totaal += goed;
    if (minuut < 3 || minuut % 15 == 14) fmt::print("minute {}: {} wrong codes answered\n", minuut + 1, goed);
  }
  fmt::print("an hour, 20,000 sources trying as fast as allowed: {} wrong codes answered\n", totaal);
}
