/*
 * Tests the two helper roles and their parts without starting real processes. lees_laatste_regel
 * reads from real pipes, and volgende_poging is checked against a table of times. The roles run
 * against NepWereld, whose injected clock, sleep and start record each request instead of acting
 * on it. HulpRol builds the command line each role sees, hands it an input made from the given
 * text, and reads back the log the role wrote into a temporary folder.
 */
#include "app/hulprollen.h"

#include <csignal>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/proef.h"

namespace torvel {
namespace {

using proef::invoer_uit;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(HulpInvoer, LaatsteRegelTelt) {
  struct Geval {
    std::string invoer;
    std::string verwacht;
  };
  const Geval gevallen[] = {
      {"", ""},
      {"stop\n", "stop"},
      {"stop", "stop"},
      {"stop\n\n", ""},
      {"  stop \r\n", "stop"},
      {"ga\nstop\n", "stop"},
      {"stop\nga", "ga"},
      {"stop\r\r\n", "stop"},
      {"stop\nga\xff\nverder\n", "stop"},          // invalid UTF-8 ends the reading
      {"ga\n" + std::string(70000, 'x') + "\n", "ga"},  // so does an overlong line
      {"\xe2\x80\x83ga\xc2\xa0\n", "ga"},          // Unicode white space is trimmed
  };
  // A reader that stops early closes the pipe under the writer.
  ::signal(SIGPIPE, SIG_IGN);
  for (const auto& g : gevallen) {
    // A writer thread, as a pipe holds only so much.
    int pijp[2];
    ASSERT_EQ(::pipe(pijp), 0);
    std::thread schrijver([&] {
      // The result is ignored: when the reader stops early at invalid UTF-8 or an overlong line,
      // this write can fail instead of raising SIGPIPE, which is ignored above.
      [[maybe_unused]] const ssize_t n = ::write(pijp[1], g.invoer.data(), g.invoer.size());
      ::close(pijp[1]);
    });
    // Only the first 20 bytes of the input label a failure, so the 70,000-byte case does not flood
    // the output.
    EXPECT_EQ(lees_laatste_regel(pijp[0]), g.verwacht) << g.invoer.substr(0, 20);
    ::close(pijp[0]);
    // Joined only after the read end is closed, which frees a writer still blocked on a full pipe
    // that the reader gave up on.
    schrijver.join();
  }
}

// -1 is no descriptor, so the first read fails and the result is the empty string, as when there
// was no line.
TEST(HulpInvoer, OntbrekendeInvoerEindigtMeteen) { EXPECT_EQ(lees_laatste_regel(-1), ""); }

TEST(Waakhond, VolgendePoging) {
  constexpr std::int64_t T = 1'700'000'000'000;
  struct Geval {
    Herstart vorige;
    std::int64_t nu;
    std::uint32_t poging;
  };
  // T + 600,000 still counts as a quick repeat, so 3 becomes 4, and one millisecond more resets it
  // to 1. A previous time 50,000 ms after nu counts as no time passed. UINT32_MAX stays UINT32_MAX
  // instead of wrapping to 0. In the INT64 extremes, the first previous time lies far in the past,
  // giving 1, and the second lies in the future, so 2 becomes 3.
  const Geval gevallen[] = {
      {{0, 0}, T, 1},
      {{T, 0}, T + 5, 1},
      {{T, 3}, T + 600'000, 4},
      {{T, 3}, T + 600'001, 1},
      {{T, 3}, T - 50'000, 4},  // a time in the future counts as just now
      {{T, UINT32_MAX}, T + 1, UINT32_MAX},
      {{INT64_MIN, 2}, INT64_MAX, 1},
      {{INT64_MAX, 2}, INT64_MIN, 3},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(volgende_poging(g.vorige, g.nu), g.poging) << g.vorige.poging << " " << g.nu - g.vorige.tijd;
  }
}

// Records what a role asked of the world; the start fails while `fouten` is above 0.
struct NepWereld {
  // This fixed clock is the 1700000000000 that the expected --herstart arguments below carry.
  std::int64_t nu = 1'700'000'000'000;
  int fouten = 0;
  std::vector<std::int64_t> slapen;
  std::vector<Argumenten> starts;

  // Each lambda captures this, so the omgeving must not outlive the NepWereld. start records the
  // arguments before deciding to fail, so failed attempts are counted too.
  HulpOmgeving omgeving() {
    return {
        .nu = [this] { return nu; },
        .slaap = [this](std::chrono::milliseconds d) { slapen.push_back(d.count()); },
        .start =
            [this](const Argumenten& a) {
              starts.push_back(a);
              if (fouten > 0) {
                --fouten;
                return std::make_error_code(std::errc::permission_denied);
              }
              return std::error_code();
            },
    };
  }
};

class HulpRol : public ::testing::Test {
 protected:
  std::string logboek() const { return proef::lees_bestand(map_.pad() / "torvel.log"); }
  std::string logboek_argument() const { return "--logboek=" + map_.pad().string(); }
  using RolFunctie = void (*)(const Argumenten&, int, const HulpOmgeving&);
  // The role gets the command line the program would pass: program name, role word and --logboek=
  // for the temporary folder, then the extra arguments.
  void speel(RolFunctie rol, const char* woord, const std::string& invoer, const Argumenten& extra) {
    Argumenten argumenten = {"torvel", woord, logboek_argument()};
    argumenten.insert(argumenten.end(), extra.begin(), extra.end());
    const int fd = invoer_uit(invoer);
    rol(argumenten, fd, wereld.omgeving());
    ::close(fd);
  }
  void waakhond(const std::string& invoer, const Argumenten& extra = {}) {
    speel(waakhond_rol, "--waakhond", invoer, extra);
  }
  void aflossing(const std::string& invoer, const Argumenten& extra = {}) {
    speel(aflossing_rol, "--aflossing", invoer, extra);
  }

  proef::TijdelijkeMap map_;
  NepWereld wereld;
};

TEST_F(HulpRol, WaakhondStoptOpStop) {
  // After trimming, each input's last line is stop, so no start is made and no log file appears.
  for (const char* invoer : {"stop\n", " stop \r\n", "ga\nstop"}) {
    waakhond(invoer);
    EXPECT_TRUE(wereld.starts.empty()) << invoer;
  }
  EXPECT_FALSE(std::filesystem::exists(map_.pad() / "torvel.log"));
}

TEST_F(HulpRol, WaakhondBrengtHetProgrammaTerug) {
  waakhond("stop\n\n");  // the last line is the empty one
  // Attempt 1, since no earlier --herstart was given; the time is NepWereld's clock.
  ASSERT_THAT(wereld.starts, ElementsAre(Argumenten{"--verborgen", "--herstart=1:1700000000000"}));
  EXPECT_THAT(wereld.slapen, ElementsAre(500));
  EXPECT_THAT(logboek(), HasSubstr(" INFO  waakhond: Torvel verdween onverwacht en is teruggebracht (poging 1)\n"));
  EXPECT_THAT(logboek(), ::testing::Not(HasSubstr("kort na elkaar")));
}

TEST_F(HulpRol, WaakhondWachtLangerNaSnelleHerhaling) {
  // Exactly 600,000 ms ago still counts as a quick repeat, so attempt 3 becomes 4 and the wait
  // grows to 15,000 ms.
  const std::int64_t T = wereld.nu - 600'000;
  waakhond("", {"--herstart=3:" + std::to_string(T)});
  ASSERT_THAT(wereld.starts, ElementsAre(Argumenten{"--verborgen", "--herstart=4:1700000000000"}));
  EXPECT_THAT(wereld.slapen, ElementsAre(15000));
  EXPECT_THAT(logboek(), HasSubstr("waakhond: Torvel verdween 4 keer kort na elkaar; even wachten voor de volgende poging\n"));
}

TEST_F(HulpRol, WaakhondMeldtEenMisluktStart) {
  // One failing start: the single recorded start shows the watchdog does not try again.
  wereld.fouten = 1;
  waakhond("");
  EXPECT_EQ(wereld.starts.size(), 1u);
  EXPECT_THAT(logboek(), HasSubstr("waakhond: Torvel verdween onverwacht en kon niet terugkomen: Permission denied\n"));
}

TEST_F(HulpRol, AflossingStartAlleenOpGa) {
  // Empty input, another word, an empty last line after ga, and a longer word: none of these last
  // lines is exactly ga.
  for (const char* invoer : {"", "stop\n", "ga\n\n", "gaan\n"}) {
    aflossing(invoer);
    EXPECT_TRUE(wereld.starts.empty()) << invoer;
  }
  EXPECT_FALSE(std::filesystem::exists(map_.pad() / "torvel.log"));

  aflossing("ga\n");
  // Without --zichtbaar the restarted program gets --verborgen; with it, as below, it gets no
  // arguments at all.
  EXPECT_THAT(wereld.starts, ElementsAre(Argumenten{"--verborgen"}));
  EXPECT_THAT(logboek(), HasSubstr(" INFO  aflossing: Torvel is bijgewerkt en opnieuw gestart\n"));

  wereld.starts.clear();
  aflossing("ga", {"--zichtbaar"});
  EXPECT_THAT(wereld.starts, ElementsAre(Argumenten{}));
}

TEST_F(HulpRol, AflossingProbeertVijfKeer) {
  // More failures than attempts, so every start fails: five starts are made, with one growing wait
  // recorded for each.
  wereld.fouten = 100;
  aflossing("ga\n");
  EXPECT_EQ(wereld.starts.size(), 5u);
  EXPECT_THAT(wereld.slapen, ElementsAre(500, 2000, 5000, 15000, 30000));
  const std::string log = logboek();
  for (int poging = 1; poging <= 5; ++poging) {
    EXPECT_THAT(log, HasSubstr("aflossing: de nieuwe versie wilde niet starten (poging " +
                               std::to_string(poging) + "): Permission denied\n"));
  }
  EXPECT_THAT(log, ::testing::Not(HasSubstr("bijgewerkt")));
}

TEST_F(HulpRol, ZonderLogmapGeenBestand) {
  const int fd = invoer_uit("");
  // Without --logboek= the role still restarts the program but writes no log, so the temporary
  // folder stays empty.
  waakhond_rol({"torvel", "--waakhond"}, fd, wereld.omgeving());
  ::close(fd);
  EXPECT_EQ(wereld.starts.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(map_.pad()));
}

TEST(HulpLog, VolgtGeenKoppeling) {
  proef::TijdelijkeMap map;
  const auto doelwit = map.pad() / "ander-bestand";
  proef::schrijf_bestand(doelwit, "niet van jou");
  // torvel.log is a symbolic link to another file, and that file must keep its content after the
  // log line is written.
  std::filesystem::create_symlink(doelwit, map.pad() / "torvel.log");
  schrijf_vroege_logregel(map.pad().string(), "waakhond: regel");
  EXPECT_EQ(proef::lees_bestand(doelwit), "niet van jou");
}

}  // namespace
}  // namespace torvel
