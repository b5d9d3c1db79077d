// The largest full sync answer one group can cost the service: a group filled to every bound a
// group keeps (kern/vuurgrenzen.h: the seven registers at their sizes, the days a group keeps, with
// the largest numbers, and the fact ids an epoch remembers, each of the longest kept), in the
// SQLite store, whose file size is what a group at its bounds costs the disk. Measured: building
// the answer to a device that syncs from scratch, in the service's logic (without HTTP), and its
// size; beside it the same for a group with a year of ordinary days, what one new fact costs a
// group whose epoch remembers all the fact ids it may, and the WAL a wipe of a group at its bounds
// leaves. Beside them a group that a hundred thousand devices joined and left (half removed by the
// group's device, half leaving by themselves): the sync of that group and of another group in the
// same store, and the file, which keeps only the devices the group has now.
//
//   build/bench/torvel_bench --benchmark_filter='Dienst(Antwoord|EenFeit|Wis|KomenEnGaan)'

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <date/date.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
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

  explicit Vuur(const char* naam, std::filesystem::path map = std::filesystem::temp_directory_path())
      : bestand(map / fmt::format("torvel-bench-{}-{}.db", naam, ::getpid())) {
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
  state.counters["bestand_bytes"] = static_cast<double>(sqlite_bestandsgrootte(vuur.bestand));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const DienstAntwoord a = vuur.stuur("/v1/sync", R"({"versie":0,"tijdperk":0})");
    if (a.status != 200) state.SkipWithError("de sync mislukte");
    bytes = a.lichaam.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["antwoord_bytes"] = static_cast<double>(bytes);
  state.counters["wal_bytes"] = static_cast<double>(std::filesystem::file_size(vuur.bestand.string() + "-wal"));
}

// One more fact for a group whose epoch remembers all the ids it may (the oldest makes room), and
// for one that remembers none yet.
void BM_DienstEenFeitOpDeGrens(benchmark::State& state) {
  Vuur vuur("feiten");
  vuur.vul_dagen(date::sys_days{date::year{2025} / date::December / 14}, 0, 0, static_cast<int>(state.range(0)),
                 vuurgrens::kMaxFeitId);
  int n = 0;
  for (auto _ : state) vuur.sync({{"feiten", {{{"k", fmt::format("y:{}", n++)}, {"dag", "2025-12-14"}, {"r", 1}}}}});
}
BENCHMARK(BM_DienstEenFeitOpDeGrens)->Arg(0)->Arg(vuurgrens::kMaxFeitIds)->Unit(benchmark::kMillisecond);

// Every register at its size, every day a group keeps, every fact id an epoch remembers.
void vul_tot_de_grenzen(Vuur& vuur) {
  Json registers = Json::object();
  for (const auto& g : vuurgrens::kRegisters) {
    registers[std::string(g.naam)] = {{"w", {{"x", std::string(g.grootte - 8, 'a')}}}, {"b", 0}};
  }
  vuur.sync({{"registers", registers}});
  const date::sys_days eerste{date::year{1970} / date::January / 1};
  const int dagen = static_cast<int>(vuurgrens::kMaxDagen);
  vuur.vul_dagen(eerste, dagen, kI64Max, static_cast<int>(vuurgrens::kMaxFeitIds) - dagen, vuurgrens::kMaxFeitId);
}

void BM_DienstAntwoordVanEenVuurOpZijnGrenzen(benchmark::State& state) {
  Vuur vuur("grenzen");
  vul_tot_de_grenzen(vuur);
  meet(state, vuur);
  state.counters["dagen"] = static_cast<double>(vuurgrens::kMaxDagen);
}
BENCHMARK(BM_DienstAntwoordVanEenVuurOpZijnGrenzen)->Unit(benchmark::kMillisecond);

// A wipe of a group at its bounds drops its epoch in one transaction: the WAL it leaves.
void BM_DienstWisVanEenVuurOpZijnGrenzen(benchmark::State& state) {
  Vuur vuur("wis");
  vul_tot_de_grenzen(vuur);
  state.counters["bestand_bytes"] = static_cast<double>(sqlite_bestandsgrootte(vuur.bestand));
  for (auto _ : state) vuur.sync({{"wis", true}});
  state.counters["wal_bytes"] = static_cast<double>(std::filesystem::file_size(vuur.bestand.string() + "-wal"));
}
BENCHMARK(BM_DienstWisVanEenVuurOpZijnGrenzen)->Iterations(1)->Unit(benchmark::kMillisecond);

// The file lives in memory where the machine has a memory file system: four hundred thousand
// requests, each flushed to disk, would take the bench's time rather than what it measures.
std::filesystem::path geheugen_map() {
  std::error_code fout;
  return std::filesystem::is_directory("/dev/shm", fout) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
}

// A group that `keer` devices joined and left, each by a code; another group beside it in the store.
struct KomenEnGaan {
  Vuur vuur{"komen-gaan", geheugen_map()};
  std::string ander;
  std::uintmax_t bestandVoor = 0;

  explicit KomenEnGaan(int keer) {
    ander = Json::parse(vuur.stuur("/v1/vuur", R"({"naam":"Ander","platform":"windows"})").lichaam)["token"];
    bestandVoor = sqlite_bestandsgrootte(vuur.bestand);
    std::int64_t nu = kNu;
    auto post = [&](const std::string& pad, const Json& l, std::optional<std::string> token = {}) {
      const DienstAntwoord a = vuur.dienst->behandel({pad, std::move(token), l.dump(), "192.0.2.1", nu});
      if (a.status != 200) throw std::runtime_error(fmt::format("{}: {} {}", pad, a.status, a.lichaam));
      return Json::parse(a.lichaam);
    };
    for (int i = 0; i < keer; ++i) {
      nu += 60'000;
      const Json v = post("/v1/verzoek", {{"naam", "Telefoon"}, {"platform", "ios"}});
      post("/v1/verzoek/keur", {{"code", v["code"]}}, vuur.token);
      const Json k = post("/v1/verzoek/haal", {{"code", v["code"]}, {"geheim", v["geheim"]}});
      post("/v1/apparaat/weg", {{"apparaat", k["apparaat"]}}, i % 2 == 0 ? vuur.token : k["token"].get<std::string>());
    }
  }
};

void BM_DienstKomenEnGaan(benchmark::State& state) {
  KomenEnGaan k(static_cast<int>(state.range(0)));
  const bool zelf = state.range(1) == 0;
  const std::string token = zelf ? k.vuur.token : k.ander;
  for (auto _ : state) {
    const DienstAntwoord a = k.vuur.dienst->behandel({"/v1/sync", token, R"({"versie":0,"tijdperk":0})", "x", kNu});
    if (a.status != 200) state.SkipWithError("de sync mislukte");
  }
  state.counters["bestand_voor"] = static_cast<double>(k.bestandVoor);
  state.counters["bestand_na"] = static_cast<double>(sqlite_bestandsgrootte(k.vuur.bestand));
  state.SetLabel(zelf ? "de groep zelf" : "een andere groep");
}
BENCHMARK(BM_DienstKomenEnGaan)
    ->ArgsProduct({{0, 100'000}, {0, 1}})
    ->ArgNames({"keer", "ander"})
    ->Unit(benchmark::kMillisecond);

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
