// What the two threads that wake while the program idles cost per wake-up with a large state:
// one heartbeat (time step, publish, floating flame, progress, guard check) and one guard pass.
// The time stands still, so nothing changes between two wake-ups, as when nobody uses the program.

#include <benchmark/benchmark.h>

#include "app/blokkade/wachter.h"
#include "app/hartslag.h"
#include "app/opstelling.h"
#include "bench/grote_toestand.h"
#include "kern/sectie.h"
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

// A device in a group whose settings stay on it (1,200 opening times of its own, past what the
// group keeps) while the group's settings, as last received, keep the vault closed: every beat and
// every guard pass also weighs the group's settings.
Toestand blijft_hier(const benchmark::State& state) {
  Toestand t = groot(state);
  Staat& s = t.kern.staat;
  s.config.tijdvakken.clear();
  for (int i = 0; i < 1200; ++i) {
    const auto dag = static_cast<std::uint8_t>(1 + i % 7);
    s.config.tijdvakken.push_back(
        Tijdvak{"openingstijd-0000-0000-0000-" + std::to_string(100000 + i), {dag}, i % 1400, i % 1400 + 30});
  }
  Staat groep = s;
  groep.config.tijdvakken = {Tijdvak{"avond", {1, 2, 3, 4, 5, 6, 7}, 1140, 1320}};
  groep.config.uitweg = Uitweg::kluis;
  t.boek.koppeling = Koppeling{"vuur", "apparaat", "token"};
  const auto waarde = sectie_waarde("config", groep, t.bureaublad, proef::kBegin);
  const auto eigen = sectie_waarde("config", s, t.bureaublad, proef::kBegin);
  t.boek.basis["config"] = Basis{*waarde, 7};
  t.boek.hierGebleven["config"] = *eigen;
  return t;
}

bool blijven_hier(proef::Opstelling& o) {
  return o.gedeeld->lees([](const Toestand& t, Tijd) { return t.boek.hierGebleven.contains("config"); });
}

void BM_hartslag_stil_blijft_hier(benchmark::State& state) {
  proef::Opstelling o(blijft_hier(state));
  HartslagOpties opties;
  opties.slaap = [](std::chrono::milliseconds) {};
  opties.levensteken = [] { return std::uint64_t{0}; };
  Hartslag hartslag(o.app, opties);
  hartslag.slag();
  o.verwerk();
  for (auto _ : state) {
    hartslag.slag();
    o.verwerk();
  }
  if (!blijven_hier(o)) state.SkipWithError("de instellingen bleven niet op dit apparaat");
}
BENCHMARK(BM_hartslag_stil_blijft_hier)->Apply(stille_dagen_en_sites);

void BM_wachter_stil_blijft_hier(benchmark::State& state) {
  proef::Opstelling o(blijft_hier(state));
  nep::Bureau bureau;
  o.app->beheer(std::make_shared<windows::Systeem>(bureau.systeem()));
  bureau.installeer("C:\\Apps\\tekst.exe", "Tekst");
  const std::uint32_t pid = bureau.processen->start("C:\\Apps\\tekst.exe");
  bureau.vensters->open(nep::NepVenster{.pid = pid, .titel = "Tekst"});
  o.gedeeld->tijdstap();
  WachterGeheugen geheugen;
  for (auto _ : state) wachter_slag(*o.app, geheugen);
  if (!blijven_hier(o)) state.SkipWithError("de instellingen bleven niet op dit apparaat");
}
BENCHMARK(BM_wachter_stil_blijft_hier)->Apply(stille_dagen_en_sites);

}  // namespace
}  // namespace torvel
