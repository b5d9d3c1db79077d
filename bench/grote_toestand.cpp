/*
 * Builds a long-time user's state in memory and writes it as the program's state file.
 * schrijf_grote_staat takes the current time, lets grote_toestand fill figures, sites and apps
 * around that day, then serializes the state, protecting its lock secret, and saves it atomically.
 */
#include "bench/grote_toestand.h"

#include <chrono>
#include <string>

#include "app/bestand.h"
#include "app/geheim.h"
#include "app/opslag.h"
#include "kern/kalender.h"

namespace torvel {

Toestand grote_toestand(int dagen, int sites, Tijd nu, int apps) {
  Toestand t;
  t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
  t.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  Staat& s = t.kern.staat;
  const Datum vandaag = lokale_datum(t.kern.zone, nu);
  for (int i = 0; i < dagen; ++i) {
    const auto dag = dagen_verder(vandaag, -i);
    // A day that cannot be reached ends the history early, with fewer days than asked.
    if (!dag) break;
    // Rounds run 1 to 6 and are never 0, so the streak spans every day. For i = 7: 2 rounds,
    // second figure 0, 50, 20, 5, 1.
    const std::int64_t rondes = 1 + i % 6;
    const DagStats figuren{rondes, i % 3 == 0 ? 1 : 0, 25 * rondes, 10 * rondes, 5, i % 2};
    s.stats[dag_sleutel(*dag)] = figuren;
    t.boek.server.dagen[dag_sleutel(*dag)] = figuren;
  }
  s.totalRounds = 3 * static_cast<std::int64_t>(dagen);
  s.tegoedSeconds = 1230;
  s.config.slotModus = SlotModus::schema;
  s.config.tijdvakken = {Tijdvak{"avond", {1, 2, 3, 4, 5, 6, 7}, 1140, 1320}};
  for (int i = 0; i < sites; ++i) t.bureaublad.sites.push_back("site-" + std::to_string(i) + ".example.com/pad");
  t.bureaublad.appsWindows = {AppRef{"steam.exe", "Steam"}, AppRef{"discord.exe", "Discord"}};
  // Starts at 2 because the first two apps are already set, so apps ≤ 2 leaves just those two.
  for (int i = 2; i < apps; ++i) {
    t.bureaublad.appsWindows.push_back(AppRef{"app-" + std::to_string(i) + ".exe", "App " + std::to_string(i)});
  }
  return t;
}

std::optional<std::string> schrijf_grote_staat(const std::filesystem::path& data, const std::filesystem::path& lokaal,
                                               int dagen, int sites, int apps) {
  const auto nu = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  const Toestand t = grote_toestand(dagen, sites, nu, apps);
  // The folder must exist before the key in it is used.
  std::filesystem::create_directories(lokaal);
  Bescherming bescherming(lokaal / "beschermsleutel");
  const auto tekst = bestand_naar_json({t.kern.staat, t.bureaublad, t.boek, t.voorkeuren}, bescherming);
  // A failed serialization is returned before anything is written.
  if (!tekst) return tekst.fout();
  if (const auto fout = schrijf_atomair(data / "torvel.json", *tekst)) return fout.message();
  return std::nullopt;
}

}  // namespace torvel
