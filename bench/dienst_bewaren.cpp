// What sources can make the sync service keep on disk, on the service's logic in-process with the
// SQLite store: the caller's address is given to it directly. Simulated time; every `stap` seconds
// each address makes as many new groups as it may and fills every group it has to its bounds
// (registers at their sizes, then a new day for every fact, then fact ids of the longest kept
// length), 1,000 facts a request. Syncs are never refused for storage, so what is kept grows with
// the groups a source may make. The database file (with its WAL) is measured at every whole hour.
//
//   torvel_dienst_bewaren <database> <hours> <addresses> [stap]
//
// One address: `torvel_dienst_bewaren /tmp/b.db 24 1`; one /24: `torvel_dienst_bewaren /tmp/b.db 1 256`.

#include <fmt/core.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <date/date.h>
#include <nlohmann/json.hpp>

#include "dienst/dienst.h"
#include "kern/kalender.h"
#include "kern/vuurgrenzen.h"

namespace {

using Json = nlohmann::json;
using namespace torvel;
using namespace torvel::dienst;

constexpr std::int64_t kNu = 1'765'711'800'000;

struct Vuur {
  std::string token;
  std::int64_t versie = 0;
  bool registers = false;
  std::int64_t feiten = 0;  // facts sent; the first kMaxDagen each bring a new day
};

std::uintmax_t grootte(const std::filesystem::path& db) {
  std::uintmax_t n = 0;
  for (const char* eind : {"", "-wal"}) {
    std::error_code fout;
    const auto g = std::filesystem::file_size(db.string() + eind, fout);
    if (!fout) n += g;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fmt::print(stderr, "gebruik: torvel_dienst_bewaren <database> <uren> <adressen> [stap]\n");
    return 2;
  }
  const std::filesystem::path bestand = argv[1];
  const int uren = std::atoi(argv[2]);
  const int adressen = std::atoi(argv[3]);
  const std::int64_t stap = argc > 4 ? std::atoi(argv[4]) : 10;
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
  Dienst d(open_sqlite_opslag(bestand));

  const date::sys_days eersteDag{date::year{1970} / date::January / 1};
  std::vector<std::vector<Vuur>> vuren(static_cast<std::size_t>(adressen));
  std::int64_t gevraagd = 0, bewaard = 0;
  const auto begin = std::chrono::steady_clock::now();
  const auto bron = [](int i) { return fmt::format("198.51.100.{}", i % 256); };

  for (std::int64_t s = 0; s <= std::int64_t{uren} * 3600; s += stap) {
    const std::int64_t nu = kNu + s * 1000;
    for (int a = 0; a < adressen; ++a) {
      for (;;) {
        const DienstAntwoord nieuw =
            d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", bron(a), nu});
        if (nieuw.status != 200) break;
        vuren[a].push_back({Json::parse(nieuw.lichaam)["token"]});
      }
      for (Vuur& v : vuren[a]) {
        for (;;) {
          Json l = {{"versie", v.versie}, {"tijdperk", 0}, {"feiten", Json::array()}};
          if (!v.registers) {
            l["registers"] = Json::object();
            for (const auto& g : vuurgrens::kRegisters) {
              l["registers"][std::string(g.naam)] = {{"w", std::string(g.grootte - 2, 'a')}, {"b", 0}};
            }
          } else {
            for (int i = 0; i < 1000 && v.feiten < vuurgrens::kMaxFeitIds; ++i, ++v.feiten) {
              std::string k = fmt::format("x:{}:", v.feiten);
              k.resize(vuurgrens::kMaxFeitId, 'f');
              Json f = {{"k", k}, {"tt", 1}, {"r", 1}};
              if (v.feiten < vuurgrens::kMaxDagen) f["dag"] = dag_sleutel(date::year_month_day(eersteDag + date::days(v.feiten)));
              l["feiten"].push_back(std::move(f));
            }
            if (l["feiten"].empty()) break;  // this group is at its bounds
          }
          ++gevraagd;
          const DienstAntwoord u = d.behandel({"/v1/sync", v.token, l.dump(), bron(a), nu});
          if (u.status != 200) {
            fmt::print(stderr, "onverwacht: {} {}\n", u.status, u.lichaam);
            return 1;
          }
          ++bewaard;
          v.registers = true;
          v.versie = Json::parse(u.lichaam)["versie"];
        }
      }
    }
    if (s % 3600 == 0 && s > 0) {
      std::size_t groepen = 0;
      for (const auto& v : vuren) groepen += v.size();
      fmt::print("na {:>2} uur: {:>14} bytes bewaard ({:.2f} GB), {} groepen, {} syncs bewaard ({:.0f} s)\n",
                 s / 3600, grootte(bestand), static_cast<double>(grootte(bestand)) / 1e9, groepen, bewaard,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
      std::fflush(stdout);
    }
  }
  (void)gevraagd;
  return 0;
}
