#include "app/exemplaar.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <future>
#include <sstream>
#include <vector>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "app/proef.h"

extern char** environ;

namespace torvel {
namespace {

TEST(ExemplaarBericht, HeenEnTerug) {
  const TweedeStart gevallen[] = {
      {{"/usr/bin/torvel"}, "/home/an"},
      {{"torvel", "--verborgen", "a|b", "met\nregeleinde", ""}, "/map|met streep"},
      {{}, ""},
  };
  for (const auto& start : gevallen) {
    const auto terug = lees_bericht(maak_bericht(start));
    ASSERT_TRUE(terug.has_value()) << start.map;
    EXPECT_EQ(*terug, start);
  }
  EXPECT_FALSE(lees_bericht("").has_value());
  EXPECT_FALSE(lees_bericht(std::string("/map\0torvel", 11)).has_value());
}

// Collects what the first instance receives.
struct Ontvanger {
  std::mutex slot;
  std::condition_variable cv;
  std::vector<TweedeStart> ontvangen;

  Exemplaar::Handler handler() {
    return [this](TweedeStart start) {
      std::lock_guard l(slot);
      ontvangen.push_back(std::move(start));
      cv.notify_all();
    };
  }
  bool wacht_op(std::size_t n) {
    std::unique_lock l(slot);
    return cv.wait_for(l, std::chrono::seconds(60), [&] { return ontvangen.size() >= n; });
  }
};

// A first start in `map` that hands later starts to `ontvanger`; null when it could not start.
std::unique_ptr<Exemplaar> luisterend(const std::filesystem::path& map, const std::string& id, Ontvanger& ontvanger) {
  auto eerste = neem_exemplaar(map, id, {{"torvel"}, "/"});
  auto* exemplaar = std::get_if<std::unique_ptr<Exemplaar>>(&eerste);
  if (!exemplaar) return nullptr;
  (*exemplaar)->luister(ontvanger.handler());
  return std::move(*exemplaar);
}

TEST(Exemplaar, TweedeStartGeeftDoorAanDeEerste) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / "run";
  const std::string id = "proef.torvel";
  auto eerste = neem_exemplaar(map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
  auto& exemplaar = *std::get<std::unique_ptr<Exemplaar>>(eerste);
  EXPECT_EQ(exemplaar.probleem(), "");

  struct stat info {};
  ASSERT_EQ(::stat((map / (id + ".sock")).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(map.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(proef::lees_bestand(map / (id + ".lock")), std::to_string(::getpid()) + "\n");

  // A start that arrives before the first listens waits in the queue.
  Ontvanger ontvanger;
  const TweedeStart tweede{{"torvel", "--verborgen", "x|y"}, "/tmp/werk"};
  std::thread later([&] {
    const auto uitkomst = neem_exemplaar(map, id, tweede);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_TRUE(std::get<Doorgegeven>(uitkomst).afgeleverd);
  });
  exemplaar.luister(ontvanger.handler());
  later.join();
  const auto derde = neem_exemplaar(map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(derde));
  ASSERT_TRUE(ontvanger.wacht_op(2));
  EXPECT_EQ(ontvanger.ontvangen[0], tweede);
  EXPECT_EQ(ontvanger.ontvangen[1], (TweedeStart{{"torvel"}, "/"}));
}

TEST(Exemplaar, NaHetEindeIsDeVolgendeWeerDeEerste) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  {
    Ontvanger ontvanger;
    ASSERT_TRUE(luisterend(basis.pad(), id, ontvanger));
  }
  EXPECT_FALSE(std::filesystem::exists(basis.pad() / (id + ".sock")));
  EXPECT_EQ(proef::lees_bestand(basis.pad() / (id + ".lock")), "");
  auto opnieuw = neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(opnieuw));
}

// A Unix socket at `pad` that takes one start and acknowledges it, as the program that holds the
// data folder does; what it received is kept.
class EenLuisteraar {
 public:
  explicit EenLuisteraar(const std::filesystem::path& pad) {
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    std::strncpy(adres.sun_path, pad.c_str(), sizeof adres.sun_path - 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    goed_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0 && ::listen(fd_, 4) == 0;
    if (goed_) draad_ = std::thread([this] { bedien(); });
  }
  ~EenLuisteraar() {
    if (draad_.joinable()) draad_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool goed() const { return goed_; }
  std::string ontvangen() {
    if (draad_.joinable()) draad_.join();
    return ontvangen_;
  }

 private:
  void bedien() {
    const int verbinding = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (verbinding < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(verbinding, buffer, sizeof buffer, 0)) > 0) ontvangen_.append(buffer, static_cast<std::size_t>(n));
    ::send(verbinding, "\1", 1, MSG_NOSIGNAL);
    ::close(verbinding);
  }

  int fd_ = -1;
  bool goed_ = false;
  std::string ontvangen_;
  std::thread draad_;
};

// Whether someone holds the lock on the file at `pad`.
bool slot_bezet(const std::filesystem::path& pad) {
  const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool bezet = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return bezet;
}

// A program whose folder was removed puts its socket back before it takes the lock again. A start
// that got the new lock in between still hands over to it, and leaves the lock to it.
TEST(Exemplaar, EenStartMetEenNieuwSlotGeeftDoorAanWieOpDeSocketAntwoordt) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  EenLuisteraar programma(basis.pad() / (id + ".sock"));
  ASSERT_TRUE(programma.goed());
  const TweedeStart start{{"torvel", "--terwijl-de-map-terugkomt"}, "/werk"};
  const auto uitkomst = neem_exemplaar(basis.pad(), id, start);
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
  EXPECT_TRUE(std::get<Doorgegeven>(uitkomst).afgeleverd);
  EXPECT_EQ(programma.ontvangen(), maak_bericht(start));
  EXPECT_EQ(proef::lees_bestand(basis.pad() / (id + ".lock")), "");
  EXPECT_FALSE(slot_bezet(basis.pad() / (id + ".lock")));
}

// A later start in `map` is handed to the program holding it, which receives it first.
void later_geeft_door(const std::filesystem::path& map, const std::string& id, Ontvanger& ontvanger) {
  const TweedeStart tweede{{"torvel", "--daarna"}, "/werk"};
  const auto later = neem_exemplaar(map, id, tweede);
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(later));
  EXPECT_TRUE(std::get<Doorgegeven>(later).afgeleverd);
  ASSERT_TRUE(ontvanger.wacht_op(1));
  EXPECT_EQ(ontvanger.ontvangen.front(), tweede);
}

// Whatever the user does to the data folder under a running program, the program takes it back
// (the lock at its path, the socket beside it), and a later start hands over to it.
TEST(Exemplaar, DeGreepOpDeMapOverleeftWatDeGebruikerErMeeDoet) {
  const std::string id = "proef.torvel";
  namespace fs = std::filesystem;
  struct Geval {
    const char* naam;
    std::function<void(const fs::path&)> doe;
    bool slot_terug;
  };
  const Geval gevallen[] = {
      {"de map weggehaald", [](const fs::path& map) { proef::haal_map_weg(map); }, true},
      {"de map verplaatst", [](const fs::path& map) { fs::rename(map, map.string() + ".oud"); }, true},
      {"het slotbestand weggehaald", [&](const fs::path& map) { fs::remove(map / (id + ".lock")); }, true},
      {"het slotbestand vervangen",
       [&](const fs::path& map) {
         proef::schrijf_bestand(map / "ander", "");
         fs::rename(map / "ander", map / (id + ".lock"));
       },
       true},
      {"de socket weggehaald", [&](const fs::path& map) { fs::remove(map / (id + ".sock")); }, false},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    proef::TijdelijkeMap basis;
    const fs::path map = basis.pad() / "data";
    auto uitkomst = neem_exemplaar(map, id, {{"torvel"}, "/"});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(uitkomst));
    auto& eerste = *std::get<std::unique_ptr<Exemplaar>>(uitkomst);
    Ontvanger ontvanger;
    std::atomic<int> teruggenomen{0};
    Exemplaar::Meldingen meldingen;
    meldingen.teruggenomen = [&] { ++teruggenomen; };
    meldingen.verloren = [](std::string waarom) { ADD_FAILURE() << waarom; };
    eerste.luister(ontvanger.handler(), std::move(meldingen));

    g.doe(map);
    ASSERT_TRUE(proef::wacht_tot([&] {
      return fs::is_socket(map / (id + ".sock")) && slot_bezet(map / (id + ".lock")) &&
             (!g.slot_terug || teruggenomen > 0);
    }));
    EXPECT_EQ(proef::lees_bestand(map / (id + ".lock")), std::to_string(::getpid()) + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(map.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_NO_FATAL_FAILURE(later_geeft_door(map, id, ontvanger));
  }
}

// How many inotify watches this process holds, over all its descriptors.
std::size_t aantal_watches() {
  std::size_t aantal = 0;
  for (const auto& item : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
    std::istringstream inhoud(proef::lees_bestand(item.path()));
    for (std::string regel; std::getline(inhoud, regel);) aantal += regel.starts_with("inotify wd:") ? 1 : 0;
  }
  return aantal;
}

// Runs `rm -rf pad` as a user does; its exit status and what it said.
std::pair<int, std::string> rm_rf(const std::filesystem::path& pad, const std::filesystem::path& uitvoer) {
  posix_spawn_file_actions_t acties;
  posix_spawn_file_actions_init(&acties);
  posix_spawn_file_actions_addopen(&acties, STDERR_FILENO, uitvoer.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string rm = "rm", rf = "-rf", doel = pad.native();
  char* argv[] = {rm.data(), rf.data(), doel.data(), nullptr};
  pid_t pid = -1;
  int status = -1;
  if (::posix_spawnp(&pid, "rm", &acties, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&acties);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, proef::lees_bestand(uitvoer)};
}

// Forty programs' folders beside the data folder, each with files and a folder of its own.
void vul_met_anderen(const std::filesystem::path& ouder) {
  for (int i = 0; i < 40; ++i) {
    const auto ander = ouder / ("programma-" + std::to_string(i));
    proef::schrijf_bestand(ander / "instellingen.json", "{}");
    proef::schrijf_bestand(ander / "cache" / "blok", std::string(512, 'x'));
  }
}

// The user removes or moves a folder above the data folder that holds other programs' folders too,
// as `rm -rf ~/.local/share` or `rm -rf ~/.local` does. The running program makes nothing there
// while that goes on, so the removal finishes; it takes its folder back once the removal is done
// (the folder made again, or a quiet moment after a move), with no watch left on a folder that is
// no longer on its path, and a later start hands over to it. Having taken its folder back, the
// program writes its reserve copy in the state folder, as the real one does.
TEST(Exemplaar, EenWeghalenBovenDeMapMaaktAfEnDaarnaNeemtHijDeMapTerug) {
  namespace fs = std::filesystem;
  using namespace std::chrono_literals;
  const std::string id = "proef.torvel";
  struct Geval {
    const char* naam;
    fs::path boven;  // the folder removed or moved, under the test's folder
    bool verplaats;
    // Long in the removals, so that no pause of a loaded machine passes for a removal's end; the
    // folder made again then tells the program that the removal is done.
    MapGeduld geduld;
  };
  const Geval gevallen[] = {
      {"de ouder weggehaald", "local/share", false, {10min, 10min}},
      {"de grootouder weggehaald", "local", false, {10min, 10min}},
      {"de ouder verplaatst", "local/share", true, {}},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    proef::TijdelijkeMap basis;
    const fs::path share = basis.pad() / "local" / "share";
    const fs::path map = share / "data";
    const fs::path reserve = basis.pad() / "local" / "state" / "data" / "logs" / "reserve.json";
    vul_met_anderen(share);
    vul_met_anderen(basis.pad() / "local" / "state");
    proef::schrijf_bestand(reserve, "{}");
    auto uitkomst = neem_exemplaar(map, id, {{"torvel"}, "/"});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(uitkomst));
    auto& eerste = *std::get<std::unique_ptr<Exemplaar>>(uitkomst);
    // The program keeps its log open in the folder.
    const int log = ::open((map / "torvel.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(log, 0);
    Ontvanger ontvanger;
    std::atomic<int> teruggenomen{0};
    Exemplaar::Meldingen meldingen;
    meldingen.teruggenomen = [&] {
      proef::schrijf_bestand(reserve, "{}");
      ++teruggenomen;
    };
    meldingen.verloren = [](std::string waarom) { ADD_FAILURE() << waarom; };
    eerste.luister(ontvanger.handler(), std::move(meldingen), g.geduld);
    const std::size_t watches = aantal_watches();

    const fs::path boven = basis.pad() / g.boven;
    if (g.verplaats) {
      fs::rename(boven, boven.string() + ".oud");
    } else {
      const auto [status, gezegd] = rm_rf(boven, basis.pad() / "rm.txt");
      EXPECT_EQ(status, 0) << gezegd;
      EXPECT_FALSE(fs::exists(boven));
      EXPECT_FALSE(eerste.houdt_map());
      fs::create_directory(boven);
    }
    ASSERT_TRUE(proef::wacht_tot([&] {
      return teruggenomen > 0 && fs::is_socket(map / (id + ".sock")) && slot_bezet(map / (id + ".lock"));
    }));
    EXPECT_TRUE(eerste.houdt_map());
    EXPECT_EQ(proef::lees_bestand(reserve), "{}");
    if (g.verplaats) {
      // What was moved is left as it was, the program's old folder in it too.
      EXPECT_TRUE(fs::exists(boven.string() + ".oud/programma-39/cache/blok"));
      EXPECT_TRUE(fs::exists(boven.string() + ".oud/data/torvel.log"));
    }
    EXPECT_TRUE(proef::wacht_tot([&] { return aantal_watches() == watches; }))
        << aantal_watches() << " watches, eerst " << watches;

    ASSERT_NO_FATAL_FAILURE(later_geeft_door(map, id, ontvanger));
    ::close(log);
  }
}

// Whether the program still holds its folder is the lock at the lock file's path: not while the
// folder is gone, and not once another start took the folder made anew.
TEST(Exemplaar, HoudtDeMapZolangHetSlotOpHetPadHetZijneIs) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / "data";
  const std::string id = "proef.torvel";
  auto eerste = neem_exemplaar(map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
  EXPECT_TRUE(std::get<std::unique_ptr<Exemplaar>>(eerste)->houdt_map());
  proef::haal_map_weg(map);
  EXPECT_FALSE(std::get<std::unique_ptr<Exemplaar>>(eerste)->houdt_map());

  // Not listening, the first cannot take its folder back: a later start takes it.
  auto tweede = neem_exemplaar(map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(tweede));
  EXPECT_TRUE(std::get<std::unique_ptr<Exemplaar>>(tweede)->houdt_map());
  EXPECT_FALSE(std::get<std::unique_ptr<Exemplaar>>(eerste)->houdt_map());
}

// A program that accepts nothing (stopped, here: not yet listening) with its queue of waiting
// starts full: a later start gives up after a while and says it was not handed over, instead of
// waiting in connect for as long as the program stays stopped.
TEST(Exemplaar, EenStartBijEenProgrammaDatNietsAanneemtWachtBegrensd) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / "data";
  const std::string id = "proef.torvel";
  auto eerste = neem_exemplaar(map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
  sockaddr_un adres{};
  adres.sun_family = AF_UNIX;
  const std::string pad = (map / (id + ".sock")).native();
  ASSERT_LT(pad.size(), sizeof adres.sun_path);
  std::memcpy(adres.sun_path, pad.c_str(), pad.size() + 1);
  std::vector<int> wachtend;
  while (true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres) != 0) {
      EXPECT_EQ(errno, EAGAIN);
      ::close(fd);
      break;
    }
    wachtend.push_back(fd);
    ASSERT_LT(wachtend.size(), 1000u);
  }

  auto later = std::async(std::launch::async, [&] { return neem_exemplaar(map, id, {{"torvel", "--later"}, "/"}); });
  const bool klaar = later.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(klaar) << "de start wacht nog in connect";
  // The first going away lets a start that still waits go on.
  std::get<std::unique_ptr<Exemplaar>>(eerste).reset();
  const auto uitkomst = later.get();
  if (klaar) {
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_FALSE(std::get<Doorgegeven>(uitkomst).afgeleverd);
  }
  for (const int fd : wachtend) ::close(fd);
}

TEST(Exemplaar, PollWachtNooitKorterDanDeTijdDieOverIs) {
  using namespace std::chrono;
  const struct {
    steady_clock::duration over;
    int ms;
  } gevallen[] = {
      {-milliseconds(5), 0}, {nanoseconds(0), 0},      {nanoseconds(1), 1},         {microseconds(300), 1},
      {milliseconds(1), 1},  {microseconds(1001), 2}, {microseconds(999'200), 1000}, {hours(24 * 365), 2'147'483'647},
  };
  for (const auto& g : gevallen) EXPECT_EQ(poll_wachttijd(g.over), g.ms) << g.over.count();
}

// A socket address holds about a hundred bytes; a data folder deep enough for its socket's path
// to be longer is reached through a descriptor of the folder.
TEST(Exemplaar, EenDiepeDatamapBereiktDeSocketToch) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / std::string(120, 'm');
  Ontvanger ontvanger;
  const auto eerste = luisterend(map, "proef.torvel", ontvanger);
  ASSERT_TRUE(eerste);
  EXPECT_EQ(eerste->probleem(), "");
  EXPECT_TRUE(std::filesystem::is_socket(map / "proef.torvel.sock"));
  const auto tweede = neem_exemplaar(map, "proef.torvel", {{"torvel", "--diep"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(tweede));
  EXPECT_TRUE(std::get<Doorgegeven>(tweede).afgeleverd);
  ASSERT_TRUE(ontvanger.wacht_op(1));
  EXPECT_EQ(ontvanger.ontvangen.front(), (TweedeStart{{"torvel", "--diep"}, "/"}));
}

TEST(Exemplaar, OnbruikbareMapGeeftGeenExemplaar) {
  proef::TijdelijkeMap basis;
  proef::schrijf_bestand(basis.pad() / "bestand", "geen map");
  const auto uitkomst = neem_exemplaar(basis.pad() / "bestand", "proef.torvel", {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(uitkomst));
}

// Puts the peer-uid reading back when a test is done with it.
class AndereGebruiker {
 public:
  explicit AndereGebruiker(PeerGebruiker nep) : oud_(peer_gebruiker()) { peer_gebruiker() = std::move(nep); }
  ~AndereGebruiker() { peer_gebruiker() = oud_; }

 private:
  PeerGebruiker oud_;
};

TEST(Exemplaar, GeeftNietsDoorAanEenAndereGebruiker) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  Ontvanger ontvanger;
  const auto eerste = luisterend(basis.pad(), id, ontvanger);
  ASSERT_TRUE(eerste);
  const TweedeStart geheim{{"torvel", "--geheim"}, "/home/an/prive"};

  {
    // The process listening on the socket runs as someone else. The first start's own check
    // reads the same seam, so it too sees another user and drops the start: nothing arrives.
    AndereGebruiker ander([](int) -> std::optional<uid_t> { return ::geteuid() + 1; });
    const auto uitkomst = neem_exemplaar(basis.pad(), id, geheim);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_FALSE(std::get<Doorgegeven>(uitkomst).afgeleverd);
    EXPECT_NE(std::get<Doorgegeven>(uitkomst).weigering.find("niet van deze gebruiker"), std::string::npos);
  }
  {
    AndereGebruiker onbekend([](int) -> std::optional<uid_t> { return std::nullopt; });
    const auto uitkomst = neem_exemplaar(basis.pad(), id, geheim);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_NE(std::get<Doorgegeven>(uitkomst).weigering, "");
  }
  // Our own peer still gets it, and it is the first start that arrives.
  const auto eigen = neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(eigen));
  EXPECT_TRUE(std::get<Doorgegeven>(eigen).afgeleverd);
  EXPECT_EQ(std::get<Doorgegeven>(eigen).weigering, "");
  ASSERT_TRUE(ontvanger.wacht_op(1));
  EXPECT_EQ(ontvanger.ontvangen.front(), (TweedeStart{{"torvel"}, "/"}));
}

// Ownership needs a second uid on the files: only root can give them away.
TEST(Exemplaar, MapSlotEnSocketMoetenVanDezeGebruikerZijn) {
  if (::geteuid() != 0) GTEST_SKIP() << "alleen root kan een bestand aan een ander geven";
  constexpr uid_t kNiemand = 65534;
  const std::string id = "proef.torvel";
  {
    proef::TijdelijkeMap basis;
    ASSERT_EQ(::chown(basis.pad().c_str(), kNiemand, kNiemand), 0);
    EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"})));
  }
  {
    proef::TijdelijkeMap basis;
    proef::schrijf_bestand(basis.pad() / (id + ".lock"), "");
    ASSERT_EQ(::chown((basis.pad() / (id + ".lock")).c_str(), kNiemand, kNiemand), 0);
    EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"})));
  }
  {
    proef::TijdelijkeMap basis;
    Ontvanger ontvanger;
    const auto eerste = luisterend(basis.pad(), id, ontvanger);
    ASSERT_TRUE(eerste);
    ASSERT_EQ(::lchown((basis.pad() / (id + ".sock")).c_str(), kNiemand, kNiemand), 0);
    const auto uitkomst = neem_exemplaar(basis.pad(), id, {{"torvel", "--geheim"}, "/prive"});
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_FALSE(std::get<Doorgegeven>(uitkomst).afgeleverd);
    EXPECT_NE(std::get<Doorgegeven>(uitkomst).weigering, "");
  }
}

// In a data folder that others may write in, someone could swap the lock file for one of their
// own: the folder is closed to their writing before the lock is taken.
TEST(Exemplaar, EenDatamapWaarAnderenInSchrijvenWordtEerstGesloten) {
  const std::string id = "proef.torvel";
  for (const auto& [rechten, na] : {std::pair<mode_t, mode_t>{0700, 0700}, {0770, 0750}, {0707, 0705}, {01777, 01755}}) {
    SCOPED_TRACE(rechten);
    proef::TijdelijkeMap basis;
    ASSERT_EQ(::chmod(basis.pad().c_str(), rechten), 0);
    const auto uitkomst = neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"});
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(uitkomst));
    struct stat info {};
    ASSERT_EQ(::stat(basis.pad().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, na);
  }
}

TEST(Exemplaar, SlotbestandVolgtGeenKoppeling) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  const auto doelwit = basis.pad() / "ander-bestand";
  proef::schrijf_bestand(doelwit, "niet van jou");
  std::filesystem::create_symlink(doelwit, basis.pad() / (id + ".lock"));
  const auto uitkomst = neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(uitkomst));
  EXPECT_EQ(proef::lees_bestand(doelwit), "niet van jou");
}

TEST(Exemplaar, NieuweMappenZijnPriveOokZonderUmask) {
  proef::TijdelijkeMap basis;
  const mode_t oud = ::umask(0);
  auto uitkomst = neem_exemplaar(basis.pad() / "a" / "b" / "run", "proef.torvel", {{"torvel"}, "/"});
  ::umask(oud);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(uitkomst));
  for (const auto& map : {basis.pad() / "a", basis.pad() / "a" / "b", basis.pad() / "a" / "b" / "run"}) {
    struct stat info {};
    ASSERT_EQ(::stat(map.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << map;
  }
}

}  // namespace
}  // namespace torvel
