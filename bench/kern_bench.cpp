#include <benchmark/benchmark.h>

#include "kern/kalender.h"
#include "kern/kern.h"
#include "kern/ronde.h"
#include "kern/schildtekst.h"
#include "kern/slot.h"

namespace {

using torvel::Tijd;

constexpr Tijd kMinuut = 60'000;
constexpr Tijd kMaandag = 1'774'256'400'000;  // 2026-03-23 10:00 in Amsterdam

// A core as the heartbeat finds it: a week of day figures, opening times, a burning round.
torvel::Kern volle_kern() {
  torvel::Kern k;
  k.zone = *torvel::Zone::genaamd("Europe/Amsterdam");
  k.toeval = [] { return std::uint64_t{42}; };
  for (int dag = 0; dag < 7; ++dag) {
    const Tijd t = kMaandag - dag * 24 * 60 * kMinuut;
    torvel::zet_dag_stats(k, t, torvel::DagStats{4, 1, 100, 40, 25, 2});
  }
  k.staat.config.tijdvakken = {{"a", {2, 3, 4, 5, 6}, 1080, 1320},
                               {"b", {1, 7}, 540, 1380},
                               {"c", {2}, 1320, 120}};
  k.staat.rondesGezien = {1, 2, 3, 4, 5, 6, 7, 8};
  torvel::ontsteek(k, kMaandag);
  k.uitgaand.clear();
  return k;
}

void BM_tik_met_brandende_ronde(benchmark::State& state) {
  torvel::Kern k = volle_kern();
  Tijd now = kMaandag;
  for (auto _ : state) {
    torvel::tik(k, now);
    benchmark::DoNotOptimize(k.staat);
    now = now + 1 >= *k.staat.roundEndsAt ? kMaandag : now + 1;
  }
}
BENCHMARK(BM_tik_met_brandende_ronde);

// The beat at which the round ends: the phase moves on, with its message and its notification.
void BM_tik_ronde_eindigt(benchmark::State& state) {
  torvel::Kern k = volle_kern();
  const torvel::Staat brandend = k.staat;
  const Tijd einde = *brandend.roundEndsAt;
  for (auto _ : state) {
    k.staat.phase = torvel::Fase::burning;
    k.staat.roundStartedAt = brandend.roundStartedAt;
    k.staat.roundEndsAt = einde;
    torvel::tik(k, einde);
    benchmark::DoNotOptimize(k.staat);
    k.uitgaand.clear();
  }
}
BENCHMARK(BM_tik_ronde_eindigt);

// Light, end by the time step, count: what one round costs the core, outbox drained as publish does.
void BM_hele_ronde(benchmark::State& state) {
  torvel::Kern k = volle_kern();
  torvel::tik(k, *k.staat.roundEndsAt);
  torvel::tel_ronde(k, *k.staat.roundEndsAt);
  std::int64_t i = 0;
  for (auto _ : state) {
    const Tijd start = kMaandag + (i++ % (7 * 48)) * 30 * kMinuut;  // stay within one week of days
    torvel::ontsteek(k, start);
    torvel::tik(k, start + 25 * kMinuut);
    torvel::tel_ronde(k, start + 25 * kMinuut);
    benchmark::DoNotOptimize(k.staat);
    k.uitgaand.clear();
    k.nieuweFeiten.clear();
  }
}
BENCHMARK(BM_hele_ronde);

// The guard and the snapshot ask for the lock reason in schema mode with opening times.
void BM_slot_reden_schema(benchmark::State& state) {
  torvel::Kern k = volle_kern();
  k.staat.config.slotModus = torvel::SlotModus::schema;
  torvel::doof(k, kMaandag);
  for (auto _ : state) benchmark::DoNotOptimize(torvel::slot_reden(k.staat, kMaandag, k.zone));
}
BENCHMARK(BM_slot_reden_schema);

void BM_schild_tekst_schema(benchmark::State& state) {
  torvel::Kern k = volle_kern();
  k.staat.config.slotModus = torvel::SlotModus::schema;
  torvel::doof(k, kMaandag);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        torvel::schild_tekst(k.staat, "YouTube", false, torvel::Bereik::altijd, true, kMaandag, k.zone));
  }
}
BENCHMARK(BM_schild_tekst_schema);

}  // namespace
