/*
 * Tests the logger from filter to file. It covers which levels and targets pass, how each line is
 * stamped and laid out, how the file starts over when it outgrows its bound and keeps the one
 * before it, how the file is opened, how outside text has its control characters made visible, and
 * how exceptions that end a thread reach the log. The fixture installs a logger on a fresh file
 * before each test and takes it down with -1 after, so each fixture test reads back only its own
 * lines through inhoud().
 */
#include "app/logboek.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <date/date.h>

#include "app/draad.h"
#include "app/proef.h"
#include "platform/schil/log.h"

namespace torvel {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Installs the logger with a fresh file in a temporary folder.
class Logboek : public ::testing::Test {
 protected:
  // The descriptor is installed without a path, so in fixture tests a start-over empties the file
  // instead of moving it (see ZonderPlekVoorHetVorigeBestandBegintHetLeeg). open_logbestand also
  // makes the missing logs folder.
  void SetUp() override { installeer_logboek(open_logbestand(pad())); }
  // Installing -1 takes the file out of the logger before map_ goes away with the fixture.
  void TearDown() override { installeer_logboek(-1); }
  std::filesystem::path pad() const { return map_.pad() / "logs" / "torvel.log"; }
  std::string inhoud() const { return proef::lees_bestand(pad()); }

  proef::TijdelijkeMap map_;
};

// Info passes only for torvel or torvel_lib and targets below them after '::'; the bare prefix
// "torve" does not. Warnings and errors pass for any target, even an empty one. Debug and spoor
// are held back even for torvel_lib.
TEST_F(Logboek, FilterHoudtFoutenEnEigenInfo) {
  struct Geval {
    Niveau niveau;
    const char* doel;
    bool aan;
  };
  const Geval gevallen[] = {
      {Niveau::info, "torvel_lib::opslag", true},
      {Niveau::info, "torvel", true},
      {Niveau::info, "torvel::venster", true},
      {Niveau::info, "torve", false},
      {Niveau::info, "hyper::client", false},
      {Niveau::waarschuwing, "hyper::client", true},
      {Niveau::fout, "", true},
      {Niveau::debug, "torvel_lib", false},
      {Niveau::spoor, "torvel_lib", false},
  };
  // The target goes into the failure message so a failing row can be told apart.
  for (const auto& g : gevallen) EXPECT_EQ(logboek_aan(g.niveau, g.doel), g.aan) << g.doel;
}

// The foreign info line is filtered out while the foreign warning is kept. The regex pins the
// layout: a stamp to the second, the level padded to five characters, the message, and one
// newline. A message with its own newline is written as it is.
TEST_F(Logboek, RegelsGaanHeelNaarHetBestand) {
  logboek_schrijf(Niveau::info, "torvel_lib::opslag", "opgeslagen");
  logboek_schrijf(Niveau::info, "iemand_anders", "weggelaten");
  log_waarschuwing("iemand_anders", "let op: {}", 7);
  log_fout("torvel_lib", "regel een\nregel twee");
  const std::string stempel = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";
  EXPECT_THAT(inhoud(), MatchesRegex(stempel + " INFO  opgeslagen\n" + stempel + " WARN  let op: 7\n" +
                                     stempel + " ERROR regel een\nregel twee\n"));
}

// Lines logged through the platform shell under kSchilDoel reach the same file, and info passes
// the filter for that target too.
TEST_F(Logboek, RegelsVanDeSchilGaanOokNaarHetBestand) {
  schil::log(schil::LogNiveau::waarschuwing, schil::kSchilDoel, "een pagina gaf een verkeerde sleutel");
  schil::log(schil::LogNiveau::fout, schil::kSchilDoel, "de paginahost faalde");
  schil::log(schil::LogNiveau::info, schil::kSchilDoel, "paginahost gestart");
  const std::string stempel = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";
  EXPECT_THAT(inhoud(), MatchesRegex(stempel + " WARN  een pagina gaf een verkeerde sleutel\n" + stempel +
                                     " ERROR de paginahost faalde\n" + stempel + " INFO  paginahost gestart\n"));
}

TEST_F(Logboek, BlijftBegrensdTerwijlHetProgrammaLooptEnBewaartHetVorigeBestand) {
  // A file of the start bound is kept at start; it grows up to the bound of the run, and a line
  // that would take it past that lets it start over, with a line that says so before it. The file
  // before is kept beside it, so the lines that led up to the start-over are still there.
  installeer_logboek(-1);
  // The fixture's logger is taken down first so the file can be refilled to exactly kLogGrens
  // bytes, the largest size that open_logbestand keeps (see TeGrootBestandBegintOpnieuw).
  const std::string begin(kLogGrens, 'o');
  proef::schrijf_bestand(pad(), begin);
  // Installed with its path this time, which gives a start-over a place to move the old file.
  installeer_logboek(open_logbestand(pad()), pad());
  const std::filesystem::path vorig = map_.pad() / "logs" / "torvel.vorig.log";
  // For torvel.log in a folder, vorig_logbestand names torvel.vorig.log in the same folder.
  EXPECT_EQ(vorig_logbestand(pad()), vorig);
  // Only growth from this baseline is checked, not an absolute count.
  const std::uint64_t herbegonnen = logboek_herbegonnen();
  proef::StilleStderr stil;
  // Each pass adds a 4000-byte error line plus its stamp and level. The loop stops while one more
  // such line would still leave at least 100 bytes under kLogGrensTijdensRun, so no start-over
  // happens yet.
  const std::string lang(4000, 'f');
  while (std::filesystem::file_size(pad()) + lang.size() + 100 <= kLogGrensTijdensRun) log_fout("torvel_lib", "{}", lang);
  // The short line fits in the room the loop left.
  log_waarschuwing("torvel_lib", "past nog");
  const std::string voor = inhoud();
  EXPECT_EQ(logboek_herbegonnen(), herbegonnen);
  // 5000 bytes cannot fit in the fewer than 4100 bytes left, so this line causes exactly one
  // start-over: the notice is written first, then the line itself.
  log_waarschuwing("torvel_lib", "past niet meer: {}", std::string(5000, 'n'));
  EXPECT_EQ(logboek_herbegonnen(), herbegonnen + 1);

  EXPECT_THAT(voor, ::testing::StartsWith(begin));
  EXPECT_THAT(voor, ::testing::EndsWith("past nog\n"));
  // The kept file was nearly full: larger than the bound less one long line and its margin.
  EXPECT_GT(voor.size(), kLogGrensTijdensRun - lang.size() - 100);
  // The moved file holds exactly what was there before, and nothing of the line that caused the
  // start-over.
  EXPECT_EQ(proef::lees_bestand(vorig), voor);
  EXPECT_THAT(inhoud(), MatchesRegex("[-0-9: ]+ INFO  het logboek werd groter dan 1 MiB en begint opnieuw; het vorige "
                                     "staat in torvel.vorig.log\n"
                                     "[-0-9: ]+ WARN  past niet meer: n+\n"));

  // Each start-over keeps only the file just before it: the two stay within twice the bound.
  for (int i = 0; i < 600; ++i) log_fout("torvel_lib", "{}", lang);
  // About 2.4 MB of lines, against the bound the notice calls 1 MiB, gives two more start-overs,
  // so three since the baseline.
  EXPECT_EQ(logboek_herbegonnen(), herbegonnen + 3);
  EXPECT_LE(std::filesystem::file_size(pad()), kLogGrensTijdensRun);
  EXPECT_LE(std::filesystem::file_size(vorig), kLogGrensTijdensRun);
  // Exactly two files remain in logs, because each start-over replaces the kept file instead of
  // adding one.
  std::size_t bestanden = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(map_.pad() / "logs")) ++bestanden;
  EXPECT_EQ(bestanden, 2u);
}

TEST_F(Logboek, ZonderPlekVoorHetVorigeBestandBegintHetLeeg) {
  // Installed without its path (or when the file cannot be moved), a start-over empties the file.
  proef::StilleStderr stil;
  const std::string lang(4000, 'f');
  const std::uint64_t herbegonnen = logboek_herbegonnen();
  // The loop stops at the first start-over, so the file holds only the notice (without the clause
  // about the kept file) and the line that caused it.
  for (int i = 0; i < 1000 && logboek_herbegonnen() == herbegonnen; ++i) log_fout("torvel_lib", "{}", lang);
  EXPECT_THAT(inhoud(), MatchesRegex("[-0-9: ]+ INFO  het logboek werd groter dan 1 MiB en begint opnieuw\n"
                                     "[-0-9: ]+ ERROR f+\n"));
  EXPECT_FALSE(std::filesystem::exists(map_.pad() / "logs" / "torvel.vorig.log"));
}

// INFO and WARN get two spaces and ERROR one, so messages start in the same column.
TEST(LogRegel, NiveauOpVijfTekensUitgelijnd) {
  EXPECT_EQ(log_regel("S", Niveau::info, "m"), "S INFO  m\n");
  EXPECT_EQ(log_regel("S", Niveau::waarschuwing, "m"), "S WARN  m\n");
  EXPECT_EQ(log_regel("S", Niveau::fout, "m"), "S ERROR m\n");
}

TEST(LogRegel, StempelInLokaleTijd) {
  // Dereferencing assumes the zone database knows Europe/Amsterdam.
  const Zone amsterdam = *Zone::genaamd("Europe/Amsterdam");
  // Builds milliseconds since the epoch from a UTC day and time, so each case states its instant
  // in UTC.
  const auto ms = [](date::sys_days dag, int uur, int minuut, int seconde, int milli) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               dag.time_since_epoch() + std::chrono::hours(uur) + std::chrono::minutes(minuut) +
               std::chrono::seconds(seconde) + std::chrono::milliseconds(milli))
        .count();
  };
  using namespace date::literals;
  struct Geval {
    std::int64_t ms;
    Zone zone;
    const char* stempel;
  };
  // A negative instant rounds down to the whole second before: -1 ms becomes 23:59:59 of the day
  // before. A fixed offset of -3600 s moves the epoch back an hour. The int64 extremes come out as
  // the last second of 9999 and the first of 0001.
  const Geval gevallen[] = {
      // 09:05:07.950 local on 1 March 2026 is 08:05:07.950 UTC.
      {ms(2026_y / 3 / 1, 8, 5, 7, 950), amsterdam, "2026-03-01 09:05:07"},
      // Summer time, and a local date after the UTC date.
      {ms(2026_y / 7 / 31, 22, 30, 0, 0), amsterdam, "2026-08-01 00:30:00"},
      {-1, Zone::vaste_offset(0), "1969-12-31 23:59:59"},
      {0, Zone::vaste_offset(-3600), "1969-12-31 23:00:00"},
      {INT64_MAX, Zone::vaste_offset(0), "9999-12-31 23:59:59"},
      {INT64_MIN, Zone::vaste_offset(0), "0001-01-01 00:00:00"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(log_tijdstempel_op(g.ms, g.zone), g.stempel) << g.ms;
}

// A file of exactly kLogGrens bytes is opened for appending and keeps its content; one byte more
// and it is emptied at open. Either way the 6 bytes written land at the end.
TEST(LogBestand, TeGrootBestandBegintOpnieuw) {
  for (const auto& [grootte, blijft] : {std::pair{kLogGrens, true}, {kLogGrens + 1, false}}) {
    proef::TijdelijkeMap map;
    const auto pad = map.pad() / "torvel.log";
    proef::schrijf_bestand(pad, std::string(grootte, 'x'));
    const int fd = open_logbestand(pad);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "nieuw\n", 6), 6);
    ::close(fd);
    EXPECT_EQ(std::filesystem::file_size(pad), (blijft ? grootte : 0) + 6) << grootte;
  }
}

// When the log path is a symbolic link, the link's target is left untouched and a plain file takes
// the link's place.
TEST(LogBestand, VolgtGeenKoppeling) {
  proef::TijdelijkeMap map;
  const auto doelwit = map.pad() / "ander-bestand";
  const auto pad = map.pad() / "torvel.log";
  // Large enough to be emptied at start, were the link followed.
  proef::schrijf_bestand(doelwit, std::string(kLogGrens + 1, 'x'));
  std::filesystem::create_symlink(doelwit, pad);
  const int fd = open_logbestand(pad);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "nieuw\n", 6), 6);
  ::close(fd);
  EXPECT_EQ(std::filesystem::file_size(doelwit), kLogGrens + 1);
  EXPECT_FALSE(std::filesystem::is_symlink(pad));
  EXPECT_EQ(proef::lees_bestand(pad), "nieuw\n");
}

// Missing parent folders are created. A path whose parent is a regular file cannot be opened and
// gives -1.
TEST(LogBestand, OntbrekendeMapWordtGemaaktEnOnschrijfbaarGeeftGeenBestand) {
  proef::TijdelijkeMap map;
  const int fd = open_logbestand(map.pad() / "a" / "b" / "torvel.log");
  EXPECT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(open_logbestand(map.pad() / "a" / "b" / "torvel.log" / "onmogelijk"), -1);
}

TEST(Extern, StuurtekensWordenZichtbaar) {
  struct Geval {
    std::string in;
    std::string uit;
  };
  const Geval gevallen[] = {
      {"gewoon, met é en 🔥", "gewoon, met é en 🔥"},
      {"regel\n2026-01-01 00:00:00 ERROR nep", "regel\\n2026-01-01 00:00:00 ERROR nep"},
      {"a\r\tb", "a\\r\\tb"},
      {std::string("nul\0en\x1b[31m", 11), "nul\\x00en\\x1b[31m"},
      {"\x7f", "\\x7f"},
      {"\xc2\x85 \xe2\x80\xa8 \xe2\x80\xa9", "\\u{85} \\u{2028} \\u{2029}"},
      {"\\n is geen regeleinde", "\\\\n is geen regeleinde"},
      {"kapot\xff\xc3", "kapot\\xff\\xc3"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(ontsnap_stuurtekens(g.in), g.uit) << g.uit;
  // Wrapping a value in Extern applies the same escaping when fmt formats it.
  EXPECT_EQ(fmt::format("x={}", Extern{"a\nb"}), "x=a\\nb");
}

// start_draad catches the exception and logs it with the thread's name, so join returns normally.
TEST_F(Logboek, FoutInEenDraadWordtGelogd) {
  std::error_code fout;
  std::thread draad = start_draad("torvel-proef", [] { throw std::runtime_error("kapot gegaan"); }, fout);
  ASSERT_FALSE(fout);
  draad.join();
  EXPECT_THAT(inhoud(), HasSubstr(" ERROR draad torvel-proef stopte door een onverwachte fout: kapot gegaan\n"));
}

// An exception that escapes a thread without the top-level catch ends the process; the panic hook
// logs it before the default handling.
TEST_F(Logboek, OnafgevangenUitzonderingWordtGelogdVoorHetEinde) {
  // EXPECT_DEATH runs the block in a child process, so the logger and hook are installed inside
  // it. The child writes to the same file, which the parent reads afterwards.
  EXPECT_DEATH(
      {
        installeer_logboek(open_logbestand(pad()));
        installeer_paniek_haak();
        std::thread([] {
          // This name is what the panic line reports.
          noem_draad("torvel-kapot");
          throw std::runtime_error("niemand vangt dit");
        }).join();
      },
      "niemand vangt dit");
  EXPECT_THAT(inhoud(), HasSubstr(" ERROR paniek: onafgevangen uitzondering in draad torvel-kapot:\n"
                                  "niemand vangt dit\n"));
}

}  // namespace
}  // namespace torvel
