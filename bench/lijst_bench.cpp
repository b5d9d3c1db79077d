// What a long block list costs the program in a device group and outside one: adding one site
// and removing one through the command's own dispatch, with the publish step after it (snapshot,
// state file, and in a group the comparison with the group's list), and the heartbeat's publish
// while a changed list waits for the service. With 3, 10,000, 100,000 and 1,000,000 sites.
// Process CPU time, since a command runs on the task runtime's threads; the counters give the
// process's resident memory after the run (rss_MB) and at its highest (piek_MB).
//
//   build/bench/torvel_bench --benchmark_filter='BM_site_(erbij|weg)'

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/geheim.h"
#include "app/gedeeld.h"
#include "app/publiceer.h"
#include "app/verdeling.h"
#include "bench/grote_toestand.h"
#include "kern/sectie.h"
#include "kern/syncverzoek.h"
#include "platform/schil/geheugen.h"

namespace torvel {
namespace {

constexpr Tijd kNu = 1'765'711'800'000;  // Sunday 2025-12-14 12:30 in Amsterdam

// The program's shared state with a year of figures and `sites` sites, its publish step connected.
// In a group, the group last agreed on the list as it stands, so the first change waits to be sent.
struct Programma {
  std::filesystem::path map;
  schil::GeheugenSchil schil = schil::maak_geheugen_schil({.taken = {2, 4}});
  std::shared_ptr<Gedeeld> gedeeld;

  Programma(int sites, bool inVuur) {
    std::string sjabloon = (std::filesystem::temp_directory_path() / "torvel-lijst-XXXXXX").string();
    map = ::mkdtemp(sjabloon.data());
    Toestand t = grote_toestand(365, sites, kNu);
    t.opslagPad = map / "torvel.json";
    if (inVuur) {
      t.boek.koppeling = Koppeling{"vuur", "apparaat", "token"};
      // Every section as the group last agreed on it, as on a device that synced: a section without
      // a base waits to be sent too, and being the first one checked, it would hide the list's cost.
      for (const std::string_view naam : kSecties) {
        const Json waarde = *sectie_waarde(naam, t.kern.staat, t.bureaublad, app_klok().nu());
        t.boek.basis[std::string(naam)] = Basis{waarde, 1};
        t.boek.ruw[std::string(naam)] = waarde;
      }
      t.boek.wachtrij.clear();  // nothing else waits: the list alone
    }
    schil.app->beheer(std::make_shared<Bescherming>(map / "sleutel"));
    gedeeld = std::make_shared<Gedeeld>(std::move(t));
    schil.app->beheer(gedeeld);
    verbind_publiceer(*gedeeld, schil.app);
    // The first change writes the whole state file and works the list out once: the start's
    // cost, not a change's.
    roep("sites_erbij", R"({"invoer":["opwarmen.nl"]})");
    const std::size_t aantal = gedeeld->lees([](const Toestand& t, Tijd) { return t.bureaublad.sites.size(); });
    if (aantal != static_cast<std::size_t>(sites) + 1) {
      std::cerr << "de lijst van " << sites << " sites is niet opgebouwd: " << aantal << " sites\n";
      std::exit(1);
    }
  }
  ~Programma() {
    gedeeld->zet_publiceer({});
    std::filesystem::remove_all(map);
  }

  void roep(std::string naam, std::string argumenten) {
    std::promise<bool> klaar;
    verdeel_opdracht(schil.app, std::move(naam), std::move(argumenten),
                     [&klaar](bool gelukt, std::string) { klaar.set_value(gelukt); });
    if (!klaar.get_future().get()) {
      std::cerr << "opdracht " << naam << " geweigerd\n";
      std::exit(1);
    }
    schil.lus.verwerk({});
  }
};

// The process's resident memory now and at its highest, in MB, from /proc/self/status.
void noteer_geheugen(benchmark::State& state) {
  std::ifstream in("/proc/self/status");
  std::string regel;
  while (std::getline(in, regel)) {
    const auto kb = [&] { return std::strtod(regel.c_str() + regel.find(':') + 1, nullptr) / 1024.0; };
    if (regel.starts_with("VmRSS:")) state.counters["rss_MB"] = kb();
    if (regel.starts_with("VmHWM:")) state.counters["piek_MB"] = kb();
  }
}

void sites_en_vuur(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sites", "vuur"})->ArgsProduct({{3, 10'000, 100'000, 1'000'000}, {0, 1}});
  b->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

// One site added, as the lock screen adds a typed address.
void BM_site_erbij(benchmark::State& state) {
  Programma p(static_cast<int>(state.range(0)), state.range(1) != 0);
  int n = 0;
  for (auto _ : state) p.roep("sites_erbij", R"({"invoer":["erbij-)" + std::to_string(n++) + R"(.nl"]})");
  noteer_geheugen(state);
}
BENCHMARK(BM_site_erbij)->Apply(sites_en_vuur);

// One site removed, as the lock screen removes a row: each time the next of the list's own sites,
// which is put back at the end untimed, so the list keeps its length.
void BM_site_weg(benchmark::State& state) {
  const int sites = static_cast<int>(state.range(0));
  Programma p(sites, state.range(1) != 0);
  int n = 0;
  for (auto _ : state) {
    const std::string site = "site-" + std::to_string(n++ % sites) + ".example.com/pad";
    p.roep("sites_weg", R"({"sites":[")" + site + R"("]})");
    state.PauseTiming();
    p.roep("sites_erbij", R"({"invoer":[")" + site + R"("]})");
    state.ResumeTiming();
  }
  noteer_geheugen(state);
}
BENCHMARK(BM_site_weg)->Apply(sites_en_vuur);

// The heartbeat's time step and publish while the list changed here waits for the service (in a
// group), or with nothing to send (in none).
void BM_hartslag_met_wachtende_lijst(benchmark::State& state) {
  Programma p(static_cast<int>(state.range(0)), state.range(1) != 0);
  p.roep("sites_erbij", R"({"invoer":["erbij.nl"]})");
  if (state.range(1) != 0) {
    // The list alone waits, as on a device that has not yet reached the service.
    const auto wachtend = p.gedeeld->lees(
        [](const Toestand& t, Tijd nu) { return gewijzigde_secties(t.boek, t.kern.staat, t.bureaublad, nu); });
    if (wachtend != std::vector<std::string_view>{"bureaublad"}) state.SkipWithError("niet alleen de lijst wacht");
  }
  for (auto _ : state) {
    p.gedeeld->tijdstap();
    p.schil.lus.verwerk({});
  }
}
BENCHMARK(BM_hartslag_met_wachtende_lijst)->Apply(sites_en_vuur);

}  // namespace
}  // namespace torvel
