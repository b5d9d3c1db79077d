// The program killed (SIGKILL) while it saves, again and again, each time started anew on the same
// home: does every change it confirmed survive, and does it always read its own file?
//
// Each round starts the program, asks its main window's channel for the snapshot (`beeld`), and
// checks the blocked sites in it against what earlier rounds were told: a site whose addition was
// confirmed must be there, a site whose removal was confirmed must not (either is a lost state;
// a call still unanswered at the kill may have gone either way). Then it keeps the program saving
// (batches of `sites_erbij` with new names and `sites_weg` of old ones, each a write of the state
// file and its reserve copy) and kills it after a random moment. After every kill it looks for the
// temporary files of a write (a kill between their creation and their rename: one that landed
// mid-write), and after every start for warnings and errors in the log and for files set aside as
// unreadable.
//
// Usage: torvel_harde_stop [rounds = 1000] [days = 365] [sites = 200] [longest wait ms = 300]
// The home starts with the state of a long-time user (days of figures, blocked sites), so a write
// takes a while. TORVEL_PROGRAMMA names the program (default: app/torvel of this build). A round
// whose log shows a problem keeps its log beside the home, which is kept when anything was found.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/grote_toestand.h"
#include "bench/programma_proef.h"
#include "kern/tekst.h"

namespace {

namespace fs = std::filesystem;
using torvel::proef::Kanaal;
using Json = nlohmann::json;

// The inode of a file, 0 when it is not there.
ino_t inode(const fs::path& pad) {
  struct stat info {};
  return ::stat(pad.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::size_t tel_opzij(const fs::path& map) {
  std::size_t n = 0;
  std::error_code fout;
  for (const auto& e : fs::directory_iterator(map, fout)) {
    if (e.path().filename().string().find("kapot") != std::string::npos) ++n;
  }
  return n;
}

// The warnings and errors of a log, without their time stamp.
std::vector<std::string> meldingen(const std::string& log) {
  std::vector<std::string> uit;
  std::size_t begin = 0;
  while (begin < log.size()) {
    std::size_t einde = log.find('\n', begin);
    if (einde == std::string::npos) einde = log.size();
    const std::string regel = log.substr(begin, einde - begin);
    begin = einde + 1;
    if (regel.size() > 20 && (regel.compare(20, 5, "ERROR") == 0 || regel.compare(20, 4, "WARN") == 0)) {
      uit.push_back(regel.substr(20));
    }
  }
  return uit;
}

struct Telling {
  int rondes = 0;
  int startfouten = 0;
  int verloren = 0;      // a confirmed addition missing
  int herrezen = 0;      // a confirmed removal back
  int onleesbaar = 0;    // the log says the file was refused, restored from the reserve, or set aside
  int opzij = 0;         // files set aside
  int midden = 0;        // kills that left a temporary file of a write behind
  int tmp_na_start = 0;  // starts that found such a file still there
  int eerder_geeindigd = 0;  // the program ended before the kill
  long bevestigd = 0;    // confirmed changes, each a save
  std::map<std::string, int> meldingen;
};

}  // namespace

int main(int argc, char** argv) {
  const int rondes = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int dagen = argc > 2 ? std::atoi(argv[2]) : 365;
  const int sites = argc > 3 ? std::atoi(argv[3]) : 200;
  const int langste = argc > 4 ? std::atoi(argv[4]) : 300;
  if (rondes <= 0 || dagen < 0 || sites < 0 || langste <= 0) {
    std::fprintf(stderr, "gebruik: torvel_harde_stop [rondes] [dagen] [sites] [langste wachttijd ms]\n");
    return 2;
  }
  const fs::path programma = torvel::proef::programma_pad();
  char sjabloon[] = "/tmp/torvel-harde-stop-XXXXXX";
  if (!::mkdtemp(sjabloon)) return 1;
  const fs::path thuis = sjabloon;
  const fs::path data = torvel::proef::datamap(thuis);
  const fs::path lokaal = torvel::proef::lokalemap(thuis);
  {
    if (const auto fout = torvel::schrijf_grote_staat(data, lokaal, dagen, sites)) {
      std::fprintf(stderr, "%s\n", fout->c_str());
      return 1;
    }
    std::printf("staat: %ju bytes\n", static_cast<std::uintmax_t>(fs::file_size(data / "torvel.json")));
  }
  const std::vector<fs::path> tijdelijk = {data / "torvel.tmp", lokaal / "logs/torvel.reserve.tmp"};

  std::mt19937 toeval(12345);
  std::set<std::string> aanwezig;  // additions confirmed, removals not
  std::set<std::string> weg;       // removals confirmed
  std::set<std::string> onzeker_erbij, onzeker_weg;
  long volgnummer = 0;
  Telling t;
  const auto begin = std::chrono::steady_clock::now();
  // Each loss is counted once, in the round that found it, and shown.
  const auto vergelijk = [&](const std::set<std::string>& gezien, int ronde) {
    for (auto it = aanwezig.begin(); it != aanwezig.end();) {
      if (gezien.count(*it)) {
        ++it;
        continue;
      }
      std::printf("  ronde %d: %s is weg, maar was bevestigd toegevoegd\n", ronde, it->c_str());
      ++t.verloren;
      it = aanwezig.erase(it);
    }
    for (auto it = weg.begin(); it != weg.end();) {
      if (!gezien.count(*it)) {
        ++it;
        continue;
      }
      std::printf("  ronde %d: %s is terug, maar was bevestigd verwijderd\n", ronde, it->c_str());
      ++t.herrezen;
      it = weg.erase(it);
    }
  };

  for (int ronde = 0; ronde < rondes; ++ronde) {
    const fs::path uit = thuis / "uit.txt";
    const fs::path fouten = thuis / "log.txt";
    std::vector<ino_t> al_daar;
    for (const auto& p : tijdelijk) al_daar.push_back(inode(p));
    const auto gestart = torvel::proef::start_programma(programma, thuis, uit, fouten, std::chrono::seconds(30));
    ++t.rondes;
    const std::string log_bij_start = torvel::proef::lees_tekst(fouten);
    if (!gestart) {
      ++t.startfouten;
      fs::copy_file(fouten, thuis / ("log-startfout-" + std::to_string(ronde) + ".txt"),
                    fs::copy_options::overwrite_existing);
      continue;
    }
    for (const ino_t i : al_daar) t.tmp_na_start += i != 0;

    std::uniform_int_distribution<int> wachttijd(0, langste);
    const auto moment = std::chrono::steady_clock::now() + std::chrono::milliseconds(wachttijd(toeval));
    std::atomic<bool> gedood{false};
    int status = 0;
    bool midden = false;
    std::thread doder([&] {
      std::this_thread::sleep_until(moment);
      gedood = true;
      status = torvel::proef::stop_programma(gestart->pid, SIGKILL);
      for (std::size_t i = 0; i < tijdelijk.size(); ++i) {
        const ino_t nu = inode(tijdelijk[i]);
        midden = midden || (nu != 0 && nu != al_daar[i]);
      }
    });

    try {
      Kanaal kanaal(gestart->paginapoort, "hoofd", gestart->sleutel);
      const auto lijst = kanaal.roep("sites_lijst", Json::object());
      std::set<std::string> gezien;
      if (lijst.gelukt) {
        for (const auto& s : lijst.inhoud["sites"]) gezien.insert(s.get<std::string>());
      }
      vergelijk(gezien, ronde);
      for (const auto& s : onzeker_erbij) {
        if (gezien.count(s)) aanwezig.insert(s);
      }
      for (const auto& s : onzeker_weg) {
        if (gezien.count(s)) {
          aanwezig.insert(s);
        } else {
          weg.insert(s);
        }
      }
      onzeker_erbij.clear();
      onzeker_weg.clear();

      // Saves until the kill: three new sites and, once there are enough, three old ones away.
      for (;;) {
        std::vector<std::pair<std::uint64_t, std::string>> erbij;
        for (int i = 0; i < 3; ++i) {
          std::string naam = torvel::tekst("h{}.example", volgnummer++);
          onzeker_erbij.insert(naam);
          erbij.emplace_back(kanaal.stuur("sites_erbij", {{"invoer", {naam}}}), naam);
        }
        std::vector<std::string> oud;
        std::uint64_t weg_id = 0;
        if (aanwezig.size() > 60) {
          for (auto it = aanwezig.begin(); oud.size() < 3; ++it) oud.push_back(*it);
          // Until the reply, the removal may go either way.
          for (const auto& s : oud) {
            onzeker_weg.insert(s);
            aanwezig.erase(s);
          }
          weg_id = kanaal.stuur("sites_weg", {{"sites", oud}});
        }
        for (const auto& [id, naam] : erbij) {
          const auto a = kanaal.wacht(id);
          if (!a.gelukt) throw std::runtime_error("sites_erbij geweigerd: " + a.inhoud.dump());
          // The reply names the rule as it was stored.
          const std::string regel = a.inhoud.at(0).get<std::string>();
          onzeker_erbij.erase(naam);
          aanwezig.insert(regel);
          ++t.bevestigd;
        }
        if (weg_id != 0) {
          const auto a = kanaal.wacht(weg_id);
          if (!a.gelukt) throw std::runtime_error("sites_weg geweigerd: " + a.inhoud.dump());
          for (const auto& s : oud) {
            onzeker_weg.erase(s);
            weg.insert(s);
          }
          ++t.bevestigd;
        }
      }
    } catch (const std::exception& e) {
      if (!gedood) {
        std::fprintf(stderr, "ronde %d: %s\n", ronde, e.what());
      }
    }
    doder.join();
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) ++t.eerder_geeindigd;
    t.midden += midden;

    const std::string log = torvel::proef::lees_tekst(fouten);
    const auto gemeld = meldingen(log);
    bool onleesbaar = false;
    for (const auto& m : gemeld) {
      ++t.meldingen[m];
      onleesbaar = onleesbaar || m.find("onleesbaar") != std::string::npos ||
                   m.find("reservekopie") != std::string::npos || m.find("opzij") != std::string::npos ||
                   m.find("bewaren mislukt") != std::string::npos;
    }
    t.onleesbaar += onleesbaar;
    if (!gemeld.empty()) {
      fs::copy_file(fouten, thuis / ("log-" + std::to_string(ronde) + ".txt"), fs::copy_options::overwrite_existing);
    }
    if ((ronde + 1) % 100 == 0) {
      std::printf("%d rondes: %d verloren, %d herrezen, %d onleesbaar, %d midden in een schrijfbeurt\n", ronde + 1,
                  t.verloren, t.herrezen, t.onleesbaar, t.midden);
      std::fflush(stdout);
    }
  }
  // One last start to check what the last kill left.
  {
    const auto gestart = torvel::proef::start_programma(programma, thuis, thuis / "uit.txt", thuis / "log.txt",
                                                        std::chrono::seconds(30));
    if (!gestart) {
      ++t.startfouten;
    } else {
      Kanaal kanaal(gestart->paginapoort, "hoofd", gestart->sleutel);
      const auto lijst = kanaal.roep("sites_lijst", Json::object());
      std::set<std::string> gezien;
      for (const auto& s : lijst.inhoud["sites"]) gezien.insert(s.get<std::string>());
      vergelijk(gezien, rondes);
      torvel::proef::stop_programma(gestart->pid, SIGTERM);
    }
  }
  t.opzij = static_cast<int>(tel_opzij(data) + tel_opzij(lokaal / "logs"));
  int tmp_over = 0;
  for (const auto& p : tijdelijk) tmp_over += inode(p) != 0;

  const double seconden = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf(
      "%d keer kill -9 in %.0f s (%ld bevestigde wijzigingen, elk bewaard)\n"
      "  verloren: %d bevestigde toevoegingen weg, %d bevestigde verwijderingen terug\n"
      "  onleesbaar: %d starts met een geweigerde, herstelde of opzij gezette staat; %d opzij gezette bestanden\n"
      "  midden in een schrijfbeurt gedood (tijdelijk bestand achtergelaten): %d\n"
      "  starts die nog een tijdelijk bestand vonden: %d; tijdelijke bestanden na afloop: %d\n"
      "  startfouten: %d; vóór de kill geëindigd: %d\n",
      t.rondes, seconden, t.bevestigd, t.verloren, t.herrezen, t.onleesbaar, t.opzij, t.midden, t.tmp_na_start,
      tmp_over, t.startfouten, t.eerder_geeindigd);
  for (const auto& [m, n] : t.meldingen) std::printf("  %dx %s\n", n, m.c_str());
  const bool schoon = t.verloren == 0 && t.herrezen == 0 && t.onleesbaar == 0 && t.opzij == 0 && t.startfouten == 0;
  if (schoon) {
    fs::remove_all(thuis);
  } else {
    std::printf("  bewaard om na te kijken: %s\n", thuis.c_str());
  }
  return schoon ? 0 : 1;
}
