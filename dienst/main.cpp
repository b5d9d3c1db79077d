// torvel-dienst: the sync service as a program of its own.
//
//   torvel-dienst [--adres 127.0.0.1] [--poort 8470] [--socket PAD [--socketgroep GROEP]]
//                 [--database torvel-dienst.db] [--help]
//   torvel-dienst --voorbereiden ... | --nginx-conf ...   (scripts/dienst.sh's file work: voorbereiden.h)
//
// Plain HTTP on a loopback address or a Unix socket; as it runs for real, nginx stands in front
// (scripts/dienst.sh). Ends on SIGINT or SIGTERM.

#include <fmt/core.h>
#include <signal.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dienst/argumenten.h"
#include "dienst/server.h"
#include "dienst/voorbereiden.h"

namespace {

// SIGINT and SIGTERM wait, blocked, until main asks for them.
bool stop_gevraagd() {
  sigset_t wachtend;
  sigpending(&wachtend);
  return sigismember(&wachtend, SIGINT) != 0 || sigismember(&wachtend, SIGTERM) != 0;
}

// The clean-up of a file of an older service, before the service listens, can take minutes: it
// says what it does now and then (which scripts/dienst.sh passes on while it waits), and it stops
// at SIGINT or SIGTERM, also within a part, which is then undone while the parts before it stay.
class Opruimer {
 public:
  // Before each part.
  bool operator()(const torvel::dienst::Opruiming& stand) {
    const auto nu = std::chrono::steady_clock::now();
    laatste_ = stand;
    if (stand.opgeruimd == 0) {
      fmt::print(stderr, "torvel-dienst ruimt eerst {} apparaten op die een oudere dienst bewaarde\n", stand.totaal);
      begin_ = gemeld_ = nu;
    } else if (nu - gemeld_ >= kMelden) {
      fmt::print(stderr, "torvel-dienst ruimt op: {} van {}\n", stand.opgeruimd, stand.totaal);
      gemeld_ = nu;
    }
    return !stop_gevraagd();
  }
  // Often, within a part: a part can be the whole clean-up.
  bool onderbreek() {
    const auto nu = std::chrono::steady_clock::now();
    if (nu - gemeld_ >= kMelden) {
      const auto seconden = std::chrono::duration_cast<std::chrono::seconds>(nu - begin_).count();
      if (laatste_.opgeruimd == 0) {
        fmt::print(stderr, "torvel-dienst ruimt nog op (na {} s)\n", seconden);
      } else {
        fmt::print(stderr, "torvel-dienst ruimt nog op: {} van {} weg (na {} s)\n", laatste_.opgeruimd, laatste_.totaal, seconden);
      }
      gemeld_ = nu;
    }
    return stop_gevraagd();
  }
  // Said when a stop ended the clean-up.
  void meld_gestopt() const {
    if (laatste_.opgeruimd == 0) {
      fmt::print(stderr, "torvel-dienst gestopt tijdens het opruimen, voor er iets weg was; de volgende start ruimt op\n");
    } else {
      fmt::print(stderr, "torvel-dienst gestopt tijdens het opruimen; de {} van {} die al weg zijn, blijven weg\n",
                 laatste_.opgeruimd, laatste_.totaal);
    }
  }

 private:
  static constexpr std::chrono::seconds kMelden{5};
  torvel::dienst::Opruiming laatste_;
  std::chrono::steady_clock::time_point begin_;
  std::chrono::steady_clock::time_point gemeld_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace torvel::dienst;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && (args.front() == "--voorbereiden" || args.front() == "--nginx-conf")) return voorbereiden(args, stdin, stdout);
  Argumenten gelezen = lees_argumenten(args);
  if (!gelezen.opties) {
    fmt::print(stdout, "{}", gelezen.uit);
    fmt::print(stderr, "{}", gelezen.fout);
    return gelezen.code;
  }
  ServerInstellingen& inst = gelezen.opties->server;
  const std::string& database = gelezen.opties->database;
  sigset_t signalen;
  sigemptyset(&signalen);
  sigaddset(&signalen, SIGINT);
  sigaddset(&signalen, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signalen, nullptr);  // the server's threads inherit the mask
  signal(SIGPIPE, SIG_IGN);
  try {
    Opruimer opruimer;
    auto opslag = open_sqlite_opslag(database, std::ref(opruimer), [&] { return opruimer.onderbreek(); });
    if (!opslag) {
      opruimer.meld_gestopt();
      return 0;
    }
    auto dienst = std::make_shared<Dienst>(std::move(opslag));
    Server server(dienst, inst);
    // A stop asked for during the start: the service never says it listens.
    if (stop_gevraagd()) {
      server.stop();
      fmt::print(stderr, "torvel-dienst gestopt voor hij luisterde\n");
      return 0;
    }
    if (inst.socketPad) fmt::print(stderr, "torvel-dienst luistert op {}\n", inst.socketPad->string());
    if (server.poort() != 0) fmt::print(stderr, "torvel-dienst luistert op {}:{} (http)\n", inst.adres, server.poort());
    int signaal = 0;
    sigwait(&signalen, &signaal);
    server.stop();
    fmt::print(stderr, "torvel-dienst gestopt\n");
  } catch (const std::exception& e) {
    fmt::print(stderr, "torvel-dienst start niet: {}\n", e.what());
    return 1;
  }
  return 0;
}
