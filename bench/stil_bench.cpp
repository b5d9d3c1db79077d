// What the two threads that wake while the program idles cost per wake-up with a large state:
// one heartbeat (time step, publish, floating flame, progress, guard check) and one guard pass.
// The time stands still, so nothing changes between two wake-ups, as when nobody uses the program.

#include <benchmark/benchmark.h>

#include "app/blokkade/wachter.h"
#include "app/hartslag.h"
#include "app/opstelling.h"
#include "bench/grote_toestand.h"
#include "platform/nep/bureau.h"

namespace torvel {
namespace {

void stille_dagen_en_sites(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dagen", "sites"})->ArgsProduct({{10, 365, 3650}, {0, 2000}});
}

Toestand groot(const benchmark::State& state) {
  return grote_toestand(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), proef::kBegin);
}

void BM_hartslag_stil(benchmark::State& state) {
  proef::Opstelling o(groot(state));
  HartslagOpties opties;
  opties.slaap = [](std::chrono::milliseconds) {};
  opties.levensteken = [] { return std::uint64_t{0}; };  // no guard to look after
  Hartslag hartslag(o.app, opties);
  hartslag.slag();  // the first beat publishes and writes the file
  o.verwerk();
  for (auto _ : state) {
    hartslag.slag();
    o.verwerk();
  }
}
BENCHMARK(BM_hartslag_stil)->Apply(stille_dagen_en_sites);

// Locked by the opening times, with an ordinary app in front: the pass looks and leaves it be.
void BM_wachter_stil(benchmark::State& state) {
  proef::Opstelling o(groot(state));
  nep::Bureau bureau;
  o.app->beheer(std::make_shared<windows::Systeem>(bureau.systeem()));
  bureau.installeer("C:\\Apps\\tekst.exe", "Tekst");
  const std::uint32_t pid = bureau.processen->start("C:\\Apps\\tekst.exe");
  bureau.vensters->open(nep::NepVenster{.pid = pid, .titel = "Tekst"});
  o.gedeeld->tijdstap();
  WachterGeheugen geheugen;
  for (auto _ : state) wachter_slag(*o.app, geheugen);
}
BENCHMARK(BM_wachter_stil)->Apply(stille_dagen_en_sites);

// Locked by the opening times, with a locked app in front whose window will not minimise: every
// pass puts the shield in front of it again, and the heartbeat follows.
void BM_wachter_koppig(benchmark::State& state) {
  proef::Opstelling o(groot(state));
  nep::Bureau bureau;
  o.app->beheer(std::make_shared<windows::Systeem>(bureau.systeem()));
  bureau.installeer("C:\\Apps\\steam.exe", "Steam");
  const std::uint32_t pid = bureau.processen->start("C:\\Apps\\steam.exe");
  bureau.vensters->open(nep::NepVenster{.pid = pid, .titel = "Steam", .minimaliseren = nep::Minimaliseren::nooit});
  HartslagOpties opties;
  opties.slaap = [](std::chrono::milliseconds) {};
  opties.levensteken = [] { return std::uint64_t{0}; };
  Hartslag hartslag(o.app, opties);
  hartslag.slag();
  o.verwerk();
  WachterGeheugen geheugen;
  wachter_slag(*o.app, geheugen);
  for (auto _ : state) {
    wachter_slag(*o.app, geheugen);
    hartslag.slag();
    o.verwerk();
  }
  if (!o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel.has_value(); })) {
    state.SkipWithError("het schild staat niet voor de app");
  }
}
BENCHMARK(BM_wachter_koppig)->Apply(stille_dagen_en_sites);

}  // namespace
}  // namespace torvel
