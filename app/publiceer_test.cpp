#include "app/publiceer.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "app/opslag.h"
#include "app/schrijfproef.h"
#include "app/test_map.h"
#include <fstream>

#include "platform/schil/geheugen.h"
#include "platform/schil/testhulp.h"

namespace torvel {
namespace {

constexpr Tijd kNu = 1'765'711'800'000;  // Sunday 2025-12-14 12:30 in Amsterdam

struct Opstelling {
  TestMap map;
  schil::GeheugenSchil schil = schil::maak_geheugen_schil();
  std::shared_ptr<BladRecord> blad = std::make_shared<BladRecord>();
  std::vector<Bladteksten> toegepast;
  Toestand t;

  Opstelling() {
    schil.app->beheer(std::make_shared<Bescherming>(map / "lokaal/sleutel"));
    schil.app->beheer(std::make_shared<Net>());
    blad->ververs = [this](const std::shared_ptr<schil::App>&, const Bladteksten& nieuw,
                           const std::optional<Bladteksten>&) { toegepast.push_back(nieuw); };
    schil.app->beheer(blad);
    t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
    t.opslagPad = map / "data/torvel.json";
    t.reservePad = map / "logs/torvel.reserve.json";
    t.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  }

  void publiceer_nu(Tijd nu = kNu) {
    publiceer(schil.app, t, nu);
    schil.lus.verwerk({});
  }

  std::vector<std::string> gebeurtenissen() const {
    std::vector<std::string> namen;
    for (const auto& u : schil.vensters.uitzendingen()) namen.push_back(u.gebeurtenis);
    return namen;
  }
  std::string bestand() const {
    auto bytes = lees_bytes(t.opslagPad);
    return std::holds_alternative<std::string>(bytes) ? std::get<std::string>(bytes) : "";
  }
};

TEST(Publiceer, OngewijzigdeStaatDoetNiets) {
  Opstelling o;
  o.publiceer_nu();
  EXPECT_EQ(o.gebeurtenissen(), std::vector<std::string>{"beeld"});
  EXPECT_FALSE(o.bestand().empty());
  EXPECT_EQ(o.bestand(), std::get<std::string>(lees_bytes(*o.t.reservePad)));
  ASSERT_EQ(o.toegepast.size(), 1u);

  std::filesystem::remove(o.t.opslagPad);
  o.schil.journaal->wis();
  o.publiceer_nu();
  EXPECT_EQ(o.gebeurtenissen().size(), 1u);        // no second beeld
  EXPECT_FALSE(std::filesystem::exists(o.t.opslagPad));  // no write of the same text
  EXPECT_EQ(o.toegepast.size(), 1u);              // no tray hand-over
}

TEST(Publiceer, UitgaandNaarHetJuisteKanaal) {
  Opstelling o;
  o.t.voorkeuren.meldingen = false;
  o.t.kern.uitgaand = {Bericht{"Hallo", Stijl::succes}, Melding{"Klaar", "Je ronde is klaar", "ronde"},
                       Viering{2, 4, 10, false, true}};
  o.publiceer_nu();
  const auto u = o.schil.vensters.uitzendingen();
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[0].gebeurtenis, "bericht");
  EXPECT_EQ(u[0].json, R"({"tekst":"Hallo","stijl":"succes"})");
  EXPECT_EQ(u[1].gebeurtenis, "viering");
  EXPECT_EQ(u[1].json, R"({"rondesVandaag":2,"doel":4,"verdiendeMinuten":10,"doelGehaald":false,"langePauze":true})");
  EXPECT_EQ(u[2].gebeurtenis, "beeld");
  EXPECT_TRUE(o.schil.meldingen.getoond().empty());
  EXPECT_TRUE(o.t.kern.uitgaand.empty());

  o.t.voorkeuren.meldingen = true;
  o.t.kern.uitgaand = {Melding{"Klaar", "Je ronde is klaar", "ronde"}};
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
    Opstelling o;  // in a group: the queue is emptied first, then the new facts follow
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
    Opstelling o;  // outside a group: the wipe changes nothing and new facts are dropped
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
  Opstelling o;
  proef::Schrijfproef proef;
  const std::string tmp = (o.map / "data/torvel.tmp").string();
  const std::string melding =
      R"({"tekst":"Je wijzigingen worden nu niet bewaard: Torvel kan zijn gegevensbestand niet schrijven. Torvel )"
      R"(blijft het proberen.","stijl":"waarschuwing"})";
  const auto meldingen = [&] {
    std::size_t n = 0;
    for (const auto& u : o.schil.vensters.uitzendingen()) n += u.gebeurtenis == "bericht" && u.json == melding;
    return n;
  };
  const auto reserve = [&] { return std::get<std::string>(lees_bytes(*o.t.reservePad)); };

  // A full disk under the main file: the reserve copy still takes the change, and the user hears
  // of it once, however many changes follow.
  proef.faal_open(tmp, ENOSPC);
  o.t.kern.staat.totalRounds = 1;
  o.publiceer_nu();
  EXPECT_TRUE(o.t.laatstBewaard.empty());
  EXPECT_FALSE(std::filesystem::exists(o.t.opslagPad));
  EXPECT_NE(reserve().find(R"("totalRounds":1)"), std::string::npos);
  EXPECT_EQ(meldingen(), 1u);
  o.t.kern.staat.totalRounds = 2;
  o.publiceer_nu();
  o.publiceer_nu();
  EXPECT_NE(reserve().find(R"("totalRounds":2)"), std::string::npos);
  EXPECT_EQ(meldingen(), 1u);

  // The disk has room again: the next publish writes the change, though nothing changed since.
  proef.faal_open(tmp, 0);
  o.publiceer_nu();
  EXPECT_EQ(o.t.laatstBewaard, o.bestand());
  EXPECT_NE(o.bestand().find(R"("totalRounds":2)"), std::string::npos);
  EXPECT_EQ(meldingen(), 1u);

  // Failing again after it worked in between: told again.
  proef.faal_open(tmp, EROFS);
  o.t.kern.staat.totalRounds = 3;
  o.publiceer_nu();
  EXPECT_EQ(meldingen(), 2u);
  EXPECT_NE(reserve().find(R"("totalRounds":3)"), std::string::npos);
}

TEST(Publiceer, Bladteksten) {
  struct Geval {
    const char* naam;
    std::function<void(Toestand&)> zet;
    std::string status, knop;
    std::uint8_t soort;
    std::optional<std::string> titel;
  };
  const Geval gevallen[] = {
      {"59 s tegoed", [](Toestand& t) { t.kern.staat.tegoedSeconds = 59; }, "De vlam wacht op jou",
       "Ontsteek de vlam · 25 min", 0, std::nullopt},
      {"60 s tegoed", [](Toestand& t) { t.kern.staat.tegoedSeconds = 60; }, "De vlam wacht · 1 min tegoed",
       "Ontsteek de vlam · 25 min", 0, std::nullopt},
      {"ronde van 25 min", [](Toestand& t) {
         t.kern.staat.phase = Fase::burning;
         t.kern.staat.roundEndsAt = kNu + 1'499'001;
       }, "De vlam brandt · nog 25 min", "", 2, "25:00"},
      {"nog 999 ms", [](Toestand& t) {
         t.kern.staat.phase = Fase::burning;
         t.kern.staat.roundEndsAt = kNu + 999;
       }, "", "", 2, "0:01"},
      {"ronde van 61 min", [](Toestand& t) {
         t.kern.staat.phase = Fase::burning;
         t.kern.staat.roundEndsAt = kNu + 61 * 60'000;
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
         t.kern.staat.roundEndsAt = kNu + 60'000;
       }, "", "", 2, std::nullopt},
  };
  for (const auto& g : gevallen) {
    Toestand t;
    t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
    g.zet(t);
    const Bladteksten b = bereken_bladteksten(t, kNu);
    if (!g.status.empty()) {
      EXPECT_EQ(b.status, g.status) << g.naam;
    }
    EXPECT_EQ(b.tooltip, "Torvel · " + b.status) << g.naam;
    EXPECT_EQ(b.knop, g.knop) << g.naam;
    EXPECT_EQ(b.knopSoort, g.soort) << g.naam;
    EXPECT_EQ(b.titel, g.titel) << g.naam;
  }

  Toestand t;
  t.bijwerken.stand = BijwerkFase::installeren;
  t.bijwerken.versie = "1.1.0";
  EXPECT_FALSE(bereken_bladteksten(t, kNu).bijwerken);
  t.bijwerken.stand = BijwerkFase::beschikbaar;
  EXPECT_EQ(bereken_bladteksten(t, kNu).bijwerken, "Werk bij naar versie 1.1.0\u2026");
}

TEST(Publiceer, MeestartenBijDeOpgaandeFlank) {
  Opstelling o;
  auto aantal_aan = [&] { return o.schil.journaal->regels_van("meestarten.zet_aan").size(); };
  o.t.kern.staat.config.vangnet = true;
  o.publiceer_nu();
  o.publiceer_nu();
  schil::wacht_tot([&] { return aantal_aan() == 1; });
  EXPECT_EQ(aantal_aan(), 1u);
  o.t.kern.staat.config.vangnet = false;
  o.publiceer_nu();
  o.t.kern.staat.config.vangnet = true;
  o.schil.meestarten.zet_uit().gelukt();
  o.publiceer_nu();
  schil::wacht_tot([&] { return aantal_aan() == 2; });
  EXPECT_EQ(aantal_aan(), 2u);
}

TEST(Publiceer, VangnetWektDeSyncHoogstensElkeTwintigSeconden) {
  Opstelling o;
  o.t.boek.koppeling = Koppeling{"v", "a", "t"};
  o.t.kern.staat.config.vangnet = true;
  o.t.kern.staat.vangnetUitVanaf = kNu - 1;
  o.publiceer_nu(kNu);
  EXPECT_EQ(o.t.vangnetGewekt, kNu);
  o.publiceer_nu(kNu + 19'999);
  EXPECT_EQ(o.t.vangnetGewekt, kNu);
  o.publiceer_nu(kNu + 20'000);
  EXPECT_EQ(o.t.vangnetGewekt, kNu + 20'000);
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

// A page host that reads the state for every event it receives, while writers publish under the
// state lock: emits only enqueue, so neither side waits for the other.
TEST(Publiceer, SchilAanroepTijdensPublicerenLooptNietVast) {
  Opstelling o;
  auto gedeeld = std::make_shared<Gedeeld>(std::move(o.t));
  verbind_publiceer(*gedeeld, o.schil.app);
  std::atomic<int> ontvangen{0};
  o.schil.vensters.abonneer([&](const schil::Uitzending&) {
    gedeeld->lees([](const Toestand&, Tijd) {});
    ++ontvangen;
  });
  std::thread lus([&] { o.schil.lus.draai({}); });
  for (int i = 0; i < 50; ++i) {
    gedeeld->schrijf([i](Toestand& t, Tijd) { t.kern.uitgaand.push_back(Bericht{std::to_string(i), Stijl::info}); });
  }
  EXPECT_TRUE(schil::wacht_tot([&] { return ontvangen.load() >= 50; }));
  o.schil.lus.sluit_af(0);
  lus.join();
}

}  // namespace
}  // namespace torvel
