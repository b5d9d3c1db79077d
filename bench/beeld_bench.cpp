/*
 * Measures the cost of building the snapshot of a state with a year of daily figures and writing
 * it as JSON text, per iteration.
 */
#include <benchmark/benchmark.h>

#include "app/beeld.h"
#include "kern/kalender.h"

namespace torvel {
namespace {

void BM_beeld_jaar_aan_dagen(benchmark::State& state) {
  Toestand t;
  t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
  const Tijd nu = 1'765'711'800'000;
  const Datum vandaag = lokale_datum(t.kern.zone, nu);
  for (int i = 0; i < 365; ++i) {
    // Days run back from today, and the first figure cycles 0 to 6, so days 0, 7, 14 and so on get
    // 0.
    t.kern.staat.stats[dag_sleutel(*dagen_verder(vandaag, -i))] = DagStats{i % 7, 1, 25 * (i % 7), 10, 5, 1};
  }
  t.kern.staat.config.slotModus = SlotModus::schema;
  t.kern.staat.config.tijdvakken = {Tijdvak{"a", {1, 2, 3, 4, 5, 6, 7}, 1140, 1320}};
  for (auto _ : state) {
    auto json = beeld_naar_json(maak_beeld(t, nu, 0));
    benchmark::DoNotOptimize(json_tekst(*json));
  }
}
BENCHMARK(BM_beeld_jaar_aan_dagen);

}  // namespace
}  // namespace torvel
