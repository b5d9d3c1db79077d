// One sync round trip of a device whose group holds a year of day figures: the request, the
// service's full answer over loopback HTTP (SQLite store) and the merge into the local state.

#include <benchmark/benchmark.h>

#include "app/sync/sync_testhulp.h"
#include "kern/kalender.h"

namespace torvel {
namespace {

void BM_SyncRondreisMetEenJaarDagcijfers(benchmark::State& state) {
  TestMap map;
  proef::ProefDienst dienst(dienst::open_sqlite_opslag(map / "dienst.db"),
                            dienst::ServerInstellingen{.logboek = false});
  // One device fills the group with a year of days.
  proef::ProefApparaat bron(dienst.adres());
  const Koppeling eerste = proef::maak_vuur(*bron.net(), "Laptop");
  bron.koppel(eerste);
  bron.zet([](Toestand& t) {
    for (int i = 0; i < 365; ++i) {
      const std::string dag = dag_sleutel_van(t.kern.zone, proef::kNu - std::int64_t{i} * 86'400'000);
      t.boek.wachtrij.push_back(Feit{.k = "b:laptop:" + dag, .dag = dag, .r = 4, .a = 1, .f = 100, .e = 40, .s = 10,
                                     .sl = 1, .tg = 60, .tt = 4});
    }
  });
  bron.tot_bij();

  proef::ProefApparaat apparaat(dienst.adres());
  const Koppeling tweede = proef::sluit_aan(*apparaat.net(), eerste, "Desktop");
  for (auto _ : state) {
    state.PauseTiming();
    apparaat.koppel(tweede);  // a fresh book: the service answers with every day
    state.ResumeTiming();
    if (apparaat.ronde() != SyncAfloop::gedaan) state.SkipWithError("de sync mislukte");
  }
  state.counters["dagen"] = static_cast<double>(apparaat.staat().stats.size());
}
BENCHMARK(BM_SyncRondreisMetEenJaarDagcijfers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel
