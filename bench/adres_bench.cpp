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

namespace {

// A name of `n` combining marks out of canonical order after one letter: the mapping's
// normalisation reorders such a run in quadratic time.
std::string tekens_door_elkaar(std::size_t n) {
  std::string naam = "a";
  for (std::size_t i = 0; i < n / 2; ++i) naam += "\u0315\u0300";
  return naam + ".example.org";
}

// A typed rule of 100,000 such marks: refused before it is mapped.
void BM_lange_regel(benchmark::State& state) {
  const std::string naam = tekens_door_elkaar(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(torvel::normaliseer_site(naam));
}
BENCHMARK(BM_lange_regel)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same host in a browser's bar: judged unmapped, in lower case, beyond the bound.
void BM_lang_adres(benchmark::State& state) {
  const std::string adres = "https://" + tekens_door_elkaar(static_cast<std::size_t>(state.range(0))) + "/";
  for (auto _ : state) benchmark::DoNotOptimize(torvel::ontleed_adres(adres));
}
BENCHMARK(BM_lang_adres)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// A stored list with such a rule, as it may arrive from the group: prepared on every device.
void BM_lange_regel_bereid(benchmark::State& state) {
  const std::vector<std::string> regels{tekens_door_elkaar(100'000), "youtube.com"};
  for (auto _ : state) benchmark::DoNotOptimize(torvel::bereid_regels(regels));
}
BENCHMARK(BM_lange_regel_bereid)->Unit(benchmark::kMicrosecond);

}  // namespace
