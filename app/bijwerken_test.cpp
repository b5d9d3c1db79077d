/*
 * Tests the self-update logic with the real updater talking to a loopback HTTPS server with
 * throwaway keys, an in-memory shell, and a shared state whose publish step records every update
 * status it publishes. The pure rules (moet_zoeken, DownloadVoortgang, the arrival after a start)
 * are checked table-driven without the fixture. The fixture tests run the commands to their end on
 * the app's task runner, then compare the published phases, the Werk fields, the log file, the
 * order of the before-exit hooks, the restart requests in the shell's journal and what the test
 * installer was started with. The periodic task is driven by a fake sleep that moves the wall
 * clock on and blocks until the test raises a limit.
 */
#include "app/bijwerken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>

#include "app/logboek.h"
#include "platform/bijwerker/testhulp.h"
#include "platform/schil/geheugen.h"
#include "platform/schil/melder.h"
#include "platform/schil/testhulp.h"

namespace torvel {
namespace {

namespace fs = std::filesystem;
namespace test = bijwerker::test;
using namespace std::chrono_literals;

// Start of both clocks in ms: the fixture's Klok always returns it as application time, and wand_
// starts from it, so `gekeken` and the first `laatst_gezocht` equal it.
constexpr Tijd kBegin = 1'765'711'800'000;
// The reply expected when a downloaded package is refused for its signature or version; compared
// literally with the command's sentence.
const std::string kNietGoedBinnen =
    "De nieuwe versie kwam niet goed binnen en is niet geïnstalleerd. Probeer het later nog eens.";

// Updates served over loopback HTTPS with throwaway keys, the real updater, the in-memory shell
// and the shared state with a publish step that records every update status it publishes.
class Bijwerken : public ::testing::Test {
 protected:
  // The publish step runs bij_publiceren_ first and records the status afterwards, so a change
  // that hook makes to the state is part of what is recorded. Gedeeld is registered here, before
  // any Werk, as start_bijwerken requires.
  Bijwerken() {
    setenv("no_proxy", "127.0.0.1", 1);
    // The log goes to a file in this test's directory so keer_gelogd can count its lines.
    installeer_logboek(open_logbestand(map_.pad() / "torvel.log"));
    gedeeld_ = std::make_shared<Gedeeld>(Toestand{}, klok_);
    gedeeld_->zet_publiceer([this](Toestand& t, Tijd) {
      if (bij_publiceren_) bij_publiceren_(t);
      std::lock_guard slot(mutex_);
      gepubliceerd_.push_back(t.bijwerken);
    });
    schil_.app->beheer(gedeeld_);
  }
  ~Bijwerken() override { installeer_logboek(-1); }

  // Program path first in `argumenten`, as bijwerk_omgeving gives it;
  // GoedeUpdateWordtGeinstalleerd checks that the installer receives exactly these after its own
  // flags.
  BijwerkOmgeving omgeving() {
    BijwerkOmgeving o;
    o.opzet.instellingen.pubkey = eigen_.pubkey();
    o.opzet.huidige_versie = "1.0.0";
    o.opzet.argumenten = {"/opt/torvel/torvel", "--verborgen"};
    o.opzet.adressen = {server_.adres("/latest.json")};
    // Counts instead of ending the process, so a test can see whether the installer's end was
    // reached.
    o.opzet.beeindig = [this] { ++beeindigd_; };
    o.opzet.vertrouwde_cas = server_.ca();
    o.wandklok = [this] { return wand_.load(); };
    // Every wait of the periodic task goes through nep_slaap, which also advances wand_.
    o.slaap = [this](std::chrono::milliseconds duur) { return nep_slaap(this, duur); };
    // Both hooks record their name under mutex_, so haken() shows the order in which the
    // before-exit hook called them.
    o.zeg_waakhond_stop = [this] { haak("waakhond"); };
    o.opruimen = [this] { haak("opruimen"); };
    return o;
  }

  std::shared_ptr<Werk> registreer(BijwerkOmgeving o) {
    auto werk = std::make_shared<Werk>(std::move(o));
    // A second Werk in the same app is refused by beheer, which this expectation would report.
    EXPECT_TRUE(schil_.app->beheer(werk));
    return werk;
  }

  // Announces `versie` with `pakket` at /download/pakket.
  void kondig_aan(const std::string& versie, const std::string& pakket, const std::string& handtekening,
                  const std::string& notities = "Nieuw vuur.") {
    // The release JSON points at /download/pakket on the same server, so check and download share
    // one certificate authority.
    server_.zet("/latest.json",
                {.inhoud = test::release_json(versie, server_.adres("/download/pakket"), handtekening, notities)});
    server_.zet("/download/pakket", {.inhoud = pakket});
  }
  void kondig_goed_aan(const std::string& versie, const std::string& notities = "Nieuw vuur.") {
    // Signs the test installer's script with the fixture's own key and the tag "version:" plus the
    // version; GeweigerdePakkettenWordenNietGeinstalleerd shows other keys, tags or bytes are
    // refused.
    kondig_aan(versie, proef_.script(), eigen_.teken(proef_.script(), "version:" + versie), notities);
  }

  // Runs a command to its end; none for the reply null, else the sentence.
  std::optional<std::string> draai(schil::Taak<Uitkomst<nlohmann::json>> opdracht) {
    // An error reply is the user's sentence; a success must be JSON null, because the page reads
    // the outcome from the snapshot.
    const Uitkomst<nlohmann::json> antwoord = schil_.app->taken().wacht_op(std::move(opdracht));
    if (!antwoord) return antwoord.fout();
    EXPECT_TRUE(antwoord->is_null());
    return std::nullopt;
  }
  std::optional<std::string> zoek_met_de_hand() { return draai(zoek_bijwerking(schil_.app, nullptr)); }
  std::optional<std::string> werk_bij_nu() { return draai(werk_bij(schil_.app, nullptr)); }
  // The path the periodic task takes (handmatig false); it returns the Afwijzing itself instead of
  // a JSON reply.
  std::optional<std::string> zoek_periodiek() {
    return schil_.app->taken().wacht_op(zoek_update_veilig(schil_.app, false));
  }

  BijwerkStand stand() {
    return gedeeld_->lees([](const Toestand& t, Tijd) { return t.bijwerken; });
  }
  std::optional<Onderweg> onderweg() {
    return gedeeld_->lees([](const Toestand& t, Tijd) { return t.voorkeuren.onderweg; });
  }
  template <typename F>
  void zet(F verander) {
    // Drops whatever the write itself published, so the next neem_fasen shows only what the
    // command under test published.
    gedeeld_->schrijf([&](Toestand& t, Tijd nu) { verander(t, nu); });
    neem_gepubliceerd();
  }

  // The update statuses published since the last call.
  std::vector<BijwerkStand> neem_gepubliceerd() {
    std::lock_guard slot(mutex_);
    // Empties the buffer while taking it, so each call returns only what was published since the
    // previous one.
    return std::exchange(gepubliceerd_, {});
  }
  // With zonder_herhaling, runs of an equal phase collapse: zoekt, zoekt, beschikbaar gives zoekt,
  // beschikbaar.
  std::vector<BijwerkFase> neem_fasen(bool zonder_herhaling = false) {
    std::vector<BijwerkFase> fasen;
    for (const auto& w : neem_gepubliceerd()) {
      if (!zonder_herhaling || fasen.empty() || fasen.back() != w.stand) fasen.push_back(w.stand);
    }
    return fasen;
  }

  // Rereads the whole log file each call; the search resumes one character past each match, so
  // overlapping occurrences are counted too.
  int keer_gelogd(std::string_view stuk) const {
    const std::string log = test::lees_bestand(map_.pad() / "torvel.log");
    int keer = 0;
    for (auto pos = log.find(stuk); pos != std::string::npos; pos = log.find(stuk, pos + 1)) ++keer;
    return keer;
  }

  void haak(const char* naam) {
    std::lock_guard slot(mutex_);
    haken_.emplace_back(naam);
  }
  std::vector<std::string> haken() {
    std::lock_guard slot(mutex_);
    return haken_;
  }

  // Nothing of an installation may have happened: no hook ran, beeindig was not called, the
  // installer was not started, nothing is under way in the preferences and no restart was asked.
  void verwacht_niets_gestart() {
    EXPECT_TRUE(haken().empty());
    EXPECT_EQ(beeindigd_.load(), 0);
    EXPECT_TRUE(proef_.gestart().empty());
    EXPECT_EQ(onderweg(), std::nullopt);
    EXPECT_TRUE(schil_.journaal->regels_van("lus.herstart").empty());
  }

  // The periodic task's sleep: it counts, moves the wall clock on, and from the `grens`-th sleep
  // on waits until the test raises the limit.
  static schil::Taak<void> nep_slaap(Bijwerken* t, std::chrono::milliseconds duur) {
    {
      // The sleep is counted before the limit is checked, so with grens_ at 1 the very first sleep
      // (45 s) already blocks.
      std::lock_guard slot(t->mutex_);
      t->slapen_.push_back(duur);
    }
    // The wall clock moves by the full duration before the task blocks, so 36 sleeps of 600 000 ms
    // add exactly the 21 600 000 ms of kZoekAfstand.
    t->wand_ += duur.count();
    while (t->slaapteller() >= t->grens_.load()) co_await t->verder_.wacht();
  }
  std::size_t slaapteller() {
    std::lock_guard slot(mutex_);
    return slapen_.size();
  }
  // Lets the periodic task look `keer` more times and waits until it sleeps again.
  void laat_kijken(std::size_t keer = 1) {
    // Raising the limit by `keer` lets the task finish that many looks; the wait ends when it is
    // blocked in the next sleep, so the server's request count is settled when this returns.
    grens_ += keer;
    verder_.meld();
    ASSERT_TRUE(schil::wacht_tot([&] { return slaapteller() == grens_.load(); }));
  }

  // Holds the log, the key pairs, the server's files and the installer's output; removed with the
  // fixture.
  test::TijdelijkeMap map_;
  // Its certificate authority is handed to the updater as the only trusted one in omgeving().
  test::TlsServer server_{map_.pad()};
  test::Sleutelpaar eigen_{map_.pad(), "eigen"};
  // The test installer writes the command line it was started with to gestart.txt, which gestart()
  // reads back.
  test::ProefInstallateur proef_{map_.pad() / "gestart.txt"};

  // Guards the three vectors below; nep_slaap takes it from the task's thread, the test from its
  // own.
  std::mutex mutex_;
  std::vector<BijwerkStand> gepubliceerd_;  // guarded by mutex_
  std::vector<std::string> haken_;          // guarded by mutex_
  std::vector<std::chrono::milliseconds> slapen_;  // guarded by mutex_
  // Not guarded: set and cleared only while no task runs.
  std::function<void(Toestand&)> bij_publiceren_;  // set before a task runs
  std::atomic<int> beeindigd_{0};
  std::atomic<std::int64_t> wand_{kBegin};
  // Starts at 1 so the periodic task stops in its first sleep until a test calls laat_kijken.
  std::atomic<std::size_t> grens_{1};
  schil::Melder verder_;
  Klok klok_{[] { return kBegin; }, [] { return std::int64_t{1000}; }};

  std::shared_ptr<Gedeeld> gedeeld_;
  // Declared last, so it is destroyed first, before the shared state, the server and the temporary
  // directory.
  schil::GeheugenSchil schil_ = schil::maak_geheugen_schil();
};

// Worked cases against kZoekAfstand 21 600 000: a last check exactly that long ago checks, one
// millisecond less does not, a last check after `nu` means the clock went back, and the minimum
// int64 makes nu minus it overflow, so the difference must saturate and still check.
TEST(MoetZoeken, ZesUurNaDeVorigeOfNaEenTerugGezetteKlok) {
  constexpr std::int64_t nu = kBegin;
  const std::pair<std::int64_t, bool> gevallen[] = {
      {0, true},                                         // never checked
      {nu - 21'600'000, true},                           // exactly six hours
      {nu - 21'599'999, false},                          // a millisecond short
      {nu - 600'000, false},                             //
      {nu, false},                                       //
      {nu + 1, true},                                    // the clock was set back
      {std::numeric_limits<std::int64_t>::min(), true},  // the difference saturates
  };
  for (const auto& [laatst, verwacht] : gevallen) EXPECT_EQ(moet_zoeken(laatst, nu), verwacht) << laatst;
}

// Percentages come from the running total: 4 of 100 is below the 5-point step from 0, 7 is
// published, 12 is 5 more; 97 then 100 publishes 100 though only 3 points on; 150 of 100 publishes
// 100 once and nothing after; 1, 9, 10, 20 of 200 give 0.5, 4.5, 5 and 10, so only 5 and 10; no
// total or a total of 0 publishes nothing.
TEST(DownloadVoortgang, StappenVanVijfEnHonderdEenKeer) {
  using Stukken = std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>>;
  struct Geval {
    const char* naam;
    Stukken stukken;
    std::vector<int> gepubliceerd;
  };
  const Geval gevallen[] = {
      {"4, 7, 12 procent", {{4, 100}, {3, 100}, {5, 100}}, {7, 12}},
      {"van 97 naar 100", {{97, 100}, {3, 100}}, {97, 100}},
      {"in een keer", {{1000, 1000}}, {100}},
      {"meer dan aangekondigd", {{150, 100}, {10, 100}}, {100}},
      {"kleine stukjes", {{1, 200}, {8, 200}, {1, 200}, {10, 200}}, {5, 10}},
      {"zonder lengte", {{50, std::nullopt}, {50, std::nullopt}}, {}},
      {"lengte 0", {{50, 0}}, {}},
  };
  for (const auto& g : gevallen) {
    DownloadVoortgang voortgang;
    std::vector<int> gepubliceerd;
    for (const auto& [lengte, totaal] : g.stukken) {
      if (const auto p = voortgang.stuk(lengte, totaal)) gepubliceerd.push_back(*p);
    }
    EXPECT_EQ(gepubliceerd, g.gepubliceerd) << g.naam;
  }
}

// The notes arrive padded with blanks and are shown trimmed; laatst_gezocht equals kBegin because
// nothing moved the wall clock.
TEST_F(Bijwerken, ZoekenToontWatErIs) {
  const auto werk = registreer(omgeving());

  kondig_goed_aan("1.1.0", "  Nieuw vuur.  ");
  EXPECT_EQ(zoek_met_de_hand(), std::nullopt);
  EXPECT_EQ(neem_fasen(), (std::vector{BijwerkFase::zoekt, BijwerkFase::beschikbaar}));
  EXPECT_EQ(stand(), (BijwerkStand{.gekeken = kBegin,
                                   .versie = "1.1.0",
                                   .nieuw = "Nieuw vuur.",
                                   .stand = BijwerkFase::beschikbaar}));
  EXPECT_EQ(werk->laatst_gezocht.load(), kBegin);
  ASSERT_TRUE(werk->gevonden());
  EXPECT_EQ(werk->gevonden()->download_tijdslimiet(), 1200s);

  // Asked again, the known version stays in view while it looks; it is announced once.
  EXPECT_EQ(zoek_met_de_hand(), std::nullopt);
  // A second check shows beschikbaar while it looks, instead of zoekt, and the log line for 1.1.0
  // stays at one.
  EXPECT_EQ(neem_fasen(), (std::vector{BijwerkFase::beschikbaar, BijwerkFase::beschikbaar}));
  EXPECT_EQ(keer_gelogd("bijwerken: versie 1.1.0 staat klaar (hier draait 1.0.0)"), 1);

  // The package of the found version is in already: ready to install. Notes of blanks only are
  // none.
  werk->zet_binnen(Pakket{"1.1.0", {1, 2, 3}});
  kondig_goed_aan("1.1.0", "   ");
  EXPECT_EQ(zoek_met_de_hand(), std::nullopt);
  EXPECT_EQ(stand().stand, BijwerkFase::klaar);
  EXPECT_EQ(stand().nieuw, std::nullopt);
  EXPECT_EQ(werk->binnen_versie(), "1.1.0");

  // Another version discards that package.
  kondig_goed_aan("1.2.0");
  EXPECT_EQ(zoek_met_de_hand(), std::nullopt);
  EXPECT_EQ(stand().stand, BijwerkFase::beschikbaar);
  EXPECT_EQ(stand().versie, "1.2.0");
  EXPECT_EQ(werk->binnen_versie(), std::nullopt);
  EXPECT_EQ(keer_gelogd("bijwerken: versie 1.2.0 staat klaar (hier draait 1.0.0)"), 1);

  // Nothing newer: up to date, and nothing is kept.
  werk->zet_binnen(Pakket{"1.2.0", {1}});
  kondig_goed_aan("1.0.0");
  // Clears what zet_binnen and earlier checks left, so only the periodic check's statuses are
  // compared.
  neem_gepubliceerd();
  EXPECT_EQ(zoek_periodiek(), std::nullopt);
  // Nothing newer: the status goes to bij, and both the found release and the kept package are
  // dropped.
  EXPECT_EQ(neem_fasen(), (std::vector{BijwerkFase::beschikbaar, BijwerkFase::bij}));
  EXPECT_EQ(stand(), (BijwerkStand{.gekeken = kBegin, .stand = BijwerkFase::bij}));
  EXPECT_FALSE(werk->gevonden());
  EXPECT_EQ(werk->binnen_versie(), std::nullopt);
}

TEST_F(Bijwerken, MisluktZoekenZetDeStandTerug) {
  const auto werk = registreer(omgeving());
  // Every check in this test fails with status 500.
  server_.zet("/latest.json", {.status = 500, .inhoud = "stuk"});
  struct Geval {
    const char* naam;
    bool handmatig;
    BijwerkFase begin;
    std::optional<std::string> fout_voor;
    std::vector<BijwerkFase> gepubliceerd;
    std::optional<std::string> fout_na;
  };
  // By hand from bij the user sees zoekt, then bij with the error; by hand from beschikbaar the
  // view stays and only the error changes; the periodic check changes neither phase nor error.
  const Geval gevallen[] = {
      {"met de hand, bij", true, BijwerkFase::bij, std::nullopt, {BijwerkFase::zoekt, BijwerkFase::bij},
       std::string(kGeenVerbinding)},
      {"met de hand, beschikbaar", true, BijwerkFase::beschikbaar, "oud",
       {BijwerkFase::beschikbaar, BijwerkFase::beschikbaar}, std::string(kGeenVerbinding)},
      {"vanzelf", false, BijwerkFase::onbekend, "oud", {BijwerkFase::onbekend, BijwerkFase::onbekend}, "oud"},
  };
  for (const auto& g : gevallen) {
    zet([&](Toestand& t, Tijd) {
      t.bijwerken.stand = g.begin;
      t.bijwerken.fout = g.fout_voor;
    });
    // Moves the wall clock per case, so each back-dating is checked against a fresh time.
    wand_ += 1000;
    EXPECT_EQ(g.handmatig ? zoek_met_de_hand() : zoek_periodiek(), std::string(kGeenVerbinding)) << g.naam;
    EXPECT_EQ(neem_fasen(), g.gepubliceerd) << g.naam;
    EXPECT_EQ(stand().fout, g.fout_na) << g.naam;
    EXPECT_EQ(stand().gekeken, std::nullopt) << g.naam;
    // Back-dated, so that the periodic task tries again half an hour after this check.
    EXPECT_EQ(werk->laatst_gezocht.load(), wand_.load() - 19'800'000) << g.naam;
  }
  // One log line per failed check, three cases.
  EXPECT_EQ(keer_gelogd("bijwerken: kijken of er een nieuwe versie is lukte niet: "), 3);
}

// The first command runs before any Werk is registered.
TEST_F(Bijwerken, WeigeringenVoorafVeranderenNiets) {
  // No Werk registered, or a build without an update list: updating cannot work here.
  EXPECT_EQ(zoek_met_de_hand(), std::string(kBijwerkenKanHierNiet));
  BijwerkOmgeving zonder_lijst = omgeving();
  zonder_lijst.opzet.adressen.clear();
  // start_bijwerken still registers the Werk without addresses; only the periodic task is left
  // out.
  ASSERT_TRUE(start_bijwerken(schil_.app, std::move(zonder_lijst)));
  EXPECT_EQ(zoek_met_de_hand(), std::string(kBijwerkenKanHierNiet));
  EXPECT_EQ(werk_bij_nu(), std::string(kBijwerkenKanHierNiet));
  EXPECT_TRUE(neem_gepubliceerd().empty());
  EXPECT_EQ(server_.verzoeken(), 0);
  // Nor is there a periodic check: a task started before these commands would have begun its
  // first wait by now on the one runtime thread.
  EXPECT_EQ(slaapteller(), 0u);
}

TEST_F(Bijwerken, BezigOfVastWeigertZonderIetsTeDoen) {
  const auto werk = registreer(omgeving());
  kondig_goed_aan("1.1.0");

  // Set directly, as if another check or update held it; each command must refuse before touching
  // the server.
  werk->bezig = true;
  EXPECT_EQ(zoek_met_de_hand(), std::string(kAlAanHetBijwerken));
  EXPECT_EQ(zoek_periodiek(), std::string(kAlAanHetBijwerken));
  EXPECT_EQ(werk_bij_nu(), std::string(kAlAanHetBijwerken));
  werk->bezig = false;

  struct Geval {
    const char* naam;
    std::function<void(Toestand&, Tijd)> zet;
    std::string antwoord;
  };
  // The refusals come from bijwerk_blokkade_tekst: a burning round and a closed vault (schedule
  // lock with the vault as the way out).
  const Geval gevallen[] = {
      {"ronde",
       [](Toestand& t, Tijd nu) {
         t.kern.staat.phase = Fase::burning;
         t.kern.staat.roundStartedAt = nu;
         t.kern.staat.roundEndsAt = nu + 1'500'000;
       },
       "Bijwerken kan na je ronde"},
      {"kluis dicht",
       [](Toestand& t, Tijd) {
         t.kern.staat.config.slotModus = SlotModus::schema;
         t.kern.staat.config.uitweg = Uitweg::kluis;
       },
       "Bijwerken kan als de kluis open is"},
  };
  for (const auto& g : gevallen) {
    // Resets the whole state so the round of the first case does not block the second.
    zet([](Toestand& t, Tijd) { t = Toestand{}; });
    zet(g.zet);
    EXPECT_EQ(werk_bij_nu(), g.antwoord) << g.naam;
    EXPECT_TRUE(neem_gepubliceerd().empty()) << g.naam;
    // A refusal before the check leaves bezig false; laatst_gezocht staying 0 shows no check
    // began.
    EXPECT_FALSE(werk->bezig.load()) << g.naam;
  }
  EXPECT_EQ(server_.verzoeken(), 0);
  EXPECT_EQ(werk->laatst_gezocht.load(), 0);
  verwacht_niets_gestart();
}

TEST_F(Bijwerken, GoedeUpdateWordtGeinstalleerd) {
  const auto werk = registreer(omgeving());
  // Makes the main window exist, which the update under way records as its second field (true
  // here).
  ASSERT_TRUE(schil_.app->vensters().maak("hoofd", {}).gelukt());  // visible
  kondig_goed_aan("1.1.0");

  EXPECT_EQ(werk_bij_nu(), std::nullopt);

  const auto gepubliceerd = neem_gepubliceerd();
  std::vector<BijwerkFase> fasen;
  std::vector<int> procenten;
  for (const auto& w : gepubliceerd) {
    // Consecutive equal phases collapse; a missing percentage in an ophalen status is recorded as
    // -1.
    if (fasen.empty() || fasen.back() != w.stand) fasen.push_back(w.stand);
    if (w.stand == BijwerkFase::ophalen) procenten.push_back(w.procent.value_or(-1));
  }
  EXPECT_EQ(fasen, (std::vector{BijwerkFase::zoekt, BijwerkFase::beschikbaar, BijwerkFase::ophalen,
                                BijwerkFase::klaar, BijwerkFase::installeren}));
  ASSERT_FALSE(procenten.empty());
  // The download shows 0 itself first and DownloadVoortgang ends at 100; the final status carries
  // no percentage.
  EXPECT_EQ(procenten.front(), 0);
  EXPECT_EQ(procenten.back(), 100);
  EXPECT_EQ(stand().procent, std::nullopt);

  EXPECT_EQ(onderweg(), (Onderweg{"1.1.0", true}));
  // The before-exit hook stopped the watchdog before the shell's clean-up, as BijwerkOmgeving
  // asks.
  EXPECT_EQ(haken(), (std::vector<std::string>{"waakhond", "opruimen"}));
  EXPECT_TRUE(werk->installateur_nam_over.load());
  EXPECT_EQ(beeindigd_.load(), 1);
  EXPECT_EQ(schil_.journaal->regels_van("lus.herstart").size(), 1u);
  // The installer's first line is not compared; the rest are its flags followed by the program's
  // own arguments from omgeving().
  const auto regels = proef_.gestart(10s);
  ASSERT_EQ(regels.size(), 5u);
  EXPECT_EQ(std::vector(regels.begin() + 1, regels.end()),
            (std::vector<std::string>{"--passief", "--", "/opt/torvel/torvel", "--verborgen"}));
  // bezig is released even though the process would normally have ended.
  EXPECT_FALSE(werk->bezig.load());
  for (const char* regel : {"bijwerken: versie 1.1.0 is opgehaald en de handtekening klopt",
                            "bijwerken: versie 1.1.0 wordt geïnstalleerd, daarna herstart Torvel",
                            "bijwerken: het installatieprogramma neemt het over en start Torvel daarna opnieuw"}) {
    EXPECT_EQ(keer_gelogd(regel), 1) << regel;
  }
}

// Without a length in the answer there is no share to show until the package is in.
TEST_F(Bijwerken, ZonderLengteBlijftDeVoortgangOpNul) {
  registreer(omgeving());
  // The script with padding after it, signed as a whole.
  const std::string pakket = proef_.script() + std::string(50'000, '#');
  kondig_aan("1.1.0", pakket, eigen_.teken(pakket, "version:1.1.0"));
  // No length in the answer, so DownloadVoortgang never has a total and publishes nothing.
  server_.zet("/download/pakket", {.inhoud = pakket, .met_lengte = false});

  EXPECT_EQ(werk_bij_nu(), std::nullopt);
  int ophalen = 0;
  for (const auto& w : neem_gepubliceerd()) {
    if (w.stand != BijwerkFase::ophalen) continue;
    ++ophalen;
    EXPECT_EQ(w.procent, 0);
  }
  // Only the 0 the download shows itself, once, and the update still reaches installeren.
  EXPECT_EQ(ophalen, 1);
  EXPECT_EQ(stand().stand, BijwerkFase::installeren);
}

TEST_F(Bijwerken, NietsNieuwsOmTeInstalleren) {
  registreer(omgeving());
  kondig_goed_aan("1.0.0");
  // The announced version equals the running 1.0.0, so werk_bij refuses after its check and
  // nothing is installed.
  EXPECT_EQ(werk_bij_nu(), std::string(kNieuwsteVersieAl));
  EXPECT_EQ(stand().stand, BijwerkFase::bij);
  verwacht_niets_gestart();
}

// Each row publishes something the download refuses; the user hears the sentence of its kind.
TEST_F(Bijwerken, GeweigerdePakkettenWordenNietGeinstalleerd) {
  const auto werk = registreer(omgeving());
  test::Sleutelpaar vreemd(map_.pad(), "vreemd");
  const std::string goed = proef_.script();
  struct Geval {
    const char* naam;
    std::string handtekening;
    std::optional<test::Antwoord> download;
    std::string zin;
  };
  // Four cases are refused by the signature check: a foreign key, a tag for another version, a tag
  // without a version and a signature over other bytes; a 404 and a connection cut halfway give
  // the connection sentence.
  const Geval gevallen[] = {
      {"andere sleutel", vreemd.teken(goed, "version:1.1.0"), std::nullopt, kNietGoedBinnen},
      {"andere versie", eigen_.teken(goed, "version:1.0.5"), std::nullopt, kNietGoedBinnen},
      {"geen versie", eigen_.teken(goed, "file:torvel"), std::nullopt, kNietGoedBinnen},
      {"ander pakket", eigen_.teken(goed + "#", "version:1.1.0"), std::nullopt, kNietGoedBinnen},
      {"status 404", eigen_.teken(goed, "version:1.1.0"), test::Antwoord{.status = 404, .inhoud = "weg"},
       std::string(kGeenVerbinding)},
      {"verbinding verbroken", eigen_.teken(goed, "version:1.1.0"),
       test::Antwoord{.inhoud = goed, .breek_af_na = goed.size() / 2}, std::string(kGeenVerbinding)},
  };
  for (const auto& g : gevallen) {
    kondig_aan("1.1.0", goed, g.handtekening);
    // Replaces only the download answer that kondig_aan set.
    if (g.download) server_.zet("/download/pakket", *g.download);
    EXPECT_EQ(werk_bij_nu(), g.zin) << g.naam;
    // The found release stays in view with the error, while Werk forgets both the release and any
    // package.
    EXPECT_EQ(stand(), (BijwerkStand{.gekeken = kBegin,
                                     .versie = "1.1.0",
                                     .nieuw = "Nieuw vuur.",
                                     .fout = g.zin,
                                     .stand = BijwerkFase::beschikbaar}))
        << g.naam;
    EXPECT_FALSE(werk->gevonden()) << g.naam;
    EXPECT_EQ(werk->binnen_versie(), std::nullopt) << g.naam;
    EXPECT_FALSE(werk->bezig.load()) << g.naam;
    verwacht_niets_gestart();
  }
  EXPECT_EQ(keer_gelogd("bijwerken: versie 1.1.0 ophalen mislukte: "), 6);

  // A package address without https is refused by the check already.
  server_.zet("/latest.json", {.inhoud = test::release_json("1.1.0", server_.http_adres("/download/pakket"),
                                                            eigen_.teken(goed, "version:1.1.0"))});
  EXPECT_EQ(werk_bij_nu(), std::string(kGeenVerbinding));
  EXPECT_EQ(stand().fout, std::string(kGeenVerbinding));
  verwacht_niets_gestart();
}

TEST_F(Bijwerken, EenRondeTussenOphalenEnInstallerenHoudtHetPakketKlaar) {
  const auto werk = registreer(omgeving());
  kondig_goed_aan("1.1.0");
  // The round is lit in the moment the download is done.
  bij_publiceren_ = [](Toestand& t) {
    if (t.bijwerken.stand != BijwerkFase::klaar || t.kern.staat.phase == Fase::burning) return;
    t.kern.staat.phase = Fase::burning;
    t.kern.staat.roundStartedAt = kBegin;
    t.kern.staat.roundEndsAt = kBegin + 1'500'000;
  };
  // The refusal adds that the package is ready, and the package is kept for the found version.
  EXPECT_EQ(werk_bij_nu(), "Bijwerken kan na je ronde. De nieuwe versie staat klaar.");
  bij_publiceren_ = nullptr;
  EXPECT_EQ(stand().stand, BijwerkFase::klaar);
  EXPECT_EQ(werk->binnen_versie(), "1.1.0");
  verwacht_niets_gestart();

  zet([](Toestand& t, Tijd) {
    t.kern.staat.phase = Fase::atHearth;
    t.kern.staat.roundStartedAt.reset();
    t.kern.staat.roundEndsAt.reset();
  });
  const int verzoeken = server_.verzoeken();
  // After the round ends, the kept package is installed with no new check or download, so only
  // installeren is published.
  EXPECT_EQ(werk_bij_nu(), std::nullopt);
  EXPECT_EQ(server_.verzoeken(), verzoeken);  // neither checked nor downloaded again
  EXPECT_EQ(neem_fasen(), (std::vector{BijwerkFase::installeren}));
  EXPECT_EQ(proef_.gestart(10s).size(), 5u);
  // No main window was made in this test, so the update under way records false.
  EXPECT_EQ(onderweg(), (Onderweg{"1.1.0", false}));  // no main window
}

TEST_F(Bijwerken, InstallatieDieMislukt) {
  const auto werk = registreer(omgeving());

  // A signed package that holds no installer fails before the before-exit hook: the package
  // stays ready and nothing is under way.
  const std::string geen_programma = "Dit is geen programma.\n";
  // Signed and verified, but not runnable: the installation fails before the before-exit hook.
  kondig_aan("1.1.0", geen_programma, eigen_.teken(geen_programma, "version:1.1.0"));
  // The package stays ready (klaar) with the failure sentence, and nothing is under way in the
  // preferences.
  EXPECT_EQ(werk_bij_nu(), std::string(kBijwerkenLuktNiet));
  EXPECT_EQ(stand().stand, BijwerkFase::klaar);
  EXPECT_EQ(stand().fout, std::string(kBijwerkenLuktNiet));
  EXPECT_EQ(werk->binnen_versie(), "1.1.0");
  EXPECT_EQ(keer_gelogd("bijwerken: installeren mislukte: "), 1);
  verwacht_niets_gestart();

  // An installer that will not start after the hook ran: the shell restarts the program, and the
  // update stays under way so that the next start reports it failed.
  const std::string zonder_tolk = "#!/bestaat/niet\n";
  kondig_aan("1.2.0", zonder_tolk, eigen_.teken(zonder_tolk, "version:1.2.0"));
  // A check first, so the found version becomes 1.2.0 and the kept 1.1.0 package is dropped.
  EXPECT_EQ(zoek_met_de_hand(), std::nullopt);
  EXPECT_EQ(werk_bij_nu(), std::nullopt);
  // Here the hook ran, so the shell restarts the program, beeindig is never called and the update
  // stays under way for the next start to report.
  EXPECT_EQ(haken(), (std::vector<std::string>{"waakhond", "opruimen"}));
  EXPECT_EQ(schil_.journaal->regels_van("lus.herstart").size(), 1u);
  EXPECT_EQ(beeindigd_.load(), 0);
  EXPECT_EQ(stand().stand, BijwerkFase::installeren);
  EXPECT_EQ(onderweg(), (Onderweg{"1.2.0", false}));
  EXPECT_EQ(keer_gelogd("bijwerken: het installatieprogramma wilde niet starten (Het installatieprogramma wilde "
                        "niet starten: "),
            1);
}

TEST_F(Bijwerken, PeriodiekZoekenVolgtDeKlok) {
  kondig_goed_aan("1.0.0");
  // A second start_bijwerken is refused, so one Werk and one periodic task.
  ASSERT_TRUE(start_bijwerken(schil_.app, omgeving()));
  EXPECT_FALSE(start_bijwerken(schil_.app, omgeving()));  // one Werk, one task
  const auto werk = schil_.app->zoek<Werk>();

  // The first look waits 45 s, then every look waits 600 s.
  ASSERT_TRUE(schil::wacht_tot([&] { return slaapteller() == 1; }));
  EXPECT_EQ(server_.verzoeken(), 0);
  laat_kijken();
  EXPECT_EQ(server_.verzoeken(), 1);
  // The first sleep moved the wall clock 45 000 ms, so the check began at kBegin + 45 000.
  EXPECT_EQ(werk->laatst_gezocht.load(), kBegin + 45'000);
  {
    std::lock_guard slot(mutex_);
    EXPECT_EQ(slapen_, (std::vector<std::chrono::milliseconds>{45s, 600s}));
  }

  // 35 looks come within six hours of that check; the 36th is exactly six hours after it.
  laat_kijken(35);
  EXPECT_EQ(server_.verzoeken(), 1);
  laat_kijken();
  EXPECT_EQ(server_.verzoeken(), 2);

  // A clock set back before the last check checks at the next look.
  wand_ = werk->laatst_gezocht.load() - 1;
  laat_kijken();
  EXPECT_EQ(server_.verzoeken(), 3);

  // A failed check is tried again at the first look half an hour after it, and shows the user
  // nothing.
  server_.zet("/latest.json", {.status = 503});
  // The failed check at time T back-dates to T minus 19 800 000; looks at T + 600 000 and T + 1
  // 200 000 are 20 400 000 and 21 000 000 past it, so only the third, at T + 1 800 000, checks
  // again.
  wand_ = werk->laatst_gezocht.load() - 1;
  laat_kijken();
  EXPECT_EQ(server_.verzoeken(), 4);
  laat_kijken(2);
  EXPECT_EQ(server_.verzoeken(), 4);
  laat_kijken();
  EXPECT_EQ(server_.verzoeken(), 5);
  // A failed periodic check shows the user nothing: no error, the phase stays bij.
  EXPECT_EQ(stand().fout, std::nullopt);
  EXPECT_EQ(stand().stand, BijwerkFase::bij);
}

TEST(BijwerkAankomst, WatDeVolgendeStartVertelt) {
  struct Geval {
    const char* naam;
    std::string opgeslagen;
    std::optional<Onderweg> onderweg;
    std::string draait;
    bool verborgen;
    std::optional<BijwerkBericht> bericht;
    bool toon_hoofdvenster;
  };
  // A first start has no stored version; a successful update started hidden shows the window
  // because it was up when the update began; a failed one warns, and shows no window.
  const Geval gevallen[] = {
      {"eerste start ooit", "", std::nullopt, "1.0.0", false, std::nullopt, false},
      {"bijgewerkt", "1.0.0", Onderweg{"1.1.0", true}, "1.1.0", true,
       BijwerkBericht{"Torvel is bijgewerkt naar versie 1.1.0.", Stijl::succes}, true},
      {"de start daarna", "1.1.0", std::nullopt, "1.1.0", false, std::nullopt, false},
      {"mislukt", "1.0.0", Onderweg{"1.1.0", false}, "1.0.0", true,
       BijwerkBericht{"Bijwerken naar versie 1.1.0 lukte niet. Probeer het later nog eens, of haal hem op "
                      "bijwerken.torvel.nl.",
                      Stijl::waarschuwing},
       false},
      {"mislukt, zichtbaar gestart", "1.0.0", Onderweg{"1.1.0", true}, "1.0.0", false,
       BijwerkBericht{"Bijwerken naar versie 1.1.0 lukte niet. Probeer het later nog eens, of haal hem op "
                      "bijwerken.torvel.nl.",
                      Stijl::waarschuwing},
       false},
  };
  for (const auto& g : gevallen) {
    Voorkeuren voorkeuren;
    voorkeuren.versie = g.opgeslagen;
    voorkeuren.onderweg = g.onderweg;
    const BijwerkAankomst aankomst = neem_bijwerk_aankomst(voorkeuren, g.draait, g.verborgen);
    // In every case the running version is stored and the update under way is taken out.
    EXPECT_EQ(voorkeuren.versie, g.draait) << g.naam;
    EXPECT_EQ(voorkeuren.onderweg, std::nullopt) << g.naam;
    EXPECT_EQ(aankomst.toon_hoofdvenster, g.toon_hoofdvenster) << g.naam;
    EXPECT_EQ(bijwerk_aankomst_bericht(aankomst, g.draait, "bijwerken.torvel.nl"), g.bericht) << g.naam;
  }
}

}  // namespace
}  // namespace torvel
