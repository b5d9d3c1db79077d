// What a build turn costs the service's bookkeeping, under its lock, with 20,000 sources: one
// request done and the next asked, with a device syncing beside a flood whose every request comes
// from a source not seen before (the /64s of one /48, or networks of their own), or from the 250
// addresses of one /24 in turn. The arguments: how many requests wait, and the table of those at
// rest.
//
//   build/bench/torvel_bench --benchmark_filter=Bouwbeurten

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dienst/begrenzer.h"
#include "dienst/verdeler.h"

namespace torvel::dienst {
namespace {

constexpr int kBronnen = 20'000;

std::vector<std::string> bronnen(int soort) {
  std::vector<std::string> uit;
  for (int n = 0; n < kBronnen; ++n) {
    if (soort == 0) uit.push_back(bron_sleutel(fmt::format("2001:db8:7:{:x}::1", n)));
    if (soort == 1) uit.push_back(fmt::format("10.{}.{}.1", n / 256, n % 256));
    if (soort == 2) uit.push_back(fmt::format("198.51.100.{}", 1 + n % 250));
  }
  return uit;
}

void BM_Bouwbeurten(benchmark::State& state) {
  const std::vector<std::string> vloed = bronnen(static_cast<int>(state.range(0)));
  const auto wachtend = static_cast<std::uint64_t>(state.range(1));
  Bouwbeurten beurten(static_cast<std::size_t>(state.range(2)));
  const std::string apparaat = "192.0.2.10";
  std::uint64_t volgende = 0;
  std::size_t n = 0;
  beurten.vraag(volgende++, apparaat);
  for (std::uint64_t i = 0; i < wachtend; ++i) beurten.vraag(volgende++, vloed[n++ % vloed.size()]);
  for (auto _ : state) {
    // One request done, one asked: every tenth the device's, the rest the flood's.
    benchmark::DoNotOptimize(beurten.klaar(60));
    const std::uint64_t verzoek = volgende++;
    beurten.vraag(verzoek, verzoek % 10 == 0 ? apparaat : vloed[n++ % vloed.size()]);
  }
  state.counters["bronnen"] = static_cast<double>(beurten.bronnen());
}
// Sorts: 0 fresh /64s of one /48, 1 fresh networks, 2 one /24 in turn.
BENCHMARK(BM_Bouwbeurten)
    ->ArgNames({"soort", "wachtend", "rustend"})
    ->ArgsProduct({{0, 1, 2}, {200}, {10'000}})
    ->Args({1, 2'000, 10'000})
    ->Args({1, 200, 100});

}  // namespace
}  // namespace torvel::dienst
