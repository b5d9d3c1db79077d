/*
 * Runs the updater end to end against a loopback TLS server, with real signatures from throwaway
 * key pairs and a test installer script that records how it was started. The fixture's `opzet`
 * points every setting at that server and trusts its CA. It replaces the before-exit slot and
 * process termination with counters, so a test can see how far an installation got. Each test
 * publishes answers with `kondig_aan` or `server_.zet`, then runs `bouw`, `zoek`, `haal_op` and
 * `installeer`. It checks the values, failure kinds and texts, and where a step must refuse, that
 * nothing was started.
 */
#include "platform/bijwerker/bijwerker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/bijwerker/testhulp.h"

namespace torvel::bijwerker {
namespace {

namespace fs = std::filesystem;
using test::Antwoord;

// Loopback HTTPS, throwaway keys, and an installer that writes down how it was started.
class Bijwerken : public ::testing::Test {
 protected:
  // Keeps requests to the loopback server away from any proxy set in the environment.
  void SetUp() override { setenv("no_proxy", "127.0.0.1", 1); }

  std::string installateur() const { return proef_.script(); }

  // Announces `versie` at /latest.json with a package at /download/pakket.
  void kondig_aan(const std::string& versie, const std::string& pakket, const std::string& handtekening,
                  const std::string& pakketadres = "") {
    // A given `pakketadres` lets a test announce a package address other than the server's own
    // https one, such as an http address.
    const std::string adres = pakketadres.empty() ? server_.adres("/download/pakket") : pakketadres;
    server_.zet("/latest.json", {.inhoud = test::release_json(versie, adres, handtekening)});
    server_.zet("/download/pakket", {.inhoud = pakket});
  }
  void kondig_goed_aan(const std::string& versie = "1.1.0") {
    // Signs the installer script with the fixture's own key over "version:" plus the version,
    // which `haal_op` and `installeer` accept.
    kondig_aan(versie, installateur(), eigen_.teken(installateur(), "version:" + versie));
  }

  Opzet opzet() {
    Opzet o;
    o.instellingen.pubkey = eigen_.pubkey();
    o.huidige_versie = "1.0.0";
    // The last argument holds a space, a semicolon and a command substitution, to show that it
    // reaches the installer unchanged as one argument.
    o.argumenten = {"/opt/torvel/torvel", "--verborgen", "a b;$(echo x)"};
    o.adressen = {server_.adres("/latest.json")};
    // Counters in place of ending the process, so a test can tell whether the slot ran and whether
    // the process would have ended.
    o.voor_afsluiten = [this] { ++haak_; };
    o.beeindig = [this] { ++beeindigd_; };
    // The server's own certificate authority replaces the system's.
    o.vertrouwde_cas = server_.ca();
    return o;
  }

  Bijwerker bouw(Opzet o) {
    auto b = Bijwerker::bouw(std::move(o));
    if (!b) ADD_FAILURE() << b.fout().tekst;
    return std::move(b).waarde();
  }

  Update zoek_update(const Opzet& o) {
    auto gevonden = bouw(o).zoek();
    // Reports either that no newer version was found or the search's failure text.
    if (!gevonden || !gevonden.waarde()) ADD_FAILURE() << (gevonden ? "geen update" : gevonden.fout().tekst);
    return *std::move(gevonden).waarde();
  }

  std::vector<std::string> gestart(std::chrono::milliseconds hoelang = std::chrono::milliseconds(0)) const {
    return proef_.gestart(hoelang);
  }

  // Nothing may have reached the slot, `beeindig` or the installer.
  void verwacht_niets_gestart() {
    EXPECT_EQ(haak_, 0);
    EXPECT_EQ(beeindigd_, 0);
    EXPECT_TRUE(gestart().empty());
  }

  // Declared first because the members below take its path, and members are built in declaration
  // order.
  test::TijdelijkeMap map_;
  test::TlsServer server_{map_.pad()};
  test::Sleutelpaar eigen_{map_.pad(), "eigen"};
  test::ProefInstallateur proef_{map_.pad() / "gestart.txt"};
  int haak_ = 0;
  int beeindigd_ = 0;
};

TEST_F(Bijwerken, GoedeUpdateWordtGeinstalleerd) {
  kondig_goed_aan("1.1.0");
  const Opzet o = opzet();
  const Update update = zoek_update(o);
  EXPECT_EQ(update.versie(), "1.1.0");
  EXPECT_EQ(update.notities(), "Nieuw vuur.");
  // The default `kDownloadTijdslimiet` of 1 200 000 ms is 1200 s.
  EXPECT_EQ(update.download_tijdslimiet(), std::chrono::seconds(1200));

  std::uint64_t ontvangen = 0;
  std::vector<std::optional<std::uint64_t>> totalen;
  // The server sends a length, so every chunk reports the full size as total, and the chunk
  // lengths add up to it.
  auto pakket = update.haal_op([&](std::size_t lengte, std::optional<std::uint64_t> totaal) {
    ontvangen += lengte;
    totalen.push_back(totaal);
  });
  ASSERT_TRUE(pakket.gelukt()) << pakket.fout().tekst;
  EXPECT_EQ(pakket.waarde(), test::bytes(installateur()));
  EXPECT_EQ(ontvangen, installateur().size());
  ASSERT_FALSE(totalen.empty());
  for (const auto& totaal : totalen) EXPECT_EQ(totaal, installateur().size());

  // With a `beeindig` callback, `installeer` returns none after the hand-over, and each counter is
  // 1.
  EXPECT_EQ(update.installeer(pakket.waarde()), std::nullopt);
  EXPECT_EQ(haak_, 1);
  EXPECT_EQ(beeindigd_, 1);
  // The installer runs as its own process, so its record is waited for up to ten seconds after
  // `installeer` returned.
  const auto regels = gestart(std::chrono::seconds(10));
  // Six lines: the installer's path, "--passief", "--" and the three arguments.
  ASSERT_EQ(regels.size(), 6u);
  EXPECT_EQ(
      std::vector(regels.begin() + 1, regels.end()),
      (std::vector<std::string>{"--passief", "--", "/opt/torvel/torvel", "--verborgen", "a b;$(echo x)"}));

  // Written privately: the folder and the file are the user's alone.
  struct stat map {};
  struct stat bestand {};
  ASSERT_EQ(stat(fs::path(regels[0]).parent_path().c_str(), &map), 0);
  ASSERT_EQ(stat(regels[0].c_str(), &bestand), 0);
  // The mask 07777 keeps the permission bits, including setuid, setgid and sticky, and drops the
  // file type. 0700 is read, write and execute for the owner only.
  EXPECT_EQ(map.st_mode & 07777, 0700u);
  EXPECT_EQ(bestand.st_mode & 07777, 0700u);
  EXPECT_EQ(map.st_uid, getuid());
}

TEST_F(Bijwerken, AlleenEenNieuwereVersieTelt) {
  // Semantic versions: a pre-release of 1.1.0 is newer than 1.0.0. Build metadata "+nacht" does
  // not count, so it equals 1.0.0. 1.0.0-rc.9 comes before 1.0.0.
  const std::pair<const char*, bool> gevallen[] = {
      {"1.0.1", true},        {"1.1.0-rc.1", true},  {"1.0.0", false},
      {"1.0.0+nacht", false}, {"1.0.0-rc.9", false}, {"0.9.9", false},
  };
  for (const auto& [versie, nieuwer] : gevallen) {
    kondig_goed_aan(versie);
    auto gevonden = bouw(opzet()).zoek();
    ASSERT_TRUE(gevonden.gelukt()) << versie << ": " << gevonden.fout().tekst;
    EXPECT_EQ(gevonden.waarde().has_value(), nieuwer) << versie;
  }
}

TEST_F(Bijwerken, AdressenVanBovenNaarBeneden) {
  kondig_goed_aan("1.1.0");
  server_.zet("/kapot.json", {.inhoud = "{"});
  Opzet o = opzet();
  // /weg.json is not published (404) and /kapot.json is broken JSON, so only the third address
  // gives a description.
  o.adressen = {server_.adres("/weg.json"), server_.adres("/kapot.json"), server_.adres("/latest.json")};
  auto gevonden = bouw(o).zoek();
  ASSERT_TRUE(gevonden.gelukt()) << gevonden.fout().tekst;
  EXPECT_EQ(gevonden.waarde()->versie(), "1.1.0");

  // When none gives a description, the failure names each.
  o.adressen = {server_.adres("/weg.json"), server_.adres("/kapot.json")};
  const auto mislukt = bouw(o).zoek();
  ASSERT_FALSE(mislukt.gelukt());
  EXPECT_EQ(mislukt.fout().soort, FoutSoort::beschrijving);
  // The texts are joined with "; " in address order. The 404 text keeps its full stop before the
  // separator.
  EXPECT_TRUE(mislukt.fout().tekst.starts_with(server_.adres("/weg.json") + " antwoordde met status 404.; " +
                                               server_.adres("/kapot.json") +
                                               ": De beschrijving is geen geldige JSON"))
      << mislukt.fout().tekst;
}

TEST_F(Bijwerken, InstellingenDieGeweigerdWorden) {
  struct Geval {
    const char* naam;
    std::function<void(Opzet&)> verander;
    FoutSoort soort;
    std::string tekst;
  };
  const Geval gevallen[] = {
      {"http-adres", [&](Opzet& o) { o.adressen.push_back(server_.http_adres("/latest.json")); },
       FoutSoort::niet_https, "Het adres " + server_.http_adres("/latest.json") + " gebruikt geen https."},
      {"geen adressen", [](Opzet& o) { o.adressen.clear(); }, FoutSoort::instelling,
       "Er is geen adres om naar een nieuwe versie te kijken."},
      {"versie", [](Opzet& o) { o.huidige_versie = "1.0"; }, FoutSoort::instelling,
       "De lopende versie \"1.0\" is geen geldige versie."},
      {"sleutel", [](Opzet& o) { o.instellingen.pubkey = "abc"; }, FoutSoort::instelling,
       "De publieke sleutel om nieuwe versies te controleren is ongeldig."},
  };
  for (const auto& g : gevallen) {
    Opzet o = opzet();
    g.verander(o);
    const auto b = Bijwerker::bouw(std::move(o));
    ASSERT_FALSE(b.gelukt()) << g.naam;
    EXPECT_EQ(b.fout(), (Fout{g.soort, g.tekst})) << g.naam;
  }
  // Every refusal happens in `bouw`, before any request reaches the server.
  EXPECT_EQ(server_.verzoeken(), 0);
}

// Each row changes what the server publishes; the package never reaches an installer.
TEST_F(Bijwerken, OngeldigePakkettenWordenGeweigerd) {
  test::Sleutelpaar vreemd(map_.pad(), "vreemd");
  const std::string goed = installateur();
  // A script that would leave a trace file if it ran. It is never signed itself: in its row the
  // signature is over `goed`.
  const std::string kwaad = "#!/bin/sh\ntouch '" + proef_.spoor().string() + "'\n";
  struct Geval {
    const char* naam;
    std::string pakket;
    std::string handtekening;
    FoutSoort soort;
    std::string tekst;
  };
  const Geval gevallen[] = {
      {"ander pakket", kwaad, eigen_.teken(goed, "version:1.1.0"), FoutSoort::handtekening,
       "De handtekening past niet bij het pakket."},
      {"andere sleutel", goed, vreemd.teken(goed, "version:1.1.0"), FoutSoort::handtekening,
       "De handtekening is met een andere sleutel gezet."},
      {"andere versie", goed, eigen_.teken(goed, "version:1.0.5"), FoutSoort::andere_versie,
       "The update was signed for version 1.0.5 but the update endpoint announced version 1.1.0. The "
       "endpoint "
       "response may have been tampered with to force installing a different release."},
      {"geen versie", goed, eigen_.teken(goed, "file:torvel"), FoutSoort::geen_versie,
       "The update signature does not specify the version it was signed for, which `requireSignedVersion` "
       "requires. Re-sign and re-publish this release, or disable `requireSignedVersion`."},
      {"geen base64", goed, "bm9n==", FoutSoort::handtekening_tekst,
       "De handtekening is geen geldige Base64-tekst."},
  };
  for (const auto& g : gevallen) {
    kondig_aan("1.1.0", g.pakket, g.handtekening);
    const Update update = zoek_update(opzet());
    const auto pakket = update.haal_op({});
    ASSERT_FALSE(pakket.gelukt()) << g.naam;
    EXPECT_EQ(pakket.fout(), (Fout{g.soort, g.tekst})) << g.naam;
    // Every kind in the table maps to a user sentence saying the update was not installed.
    EXPECT_NE(zin_voor_gebruiker(g.soort).find("niet geïnstalleerd"), std::string_view::npos);
    // Handed the bytes anyway, the installation checks them itself.
    const auto fout = update.installeer(test::bytes(g.pakket));
    ASSERT_TRUE(fout) << g.naam;
    EXPECT_EQ(fout->soort, g.soort) << g.naam;
    verwacht_niets_gestart();
  }
}

TEST_F(Bijwerken, DownloadsDieGeweigerdWorden) {
  // 100 000 padding bytes make the package larger than the 50 000-byte limit and longer than the
  // 40 000 bytes after which the connection breaks.
  const std::string pakket = installateur() + std::string(100'000, '#');
  const std::string handtekening = eigen_.teken(pakket, "version:1.1.0");
  struct Geval {
    const char* naam;
    Antwoord antwoord;
    std::uint64_t max_pakket;
    FoutSoort soort;
    std::string tekst;  // the start of the failure text
  };
  const Geval gevallen[] = {
      {"status 404",
       {.status = 404, .inhoud = "weg"},
       kMaxPakket,
       FoutSoort::status,
       server_.adres("/download/pakket") + " antwoordde met status 404."},
      {"te groot",
       {.inhoud = pakket},
       50'000,
       FoutSoort::te_groot,
       "Het antwoord van " + server_.adres("/download/pakket") + " is groter dan 50000 bytes."},
      {"te groot zonder lengte",
       {.inhoud = pakket, .met_lengte = false},
       50'000,
       FoutSoort::te_groot,
       "Het antwoord van " + server_.adres("/download/pakket") + " is groter dan 50000 bytes."},
      {"verbinding verbroken",
       {.inhoud = pakket, .breek_af_na = 40'000},
       kMaxPakket,
       FoutSoort::verbinding,
       "Geen verbinding met " + server_.adres("/download/pakket") + ": "},
      {"doorgestuurd naar http",
       {.status = 302, .koppen = {"Location: " + server_.http_adres("/download/echt")}},
       kMaxPakket,
       FoutSoort::niet_https,
       server_.adres("/download/pakket") + " stuurt door naar een adres zonder https."},
  };
  for (const auto& g : gevallen) {
    kondig_aan("1.1.0", pakket, handtekening);
    // Overrides the package answer that `kondig_aan` just set; the release description still names
    // /download/pakket.
    server_.zet("/download/pakket", g.antwoord);
    // Serves the real package at the redirect target, so the http redirect row fails only for
    // lacking https.
    server_.zet("/download/echt", {.inhoud = pakket});
    Opzet o = opzet();
    // The limit applies whether or not the answer carries a length, as the two "te groot" rows
    // show.
    o.max_pakket = g.max_pakket;
    const auto gekregen = zoek_update(o).haal_op({});
    ASSERT_FALSE(gekregen.gelukt()) << g.naam;
    EXPECT_EQ(gekregen.fout().soort, g.soort) << g.naam;
    EXPECT_TRUE(gekregen.fout().tekst.starts_with(g.tekst)) << g.naam << ": " << gekregen.fout().tekst;
    verwacht_niets_gestart();
  }
}

TEST_F(Bijwerken, HttpPakketadresWordtBijHetZoekenGeweigerd) {
  kondig_aan("1.1.0", installateur(), eigen_.teken(installateur(), "version:1.1.0"),
             server_.http_adres("/download/pakket"));
  // The http package address is refused while `zoek` reads the description, before any download.
  // The failure carries the check address as a prefix.
  const auto gevonden = bouw(opzet()).zoek();
  ASSERT_FALSE(gevonden.gelukt());
  EXPECT_EQ(gevonden.fout(), (Fout{FoutSoort::niet_https,
                                   server_.adres("/latest.json") + ": Het pakketadres " +
                                       server_.http_adres("/download/pakket") + " gebruikt geen https."}));
}

TEST_F(Bijwerken, DoorsturenBinnenHttpsWordtGevolgd) {
  kondig_goed_aan("1.1.0");
  // A relative redirect on the check address is followed on the same server.
  server_.zet("/latest.json", {.status = 301, .koppen = {"Location: /echt/latest.json"}});
  server_.zet("/echt/latest.json",
              {.inhoud = R"({"version":"1.1.0","platforms":{")" + std::string(kPlatform) + R"(":{"url":")" +
                         server_.adres("/download/oud") + R"(","signature":")" +
                         eigen_.teken(installateur(), "version:1.1.0") + R"("}}})"});
  // The package address redirects once more before the bytes arrive.
  server_.zet("/download/oud", {.status = 302, .koppen = {"Location: " + server_.adres("/download/pakket")}});
  // Sent without a length, so no chunk can report a total.
  server_.zet("/download/pakket", {.inhoud = installateur(), .met_lengte = false});

  std::vector<std::optional<std::uint64_t>> totalen;
  const auto pakket =
      zoek_update(opzet()).haal_op([&](std::size_t, auto totaal) { totalen.push_back(totaal); });
  ASSERT_TRUE(pakket.gelukt()) << pakket.fout().tekst;
  EXPECT_EQ(pakket.waarde(), test::bytes(installateur()));
  // Without a length in the answer there is no total to report.
  ASSERT_FALSE(totalen.empty());
  for (const auto& totaal : totalen) EXPECT_EQ(totaal, std::nullopt);
}

TEST_F(Bijwerken, TijdslimietenGelden) {
  kondig_goed_aan("1.1.0");
  Antwoord traag{.inhoud = "{}", .wacht = std::chrono::seconds(3)};
  server_.zet("/traag.json", traag);
  Opzet o = opzet();
  o.adressen = {server_.adres("/traag.json")};
  // 200 ms against a server that waits 3 s: the check request times out, which counts as a
  // connection failure.
  o.tijdslimiet = std::chrono::milliseconds(200);
  const auto gevonden = bouw(o).zoek();
  ASSERT_FALSE(gevonden.gelukt());
  EXPECT_EQ(gevonden.fout().soort, FoutSoort::verbinding) << gevonden.fout().tekst;

  Update update = zoek_update(opzet());
  traag.inhoud = installateur();
  server_.zet("/download/pakket", traag);
  // Only this `Update`'s download time-out is shortened; the search above it used the default
  // settings.
  update.zet_download_tijdslimiet(std::chrono::milliseconds(200));
  const auto pakket = update.haal_op({});
  ASSERT_FALSE(pakket.gelukt());
  EXPECT_EQ(pakket.fout().soort, FoutSoort::verbinding) << pakket.fout().tekst;
}

TEST_F(Bijwerken, AfbrekenEnCallbacksDieGooien) {
  // 200 000 extra bytes make the download span more than one chunk, so a stop after the first
  // chunk still has bytes left to cut off.
  const std::string pakket = installateur() + std::string(200'000, '#');
  kondig_aan("1.1.0", pakket, eigen_.teken(pakket, "version:1.1.0"));
  const Update update = zoek_update(opzet());

  std::stop_source stop;
  int stukken = 0;
  auto afgebroken = update.haal_op(
      [&](std::size_t, auto) {
        ++stukken;
        // Stopping from inside the first chunk callback ends the download after exactly that
        // chunk.
        stop.request_stop();
      },
      stop.get_token());
  ASSERT_FALSE(afgebroken.gelukt());
  EXPECT_EQ(afgebroken.fout().soort, FoutSoort::afgebroken);
  EXPECT_EQ(stukken, 1);

  const int verzoeken = server_.verzoeken();
  // With the token already stopped, neither `haal_op` nor `zoek` sends a request, as the unchanged
  // request count shows.
  EXPECT_EQ(update.haal_op({}, stop.get_token()).fout().soort, FoutSoort::afgebroken);
  EXPECT_EQ(bouw(opzet()).zoek(stop.get_token()).fout().soort, FoutSoort::afgebroken);
  EXPECT_EQ(server_.verzoeken(), verzoeken);

  // A throwing chunk callback ends the download as a failure of kind `anders` naming the address;
  // no exception leaves `haal_op`.
  const auto gegooid = update.haal_op([](std::size_t, auto) { throw std::runtime_error("stuk"); });
  ASSERT_FALSE(gegooid.gelukt());
  EXPECT_EQ(gegooid.fout(),
            (Fout{FoutSoort::anders,
                  "Het verwerken van " + server_.adres("/download/pakket") + " mislukte: stuk"}));
  verwacht_niets_gestart();
}

TEST_F(Bijwerken, InstallatieDieNietKan) {
  // A signed package that Linux cannot run: refused before the before-exit slot.
  const std::string tekst = "Dit is geen programma.\n";
  kondig_aan("1.1.0", tekst, eigen_.teken(tekst, "version:1.1.0"));
  // Signed and verified, but not a program: refused before the slot, `beeindig` or the installer.
  const auto geen_programma = zoek_update(opzet()).installeer(test::bytes(tekst));
  EXPECT_EQ(geen_programma,
            (Fout{FoutSoort::installatie, "Het pakket bevat geen installatieprogramma voor dit systeem."}));
  verwacht_niets_gestart();

  // A slot that throws stops the hand-over; the installer is not started.
  kondig_goed_aan("1.1.0");
  Opzet o = opzet();
  o.voor_afsluiten = [] { throw std::runtime_error("opruimen lukte niet"); };
  const Update update = zoek_update(o);
  const auto pakket = update.haal_op({});
  ASSERT_TRUE(pakket.gelukt());
  EXPECT_EQ(update.installeer(pakket.waarde()),
            (Fout{FoutSoort::anders, "De afsluithaak mislukte: opruimen lukte niet"}));
  verwacht_niets_gestart();

  // An installer that cannot start fails after the slot ran.
  const std::string zonder_tolk = "#!/bestaat/niet\n";
  // A script whose interpreter does not exist: it verifies, is written and passes the slot, but
  // cannot start.
  kondig_aan("1.1.0", zonder_tolk, eigen_.teken(zonder_tolk, "version:1.1.0"));
  const auto fout = zoek_update(opzet()).installeer(test::bytes(zonder_tolk));
  ASSERT_TRUE(fout);
  EXPECT_EQ(fout->soort, FoutSoort::installatie);
  EXPECT_TRUE(fout->tekst.starts_with("Het installatieprogramma wilde niet starten: ")) << fout->tekst;
  // The slot ran, but `beeindig` did not, because `installeer` returned the start failure instead.
  EXPECT_EQ(haak_, 1);
  EXPECT_EQ(beeindigd_, 0);
}

}  // namespace
}  // namespace torvel::bijwerker
