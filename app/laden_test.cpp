/*
 * Tests for the load at start. Each test lays down files in a fresh TestMap, runs laad_opslag with
 * the clock at 1765650000 seconds, and checks three things: the source taken, the log lines in
 * order, and which files remain in the data and log folders. Good files are written with
 * bestand_naar_json under the same Bescherming as the load, except where a second key is meant to
 * leave secrets unopened. A Schrijfproef makes setting aside fail on demand.
 */
#include "app/laden.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "app/pijpproef.h"
#include "app/schrijfproef.h"
#include "app/test_map.h"

namespace torvel {
namespace {

namespace fs = std::filesystem;

// What a file holds before the load.
enum class Inhoud { geen, goed, leeg, geenJson, leegObject, map };

// Makes the parent folder even for Inhoud::geen, so the folder exists while the file does not;
// leeg leaves a zero-byte file, and map puts a directory where the file should be.
void leg_neer(const fs::path& pad, Inhoud inhoud, const std::string& goed) {
  fs::create_directories(pad.parent_path());
  switch (inhoud) {
    case Inhoud::geen: break;
    case Inhoud::goed: std::ofstream(pad) << goed; break;
    case Inhoud::leeg: std::ofstream(pad).flush(); break;
    case Inhoud::geenJson: std::ofstream(pad) << "dit is geen json"; break;
    case Inhoud::leegObject: std::ofstream(pad) << "{}"; break;
    case Inhoud::map: fs::create_directory(pad); break;  // unreadable for a reason of the system
  }
}

// Sorted, and empty for a missing folder, so the comparison with the expected names does not
// depend on the order a directory listing returns.
std::vector<std::string> namen_in(const fs::path& map) {
  std::vector<std::string> namen;
  if (!fs::exists(map)) return namen;
  for (const auto& e : fs::directory_iterator(map)) namen.push_back(e.path().filename().string());
  std::sort(namen.begin(), namen.end());
  return namen;
}

TEST(Laden, HoofdbestandReservekopieOfStandaard) {
  struct Geval {
    const char* naam;
    Inhoud hoofd, reserve;
    Bron bron;
    bool hersteld;
    std::vector<std::string> logbegin;  // the start of each log line
    std::vector<std::string> data, logs;  // files in the two folders afterwards
  };
  // Each case traced through laad_opslag. In "hoofd goed" the reserve holds no JSON, but without a
  // newer mark it is never read, so it stays. In "beide kapot" the empty reserve fails on its
  // content, so it is set aside rather than marked as not to be written.
  const Geval gevallen[] = {
      {"niets", Inhoud::geen, Inhoud::geen, Bron::standaard, false, {}, {}, {}},
      {"hoofd goed", Inhoud::goed, Inhoud::geenJson, Bron::hoofd, false, {}, {"torvel.json"}, {"torvel.reserve.json"}},
      {"hoofd leeg, reserve goed", Inhoud::leeg, Inhoud::goed, Bron::reserve, true,
       {"opslag onleesbaar: ", "opzij gezet als ", "de opslag is teruggezet uit de reservekopie"},
       {"torvel.kapot-1765650000.json"}, {"torvel.reserve.json"}},
      {"hoofd zonder slotgeheim", Inhoud::leegObject, Inhoud::geen, Bron::standaard, false,
       {"opslag onleesbaar: er staat geen opslag van Torvel in", "opzij gezet als "},
       {"torvel.kapot-1765650000.json"}, {}},
      {"beide kapot", Inhoud::geenJson, Inhoud::leeg, Bron::standaard, false,
       {"opslag onleesbaar: ", "opzij gezet als ", "ook de reservekopie is onleesbaar (", "opzij gezet als "},
       {"torvel.kapot-1765650000.json"}, {"torvel.reserve.kapot-1765650000.json"}},
      // The reserve copy is the last copy there is: it is kept before the defaults replace it.
      {"hoofd ontbreekt, reserve kapot", Inhoud::geen, Inhoud::geenJson, Bron::standaard, false,
       {"ook de reservekopie is onleesbaar (", "opzij gezet als "}, {}, {"torvel.reserve.kapot-1765650000.json"}},
      // What the system will not let be read can still be renamed: kept aside, and the main file
      // is written anew.
      {"hoofd onleesbaar door het systeem", Inhoud::map, Inhoud::goed, Bron::reserve, true,
       {"opslag onleesbaar: ", "opzij gezet als ", "de opslag is teruggezet uit de reservekopie"},
       {"torvel.kapot-1765650000.json"}, {"torvel.reserve.json"}},
  };
  // A fresh folder and key for every case, so a file set aside in one case cannot show up in the
  // next.
  for (const auto& g : gevallen) {
    TestMap map;
    Bescherming bescherming(map / "lokaal/sleutel");
    Bestand goed;
    goed.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
    goed.staat.totalRounds = 7;
    // totalRounds is 7 so that the check below can tell state taken from a file (7) from the
    // defaults (0).
    const std::string goede_tekst = *bestand_naar_json(goed, bescherming);
    const fs::path data = map / "data";
    const fs::path logs = map / "logs";
    leg_neer(hoofdpad(data), g.hoofd, goede_tekst);
    leg_neer(*reservepad(logs), g.reserve, goede_tekst);

    // The same seconds reappear in the expected names of set-aside files,
    // torvel.kapot-1765650000.json.
    const Geladen uit = laad_opslag(hoofdpad(data), reservepad(logs), bescherming, 1'765'650'000);
    EXPECT_EQ(uit.bron, g.bron) << g.naam;
    EXPECT_EQ(uit.hersteld, g.hersteld) << g.naam;
    EXPECT_EQ(uit.bestand.staat.totalRounds, g.bron == Bron::standaard ? 0 : 7) << g.naam;
    ASSERT_EQ(uit.regels.size(), g.logbegin.size()) << g.naam;
    for (std::size_t i = 0; i < g.logbegin.size(); ++i) {
      EXPECT_TRUE(uit.regels[i].tekst.starts_with(g.logbegin[i])) << g.naam << ": " << uit.regels[i].tekst;
      // All lines but the restore from the reserve are errors, the "opzij gezet als" lines
      // included, since zet_opzij_met_log always logs at error level.
      EXPECT_EQ(uit.regels[i].fout, g.logbegin[i] != "de opslag is teruggezet uit de reservekopie") << g.naam;
    }
    EXPECT_EQ(namen_in(data), g.data) << g.naam;
    EXPECT_EQ(namen_in(logs), g.logs) << g.naam;
    // No case here leaves the main file untouchable: even the directory case is renamed aside, so
    // a new main file may be written.
    EXPECT_FALSE(uit.hoofdOnaantastbaar) << g.naam;
  }
}

TEST(Laden, PijpInPlaatsVanHetHoofdbestand) {
  TestMap map;
  Bescherming bescherming(map / "lokaal/sleutel");
  Bestand goed;
  goed.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  goed.staat.totalRounds = 7;
  const fs::path data = map / "data";
  const fs::path logs = map / "logs";
  fs::create_directories(data);
  // Under POSIX, opening a FIFO for reading with no writer blocks, so the load below runs through
  // proef::zonder_wachten_op with the pipe's path.
  ASSERT_EQ(::mkfifo(hoofdpad(data).c_str(), 0600), 0);
  leg_neer(*reservepad(logs), Inhoud::goed, *bestand_naar_json(goed, bescherming));

  const auto uit = proef::zonder_wachten_op<Geladen>(
      hoofdpad(data), [&] { return laad_opslag(hoofdpad(data), reservepad(logs), bescherming, 1'765'650'000); });
  ASSERT_TRUE(uit);
  EXPECT_EQ(uit->bron, Bron::reserve);
  EXPECT_EQ(uit->bestand.staat.totalRounds, 7);
  // The pipe is renamed aside like any unreadable main file, and the state comes from the reserve.
  EXPECT_EQ(namen_in(data), std::vector<std::string>{"torvel.kapot-1765650000.json"});  // the pipe, set aside
}

// Each set of opening times is stored once in the main file and once in the reserve, because both
// routes end in neem_bestand and must warn the same way.
TEST(Laden, OpeningstijdenBlijvenEnEenKluisZonderGeldigeValtTerug) {
  const LogRegel terug{false, "de kluis heeft geen geldige openingstijd: de uitweg is nu sommen"};
  const std::vector<Tijdvak> metGoede = {Tijdvak{"dag9", {9}, 600, 700}, Tijdvak{"laat", {2}, 600, 2000},
                                         Tijdvak{"goed", {2}, 600, 700}};
  const std::vector<Tijdvak> zonderGoede = {Tijdvak{"dag9", {9}, 600, 700}, Tijdvak{"dag0", {0}, 0, 1440}};
  for (const bool uit_reserve : {false, true}) {
    for (const auto& vakken : {metGoede, zonderGoede}) {
      TestMap map;
      Bescherming bescherming(map / "lokaal/sleutel");
      Bestand opgeslagen;
      opgeslagen.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
      Config& c = opgeslagen.staat.config;
      c.slotModus = SlotModus::schema;
      c.uitweg = Uitweg::kluis;
      c.focusMinutes = 50;
      c.tijdvakken = vakken;
      const fs::path pad = uit_reserve ? *reservepad(map / "logs") : hoofdpad(map / "data");
      leg_neer(pad, Inhoud::goed, *bestand_naar_json(opgeslagen, bescherming));

      const Geladen uit = laad_opslag(hoofdpad(map / "data"), reservepad(map / "logs"), bescherming, 1);
      // The fallback is expected only for the set with no valid opening time.
      const bool valtTerug = &vakken == &zonderGoede || vakken == zonderGoede;
      // The expected config keeps every opening time as stored, the invalid ones included; only
      // uitweg changes, from kluis to sommen.
      Config verwacht = c;
      if (valtTerug) verwacht.uitweg = Uitweg::sommen;
      EXPECT_EQ(uit.bestand.staat.config, verwacht) << uit_reserve;
      // Exactly one fallback warning. A second one would mean neem_bestand ran twice for one load.
      EXPECT_EQ(std::count(uit.regels.begin(), uit.regels.end(), terug), valtTerug ? 1 : 0) << uit_reserve;
    }
  }
}

// A directory at the main path fails to read for a reason of the system (inhoud false). With the
// rename forced to fail with EBUSY, the main file must not be written this run.
TEST(Laden, OnverplaatsbaarOnleesbaarHoofdbestandBlijftOnaangeroerd) {
  TestMap map;
  Bescherming bescherming(map / "lokaal/sleutel");
  const fs::path data = map / "data";
  leg_neer(hoofdpad(data), Inhoud::map, "");
  proef::Schrijfproef proef;
  proef.faal_opzij(hoofdpad(data).string(), EBUSY);
  const Geladen uit = laad_opslag(hoofdpad(data), reservepad(map / "logs"), bescherming, 1'765'650'000);
  EXPECT_TRUE(uit.hoofdOnaantastbaar);
  // One line that the file is unreadable, then one that setting it aside failed. The reserve path
  // has no file, which adds no line.
  ASSERT_EQ(uit.regels.size(), 2u);
  EXPECT_TRUE(uit.regels[1].tekst.starts_with("opzij zetten mislukt (")) << uit.regels[1].tekst;
  // The directory is left exactly where it was.
  EXPECT_TRUE(fs::is_directory(hoofdpad(data)));
}

// The main file holds 3 rounds and the reserve 4, so the rounds show which file was taken.
TEST(Laden, EenReservekopieMetNieuwereWijzigingenGaatVoor) {
  TestMap map;
  Bescherming bescherming(map / "lokaal/sleutel");
  Bestand oud;
  oud.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  oud.staat.totalRounds = 3;
  Bestand nieuw = oud;
  nieuw.staat.totalRounds = 4;
  const fs::path hoofd = hoofdpad(map / "data");
  const fs::path reserve = *reservepad(map / "logs");
  leg_neer(hoofd, Inhoud::goed, *bestand_naar_json(oud, bescherming));
  leg_neer(reserve, Inhoud::goed, *bestand_naar_json(nieuw, bescherming));

  // Without the mark the main file is the state, as always.
  Geladen uit = laad_opslag(hoofd, reserve, bescherming, 1);
  EXPECT_EQ(uit.bron, Bron::hoofd);
  EXPECT_FALSE(uit.reserveNieuwer);

  ASSERT_FALSE(zet_merk(nieuwer_merk(reserve)));
  uit = laad_opslag(hoofd, reserve, bescherming, 1);
  EXPECT_EQ(uit.bron, Bron::reserve);
  EXPECT_TRUE(uit.reserveNieuwer);
  // hersteld stays false: the reserve was taken ahead of a readable main file, not as a rescue of
  // a broken one.
  EXPECT_FALSE(uit.hersteld);
  EXPECT_EQ(uit.bestand.staat.totalRounds, 4);
  EXPECT_EQ(uit.regels, (std::vector<LogRegel>{
                            {false, "de reservekopie heeft nieuwere wijzigingen dan torvel.json en is genomen"}}));

  // A mark beside a reserve copy that cannot be read leaves the main file the state.
  leg_neer(reserve, Inhoud::geenJson, "");
  // With the mark still present and the reserve unreadable, the second read fails quietly and the
  // main file is taken, with no line about the reserve.
  uit = laad_opslag(hoofd, reserve, bescherming, 1);
  EXPECT_EQ(uit.bron, Bron::hoofd);
  EXPECT_EQ(uit.bestand.staat.totalRounds, 3);
}

// The file is written with one key and loaded with another, so neither the lock secret nor the
// group link can be opened. Each gets its own warning and no error.
TEST(Laden, OngeopendeGeheimenKrijgenElkEenWaarschuwing) {
  TestMap map;
  Bescherming elders(map / "elders/sleutel");
  Bestand b;
  b.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  b.boek.koppeling = Koppeling{"vuur", "ik", "groepstoken"};
  leg_neer(hoofdpad(map / "data"), Inhoud::goed, *bestand_naar_json(b, elders));

  Bescherming hier(map / "lokaal/sleutel");
  const Geladen uit = laad_opslag(hoofdpad(map / "data"), reservepad(map / "logs"), hier, 1);
  EXPECT_EQ(uit.bron, Bron::hoofd);
  ASSERT_TRUE(uit.bestand.ongeopend.koppeling);  // kept, not dropped
  ASSERT_EQ(uit.regels.size(), 2u);
  for (const auto& regel : uit.regels) {
    EXPECT_FALSE(regel.fout);
    EXPECT_NE(regel.tekst.find("niet te openen"), std::string::npos) << regel.tekst;
    // The group token text must appear in no warning.
    EXPECT_EQ(regel.tekst.find("groepstoken"), std::string::npos);  // never the secret itself
  }
}

TEST(Laden, PadenVanDeBestanden) {
  EXPECT_EQ(hoofdpad("/d"), fs::path("/d/torvel.json"));
  EXPECT_EQ(reservepad(fs::path("/l")), fs::path("/l/torvel.reserve.json"));
  // Without a log folder there is no reserve copy at all.
  EXPECT_FALSE(reservepad(std::nullopt));
}

}  // namespace
}  // namespace torvel
