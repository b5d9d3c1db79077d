// The largest full sync answer one group can cost the service: a group filled to every bound a
// group keeps (the seven registers at their sizes, a figure on every day the service accepts, with
// the largest numbers, and the fact ids an epoch remembers, each of the longest), in the SQLite
// store. Measured: building the answer to a device that syncs from scratch, in the service's logic
// (without HTTP), and its size; beside it the same for a group with a year of ordinary days, and
// what one new fact costs a group whose epoch remembers all the fact ids it may.
//
//   build/bench/torvel_bench --benchmark_filter=DienstAntwoord

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <date/date.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "dienst/dienst.h"
#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/vuurgrenzen.h"

namespace torvel::dienst {
namespace {

using Json = nlohmann::json;
constexpr std::int64_t kNu = 1'765'711'800'000;  // 2025-12-14

struct Vuur {
  std::filesystem::path bestand;
  std::unique_ptr<Dienst> dienst;
  std::string token;
  std::int64_t versie = 0;

  explicit Vuur(const char* naam)
      : bestand(std::filesystem::temp_directory_path() / fmt::format("torvel-bench-{}-{}.db", naam, ::getpid())) {
    weg();
    dienst = std::make_unique<Dienst>(open_sqlite_opslag(bestand));
    token = Json::parse(stuur("/v1/vuur", R"({"naam":"Laptop","platform":"windows"})").lichaam)["token"];
  }
  ~Vuur() {
    dienst.reset();
    weg();
  }
  void weg() {
    for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
  }
  DienstAntwoord stuur(const std::string& pad, const std::string& lichaam) {
    return dienst->behandel({pad, token, lichaam, "127.0.0.1", kNu});
  }
  void sync(Json l) {
    l["versie"] = versie;
    l["tijdperk"] = 0;
    const DienstAntwoord a = stuur("/v1/sync", l.dump());
    if (a.status != 200) throw std::runtime_error(fmt::format("vullen mislukt: {} {}", a.status, a.lichaam));
    versie = Json::parse(a.lichaam)["versie"];
  }
  // Facts for every day from `eerste` for `dagen` days, then `extra` facts without a day, in
  // requests of 1,000, each id `idLengte` characters long.
  void vul_dagen(date::sys_days eerste, int dagen, std::int64_t getal, int extra, std::size_t idLengte) {
    Json l = {{"feiten", Json::array()}};
    int n = 0;
    const auto feit = [&](std::optional<std::string> dag) {
      std::string k = fmt::format("x:{:08}:", n++);
      k.resize(std::max(idLengte, k.size()), 'f');
      Json f = {{"k", k}, {"dag", dag ? Json(*dag) : Json(nullptr)}, {"tt", 1}};
      if (dag) {
        for (const char* s : {"r", "a", "f", "e", "s", "sl"}) f[s] = getal;
      }
      l["feiten"].push_back(std::move(f));
      if (l["feiten"].size() == 1000) {
        sync(l);
        l["feiten"] = Json::array();
      }
    };
    for (int i = 0; i < dagen; ++i) feit(dag_sleutel(date::year_month_day(eerste + date::days(i))));
    for (int i = 0; i < extra; ++i) feit(std::nullopt);
    if (!l["feiten"].empty()) sync(l);
  }
};

void meet(benchmark::State& state, Vuur& vuur) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const DienstAntwoord a = vuur.stuur("/v1/sync", R"({"versie":0,"tijdperk":0})");
    if (a.status != 200) state.SkipWithError("de sync mislukte");
    bytes = a.lichaam.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["antwoord_bytes"] = static_cast<double>(bytes);
  state.counters["bestand_bytes"] = static_cast<double>(std::filesystem::file_size(vuur.bestand));
  state.counters["wal_bytes"] = static_cast<double>(std::filesystem::file_size(vuur.bestand.string() + "-wal"));
}

// One more fact for a group whose epoch remembers all the ids it may (the oldest makes room), and
// for one that remembers none yet.
void BM_DienstEenFeitOpDeGrens(benchmark::State& state) {
  Vuur vuur("feiten");
  vuur.vul_dagen(date::sys_days{date::year{2025} / date::December / 14}, 0, 0, static_cast<int>(state.range(0)), 100);
  int n = 0;
  for (auto _ : state) vuur.sync({{"feiten", {{{"k", fmt::format("y:{}", n++)}, {"dag", "2025-12-14"}, {"r", 1}}}}});
}
BENCHMARK(BM_DienstEenFeitOpDeGrens)->Arg(0)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DienstAntwoordVanEenVuurOpZijnGrenzen(benchmark::State& state) {
  Vuur vuur("grenzen");
  Json registers = Json::object();
  for (const vuurgrens::RegisterGrens& grens : vuurgrens::kRegisters) {
    registers[std::string(grens.naam)] = {{"w", {{"x", std::string(grens.grootte - 8, 'a')}}}, {"b", 0}};
  }
  vuur.sync({{"registers", registers}});
  const date::sys_days eerste{date::year{1970} / date::January / 1};
  const date::sys_days laatste = date::sys_days{date::year{2025} / date::December / 14} + date::days(366);
  const int dagen = static_cast<int>((laatste - eerste).count()) + 1;
  vuur.vul_dagen(eerste, dagen, kI64Max, 100'000 - dagen, 100);
  meet(state, vuur);
  state.counters["dagen"] = dagen;
}
BENCHMARK(BM_DienstAntwoordVanEenVuurOpZijnGrenzen)->Unit(benchmark::kMillisecond);

void BM_DienstAntwoordVanEenVuurMetEenJaar(benchmark::State& state) {
  Vuur vuur("jaar");
  vuur.sync({{"registers", {{"config", {{"w", {{"focusMinuten", 25}}}, {"b", 0}}}}}});
  vuur.vul_dagen(date::sys_days{date::year{2024} / date::December / 15}, 365, 25, 0, 20);
  meet(state, vuur);
  state.counters["dagen"] = 365;
}
BENCHMARK(BM_DienstAntwoordVanEenVuurMetEenJaar)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvel::dienst
