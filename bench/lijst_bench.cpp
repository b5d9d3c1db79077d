// What a long block list costs the program in a device group and outside one: adding one site
// through the command's own dispatch, with the publish step after it (snapshot, state file, and in
// a group the comparison with the group's list), and the heartbeat's publish while a changed list
// waits for the service. With 3, 10,000 and 100,000 sites. Process CPU time, since a command runs
// on the task runtime's threads.

#include <benchmark/benchmark.h>

#include <cstdlib>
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
  }
  ~Programma() {
    gedeeld->zet_publiceer({});
    std::filesystem::remove_all(map);
  }

  void roep(std::string naam, std::string argumenten) {
    std::promise<bool> klaar;
    verdeel_opdracht(schil.app, std::move(naam), std::move(argumenten),
                     [&klaar](bool gelukt, std::string) { klaar.set_value(gelukt); });
    if (!klaar.get_future().get()) std::abort();
    schil.lus.verwerk({});
  }
};

void sites_en_vuur(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sites", "vuur"})->ArgsProduct({{3, 10'000, 100'000}, {0, 1}});
  b->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
}

// One site added, as the lock screen adds a typed address.
void BM_site_erbij(benchmark::State& state) {
  Programma p(static_cast<int>(state.range(0)), state.range(1) != 0);
  int n = 0;
  for (auto _ : state) p.roep("sites_erbij", R"({"invoer":["erbij-)" + std::to_string(n++) + R"(.nl"]})");
}
BENCHMARK(BM_site_erbij)->Apply(sites_en_vuur);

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
