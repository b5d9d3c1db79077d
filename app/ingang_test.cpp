// Tests of the real executable, each run in temporary home and XDG folders. The test process is a
// child subreaper, so a program that a helper role starts and leaves behind becomes its child and
// can be waited for and cleaned up.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/proef.h"
#include "app/proces.h"
#include "platform/schil/paginaproef.h"

extern char** environ;

namespace torvel {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string kId = "com.ovrand.torvel.desktop";

class Programma : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const char* map : {"thuis", "data", "staat", "run", "werk", "hulplog"}) {
      std::filesystem::create_directories(basis_.pad() / map);
    }
    std::filesystem::permissions(basis_.pad() / "run", std::filesystem::perms::owner_all);
    const std::pair<const char*, std::string> eigen[] = {
        {"HOME", pad("thuis")},      {"XDG_DATA_HOME", pad("data")},
        {"XDG_STATE_HOME", pad("staat")}, {"XDG_RUNTIME_DIR", pad("run")},
    };
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string_view regel(*e);
      bool vervangen = false;
      for (const auto& [naam, waarde] : eigen) vervangen |= regel.starts_with(std::string(naam) + "=");
      if (!vervangen) omgeving_.emplace_back(regel);
    }
    for (const auto& [naam, waarde] : eigen) omgeving_.push_back(std::string(naam) + "=" + waarde);
  }

  void TearDown() override {
    // Whatever is still running of this test is ended.
    for (pid_t kind : kinderen()) ::kill(kind, SIGKILL);
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
  }

  std::string pad(const char* map) const { return (basis_.pad() / map).string(); }

  // Sets a variable for the starts that follow; none removes it.
  void zet_omgeving(const std::string& naam, const std::optional<std::string>& waarde) {
    std::erase_if(omgeving_, [&](const std::string& regel) { return regel.starts_with(naam + "="); });
    if (waarde) omgeving_.push_back(naam + "=" + *waarde);
  }
  // What the start with this number wrote on standard output and standard error.
  std::string uitvoer(int nummer) const {
    return proef::lees_bestand(pad("werk") + "/uitvoer-" + std::to_string(nummer) + ".txt");
  }
  std::filesystem::path logboek() const { return basis_.pad() / "data" / kId / "torvel.log"; }
  std::filesystem::path slotbestand() const { return basis_.pad() / "data" / kId / (kId + ".lock"); }
  std::string log() const { return proef::lees_bestand(logboek()); }

  // Starts the executable with `argumenten` in `werkmap`; with `invoer` set, its standard input
  // is a pipe whose write end is returned there.
  pid_t start(const Argumenten& argumenten, int* invoer = nullptr, const std::string& werkmap = "") {
    std::vector<std::string> argv_tekst = {TORVEL_UITVOERBAAR};
    argv_tekst.insert(argv_tekst.end(), argumenten.begin(), argumenten.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_tekst) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : omgeving_) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pijp[2] = {-1, -1};
    posix_spawn_file_actions_t acties;
    posix_spawn_file_actions_init(&acties);
    if (invoer != nullptr) {
      EXPECT_EQ(::pipe2(pijp, O_CLOEXEC), 0);
      posix_spawn_file_actions_adddup2(&acties, pijp[0], STDIN_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&acties, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    const std::string uitvoer = pad("werk") + "/uitvoer-" + std::to_string(++gestart_) + ".txt";
    posix_spawn_file_actions_addopen(&acties, STDOUT_FILENO, uitvoer.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&acties, STDOUT_FILENO, STDERR_FILENO);
    const std::string map = werkmap.empty() ? pad("werk") : werkmap;
    posix_spawn_file_actions_addchdir_np(&acties, map.c_str());
    // Each program in a process group of its own: the system sends a hangup to a stopped process
    // in a group that another's exit leaves without a parent outside it, as the test's own group
    // may be left.
    posix_spawnattr_t eigenschappen;
    posix_spawnattr_init(&eigenschappen);
    posix_spawnattr_setflags(&eigenschappen, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&eigenschappen, 0);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &acties, &eigenschappen, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&eigenschappen);
    posix_spawn_file_actions_destroy(&acties);
    if (invoer != nullptr) {
      ::close(pijp[0]);
      *invoer = pijp[1];
    }
    return pid;
  }

  // The exit status of a child once it ended normally; -1 when it did not end in time or was killed.
  static int einde(pid_t pid) {
    int status = 0;
    const bool klaar = proef::wacht_tot([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    return klaar && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Stops the program and returns once it has stopped: a stop signal takes effect a moment after
  // kill() returns, and in that moment a program that sees its folder go may still take it back.
  static void houd_stil(pid_t pid) {
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    int status = 0;
    pid_t uit;
    do {
      uit = ::waitpid(pid, &status, WUNTRACED);
    } while (uit < 0 && errno == EINTR);
    ASSERT_EQ(uit, pid);
    ASSERT_TRUE(WIFSTOPPED(status));
  }

  static int stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    return einde(pid);
  }

  // The process that holds the single-instance lock, by its lock file; 0 when none.
  pid_t houder() const {
    const std::string inhoud = proef::lees_bestand(slotbestand());
    return inhoud.empty() ? 0 : static_cast<pid_t>(std::stol(inhoud));
  }

  // The running program that a helper left behind, once it has started; 0 when none appears.
  pid_t wacht_op_programma() const {
    pid_t pid = 0;
    proef::wacht_tot([&] {
      pid = houder();
      return pid != 0 && log().find("start (linux)") != std::string::npos;
    });
    return pid;
  }

  static Argumenten opdrachtregel(pid_t pid) {
    const std::string inhoud = proef::lees_bestand("/proc/" + std::to_string(pid) + "/cmdline");
    Argumenten argumenten;
    std::size_t begin = 0;
    while (begin < inhoud.size()) {
      const std::size_t eind = inhoud.find('\0', begin);
      argumenten.push_back(inhoud.substr(begin, eind - begin));
      begin = eind + 1;
    }
    return argumenten;
  }

  // A page channel of the main window of the start with this number, as the page opens it, once
  // that start printed its address; none when it did not.
  std::unique_ptr<schil::proef::WsProef> kanaal(int nummer) const {
    std::string adres;
    const std::string_view aankondiging = "Torvel: http://127.0.0.1:";
    const bool gevonden = proef::wacht_tot([&] {
      const std::string uit = uitvoer(nummer);
      const std::size_t begin = uit.find(aankondiging);
      const std::size_t eind = begin == std::string::npos ? begin : uit.find('\n', begin);
      if (eind == std::string::npos) return false;
      adres = uit.substr(begin + aankondiging.size(), eind - begin - aankondiging.size());
      return true;
    });
    if (!gevonden) return nullptr;
    const std::string poort = adres.substr(0, adres.find('/'));
    const std::string sleutel = adres.substr(adres.find("#sleutel=") + 9);
    auto ws = std::make_unique<schil::proef::WsProef>(static_cast<std::uint16_t>(std::stoi(poort)));
    const std::string host = "127.0.0.1:" + poort;
    if (ws->open("/_torvel/kanaal/hoofd", host, "http://" + host) != 101) return nullptr;
    if (!ws->stuur(nlohmann::json{{"sleutel", sleutel}}.dump())) return nullptr;
    while (true) {
      const auto bericht = ws->ontvang();
      if (!bericht) return nullptr;
      if (bericht->find("\"welkom\"") != std::string::npos) return ws;
    }
  }

  // Sends a command on the channel; its answer is read by `antwoord`.
  static void vraag(schil::proef::WsProef& ws, std::uint64_t id, const std::string& opdracht, const nlohmann::json& args) {
    EXPECT_TRUE(ws.stuur(nlohmann::json{{"id", id}, {"opdracht", opdracht}, {"args", args.dump()}}.dump()));
  }
  // The answer to command `id`: ok or the refusal's text; none when the channel closed first.
  struct Antwoord {
    bool ok = false;
    std::string tekst;
    nlohmann::json waarde;  // the reply's value when ok
  };
  static std::optional<Antwoord> antwoord(schil::proef::WsProef& ws, std::uint64_t id) {
    while (const auto bericht = ws.ontvang()) {
      const auto j = nlohmann::json::parse(*bericht, nullptr, false);
      if (!j.is_object() || !j.contains("id") || j["id"] != id) continue;
      return Antwoord{j.contains("ok"), j.contains("fout") ? j["fout"].dump() : std::string(), j.value("ok", nlohmann::json())};
    }
    return std::nullopt;
  }
  // Adds one site as the main window does; true when the program answered ok.
  static bool site_erbij(schil::proef::WsProef& ws, std::uint64_t id, const std::string& site) {
    vraag(ws, id, "sites_erbij", {{"invoer", {site}}});
    const auto a = antwoord(ws, id);
    return a && a->ok;
  }

  // The sites in the state file as the next start finds them: started, ended, read.
  std::string sites_na_een_herstart() {
    const pid_t pid = start({"--verborgen"});
    EXPECT_TRUE(proef::wacht_tot([&] { return houder() == pid && uitvoer(gestart_).find("Torvel: http") != std::string::npos; }))
        << uitvoer(gestart_);
    EXPECT_EQ(stop(pid), 0);
    const auto bestand =
        nlohmann::json::parse(proef::lees_bestand(basis_.pad() / "data" / kId / "torvel.json"), nullptr, false);
    return bestand.is_object() && bestand.contains("bureaublad") ? bestand["bureaublad"].value("sites", nlohmann::json()).dump()
                                                                  : std::string();
  }

  static std::vector<pid_t> kinderen() {
    std::vector<pid_t> uit;
    for (const auto& item : std::filesystem::directory_iterator("/proc")) {
      const std::string naam = item.path().filename();
      if (naam.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = proef::lees_bestand(item.path() / "stat");
      const std::size_t haakje = stat.rfind(')');
      if (haakje == std::string::npos) continue;
      int ouder = 0;
      char staat = 0;
      if (std::sscanf(stat.c_str() + haakje + 1, " %c %d", &staat, &ouder) == 2 && ouder == ::getpid()) {
        uit.push_back(std::stoi(naam));
      }
    }
    return uit;
  }

  proef::TijdelijkeMap basis_;
  std::vector<std::string> omgeving_;
  int gestart_ = 0;
};

TEST_F(Programma, WaakhondBrengtVerdwenenProgrammaTerug) {
  int invoer = -1;
  const pid_t waakhond = start({"--waakhond", "--logboek=" + pad("hulplog")}, &invoer);
  ::close(invoer);  // the program that held the pipe is gone
  EXPECT_EQ(einde(waakhond), 0);

  const pid_t programma = wacht_op_programma();
  ASSERT_NE(programma, 0) << log();
  const Argumenten argumenten = opdrachtregel(programma);
  ASSERT_EQ(argumenten.size(), 3u);
  EXPECT_EQ(argumenten[1], "--verborgen");
  EXPECT_THAT(argumenten[2], ::testing::MatchesRegex("--herstart=1:[0-9]+"));
  EXPECT_THAT(proef::lees_bestand(pad("hulplog") + "/torvel.log"),
              HasSubstr(" INFO  waakhond: Torvel verdween onverwacht en is teruggebracht (poging 1)\n"));
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find("teruggebracht na onverwacht stoppen") != std::string::npos; }));
  EXPECT_EQ(stop(programma), 0);
}

TEST_F(Programma, WaakhondStoptOpStop) {
  int invoer = -1;
  const pid_t waakhond = start({"--waakhond", "--logboek=" + pad("hulplog")}, &invoer);
  ASSERT_EQ(::write(invoer, "stop\n", 5), 5);
  ::close(invoer);
  EXPECT_EQ(einde(waakhond), 0);
  // The watchdog starts the program before it ends; having ended, it left nothing behind.
  EXPECT_TRUE(kinderen().empty());
  EXPECT_FALSE(std::filesystem::exists(logboek()));
  EXPECT_FALSE(std::filesystem::exists(pad("hulplog") + "/torvel.log"));
}

TEST_F(Programma, AflossingStartDeNieuweVersieOpGa) {
  struct Geval {
    const char* invoer;
    Argumenten extra;
    bool start;
    bool verborgen;
  };
  const Geval gevallen[] = {
      {"ga\n", {}, true, true},
      {"ga", {"--zichtbaar"}, true, false},
      {"stop\n", {}, false, false},
      {"", {}, false, false},
  };
  for (const auto& g : gevallen) {
    std::filesystem::remove(logboek());
    Argumenten argumenten = {"--aflossing", "--logboek="};  // the log goes to the working folder
    argumenten.insert(argumenten.end(), g.extra.begin(), g.extra.end());
    int invoer = -1;
    const pid_t aflossing = start(argumenten, &invoer);
    ASSERT_EQ(::write(invoer, g.invoer, std::strlen(g.invoer)), static_cast<ssize_t>(std::strlen(g.invoer)));
    ::close(invoer);
    EXPECT_EQ(einde(aflossing), 0) << g.invoer;
    if (!g.start) {
      EXPECT_TRUE(kinderen().empty()) << g.invoer;
      continue;
    }
    const pid_t programma = wacht_op_programma();
    ASSERT_NE(programma, 0) << g.invoer;
    EXPECT_EQ(opdrachtregel(programma).size(), g.verborgen ? 2u : 1u);
    EXPECT_EQ(stop(programma), 0);
  }
  const std::string hulplog = proef::lees_bestand(pad("werk") + "/torvel.log");
  EXPECT_EQ(std::count(hulplog.begin(), hulplog.end(), '\n'), 2) << hulplog;
  EXPECT_THAT(hulplog, HasSubstr(" INFO  aflossing: Torvel is bijgewerkt en opnieuw gestart\n"));
}

TEST_F(Programma, TweedeStartGeeftArgumentenAanDeEersteEnStopt) {
  const pid_t eerste = start({});
  ASSERT_TRUE(proef::wacht_tot([&] { return log().find("start (linux)") != std::string::npos; }));
  EXPECT_EQ(houder(), eerste);

  const pid_t tweede = start({"--iets", "a|b", "regel\n2026-01-01 00:00:00 ERROR nep"}, nullptr, pad("thuis"));
  EXPECT_EQ(einde(tweede), 0);
  const std::string verwacht = "tweede start vanuit " + pad("thuis") + ": [" + TORVEL_UITVOERBAAR +
                               "] [--iets] [a|b] [regel\\n2026-01-01 00:00:00 ERROR nep]\n";
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find(verwacht) != std::string::npos; })) << log();
  EXPECT_EQ(houder(), eerste);

  EXPECT_EQ(stop(eerste), 0);
  EXPECT_THAT(log(), HasSubstr(" INFO  Torvel stopt\n"));
  EXPECT_EQ(houder(), 0);
}

// The runtime folder shared by everyone (1777, someone else's) with another user's lock file in
// it: the second start of the same user still hands over to the first and ends. A lock file of
// someone else in the data folder stops a start before it runs.
TEST_F(Programma, EenGedeeldeRuntimemapLaatNooitTweeNaastElkaarDraaien) {
  if (::geteuid() != 0) GTEST_SKIP() << "alleen root kan een bestand aan een ander geven";
  constexpr uid_t kNiemand = 65534;
  const std::filesystem::path run = pad("run");
  proef::schrijf_bestand(run / (kId + ".lock"), "");
  ASSERT_EQ(::chown((run / (kId + ".lock")).c_str(), kNiemand, kNiemand), 0);
  ASSERT_EQ(::chmod(run.c_str(), 01777), 0);
  ASSERT_EQ(::chown(run.c_str(), kNiemand, kNiemand), 0);

  const pid_t eerste = start({"--verborgen"});
  ASSERT_TRUE(proef::wacht_tot([&] { return log().find("start (linux)") != std::string::npos; })) << log();
  const pid_t tweede = start({"--iets"});
  EXPECT_EQ(einde(tweede), 0);
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find("tweede start vanuit") != std::string::npos; })) << log();
  EXPECT_EQ(houder(), eerste);
  EXPECT_EQ(stop(eerste), 0);

  ASSERT_EQ(::chown(slotbestand().c_str(), kNiemand, kNiemand), 0);
  const pid_t geweigerd = start({});
  EXPECT_EQ(einde(geweigerd), 1);
  EXPECT_THAT(uitvoer(gestart_), HasSubstr("is niet van deze gebruiker. Torvel start niet"));
  EXPECT_THAT(log(), HasSubstr(" ERROR Torvel: het slotbestand " + slotbestand().string() +
                               " is niet van deze gebruiker. Torvel start niet"));
}

// The user removes the data folder under a running program, as people do to start afresh. The
// program takes the folder back (its lock, socket, log, page addresses and state file), so the next
// start hands over to it. A start while the program was stopped and could not look finds no one and
// runs; the stopped one ends when it comes back, so that one program writes there. A lock left by a
// program killed outright does not keep the next start out.
TEST_F(Programma, EenWeggehaaldeDatamapLaatGeenTweedeProgrammaToe) {
  const std::filesystem::path data = basis_.pad() / "data" / kId;
  const auto bestaat = [&](const char* naam) { return std::filesystem::exists(data / naam); };
  const pid_t eerste = start({"--verborgen"});
  ASSERT_TRUE(proef::wacht_tot([&] { return log().find("start (linux)") != std::string::npos && bestaat("torvel.json"); }))
      << log();

  proef::haal_map_weg(data);
  ASSERT_TRUE(proef::wacht_tot([&] {
    return houder() == eerste && log().find("heeft haar teruggenomen") != std::string::npos && bestaat("torvel.json") &&
           std::filesystem::exists(data / (kId + ".paginas"));
  })) << uitvoer(1);
  const pid_t tweede = start({"--na-het-weghalen"});
  EXPECT_EQ(einde(tweede), 0) << uitvoer(gestart_);
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find("[--na-het-weghalen]") != std::string::npos; })) << log();
  EXPECT_EQ(houder(), eerste);

  ASSERT_NO_FATAL_FAILURE(houd_stil(eerste));
  proef::haal_map_weg(data);
  const pid_t derde = start({"--verborgen"});
  ASSERT_TRUE(proef::wacht_tot([&] { return houder() == derde && log().find("start (linux)") != std::string::npos; }))
      << uitvoer(gestart_);
  ASSERT_EQ(::kill(eerste, SIGCONT), 0);
  EXPECT_EQ(einde(eerste), 0);
  EXPECT_THAT(uitvoer(1), HasSubstr("in gebruik genomen nadat die was weggehaald; dit programma stopt"));
  EXPECT_EQ(houder(), derde);

  // Killed outright, the third leaves its lock file naming it and its socket behind.
  ASSERT_EQ(::kill(derde, SIGKILL), 0);
  ASSERT_EQ(::waitpid(derde, nullptr, 0), derde);
  const pid_t vierde = start({"--verborgen"});
  ASSERT_TRUE(proef::wacht_tot([&] { return houder() == vierde; })) << uitvoer(gestart_);
  EXPECT_EQ(einde(start({"--bij-de-vierde"})), 0);
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find("[--bij-de-vierde]") != std::string::npos; })) << log();
  EXPECT_EQ(stop(vierde), 0);
}

// The folder removed the way a user does it, with a file in it held open as the program holds its
// log, and Torvel started again at once, without waiting for anything. The running program takes
// its folder back only after a quiet moment, since the removal may go on above the folder, so the
// start either hands over to it or runs; then the first finds the folder taken, says why in the
// folder's log and ends. Either way one program holds the folder afterwards, and every change
// answered ok by either is in the file the next start reads.
TEST_F(Programma, EenStartMeteenNaHetWeghalenLaatEenProgrammaDatAllesBewaart) {
  const std::filesystem::path data = basis_.pad() / "data" / kId;
  pid_t houdend = start({"--verborgen"});
  auto kanaal_houdend = kanaal(1);
  ASSERT_TRUE(kanaal_houdend) << uitvoer(1);
  std::vector<std::string> bewaard;
  std::uint64_t id = 0;
  for (int ronde = 1; ronde <= 3; ++ronde) {
    SCOPED_TRACE(ronde);
    ASSERT_TRUE(proef::wacht_tot([&] { return houder() == houdend; })) << log();
    const int open = ::open((data / "open.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(open, 0);
    proef::haal_map_weg(data);
    const std::string argument = "--meteen-" + std::to_string(ronde);
    const pid_t tweede = start({argument});
    const int nummer = gestart_;
    const std::string site = "ronde-" + std::to_string(ronde) + ".example";
    if (site_erbij(*kanaal_houdend, ++id, site)) bewaard.push_back(site);
    int status = 0;
    bool geeindigd = false;
    ASSERT_TRUE(proef::wacht_tot([&] {
      geeindigd = ::waitpid(tweede, &status, WNOHANG) == tweede;
      return geeindigd || houder() == tweede;
    })) << uitvoer(nummer);
    if (geeindigd) {
      // Handed over: the first acknowledged the start. It may have come while the first had put
      // its socket back but not yet its lock, and then went to the log the first had before.
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << uitvoer(nummer);
      EXPECT_TRUE(proef::wacht_tot([&] { return houder() == houdend; })) << log();
    } else {
      auto kanaal_tweede = kanaal(nummer);
      ASSERT_TRUE(kanaal_tweede) << uitvoer(nummer);
      const std::string ook = "ronde-" + std::to_string(ronde) + "-tweede.example";
      if (site_erbij(*kanaal_tweede, ++id, ook)) bewaard.push_back(ook);
      EXPECT_EQ(einde(houdend), 0);
      EXPECT_THAT(log(), HasSubstr(" in gebruik genomen nadat die was weggehaald; dit programma stopt"));
      EXPECT_EQ(houder(), tweede);
      houdend = tweede;
      kanaal_houdend = std::move(kanaal_tweede);
    }
    ::close(open);
  }
  EXPECT_EQ(stop(houdend), 0);
  const std::string sites = sites_na_een_herstart();
  for (const auto& site : bewaard) EXPECT_THAT(sites, HasSubstr("\"" + site + "\"")) << site;
}

// The folder removed while the program is stopped, and another program started there that answers
// changes: the first, back again, writes nothing into the folder of the other, refuses the change
// that waited for it instead of answering ok, and ends, saying why in the log of the folder. Every
// change answered ok is in the file the next start reads.
TEST_F(Programma, EenProgrammaDatZijnMapKwijtIsBewaartNietsEnZegtGeenOk) {
  const std::filesystem::path data = basis_.pad() / "data" / kId;
  const pid_t eerste = start({"--verborgen"});
  const auto kanaal_eerste = kanaal(1);
  ASSERT_TRUE(kanaal_eerste) << uitvoer(1);
  ASSERT_TRUE(site_erbij(*kanaal_eerste, 1, "eerste-voor.example"));

  ASSERT_NO_FATAL_FAILURE(houd_stil(eerste));
  proef::haal_map_weg(data);
  const pid_t tweede = start({"--verborgen"});
  const auto kanaal_tweede = kanaal(gestart_);
  ASSERT_TRUE(kanaal_tweede) << uitvoer(gestart_);
  EXPECT_EQ(houder(), tweede);
  // What the first saved before went with the folder, as the user wanted.
  std::vector<std::string> bewaard;
  std::uint64_t id = 0;
  for (const char* site : {"tweede-a.example", "tweede-b.example"}) {
    if (site_erbij(*kanaal_tweede, ++id, site)) bewaard.push_back(site);
  }
  EXPECT_EQ(bewaard.size(), 2u);
  vraag(*kanaal_eerste, 2, "sites_erbij", {{"invoer", {"eerste-na.example"}}});

  ASSERT_EQ(::kill(eerste, SIGCONT), 0);
  // Refused, or not answered at all when the program ended first.
  if (const auto geweigerd = antwoord(*kanaal_eerste, 2)) {
    EXPECT_FALSE(geweigerd->ok);
    EXPECT_THAT(geweigerd->tekst, HasSubstr("Deze wijziging is niet bewaard"));
    if (geweigerd->ok) bewaard.push_back("eerste-na.example");
  }
  EXPECT_EQ(einde(eerste), 0);
  EXPECT_THAT(log(), HasSubstr(" ERROR een ander Torvel-programma heeft de map " + data.string() +
                               " in gebruik genomen nadat die was weggehaald; dit programma stopt"));
  EXPECT_EQ(stop(tweede), 0);

  const std::string sites = sites_na_een_herstart();
  for (const auto& site : bewaard) EXPECT_THAT(sites, HasSubstr("\"" + site + "\"")) << site;
}

// The data folder swapped for a plain file under the running program: a change of any kind, the
// name of this computer, a preference, a site, is refused, and the window's state stays as it
// was. With the folder put back in one step, the next change is saved, and the file the next start
// reads holds none of the refused ones.
TEST_F(Programma, EenWijzigingTerwijlDeDatamapEenBestandIsWordtGeweigerdEnNietGemaakt) {
  const std::filesystem::path data = basis_.pad() / "data" / kId;
  const std::filesystem::path opzij = basis_.pad() / "data" / "opzij";
  const pid_t eerste = start({"--verborgen"});
  const auto k = kanaal(1);
  ASSERT_TRUE(k) << uitvoer(1);
  std::uint64_t id = 0;
  ASSERT_TRUE(site_erbij(*k, ++id, "voor.example"));
  const auto beeld = [&] {
    vraag(*k, ++id, "beeld", nlohmann::json::object());
    const auto a = antwoord(*k, id);
    EXPECT_TRUE(a && a->ok);
    return a ? a->waarde : nlohmann::json();
  };
  const nlohmann::json voor = beeld();

  // In one step, so the program cannot make the folder again in between.
  proef::schrijf_bestand(opzij, "geen map");
  ASSERT_EQ(::renameat2(AT_FDCWD, opzij.c_str(), AT_FDCWD, data.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  const std::pair<const char*, nlohmann::json> wijzigingen[] = {
      {"hernoem_apparaat", {{"naam", "Zolder"}}},
      {"zet_voorkeur", {{"naam", "meldingen"}, {"waarde", false}}},
      {"sites_erbij", {{"invoer", {"weg.example"}}}},
  };
  for (const auto& [opdracht, argumenten] : wijzigingen) {
    vraag(*k, ++id, opdracht, argumenten);
    const auto a = antwoord(*k, id);
    ASSERT_TRUE(a) << opdracht;
    EXPECT_FALSE(a->ok) << opdracht;
    EXPECT_THAT(a->tekst, HasSubstr("Deze wijziging is niet bewaard")) << opdracht;
  }
  const nlohmann::json na = beeld();
  for (const char* deel : {"staat", "bureaublad", "voorkeuren"}) EXPECT_EQ(na[deel], voor[deel]) << deel;

  ASSERT_EQ(::renameat2(AT_FDCWD, opzij.c_str(), AT_FDCWD, data.c_str(), RENAME_EXCHANGE), 0) << std::strerror(errno);
  EXPECT_TRUE(proef::wacht_tot([&] { return site_erbij(*k, ++id, "na.example"); })) << log();
  EXPECT_EQ(stop(eerste), 0);

  const auto bestand = nlohmann::json::parse(proef::lees_bestand(data / "torvel.json"), nullptr, false);
  ASSERT_TRUE(bestand.is_object());
  EXPECT_EQ(bestand["bureaublad"]["sites"], nlohmann::json({"voor.example", "na.example"}));
  EXPECT_EQ(bestand["voorkeuren"]["apparaatNaam"], voor["voorkeuren"]["apparaatNaam"]);
  EXPECT_EQ(bestand["voorkeuren"]["meldingen"], true);
}

// Two data folders beside one runtime folder: each start reaches the program of its own folder,
// also after the other program ended.
TEST_F(Programma, TweeDatamappenHoudenElkHunEigenProgramma) {
  const auto log_van = [&](const char* map) { return proef::lees_bestand(basis_.pad() / map / kId / "torvel.log"); };
  const auto wacht_op_log = [&](const char* map, const std::string& tekst) {
    return proef::wacht_tot([&] { return log_van(map).find(tekst) != std::string::npos; });
  };
  const pid_t a = start({"--verborgen"});
  ASSERT_TRUE(wacht_op_log("data", "start (linux)"));
  zet_omgeving("XDG_DATA_HOME", pad("data-b"));
  const pid_t b = start({"--verborgen"});
  ASSERT_TRUE(wacht_op_log("data-b", "start (linux)"));

  zet_omgeving("XDG_DATA_HOME", pad("data"));
  EXPECT_EQ(einde(start({"--voor-a"})), 0);
  EXPECT_TRUE(wacht_op_log("data", "[--voor-a]")) << log_van("data");
  EXPECT_EQ(stop(b), 0);
  EXPECT_EQ(einde(start({"--weer-voor-a"})), 0);
  EXPECT_TRUE(wacht_op_log("data", "[--weer-voor-a]")) << log_van("data");
  EXPECT_EQ(log_van("data-b").find("tweede start"), std::string::npos) << log_van("data-b");
  EXPECT_EQ(stop(a), 0);
}

// One data folder, started from two runtime folders: another private one, none at all (as from a
// terminal), or one shared by everyone. The second start hands over every time.
TEST_F(Programma, EenDatamapWordtVanuitElkeRuntimemapGevonden) {
  const std::string eigen = pad("run"), ander = pad("run-b"), gedeeld = pad("gedeeld");
  std::filesystem::create_directories(ander);
  std::filesystem::permissions(ander, std::filesystem::perms::owner_all);
  std::filesystem::create_directories(gedeeld);
  ASSERT_EQ(::chmod(gedeeld.c_str(), 01777), 0);
  if (::geteuid() == 0) {
    // Another user got there first with the names the program once used there.
    constexpr uid_t kNiemand = 65534;
    for (const char* naam : {".lock", ".sock", ".paginas"}) {
      proef::schrijf_bestand(gedeeld + "/" + kId + naam, "");
      ASSERT_EQ(::chown((gedeeld + "/" + kId + naam).c_str(), kNiemand, kNiemand), 0);
    }
  }
  struct Geval {
    const char* naam;
    std::optional<std::string> eerste, tweede;
  };
  const Geval gevallen[] = {
      {"twee eigen runtimemappen", eigen, ander},
      {"een eigen en geen", eigen, std::nullopt},
      {"geen en een eigen", std::nullopt, eigen},
      {"een eigen en een gedeelde", eigen, gedeeld},
      {"een gedeelde en een eigen", gedeeld, eigen},
  };
  int nummer = 0;
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    zet_omgeving("XDG_RUNTIME_DIR", g.eerste);
    const pid_t eerste = start({"--verborgen"});
    ASSERT_TRUE(proef::wacht_tot([&] { return houder() == eerste; })) << uitvoer(gestart_);
    zet_omgeving("XDG_RUNTIME_DIR", g.tweede);
    const std::string argument = "--geval-" + std::to_string(++nummer);
    EXPECT_EQ(einde(start({argument})), 0) << uitvoer(gestart_);
    EXPECT_TRUE(proef::wacht_tot([&] { return log().find("[" + argument + "]") != std::string::npos; })) << log();
    EXPECT_EQ(stop(eerste), 0);
  }
}

// A start that can neither run nor reach the running program (stopped here) says so in one
// sentence and fails. The running program, back again, does not carry out that start later on.
TEST_F(Programma, EenStartDieHetProgrammaNietBereiktZegtDatEnFaalt) {
  const pid_t eerste = start({"--verborgen"});
  ASSERT_TRUE(proef::wacht_tot([&] { return houder() == eerste && log().find("start (linux)") != std::string::npos; }));
  ASSERT_NO_FATAL_FAILURE(houd_stil(eerste));
  const pid_t tweede = start({"--onbereikbaar"});
  EXPECT_EQ(einde(tweede), 1);
  const std::string zin = "Torvel draait al maar kon niet worden bereikt, dus deze start is niet doorgegeven.";
  EXPECT_THAT(uitvoer(gestart_), HasSubstr(zin + "\n"));
  EXPECT_THAT(log(), HasSubstr(" WARN  " + zin + "\n"));

  ASSERT_EQ(::kill(eerste, SIGCONT), 0);
  EXPECT_EQ(einde(start({"--bereikbaar"})), 0) << uitvoer(gestart_) << proef::lees_bestand("/proc/" + std::to_string(eerste) + "/status");
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find("[--bereikbaar]") != std::string::npos; })) << log();
  EXPECT_EQ(log().find("[--onbereikbaar]"), std::string::npos) << log();
  EXPECT_EQ(stop(eerste), 0);
}

// The page addresses carry the windows' secret: they are written in the private data folder, never
// where someone else may have put a file of that name first (a shared runtime folder). Such a file is
// left as it is, and a page-address file that cannot be written is logged.
TEST_F(Programma, DePaginaAdressenStaanInDePriveDatamap) {
  const std::filesystem::path geplant = basis_.pad() / "run" / (kId + ".paginas");
  const std::string nep = "hoofd http://127.0.0.1:1/hoofd/#sleutel=geplant\n";
  proef::schrijf_bestand(geplant, nep);
  if (::geteuid() == 0) {
    constexpr uid_t kNiemand = 65534;
    ASSERT_EQ(::chown(geplant.c_str(), kNiemand, kNiemand), 0);
    ASSERT_EQ(::chmod(pad("run").c_str(), 01777), 0);
  }
  const std::filesystem::path paginas = basis_.pad() / "data" / kId / (kId + ".paginas");
  const pid_t eerste = start({"--verborgen"});
  ASSERT_TRUE(proef::wacht_tot([&] { return uitvoer(1).find("Torvel: http") != std::string::npos; })) << uitvoer(1);
  const std::string regel = uitvoer(1).substr(uitvoer(1).find("Torvel: http") + 8);
  const std::string adres = regel.substr(0, regel.find('\n'));
  EXPECT_THAT(proef::lees_bestand(paginas), HasSubstr("hoofd " + adres + "\n"));
  struct stat info {};
  ASSERT_EQ(::stat(paginas.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(proef::lees_bestand(geplant), nep);
  EXPECT_EQ(stop(eerste), 0);

  std::filesystem::remove(paginas);
  std::filesystem::create_directories(paginas / "bezet");
  const pid_t tweede = start({"--verborgen"});
  EXPECT_TRUE(proef::wacht_tot([&] {
    return log().find(" WARN  De adressen van de vensters konden niet naar " + paginas.string() + " geschreven worden") !=
           std::string::npos;
  })) << log();
  EXPECT_EQ(stop(tweede), 0);
}

TEST_F(Programma, TeGrootLogboekBegintOpnieuw) {
  for (const auto& [grootte, blijft] : {std::pair<std::size_t, bool>{524'288, true}, {524'289, false}}) {
    proef::schrijf_bestand(logboek(), std::string(grootte, 'x'));
    const pid_t programma = start({"--verborgen"});
    ASSERT_TRUE(proef::wacht_tot([&] { return log().find("start (linux)") != std::string::npos; }));
    EXPECT_EQ(stop(programma), 0);
    const std::string inhoud = log();
    if (blijft) {
      EXPECT_EQ(inhoud.substr(0, grootte), std::string(grootte, 'x'));
      EXPECT_GT(inhoud.size(), grootte);
    } else {
      EXPECT_THAT(inhoud, StartsWith("20"));
      EXPECT_LT(inhoud.size(), 1000u);
    }
  }
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

// A plain HTTP GET of `doel` on 127.0.0.1:poort; the whole answer, or empty when none came.
std::string haal_op(std::uint16_t poort, const std::string& doel) {
  const int sok = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sok < 0) return {};
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_port = htons(poort);
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string antwoord;
  if (::connect(sok, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0) {
    const std::string verzoek = "GET " + doel + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(poort) +
                                "\r\nConnection: close\r\n\r\n";
    if (::write(sok, verzoek.data(), verzoek.size()) == static_cast<ssize_t>(verzoek.size())) {
      char buffer[4096];
      ssize_t n = 0;
      while ((n = ::read(sok, buffer, sizeof buffer)) > 0) antwoord.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(sok);
  return antwoord;
}

TEST_F(Programma, EenOnleesbareTijdzoneZegtDatDeTijdenInUtcGaan) {
  zet_omgeving("TZ", ":Nergens/Niets");
  const pid_t programma = start({});
  // The warning follows the start line, so it is waited for too.
  const std::string waarschuwing = " WARN  de tijdzone uit TZ (Nergens/Niets) is niet te lezen; de tijden gaan in UTC\n";
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find(waarschuwing) != std::string::npos; })) << log();
  EXPECT_EQ(stop(programma), 0);

  // A zone fourteen hours east: the log's stamp is in it.
  std::filesystem::remove(logboek());
  zet_omgeving("TZ", "<+14>-14");
  const auto verwacht = std::chrono::system_clock::now() + std::chrono::hours(14);
  const pid_t tweede = start({});
  ASSERT_TRUE(proef::wacht_tot([&] { return log().find("start (linux)") != std::string::npos; }));
  const std::string regel = log();
  EXPECT_EQ(regel.find("tijdzone"), std::string::npos) << regel;
  std::tm stempel{};
  ASSERT_NE(::strptime(regel.c_str(), "%Y-%m-%d %H:%M:%S", &stempel), nullptr) << regel;
  const auto gelezen = std::chrono::system_clock::from_time_t(::timegm(&stempel));
  EXPECT_LT(std::chrono::abs(gelezen - verwacht), std::chrono::minutes(2)) << regel;
  EXPECT_EQ(stop(tweede), 0);
}

TEST_F(Programma, StartAlsGeheelEnStoptNetjes) {
  const pid_t programma = start({});
  ASSERT_TRUE(proef::wacht_tot([&] { return log().find("start (linux)") != std::string::npos; }));
  const std::filesystem::path opslag = basis_.pad() / "data" / kId / "torvel.json";
  const std::filesystem::path paginas = basis_.pad() / "data" / kId / (kId + ".paginas");
  ASSERT_TRUE(proef::wacht_tot([&] { return std::filesystem::exists(opslag) && std::filesystem::exists(paginas); }));
  EXPECT_THAT(proef::lees_bestand(opslag), HasSubstr("\"slotToken\":\"beschermd:1:"));

  // The main window's page is served at the address the program announced.
  const std::string regels = proef::lees_bestand(paginas);
  const std::size_t begin = regels.find("hoofd http://127.0.0.1:");
  ASSERT_NE(begin, std::string::npos) << regels;
  const auto poort = static_cast<std::uint16_t>(std::stoi(regels.substr(begin + 23)));
  const std::string pagina = haal_op(poort, "/hoofd/");
  EXPECT_THAT(pagina, StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(pagina, HasSubstr("Content-Security-Policy"));
  EXPECT_THAT(pagina, HasSubstr("<html"));

  // A second start hands over and ends; the first goes on.
  const pid_t tweede = start({"--verborgen"});
  EXPECT_EQ(einde(tweede), 0);
  EXPECT_TRUE(proef::wacht_tot([&] { return log().find("tweede start vanuit") != std::string::npos; }));
  EXPECT_EQ(houder(), programma);

  EXPECT_EQ(stop(programma), 0);
  EXPECT_THAT(log(), HasSubstr(" INFO  Torvel stopt\n"));
  EXPECT_THAT(proef::lees_bestand(opslag), StartsWith("{\"staat\":"));
}

}  // namespace
}  // namespace torvel
