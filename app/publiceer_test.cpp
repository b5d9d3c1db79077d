/*
 * Tests the publish step against an in-memory shell: most tests register the protection, the sync
 * `Net` and a tray record as managed state, fill a `Toestand`, then publish either directly or
 * through a `Gedeeld` whose clock the test moves. After each publish they drain the shell's loop
 * so the queued tray views, events and toasts can be checked. The cases cover output sent only on
 * a difference, the routing of outgoing items, wipes and new facts, failed saves with a reserve
 * copy and one warning, tray texts, start-at-login and sync wake-ups, lock-free page hosts and
 * snapshots that change with time alone.
 */
#include "app/publiceer.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <fstream>

#include "app/beeld.h"
#include "app/klok.h"
#include "app/logboek.h"
#include "app/opslag.h"
#include "app/proef.h"
#include "app/schrijfproef.h"
#include "app/test_map.h"
#include "kern/sectie.h"

#include "platform/schil/geheugen.h"
#include "platform/schil/testhulp.h"

namespace torvel {
namespace {

constexpr Tijd kZondagMiddag = 1'765'711'800'000;  // Sunday 2025-12-14 12:30 in Amsterdam

struct PubliceerOpstelling {
  TestMap map;
  schil::GeheugenSchil schil = schil::maak_geheugen_schil();
  // Registered as managed state below, so the publish step finds it and hands each new tray view
  // to its `ververs`.
  std::shared_ptr<BladRecord> blad = std::make_shared<BladRecord>();
  // Every view the tray callback applied, in order; its size counts the hand-overs to the main
  // thread.
  std::vector<Bladteksten> toegepast;
  Toestand t;

  PubliceerOpstelling() {
    // The publish step finds this protection as managed state when it builds the file text, so it
    // must be registered before any publish.
    schil.app->beheer(std::make_shared<Bescherming>(map / "lokaal/sleutel"));
    schil.app->beheer(std::make_shared<Net>());
    // Captures `this`, so the fixture must outlive any queued tray work; `publiceer_nu` drains the
    // loop before returning.
    blad->ververs = [this](const std::shared_ptr<schil::App>&, const Bladteksten& nieuw,
                           const std::optional<Bladteksten>&) { toegepast.push_back(nieuw); };
    schil.app->beheer(blad);
    t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
    t.opslagPad = map / "data/torvel.json";
    t.reservePad = map / "logs/torvel.reserve.json";
    t.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  }

  // Publishing only enqueues work for the shell; draining the loop once makes the tray callback
  // run before the test checks `toegepast`.
  void publiceer_nu(Tijd nu = kZondagMiddag) {
    publiceer(schil.app, t, nu);
    schil.lus.verwerk({});
  }

  std::vector<std::string> gebeurtenissen() const {
    std::vector<std::string> namen;
    for (const auto& u : schil.vensters.uitzendingen()) namen.push_back(u.gebeurtenis);
    return namen;
  }
  // Empty when the read does not give a text, e.g. after a test removed the file, so tests can
  // compare texts without handling the error case.
  std::string bestand() const {
    auto bytes = lees_bytes(t.opslagPad);
    return std::holds_alternative<std::string>(bytes) ? std::get<std::string>(bytes) : "";
  }
};

// A first publish sends one snapshot, writes the main file and the reserve copy with the same
// text, and hands one view to the tray; a second publish of the same state sends nothing.
TEST(Publiceer, OngewijzigdeStaatDoetNiets) {
  PubliceerOpstelling o;
  o.publiceer_nu();
  EXPECT_EQ(o.gebeurtenissen(), std::vector<std::string>{"beeld"});
  EXPECT_FALSE(o.bestand().empty());
  EXPECT_EQ(o.bestand(), std::get<std::string>(lees_bytes(*o.t.reservePad)));
  ASSERT_EQ(o.toegepast.size(), 1u);

  // The file is removed to show that the second publish compares with the last text it wrote, not
  // with the disk: with no change nothing is written again.
  std::filesystem::remove(o.t.opslagPad);
  o.schil.journaal->wis();
  o.publiceer_nu();
  EXPECT_EQ(o.gebeurtenissen().size(), 1u);        // no second beeld
  EXPECT_FALSE(std::filesystem::exists(o.t.opslagPad));  // no write of the same text
  EXPECT_EQ(o.toegepast.size(), 1u);              // no tray hand-over
}

TEST(Publiceer, UitgaandNaarHetJuisteKanaal) {
  PubliceerOpstelling o;
  // With toasts turned off, the `Melding` below is dropped rather than shown, as the empty toast
  // list checks.
  o.t.voorkeuren.meldingen = false;
  o.t.kern.uitgaand = {Bericht{"Hallo", Stijl::succes}, Melding{"Klaar", "Je ronde is klaar", "ronde"},
                       Viering{2, 4, 10, false, true}};
  o.publiceer_nu();
  const auto u = o.schil.vensters.uitzendingen();
  // Order follows the queue, with the snapshot last: bericht, viering, then beeld.
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[0].gebeurtenis, "bericht");
  EXPECT_EQ(u[0].json, R"({"tekst":"Hallo","stijl":"succes"})");
  EXPECT_EQ(u[1].gebeurtenis, "viering");
  EXPECT_EQ(u[1].json, R"({"rondesVandaag":2,"doel":4,"verdiendeMinuten":10,"doelGehaald":false,"langePauze":true})");
  EXPECT_EQ(u[2].gebeurtenis, "beeld");
  // All three are the program's own JSON text: the page host passes them on without a check.
  for (const auto& een : u) EXPECT_TRUE(een.gemaakt) << een.gebeurtenis;
  EXPECT_TRUE(o.schil.meldingen.getoond().empty());
  // The publish step empties the outgoing queue, so the next publish never repeats these items.
  EXPECT_TRUE(o.t.kern.uitgaand.empty());

  o.t.voorkeuren.meldingen = true;
  o.t.kern.uitgaand = {Melding{"Klaar", "Je ronde is klaar", "ronde"}};
  // The next toast fails; the following publish still shows its toast, so one failure does not
  // stop later ones.
  o.schil.journaal->faal_bij("melding.toon", "geen meldingen");
  o.publiceer_nu();  // a failed toast is logged and ignored
  o.t.kern.uitgaand = {Melding{"Pauze", "Voorbij", "pauze"}};
  o.publiceer_nu();
  ASSERT_EQ(o.schil.meldingen.getoond().size(), 1u);
  EXPECT_EQ(o.schil.meldingen.getoond()[0].titel, "Pauze");
}

TEST(Publiceer, WisEnNieuweFeiten) {
  const Feit oud{.k = "r:1"};
  const Feit nieuw{.k = "r:2"};
  {
    // Two wipes in one publish still give a single planned wipe, and the queue holds only the new
    // facts after it; the server totals are reset and the change flag is cleared.
    PubliceerOpstelling o;  // in a group: the queue is emptied first, then the new facts follow
    o.t.boek.koppeling = Koppeling{"v", "a", "t"};
    o.t.boek.wachtrij = {oud};
    o.t.boek.server.totalen = Totalen{600, 3};
    o.t.kern.uitgaand = {Wis{}, Wis{}};
    o.t.kern.nieuweFeiten = {nieuw};
    o.t.kern.gewijzigd = true;
    o.publiceer_nu();
    EXPECT_EQ(o.t.boek.wachtrij, std::vector<Feit>{nieuw});
    EXPECT_TRUE(o.t.boek.wisGepland);
    EXPECT_EQ(o.t.boek.server.totalen, Totalen{});
    EXPECT_FALSE(o.t.kern.gewijzigd);
  }
  {
    // Without a group link the queue keeps its old fact and the new facts are discarded, not kept
    // for later.
    PubliceerOpstelling o;  // outside a group: the wipe changes nothing and new facts are dropped
    o.t.boek.wachtrij = {oud};
    o.t.kern.uitgaand = {Wis{}};
    o.t.kern.nieuweFeiten = {nieuw};
    o.publiceer_nu();
    EXPECT_EQ(o.t.boek.wachtrij, std::vector<Feit>{oud});
    EXPECT_FALSE(o.t.boek.wisGepland);
    EXPECT_TRUE(o.t.kern.nieuweFeiten.empty());
  }
}

TEST(Publiceer, MisluktBewarenWordtGemeldEnLaterOpnieuwGeprobeerd) {
  PubliceerOpstelling o;
  proef::Schrijfproef proef;
  // The temporary file the atomic write opens for the main file; failing its open fails only the
  // main file, so the reserve copy is still written.
  const std::string tmp = (o.map / "data/torvel.tmp").string();
  const std::string melding =
      R"({"tekst":"Je wijzigingen worden nu niet bewaard: Torvel kan zijn gegevensbestand niet schrijven. Torvel )"
      R"(blijft het proberen.","stijl":"waarschuwing"})";
  const auto meldingen = [&] {
    std::size_t n = 0;
    // Counts only this exact warning, so other messages in the same run do not count.
    for (const auto& u : o.schil.vensters.uitzendingen()) n += u.gebeurtenis == "bericht" && u.json == melding;
    return n;
  };
  const auto reserve = [&] { return std::get<std::string>(lees_bytes(*o.t.reservePad)); };
  // Whether the last snapshot sent says that nothing is saved.
  const auto niet_bewaard = [&] {
    const auto uitzendingen = o.schil.vensters.uitzendingen();
    for (auto u = uitzendingen.rbegin(); u != uitzendingen.rend(); ++u) {
      if (u->gebeurtenis == "beeld") return !Json::parse(u->json)["nietBewaard"].is_null();
    }
    return false;
  };

  // A full disk under the main file: the reserve copy still takes the change, and the user hears
  // of it once, however many changes follow.
  proef.faal_open(tmp, ENOSPC);
  o.t.kern.staat.totalRounds = 1;
  ++o.t.wijzigingen;  // counted as the shared state counts every writer
  o.publiceer_nu();
  // Nothing is recorded as saved, which is what makes a later publish try again even when the
  // state did not change.
  EXPECT_TRUE(o.t.laatstBewaard.empty());
  EXPECT_FALSE(std::filesystem::exists(o.t.opslagPad));
  EXPECT_NE(reserve().find(R"("totalRounds":1)"), std::string::npos);
  EXPECT_EQ(meldingen(), 1u);
  EXPECT_TRUE(niet_bewaard());
  // The stored snapshot text is what a window connecting now receives; it must match a fresh
  // build, including the not-saved flag.
  EXPECT_EQ(o.t.laatsteBeeld, *beeld_tekst(o.t, kZondagMiddag, app_klok().verschil()));  // what a window connecting now gets
  o.t.kern.staat.totalRounds = 2;
  ++o.t.wijzigingen;  // counted as the shared state counts every writer
  o.publiceer_nu();
  // A publish without any change still does not warn again: the count stays at one.
  o.publiceer_nu();
  EXPECT_NE(reserve().find(R"("totalRounds":2)"), std::string::npos);
  EXPECT_EQ(meldingen(), 1u);

  // The disk has room again: the next publish writes the change, though nothing changed since.
  proef.faal_open(tmp, 0);
  // No change since the failure, yet the file is written, because the last saved text still
  // differs from the current one.
  o.publiceer_nu();
  EXPECT_EQ(o.t.laatstBewaard, o.bestand());
  EXPECT_NE(o.bestand().find(R"("totalRounds":2)"), std::string::npos);
  EXPECT_EQ(meldingen(), 1u);
  EXPECT_FALSE(niet_bewaard());

  // Failing again after it worked in between: told again.
  proef.faal_open(tmp, EROFS);
  o.t.kern.staat.totalRounds = 3;
  ++o.t.wijzigingen;  // counted as the shared state counts every writer
  o.publiceer_nu();
  EXPECT_EQ(meldingen(), 2u);
  EXPECT_TRUE(niet_bewaard());
  EXPECT_NE(reserve().find(R"("totalRounds":3)"), std::string::npos);
}

// The log starts over while saving keeps failing: the new file tells of it too, without a second
// warning to the user.
TEST(Publiceer, EenMisluktBewarenDatDoorgaatStaatOokNaEenNieuwBeginInHetLogboek) {
  PubliceerOpstelling o;
  proef::Schrijfproef proef;
  const std::filesystem::path log = o.map / "logs/torvel.log";
  installeer_logboek(open_logbestand(log), log);
  proef::StilleStderr stil;
  const auto keer_in_log = [&] {
    const std::string inhoud = proef::lees_bestand(log);
    std::size_t n = 0;
    for (auto p = inhoud.find("bewaren mislukt: "); p != std::string::npos; p = inhoud.find("bewaren mislukt: ", p + 1)) ++n;
    return n;
  };
  // Failing the temporary file's open makes each save fail; two publishes log the failure only
  // once.
  proef.faal_open((o.map / "data/torvel.tmp").string(), ENOSPC);
  o.t.kern.staat.totalRounds = 1;
  ++o.t.wijzigingen;  // counted as the shared state counts every writer
  o.publiceer_nu();
  o.publiceer_nu();
  EXPECT_EQ(keer_in_log(), 1u);

  const std::uint64_t herbegonnen = logboek_herbegonnen();
  // Writes 4000-byte error lines until the log starts a new file, at most 1000 times, so the
  // earlier line is no longer in the file.
  for (int i = 0; i < 1000 && logboek_herbegonnen() == herbegonnen; ++i) log_fout("torvel_lib", "{}", std::string(4000, 'f'));
  ASSERT_EQ(keer_in_log(), 0u);
  // The first publish after the restart logs the ongoing failure again in the new file; the second
  // does not.
  o.publiceer_nu();
  o.publiceer_nu();
  EXPECT_EQ(keer_in_log(), 1u);
  const auto berichten = o.gebeurtenissen();
  // The user was warned once in the whole test, even though the log was told twice.
  EXPECT_EQ(std::count(berichten.begin(), berichten.end(), "bericht"), 1);

  // Letting the open succeed again makes the next publish log the recovery.
  proef.faal_open((o.map / "data/torvel.tmp").string(), 0);
  o.publiceer_nu();
  EXPECT_NE(proef::lees_bestand(log).find("bewaren lukt weer"), std::string::npos);
  installeer_logboek(-1);
}

TEST(Publiceer, Bladteksten) {
  struct Geval {
    const char* naam;
    std::function<void(Toestand&)> zet;
    std::string status, knop;
    std::uint8_t soort;
    std::optional<std::string> titel;
  };
  // Each case sets the state, then checks status, button, button kind and title at the fixture
  // time. Credit shows from a whole minute: 59 s shows none, 60 s shows "1 min".
  const Geval gevallen[] = {
      {"59 s tegoed", [](Toestand& t) { t.kern.staat.tegoedSeconds = 59; }, "De vlam wacht op jou",
       "Ontsteek de vlam · 25 min", 0, std::nullopt},
      {"60 s tegoed", [](Toestand& t) { t.kern.staat.tegoedSeconds = 60; }, "De vlam wacht · 1 min tegoed",
       "Ontsteek de vlam · 25 min", 0, std::nullopt},
      {"ronde van 25 min", [](Toestand& t) {
         t.kern.staat.phase = Fase::burning;
         // 1'499'001 ms left rounds up to 1500 s, so the title reads "25:00" and the status "nog
         // 25 min".
         t.kern.staat.roundEndsAt = kZondagMiddag + 1'499'001;
       }, "De vlam brandt · nog 25 min", "", 2, "25:00"},
      {"nog 999 ms", [](Toestand& t) {
         t.kern.staat.phase = Fase::burning;
         // 999 ms rounds up to a whole second and gives "0:01", never "0:00" while a round still
         // burns.
         t.kern.staat.roundEndsAt = kZondagMiddag + 999;
       }, "", "", 2, "0:01"},
      {"ronde van 61 min", [](Toestand& t) {
         t.kern.staat.phase = Fase::burning;
         // Minutes are not carried into hours: 61 minutes show as "61:00".
         t.kern.staat.roundEndsAt = kZondagMiddag + 61 * 60'000;
       }, "", "", 2, "61:00"},
      {"chips voor de ronde", [](Toestand& t) {
         t.kern.staat.config.strictChips = true;
         t.kern.staat.knownRoles = {"haard"};
       }, "De vlam wacht op jou", "Tik je chip met je telefoon", 2, std::nullopt},
      {"chips na de ronde", [](Toestand& t) {
         t.kern.staat.config.strictChips = true;
         t.kern.staat.knownRoles = {"haard"};
         t.kern.staat.phase = Fase::awaitingHearth;
       }, "Ronde klaar · je beloning wacht", "Tik je chip met je telefoon", 2, std::nullopt},
      {"beloning", [](Toestand& t) { t.kern.staat.phase = Fase::awaitingHearth; }, "Ronde klaar · je beloning wacht",
       "Haal je beloning op", 1, std::nullopt},
      {"geen tijd in de menubalk", [](Toestand& t) {
         t.voorkeuren.tijdInMenubalk = false;
         t.kern.staat.phase = Fase::burning;
         t.kern.staat.roundEndsAt = kZondagMiddag + 60'000;
       }, "", "", 2, std::nullopt},
  };
  for (const auto& g : gevallen) {
    Toestand t;
    t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
    g.zet(t);
    const Bladteksten b = bereken_bladteksten(t, kZondagMiddag);
    // An empty expected status means the case does not check the status.
    if (!g.status.empty()) {
      EXPECT_EQ(b.status, g.status) << g.naam;
    }
    // The tooltip is always the status with the same prefix, whatever the case.
    EXPECT_EQ(b.tooltip, "Torvel · " + b.status) << g.naam;
    EXPECT_EQ(b.knop, g.knop) << g.naam;
    EXPECT_EQ(b.knopSoort, g.soort) << g.naam;
    EXPECT_EQ(b.titel, g.titel) << g.naam;
  }

  Toestand t;
  t.bijwerken.stand = BijwerkFase::installeren;
  t.bijwerken.versie = "1.1.0";
  // While the update is installing the tray offers no update item; once it is available the item
  // names the version.
  EXPECT_FALSE(bereken_bladteksten(t, kZondagMiddag).bijwerken);
  t.bijwerken.stand = BijwerkFase::beschikbaar;
  EXPECT_EQ(bereken_bladteksten(t, kZondagMiddag).bijwerken, "Werk bij naar versie 1.1.0\u2026");
}

TEST(Publiceer, MeestartenBijDeOpgaandeFlank) {
  PubliceerOpstelling o;
  // Counts how often start-at-login was turned on, as recorded in the shell's journal.
  auto aantal_aan = [&] { return o.schil.journaal->regels_van("meestarten.zet_aan").size(); };
  o.t.kern.staat.config.vangnet = true;
  // Two publishes with the setting on turn start-at-login on once: only the change from off to on
  // acts.
  o.publiceer_nu();
  o.publiceer_nu();
  // Start-at-login runs on its own thread, so the test waits for the call instead of checking at
  // once.
  schil::wacht_tot([&] { return aantal_aan() == 1; });
  EXPECT_EQ(aantal_aan(), 1u);
  o.t.kern.staat.config.vangnet = false;
  o.publiceer_nu();
  o.t.kern.staat.config.vangnet = true;
  // Turned off behind the publish step's back; the next rise of the setting turns it on again.
  o.schil.meestarten.zet_uit().gelukt();
  o.publiceer_nu();
  schil::wacht_tot([&] { return aantal_aan() == 2; });
  EXPECT_EQ(aantal_aan(), 2u);
}

TEST(Publiceer, VangnetWektDeSyncHoogstensElkeTwintigSeconden) {
  PubliceerOpstelling o;
  // A group link is set up; with the setting on, the publish wakes the sync.
  o.t.boek.koppeling = Koppeling{"v", "a", "t"};
  o.t.kern.staat.config.vangnet = true;
  o.t.kern.staat.vangnetUitVanaf = kZondagMiddag - 1;
  o.publiceer_nu(kZondagMiddag);
  EXPECT_EQ(o.t.vangnetGewekt, kZondagMiddag);
  // 19'999 ms after the last wake-up is too soon and leaves the time unchanged; at 20'000 ms it
  // wakes again and records the new time.
  o.publiceer_nu(kZondagMiddag + 19'999);
  EXPECT_EQ(o.t.vangnetGewekt, kZondagMiddag);
  o.publiceer_nu(kZondagMiddag + 20'000);
  EXPECT_EQ(o.t.vangnetGewekt, kZondagMiddag + 20'000);
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

// A page host that reads the state for every event it receives, while writers publish under the
// state lock: emits only enqueue, so neither side waits for the other.
TEST(Publiceer, SchilAanroepTijdensPublicerenLooptNietVast) {
  PubliceerOpstelling o;
  // The shared state takes the fixture's state by move; from here on it is reached only through
  // `gedeeld`.
  auto gedeeld = std::make_shared<Gedeeld>(std::move(o.t));
  verbind_publiceer(*gedeeld, o.schil.app);
  std::atomic<int> ontvangen{0};
  // The subscriber reads the shared state on the loop thread for each event. If publishing waited
  // on the loop while holding the state lock, this would deadlock.
  o.schil.vensters.abonneer([&](const schil::Uitzending&) {
    gedeeld->lees([](const Toestand&, Tijd) {});
    ++ontvangen;
  });
  // The loop runs on its own thread, so emits from the writers below are delivered while writes
  // keep taking the lock.
  std::thread lus([&] { o.schil.lus.draai({}); });
  for (int i = 0; i < 50; ++i) {
    gedeeld->schrijf([i](Toestand& t, Tijd) { t.kern.uitgaand.push_back(Bericht{std::to_string(i), Stijl::info}); });
  }
  // At least 50, because the snapshot events are counted as well as the 50 messages.
  EXPECT_TRUE(schil::wacht_tot([&] { return ontvangen.load() >= 50; }));
  // Ends the loop so the thread returns and can be joined.
  o.schil.lus.sluit_af(0);
  lus.join();
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

// The publish step behind a shared state whose clock the test moves, as the heartbeat and the
// commands drive it.
struct Verloop : PubliceerOpstelling {
  // The one time source for both clock readings, so `start` and `slag` control exactly what "now"
  // each publish sees.
  Tijd wand = kZondagMiddag;
  Klok klok{[this] { return wand; }, [this] { return wand; }};
  std::shared_ptr<Gedeeld> gedeeld;

  void start(Tijd nu) {
    wand = nu;
    // The shared state gets a copy, so the checks can still read the paths from `t`.
    gedeeld = std::make_shared<Gedeeld>(Toestand(t), klok);  // t keeps the paths for the checks
    verbind_publiceer(*gedeeld, schil.app);
    // The first time step publishes the initial snapshot and file, so each test starts with one
    // snapshot sent.
    gedeeld->tijdstap();
    schil.lus.verwerk({});
  }
  void slag(Tijd nu) {
    wand = nu;
    gedeeld->tijdstap();
    schil.lus.verwerk({});
  }
  template <typename F>
  void schrijf(F&& verander) {
    // Goes through `Gedeeld::schrijf` so the change is counted and published as for any writer,
    // then drains the loop.
    gedeeld->schrijf([&](Toestand& toestand, Tijd) { verander(toestand); });
    schil.lus.verwerk({});
  }
  std::vector<std::string> beelden() const {
    std::vector<std::string> teksten;
    for (const auto& u : schil.vensters.uitzendingen()) {
      if (u.gebeurtenis == "beeld") teksten.push_back(u.json);
    }
    return teksten;
  }
  // The texts as built afresh from the state now: what the last publish must have sent and saved.
  std::string vers_beeld() {
    // Builds the snapshot text anew under the read lock, with the current clock offset, to compare
    // with what was last sent.
    return gedeeld->lees([](const Toestand& toestand, Tijd nu) {
      return json_tekst(*beeld_naar_json(maak_beeld(toestand, nu, app_klok().verschil())));
    });
  }
  // Builds the file text anew from the four saved parts, with the registered protection, to
  // compare with the file on disk.
  std::string vers_bestand() {
    auto bescherming = schil.app->zoek<Bescherming>();
    return gedeeld->lees([&](const Toestand& toestand, Tijd) {
      return *bestand_naar_json({toestand.kern.staat, toestand.bureaublad, toestand.boek, toestand.voorkeuren},
                                *bescherming);
    });
  }
  std::uint64_t wijzigingen() {
    return gedeeld->lees([](const Toestand& toestand, Tijd) { return toestand.wijzigingen; });
  }
};

TEST(Publiceer, ElkeSoortWijzigingGaatNaarBeeldEnBestand) {
  struct Geval {
    const char* naam;
    std::function<void(Toestand&)> verander;
    bool inBeeld, inBestand;
  };
  // `inBeeld` says whether the change sends a new snapshot and `inBestand` whether it changes the
  // file. Group days go only to the file; the sync outcome, browsers, link request and update
  // state go only to the snapshot.
  const Geval gevallen[] = {
      {"tegoed", [](Toestand& t) { t.kern.staat.tegoedSeconds += 60; }, true, true},
      {"dagcijfers", [](Toestand& t) { t.kern.staat.stats["2025-12-14"].rounds += 1; }, true, true},
      {"instellingen", [](Toestand& t) { t.kern.staat.config.focusMinutes = 50; }, true, true},
      {"site", [](Toestand& t) { t.bureaublad.sites.push_back("reddit.com"); }, true, true},
      {"voorkeur", [](Toestand& t) { t.voorkeuren.apparaatNaam = "Thuis"; }, true, true},
      {"groep", [](Toestand& t) { t.boek.koppeling = Koppeling{"vuur", "dev", "token"}; }, true, true},
      {"apparaat", [](Toestand& t) { t.boek.apparaten.push_back(Apparaat{"d", "Laptop", "windows", kZondagMiddag, true, false}); },
       true, true},
      {"groepsdag", [](Toestand& t) { t.boek.server.dagen["2025-12-14"] = DagStats{3, 0, 75, 30, 0, 0}; }, false, true},
      {"syncuitkomst", [](Toestand& t) { t.syncUitkomst = SyncUitkomst::mislukt; }, true, false},
      {"blinde browser", [](Toestand& t) { t.blindeBrowsers["zen.exe"] = "Zen"; }, true, false},
      {"koppelverzoek", [](Toestand& t) { t.lopendVerzoek = CodeAntwoord{"ABC-123", "geheim", kZondagMiddag + 60'000}; }, true, false},
      {"bijwerken", [](Toestand& t) { t.bijwerken.stand = BijwerkFase::zoekt; }, true, false},
  };
  Verloop v;
  v.start(kZondagMiddag);
  for (const auto& g : gevallen) {
    const std::size_t voor = v.beelden().size();
    const std::string bestand_voor = v.bestand();
    v.schrijf(g.verander);
    ASSERT_EQ(v.beelden().size(), voor + (g.inBeeld ? 1 : 0)) << g.naam;
    EXPECT_EQ(v.beelden().back(), v.vers_beeld()) << g.naam;
    EXPECT_EQ(v.bestand(), v.vers_bestand()) << g.naam;
    EXPECT_EQ(v.bestand() != bestand_voor, g.inBestand) << g.naam;
    // A beat 100 ms later with no change must send nothing, so the snapshot count stays as it was
    // after the change.
    v.slag(kZondagMiddag + 100);  // a quiet beat after the change sends nothing more
    EXPECT_EQ(v.beelden().size(), voor + (g.inBeeld ? 1 : 0)) << g.naam;
  }
}

TEST(Publiceer, EenStilleSlagBouwtEnStuurtNiets) {
  Verloop v;
  // A stored day before the fixture's day; it is part of the state the beats below must leave
  // alone.
  v.t.kern.staat.stats["2025-12-13"] = DagStats{4, 0, 100, 40, 0, 0};
  v.start(kZondagMiddag);
  const std::uint64_t wijzigingen = v.wijzigingen();
  // The file is removed so that any rewrite during the beats would show up as a new file.
  std::filesystem::remove(v.t.opslagPad);
  // Nine beats, from +1005 ms to +9005 ms, one second apart.
  for (Tijd nu = kZondagMiddag + 1005; nu < kZondagMiddag + 10'000; nu += 1000) v.slag(nu);
  EXPECT_EQ(v.beelden().size(), 1u);
  // The change counter is unchanged, so no snapshot or file text was built.
  EXPECT_EQ(v.wijzigingen(), wijzigingen);  // nothing changed, so no text was even built
  EXPECT_FALSE(std::filesystem::exists(v.t.opslagPad));
}

// Values the snapshot derives from the time alone move without any change of the state: each
// still sends a new snapshot, equal to one built afresh, and leaves the file alone.
TEST(Publiceer, TijdAlleenVerandertHetBeeld) {
  constexpr Tijd kMiddernacht = 1'765'753'200'000;  // Monday 2025-12-15 00:00 in Amsterdam
  struct Geval {
    const char* naam;
    std::function<void(Toestand&)> zet;
    Tijd ervoor, erna;
  };
  const Geval gevallen[] = {
      {"middernacht", [](Toestand& t) { t.kern.staat.stats["2025-12-14"] = DagStats{4, 0, 100, 40, 0, 1}; },
       kMiddernacht - 995, kMiddernacht + 5},
      {"sleutel weer toegestaan", [](Toestand& t) {
         t.kern.staat.config.slotModus = SlotModus::schema;
         t.kern.staat.config.uitweg = Uitweg::streng;
         t.kern.staat.volgendeSleutelVanaf = kZondagMiddag + 2000;
       }, kZondagMiddag + 1005, kZondagMiddag + 2005},
      {"openingstijd begint", [](Toestand& t) {
         t.kern.staat.config.slotModus = SlotModus::schema;
         t.kern.staat.config.tijdvakken = {Tijdvak{"middag", {1}, 12 * 60 + 31, 13 * 60}};
       }, kZondagMiddag + 59'005, kZondagMiddag + 60'005},
  };
  for (const auto& g : gevallen) {
    Verloop v;
    g.zet(v.t);
    // Starting one second before `ervoor` and then beating at `ervoor` gives exactly one snapshot
    // before the moment under test.
    v.start(g.ervoor - 1000);
    v.slag(g.ervoor);
    const std::string bestand = v.bestand();
    ASSERT_EQ(v.beelden().size(), 1u) << g.naam;
    // This beat crosses the moment (midnight, the end of the key wait, the start of the time slot)
    // with no write, yet sends a second snapshot.
    v.slag(g.erna);
    ASSERT_EQ(v.beelden().size(), 2u) << g.naam;
    EXPECT_EQ(v.beelden().back(), v.vers_beeld()) << g.naam;
    // The file is untouched, because values derived from time are not saved.
    EXPECT_EQ(v.bestand(), bestand) << g.naam;
  }
}

// True when the sync-now signal holds a permit (a wake-up that was given).
schil::Taak<bool> gewekt(Net& net) {
  using namespace std::chrono_literals;
  // Races the signal's wait against a 60 s sleep; index 0 means the signal held a permit and won.
  auto uit = co_await schil::wedren(net.syncNu.wacht(), schil::slaap(60s));
  co_return uit.index() == 0;
}

// The group's sections are compared only after a change; a change after quiet beats still wakes
// the sync task.
TEST(Publiceer, EenGewijzigdeSectieWektDeSyncNaStilleSlagen) {
  Verloop v;
  v.t.boek.koppeling = Koppeling{"vuur", "dev", "token"};
  // Each section's base is set to its current value, so no section differs at the start and the
  // quiet beats find nothing to sync.
  for (const std::string_view naam : kSecties) {
    if (const auto waarde = sectie_waarde(naam, v.t.kern.staat, v.t.bureaublad, kZondagMiddag)) {
      v.t.boek.basis[std::string(naam)] = Basis{*waarde, 1};
    }
  }
  v.start(kZondagMiddag);
  v.slag(kZondagMiddag + 1000);
  v.slag(kZondagMiddag + 2000);
  // Adding a site changes a section after the quiet beats, so the sync-now signal must hold a
  // permit.
  v.schrijf([](Toestand& t) { t.bureaublad.sites.push_back("reddit.com"); });
  const auto net = v.schil.app->zoek<Net>();
  EXPECT_TRUE(v.schil.app->taken().wacht_op(gewekt(*net)));
}

TEST(Publiceer, EenNieuwKlokverschilVerandertHetBeeld) {
  Verloop v;
  v.start(kZondagMiddag);
  // Only the clock offset changes between beats, and that alone sends a new snapshot carrying
  // 1500.
  app_klok().zet_verschil(1500);
  v.slag(kZondagMiddag + 1000);
  // The clock offset is process-wide, so it is set back to 0 before later tests run.
  app_klok().zet_verschil(0);
  ASSERT_EQ(v.beelden().size(), 2u);
  EXPECT_NE(v.beelden().back().find(R"("klokVerschil":1500)"), std::string::npos);
}

}  // namespace
}  // namespace torvel
