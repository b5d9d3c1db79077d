#include <benchmark/benchmark.h>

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

}  // namespace
