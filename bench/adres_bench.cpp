#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kern/adres.h"

namespace {

void BM_ontleed_en_pas(benchmark::State& state) {
  const char* regels[] = {"youtube.com/shorts", "reddit.com", "news.ycombinator.com", "x.com"};
  for (auto _ : state) {
    auto adres = torvel::ontleed_adres("https://www.YouTube.com:443/Shorts/abc?x=1#y");
    bool past = false;
    for (const char* regel : regels) past |= torvel::site_past(regel, *adres);
    benchmark::DoNotOptimize(past);
  }
}
BENCHMARK(BM_ontleed_en_pas);

// A long block list, every second rule an international name.
std::vector<std::string> lange_lijst() {
  std::vector<std::string> regels;
  for (int i = 0; i < 2'000; ++i) {
    regels.push_back((i % 2 == 0 ? "site-" : "bücher-") + std::to_string(i) + ".example.com/pad");
  }
  return regels;
}

// What the guard pays once after the list changed.
void BM_bereid_lange_lijst(benchmark::State& state) {
  const auto regels = lange_lijst();
  for (auto _ : state) benchmark::DoNotOptimize(torvel::bereid_regels(regels));
}
BENCHMARK(BM_bereid_lange_lijst);

// What the guard pays each pass: one shown address, with an international name, against the list.
void BM_adres_tegen_lange_lijst(benchmark::State& state) {
  const auto regels = torvel::bereid_regels(lange_lijst());
  for (auto _ : state) {
    const auto adres = torvel::ontleed_adres("https://münchen.de/straat");
    bool past = false;
    for (const auto& regel : regels) past |= torvel::site_past(regel, *adres);
    benchmark::DoNotOptimize(past);
  }
}
BENCHMARK(BM_adres_tegen_lange_lijst);

}  // namespace
