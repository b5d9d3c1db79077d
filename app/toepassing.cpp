#include "app/toepassing.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/gedeeld.h"
#include "app/logboek.h"
#include "app/mappen.h"
#include "app/opstarten.h"
#include "app/verdeling.h"
#include "config/middelen.h"
#include "config/serveren.h"
#include "config/vermogen.h"
#include "app/draad.h"
#include "app/opslag.h"
#include "app/publiceer.h"
#include "platform/nep/beschrijving.h"
#include "platform/nep/bureau.h"
#include "platform/schil/paginahost.h"
#include "platform/windows/uia.h"
#include "platform/windows/systeem.h"
#include "app/stoppen.h"
#include "app/vensters.h"
#include "kern/tekst.h"
#include "platform/schil/linux.h"

namespace torvel {
namespace {

// The pages of the windows are served by the page host, our stand-in for the web views. It stays
// managed state of the App, so it goes before the window model it listens to.
schil::PaginaHost* start_paginahost(const std::shared_ptr<schil::App>& app) {
  auto gezag = Rechtengezag::maak();
  if (auto* fout = std::get_if<std::string>(&gezag)) {
    log_fout("torvel_lib", "de rechten van de vensters kloppen niet: {}", *fout);
    return nullptr;
  }
  auto verdeler = [zwak = std::weak_ptr<schil::App>(app)](std::string naam, std::string args,
                                                          schil::Antwoorder antwoord) {
    const auto app = zwak.lock();
    if (!app) return false;
    // Every reply of the dispatch is the text of json_tekst: sent without checking it again.
    return verdeel_opdracht(app, std::move(naam), std::move(args), [antwoord](bool gelukt, std::string inhoud) {
      if (gelukt) {
        antwoord.geef_gemaakt(std::move(inhoud));
      } else {
        antwoord.weiger(std::move(inhoud));
      }
    });
  };
  auto host = schil::PaginaHost::start(app->vensters(), Paginadienst(ingebouwde_middelen()),
                                       std::make_shared<const Rechtengezag>(std::move(std::get<Rechtengezag>(gezag))),
                                       std::move(verdeler), {});
  if (!host) {
    log_fout("torvel_lib", "de vensters zijn niet te tonen: {}", host.fout().tekst);
    return nullptr;
  }
  std::shared_ptr<schil::PaginaHost> gedeeld(std::move(host).waarde());
  app->beheer(gedeeld);
  return gedeeld.get();
}

// This build has no Windows: installed browsers, programs, windows and icons come from a
// simulated desktop. It starts with only this program on it; TORVEL_BUREAU may name a JSON
// description to fill it (see platform/nep/beschrijving.h). The guard waits on the real clock.
struct GesimuleerdBureau {
  std::shared_ptr<nep::Bureau> bureau = std::make_shared<nep::Bureau>();
  std::optional<std::string> verslag;    // where to report the desktop's state
  std::optional<std::string> besturing;  // where a test leaves what the user does next
  std::optional<std::string> fout;     // why the description could not be read, to be logged
};

GesimuleerdBureau maak_bureau() {
  GesimuleerdBureau uit;
  const char* beschrijving = std::getenv("TORVEL_BUREAU");
  if (beschrijving == nullptr || *beschrijving == '\0') return uit;
  std::error_code fout;
  if (!std::filesystem::is_regular_file(beschrijving, fout)) {
    uit.fout = tekst("de beschrijving van het bureaublad {} is er niet", Extern{beschrijving});
    return uit;
  }
  std::ifstream in(beschrijving, std::ios::binary);
  std::ostringstream inhoud;
  inhoud << in.rdbuf();
  auto gevuld = nep::vul_bureau(*uit.bureau, inhoud.str());
  if (gevuld) {
    uit.verslag = gevuld->verslag;
    uit.besturing = gevuld->besturing;
  } else {
    uit.fout = gevuld.fout();
  }
  return uit;
}

// Reads the whole file at `pad` and removes it; none when there is no such file.
std::optional<std::string> neem_bestand(const std::filesystem::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream inhoud;
  inhoud << in.rdbuf();
  std::error_code fout;
  std::filesystem::remove(pad, fout);
  return std::move(inhoud).str();
}

// Writes the simulated desktop's windows and whether the shield shows to the report file whenever
// that changes, and carries out what a test left in the control file as the user's act, so that
// a test outside the program can play the user at the desktop and watch the guard at work.
void start_bureauverslag(const std::shared_ptr<schil::App>& app, std::shared_ptr<nep::Bureau> bureau,
                         std::optional<std::filesystem::path> pad, std::optional<std::filesystem::path> besturing) {
  start_losse_draad("torvel_lib", "het verslag van het bureaublad",
                    [zwak = std::weak_ptr<schil::App>(app), bureau = std::move(bureau), pad = std::move(pad),
                     besturing = std::move(besturing)] {
                      std::string laatste;
                      for (;;) {
                        const auto app = zwak.lock();
                        if (!app) return;
                        if (const auto daad = besturing ? neem_bestand(*besturing) : std::nullopt) {
                          if (const auto gedaan = nep::bedien_bureau(*bureau, *daad); !gedaan) {
                            log_waarschuwing("torvel_lib", "{}", gedaan.fout());
                          }
                        }
                        if (pad) {
                          const auto zichtbaar = app->vensters().is_zichtbaar(kSchild);
                          const bool schild = zichtbaar && zichtbaar.waarde();
                          std::string verslag =
                              tekst(R"({{"schild":{},"vensters":{}}})", schild, nep::vensters_verslag(*bureau));
                          if (verslag != laatste && !schrijf_atomair(*pad, verslag)) laatste = std::move(verslag);
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                      }
                    });
}

// Prints the main window's address and writes every window's to the page-address file.
void kondig_aan(const schil::PaginaHost* host) {
  if (host == nullptr) return;
  if (const auto pad = paginas_bestand()) {
    if (const auto gelukt = schil::kondig_adressen_aan(*host, *pad, stdout); !gelukt) {
      log_waarschuwing("torvel_lib", "{}", gelukt.fout().tekst);
    }
  }
  std::fflush(stdout);
}

// The data folder was removed or replaced while the program ran, and the program has taken it
// back: what it keeps there is written again, the log file and the state file included, so that
// nothing the user changed exists in memory alone.
void neem_map_terug(const std::shared_ptr<schil::App>& app, const schil::PaginaHost* host) {
  if (const auto data = data_map()) {
    const std::filesystem::path log = *data / "torvel.log";
    installeer_logboek(open_logbestand(log), log);
  }
  kondig_aan(host);
  if (const auto gedeeld = app->zoek<Gedeeld>()) {
    gedeeld->schrijf([](Toestand& toestand, Tijd) {
      toestand.laatstBewaard.clear();
      toestand.bewaardBij.reset();
    });
  }
}

}  // namespace

void tweede_exemplaar(const TweedeStart& start) {
  std::string argumenten;
  for (const auto& a : start.argumenten) argumenten += tekst(" [{}]", Extern{a});
  log_info("torvel_lib", "tweede start vanuit {}:{}", Extern{start.map}, argumenten);
}

int draai_toepassing(Context context, OpstartOpties opties, Exemplaar* exemplaar, const Argumenten& argumenten) {
  // Block the stop signals before any thread starts, so that every thread inherits the mask and
  // only the signal thread below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  schil::LinuxOpties schil_opties;
  schil_opties.argumenten.push_back(eigen_pad());
  schil_opties.argumenten.insert(schil_opties.argumenten.end(), argumenten.begin(), argumenten.end());
  OpstartInstellingen instellingen{{data_map(), log_map(), lokale_map()}};
  instellingen.argumenten = schil_opties.argumenten;
  schil::LinuxSchil schil = schil::maak_linux_schil(std::move(schil_opties));
  schil.app->beheer(std::make_shared<Context>(std::move(context)));
  GesimuleerdBureau bureau = maak_bureau();
  windows::Systeem systeem = bureau.bureau->systeem();
  systeem.monotoon = std::make_shared<windows::SysteemMonotoon>();
  schil.app->beheer(std::make_shared<windows::UiaVerzoeker>(windows::uia_werker(systeem)));
  schil.app->beheer(std::make_shared<windows::Systeem>(std::move(systeem)));
  schil::PaginaHost* host = start_paginahost(schil.app);

  if (exemplaar != nullptr) {
    schil.app->beheer(std::make_shared<Mapgreep>(Mapgreep{[exemplaar] { return exemplaar->houdt_map(); }}));
  }

  int code = 0;
  schil.app->lus().op_hoofddraad([&] {
    if (auto fout = opstarten(schil.app, opties, instellingen)) {
      log_fout("torvel_lib", "Torvel kon niet starten: {}", *fout);
      code = 1;
      schil.app->lus().sluit_af(1);
      return;
    }
    if (bureau.fout) log_waarschuwing("torvel_lib", "{}", *bureau.fout);
    if (bureau.verslag || bureau.besturing) {
      start_bureauverslag(schil.app, bureau.bureau, bureau.verslag, bureau.besturing);
    }
    kondig_aan(host);
    if (exemplaar == nullptr) {
      log_waarschuwing("torvel_lib", "Torvel draait zonder bescherming tegen een tweede start");
    } else {
      const std::weak_ptr<schil::App> zwak = schil.app;
      Exemplaar::Meldingen meldingen;
      meldingen.teruggenomen = [zwak, host] {
        if (const auto app = zwak.lock()) neem_map_terug(app, host);
      };
      meldingen.verloren = [zwak](const std::string& waarom) {
        const std::string zin =
            tekst("{}; dit programma stopt, zodat er maar één programma in je gegevens schrijft", waarom);
        log_fout("torvel_lib", "{}", zin);
        // The log this program writes went with the folder: the user finds the line in the log there.
        if (const auto data = data_map()) voeg_logregel_toe(*data / "torvel.log", Niveau::fout, zin);
        if (const auto app = zwak.lock()) app->lus().sluit_af(0);
      };
      // A second start is handled on the main thread, as every window operation is.
      exemplaar->luister(
          [zwak](const TweedeStart& start) {
            tweede_exemplaar(start);
            if (const auto app = zwak.lock()) {
              app->lus().op_hoofddraad([app, start] { tweede_exemplaar(app, start); });
            }
          },
          std::move(meldingen));
      if (!exemplaar->probleem().empty()) log_waarschuwing("torvel_lib", "{}", exemplaar->probleem());
    }
  });

  // A stop signal is the user's or the system's own request to quit: the state is saved by every
  // publish, so the loop just ends.
  std::thread signalen([app = std::weak_ptr<schil::App>(schil.app), stop] {
    int signaal = 0;
    while (sigwait(&stop, &signaal) != 0) {
    }
    log_info("torvel_lib", "Torvel stopt");
    if (const auto a = app.lock()) a->lus().sluit_af(0);
  });
  signalen.detach();

  const int einde = schil.draai(bij_afsluiten);
  return code != 0 ? code : einde;
}

}  // namespace torvel
