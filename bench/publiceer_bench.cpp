#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/beeld.h"
#include "app/opdracht.h"
#include "app/publiceer.h"
#include "bench/grote_toestand.h"
#include "platform/schil/geheugen.h"

namespace torvel {
namespace {

constexpr Tijd kBankNu = 1'765'711'800'000;  // Sunday 2025-12-14 12:30 in Amsterdam

struct Bank {
  std::filesystem::path map;
  schil::GeheugenSchil schil = schil::maak_geheugen_schil();
  Toestand t;

  Bank(int dagen, int sites) : t(grote_toestand(dagen, sites, kBankNu)) {
    std::string sjabloon = (std::filesystem::temp_directory_path() / "torvel-bank-XXXXXX").string();
    map = ::mkdtemp(sjabloon.data());
    schil.app->beheer(std::make_shared<Bescherming>(map / "sleutel"));
    t.opslagPad = map / "torvel.json";
    t.reservePad = map / "logs/torvel.reserve.json";
  }
  ~Bank() { std::filesystem::remove_all(map); }
};

void dagen_en_sites(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dagen", "sites"})->ArgsProduct({{10, 365, 3650}, {0, 100, 2000}});
}

// The heartbeat's publish when nothing changed: nothing goes out.
void BM_publiceer_ongewijzigd(benchmark::State& state) {
  Bank b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  publiceer(b.schil.app, b.t, kBankNu);
  b.schil.lus.verwerk({});
  for (auto _ : state) {
    publiceer(b.schil.app, b.t, kBankNu);
    b.schil.lus.verwerk({});
  }
}
BENCHMARK(BM_publiceer_ongewijzigd)->Apply(dagen_en_sites);

// Every pass changes the credit: a new snapshot event and two atomic writes with their flushes.
void BM_publiceer_gewijzigd(benchmark::State& state) {
  Bank b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    ++b.t.kern.staat.tegoedSeconds;
    ++b.t.wijzigingen;  // as the shared state counts every write
    publiceer(b.schil.app, b.t, kBankNu);
    b.schil.lus.verwerk({});
  }
}
BENCHMARK(BM_publiceer_gewijzigd)->Apply(dagen_en_sites);

// The snapshot as the command `beeld` and a changed publish build it: record, document, text.
void BM_beeld(benchmark::State& state) {
  const Toestand t = grote_toestand(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), kBankNu);
  for (auto _ : state) {
    auto json = beeld_naar_json(maak_beeld(t, kBankNu, 0));
    benchmark::DoNotOptimize(json_tekst(*json));
  }
}
BENCHMARK(BM_beeld)->Apply(dagen_en_sites);

// The server's share of the command `beeld` when it built the snapshot for every call: the
// snapshot, the reply text and its check. For comparison with BM_beeld_opdracht.
void BM_beeld_antwoord(benchmark::State& state) {
  const Toestand t = grote_toestand(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), kBankNu);
  for (auto _ : state) {
    const AntwoordJson antwoord(std::move(*beeld_naar_json(maak_beeld(t, kBankNu, 0))));
    const std::string tekst = json_tekst(antwoord);
    benchmark::DoNotOptimize(Json::accept(tekst));
  }
}
BENCHMARK(BM_beeld_antwoord)->Apply(dagen_en_sites);

// The command `beeld` between two changes: the text the heartbeat's last publish sent.
void BM_beeld_opdracht(benchmark::State& state) {
  Bank b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  publiceer(b.schil.app, b.t, kBankNu);
  b.schil.lus.verwerk({});
  for (auto _ : state) benchmark::DoNotOptimize(beeld_tekst(b.t, kBankNu, 0));
}
BENCHMARK(BM_beeld_opdracht)->Apply(dagen_en_sites);

// The state file's text as a changed publish produces it.
void BM_bestand_tekst(benchmark::State& state) {
  const Toestand t = grote_toestand(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), kBankNu);
  const auto map = std::filesystem::temp_directory_path() / ("torvel-bank-sleutel-" + std::to_string(::getpid()));
  Bescherming bescherming(map / "sleutel");
  const Bestand bestand{t.kern.staat, t.bureaublad, t.boek, t.voorkeuren};
  for (auto _ : state) benchmark::DoNotOptimize(bestand_naar_json(bestand, bescherming));
  std::filesystem::remove_all(map);
}
BENCHMARK(BM_bestand_tekst)->Apply(dagen_en_sites);

}  // namespace
}  // namespace torvel
