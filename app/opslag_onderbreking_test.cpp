// A process killed at any moment while it saves must never leave a state that fails to load, nor
// lose the last save it completed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "app/laden.h"
#include "app/opslag.h"
#include "app/test_map.h"

namespace torvel {
namespace {

namespace fs = std::filesystem;

// The child: saves the main file and the reserve copy in a loop, as the publish step does, and
// reports every completed save through the pipe.
[[noreturn]] void bewaar_tot_de_dood(const fs::path& map, std::int64_t begin, int schrijfkant) {
  Bescherming bescherming(map / "lokaal/sleutel");
  Bestand bestand;
  bestand.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  for (std::int64_t i = begin;; ++i) {
    bestand.staat.totalRounds = i;
    bestand.staat.stats["2026-12-14"].rounds = i;
    auto tekst = bestand_naar_json(bestand, bescherming);
    if (!tekst || schrijf_atomair(hoofdpad(map / "data"), *tekst)) _exit(2);
    schrijf_atomair(*reservepad(map / "logs"), *tekst);
    if (::write(schrijfkant, &i, sizeof i) != sizeof i) _exit(3);
  }
}

TEST(OpslagOnderbreking, DoodOpEenWillekeurigMomentVerliestNiets) {
  TestMap map;
  std::mt19937 toeval(20261214);
  constexpr int kPogingen = 40;
  int overleefd = 0;
  std::int64_t opgeslagen = 0;  // what the files held before this attempt
  for (int poging = 0; poging < kPogingen; ++poging) {
    int pijp[2];
    ASSERT_EQ(::pipe(pijp), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
      ::close(pijp[0]);
      bewaar_tot_de_dood(map.pad(), opgeslagen + 1, pijp[1]);
    }
    ::close(pijp[1]);
    std::int64_t laatste = opgeslagen;
    std::int64_t gelezen = 0;
    // The first child saves at least once, however busy the machine is, so later kills always
    // have a completed save to lose.
    if (opgeslagen == 0 && ::read(pijp[0], &gelezen, sizeof gelezen) == sizeof gelezen) laatste = gelezen;
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 20'000)(toeval)));
    ::kill(kind, SIGKILL);
    int status = 0;
    ::waitpid(kind, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "het kind stopte zelf met " << WEXITSTATUS(status);

    while (::read(pijp[0], &gelezen, sizeof gelezen) == sizeof gelezen) laatste = gelezen;
    ::close(pijp[0]);

    Bescherming bescherming(map / "lokaal/sleutel");
    const Geladen geladen = laad_opslag(hoofdpad(map / "data"), reservepad(map / "logs"), bescherming, 1);
    EXPECT_EQ(geladen.bron, Bron::hoofd) << "poging " << poging;
    EXPECT_TRUE(geladen.regels.empty()) << geladen.regels.front().tekst;
    // The file holds the last completed save, or the one after it when the kill came between
    // the rename and the report.
    EXPECT_GE(geladen.bestand.staat.totalRounds, laatste) << "poging " << poging;
    EXPECT_LE(geladen.bestand.staat.totalRounds, laatste + 1) << "poging " << poging;
    opgeslagen = geladen.bestand.staat.totalRounds;
    ++overleefd;
  }
  RecordProperty("overleefd", overleefd);
}

}  // namespace
}  // namespace torvel
