#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/publiceer.h"
#include "platform/schil/geheugen.h"

namespace torvel {
namespace {

struct Bank {
  std::filesystem::path map;
  schil::GeheugenSchil schil = schil::maak_geheugen_schil();
  Toestand t;

  Bank() {
    std::string sjabloon = (std::filesystem::temp_directory_path() / "torvel-bank-XXXXXX").string();
    map = ::mkdtemp(sjabloon.data());
    schil.app->beheer(std::make_shared<Bescherming>(map / "sleutel"));
    t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
    t.opslagPad = map / "torvel.json";
    t.reservePad = map / "logs/torvel.reserve.json";
    t.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
    for (int i = 1; i <= 28; ++i) t.kern.staat.stats[tekst_dag(i)] = DagStats{i % 5, 0, 25 * (i % 5), 10, 0, 0};
  }
  ~Bank() { std::filesystem::remove_all(map); }
  static std::string tekst_dag(int i) { return "2025-11-" + std::string(i < 10 ? "0" : "") + std::to_string(i); }
};

// Nothing changed: the snapshot and the file text are built and compared, nothing goes out.
void BM_publiceer_ongewijzigd(benchmark::State& state) {
  Bank b;
  const Tijd nu = 1'765'711'800'000;
  publiceer(b.schil.app, b.t, nu);
  for (auto _ : state) {
    publiceer(b.schil.app, b.t, nu);
    b.schil.lus.verwerk({});
  }
}
BENCHMARK(BM_publiceer_ongewijzigd);

// Every pass changes the credit: a new snapshot event and two atomic writes with their flushes.
void BM_publiceer_gewijzigd(benchmark::State& state) {
  Bank b;
  const Tijd nu = 1'765'711'800'000;
  for (auto _ : state) {
    ++b.t.kern.staat.tegoedSeconds;
    publiceer(b.schil.app, b.t, nu);
    b.schil.lus.verwerk({});
  }
}
BENCHMARK(BM_publiceer_gewijzigd);

}  // namespace
}  // namespace torvel
