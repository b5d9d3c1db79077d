#include "app/opstarten.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/beeld.h"
#include "app/bestand.h"
#include "app/gedeeld.h"
#include "app/laden.h"
#include "app/opdrachten_beeld.h"
#include "app/opdrachten_voorkeur.h"
#include "app/opslag.h"
#include "app/publiceer.h"
#include "app/schrijfproef.h"
#include "app/test_map.h"
#include "platform/schil/geheugen.h"
#include "platform/schil/testhulp.h"

namespace torvel {
namespace {

namespace fs = std::filesystem;

struct Start {
  TestMap map;
  schil::GeheugenSchil schil = schil::maak_geheugen_schil();
  OpstartInstellingen instellingen{{map / "data", map / "logs", map / "lokaal"}, false, false,
                                   std::chrono::milliseconds(0)};
  Start() { instellingen.start_sync = false; }

  // Puts a state file in place as an earlier run would have left it.
  void leg_neer(const Bestand& bestand) {
    Bescherming bescherming(map / "lokaal/beschermsleutel");
    ASSERT_FALSE(schrijf_atomair(map / "data/torvel.json", *bestand_naar_json(bestand, bescherming)));
  }
  std::optional<std::string> draai(OpstartOpties opties = {}) { return opstarten(schil.app, opties, instellingen); }
  Toestand toestand() {
    return schil.app->zoek<Gedeeld>()->lees([](const Toestand& t, Tijd) { return t; });
  }
  std::vector<std::string> berichten() {
    std::vector<std::string> teksten;
    for (const auto& u : schil.vensters.uitzendingen()) {
      if (u.gebeurtenis == "bericht") teksten.push_back(Json::parse(u.json)["tekst"]);
    }
    return teksten;
  }
};

Bestand met_geheim(std::string geheim = "0123456789abcdef0123456789abcdef") {
  Bestand b;
  b.voorkeuren.slotToken = std::move(geheim);
  b.voorkeuren.versie = "1.0.0";
  return b;
}

TEST(Opstarten, EersteStartNeemtDeComputernaam) {
  struct Geval {
    const char* computernaam;
    std::string verwacht;
  };
  const Geval gevallen[] = {
      {"  Werkplek-7 \t", "Werkplek-7"},
      {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
      {"   ", "Windows-pc"},
  };
  for (const auto& g : gevallen) {
    ::setenv("COMPUTERNAME", g.computernaam, 1);
    Start s;
    ASSERT_FALSE(s.draai());
    const Toestand t = s.toestand();
    EXPECT_EQ(t.voorkeuren.apparaatNaam, g.verwacht);
    EXPECT_EQ(t.voorkeuren.slotToken.size(), 32u);
    EXPECT_EQ(t.voorkeuren.versie, "1.0.0");
    EXPECT_TRUE(fs::exists(s.map / "data/torvel.json"));         // the first publish writes both
    EXPECT_TRUE(fs::exists(s.map / "logs/torvel.reserve.json"));
    EXPECT_FALSE(t.laatsteBeeld.empty());
  }
}

TEST(Opstarten, BewaardeStaatHoudtZijnNaamEnGeheim) {
  ::setenv("COMPUTERNAME", "Nieuw", 1);
  struct Geval {
    std::string geheim;
    bool blijft;
  };
  for (const Geval& g : {Geval{std::string(31, 'a'), false}, Geval{std::string(32, 'z'), true}}) {
    Start s;
    s.leg_neer(met_geheim(g.geheim));
    ASSERT_FALSE(s.draai());
    const Toestand t = s.toestand();
    EXPECT_EQ(t.voorkeuren.apparaatNaam, "Windows-pc");  // a read file never asks the computer's name
    EXPECT_EQ(t.voorkeuren.slotToken == g.geheim, g.blijft);
    EXPECT_EQ(t.voorkeuren.slotToken.size(), g.blijft ? g.geheim.size() : 32u);
    EXPECT_EQ(slotgeheim().has_value(), true);
  }
}

TEST(Opstarten, BerichtenNaEenUpdateOfHerstel) {
  struct Geval {
    const char* naam;
    std::string opgeslagen;
    std::optional<Onderweg> onderweg;
    bool reserve;
    std::vector<std::string> berichten;
  };
  const Geval gevallen[] = {
      {"eerste start", "", std::nullopt, false, {}},
      {"zelfde versie", "1.0.0", std::nullopt, false, {}},
      {"bijgewerkt", "0.9.0", Onderweg{"1.0.0", true}, false, {"Torvel is bijgewerkt naar versie 1.0.0."}},
      {"niet aangekomen", "1.0.0", Onderweg{"1.1.0", false}, false,
       {"Bijwerken naar versie 1.1.0 lukte niet. Probeer het later nog eens, of haal hem op bijwerken.torvel.nl."}},
      {"hersteld", "1.0.0", std::nullopt, true,
       {"Je gegevensbestand ontbrak of was beschadigd. Torvel heeft alles teruggezet uit de reservekopie."}},
  };
  for (const auto& g : gevallen) {
    Start s;
    Bestand b = met_geheim();
    b.voorkeuren.versie = g.opgeslagen;
    b.voorkeuren.onderweg = g.onderweg;
    if (g.reserve) {
      Bescherming bescherming(s.map / "lokaal/beschermsleutel");
      ASSERT_FALSE(schrijf_atomair(s.map / "logs/torvel.reserve.json", *bestand_naar_json(b, bescherming)));
    } else {
      s.leg_neer(b);
    }
    ASSERT_FALSE(s.draai());
    schil::wacht_tot([&] {
      s.schil.lus.verwerk({});
      return s.berichten().size() >= g.berichten.size();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.schil.lus.verwerk({});
    EXPECT_EQ(s.berichten(), g.berichten) << g.naam;
    EXPECT_FALSE(s.toestand().voorkeuren.onderweg) << g.naam;
  }
}

TEST(Opstarten, TerugNaOnverwachtStoppen) {
  for (const bool meldingen : {true, false}) {
    Start s;
    Bestand b = met_geheim();
    b.staat.phase = Fase::burning;
    b.staat.roundStartedAt = tijd_nu();
    b.staat.roundEndsAt = tijd_nu() + 600'000;
    b.voorkeuren.meldingen = meldingen;
    s.leg_neer(b);
    ASSERT_FALSE(s.draai(OpstartOpties{false, 2}));
    const auto getoond = s.schil.meldingen.getoond();
    if (meldingen) {
      ASSERT_EQ(getoond.size(), 1u);
      EXPECT_EQ(getoond[0].titel, "Torvel is terug");
      EXPECT_EQ(getoond[0].tekst, "Stoppen kan na je ronde.");
    } else {
      EXPECT_TRUE(getoond.empty());
    }
  }
}

std::string opstart_inhoud(const fs::path& pad) {
  auto bytes = lees_inhoud(pad);
  return std::holds_alternative<std::string>(bytes) ? std::get<std::string>(bytes) : "<geen>";
}

// A later start of the program on the same folders.
Toestand herstart(const OpstartInstellingen& instellingen) {
  schil::GeheugenSchil schil = schil::maak_geheugen_schil();
  EXPECT_FALSE(opstarten(schil.app, {}, instellingen));
  return schil.app->zoek<Gedeeld>()->lees([](const Toestand& t, Tijd) { return t; });
}

Bestand in_een_groep() {
  Bestand b = met_geheim();
  b.boek.koppeling = Koppeling{"vuur", "ik", "groepstoken"};
  return b;
}

TEST(Opstarten, OnleesbareBeschermsleutelLaatDeStartDoorgaan) {
  Start s;
  s.leg_neer(in_een_groep());
  const fs::path sleutel = s.map / "lokaal/beschermsleutel";
  fs::rename(sleutel, s.map / "sleutel-elders");
  fs::create_directory(sleutel);  // reading the key fails for a reason of the system

  ASSERT_FALSE(s.draai());
  EXPECT_FALSE(s.toestand().laatsteBeeld.empty());  // the first publish ran
  EXPECT_FALSE(s.toestand().boek.koppeling);       // this run cannot open the token
  s.schil.app->zoek<Gedeeld>()->schrijf([](Toestand& t, Tijd) { t.kern.staat.totalRounds = 3; });
  // The change is saved, with the secrets as they were stored; the key is left as it is.
  EXPECT_NE(opstart_inhoud(s.map / "data/torvel.json").find(R"("totalRounds":3)"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(sleutel));
  EXPECT_TRUE(s.berichten().empty());

  // Once the key can be read again, the change and the secrets are there.
  fs::remove(sleutel);
  fs::rename(s.map / "sleutel-elders", sleutel);
  const Toestand later = herstart(s.instellingen);
  EXPECT_EQ(later.kern.staat.totalRounds, 3);
  EXPECT_EQ(later.voorkeuren.slotToken, met_geheim().voorkeuren.slotToken);
  EXPECT_EQ(later.boek.koppeling, in_een_groep().boek.koppeling);
}

// The main file of an earlier run becomes unreadable (a folder in its place): a change answered in
// this run must be there at the next start, once the old main file can be read again.
TEST(Opstarten, OnleesbaarHoofdbestandVerliestGeenWijziging) {
  for (const bool verplaatsbaar : {true, false}) {
    Start s;
    s.leg_neer(met_geheim());
    ASSERT_FALSE(s.draai());
    const fs::path hoofd = s.map / "data/torvel.json";
    const std::string oud = opstart_inhoud(hoofd);
    fs::rename(hoofd, s.map / "hoofd-elders");
    fs::create_directory(hoofd);

    {
      proef::Schrijfproef proef;
      if (!verplaatsbaar) proef.faal_opzij(hoofd.string(), EBUSY);
      Start tweede;
      tweede.instellingen = s.instellingen;
      ASSERT_FALSE(tweede.draai());
      tweede.schil.app->zoek<Gedeeld>()->schrijf([](Toestand& t, Tijd) { t.kern.staat.totalRounds = 4; });
      const auto berichten = tweede.berichten();
      // Set aside, the main file is written anew; where even that cannot be, the user hears that
      // nothing is saved.
      EXPECT_EQ(std::count(berichten.begin(), berichten.end(), kNietBewaard), verplaatsbaar ? 0 : 1) << verplaatsbaar;
      EXPECT_EQ(fs::is_regular_file(hoofd), verplaatsbaar);
    }
    if (fs::is_directory(hoofd)) {
      fs::remove(hoofd);
      fs::rename(s.map / "hoofd-elders", hoofd);
      ASSERT_EQ(opstart_inhoud(hoofd), oud);
    }
    EXPECT_EQ(herstart(s.instellingen).kern.staat.totalRounds, 4) << verplaatsbaar;
  }
}

// A full disk at the first start: the new key cannot be saved. Nothing is stored under it until it
// is, and it is saved as soon as there is room again.
TEST(Opstarten, SleutelWordtBewaardVoorWatErMeeBeschermdIs) {
  Start s;
  std::optional<Toestand> eerst;
  {
    proef::Schrijfproef proef;
    proef.faal_open((s.map / "lokaal/beschermsleutel.tmp").string(), ENOSPC);
    ASSERT_FALSE(s.draai());
    s.schil.app->zoek<Gedeeld>()->schrijf(
        [](Toestand& t, Tijd) { t.boek.koppeling = Koppeling{"vuur", "ik", "groepstoken"}; });
    EXPECT_FALSE(fs::exists(s.map / "data/torvel.json"));
    EXPECT_FALSE(fs::exists(s.map / "logs/torvel.reserve.json"));
    const auto berichten = s.berichten();
    EXPECT_EQ(std::count(berichten.begin(), berichten.end(), kNietBewaard), 1);

    // Room again: the key goes to disk first, then the state with what it protects.
    proef.faal_open((s.map / "lokaal/beschermsleutel.tmp").string(), 0);
    s.schil.app->zoek<Gedeeld>()->schrijf([](Toestand&, Tijd) {});
    eerst = s.toestand();
  }
  EXPECT_TRUE(fs::exists(s.map / "lokaal/beschermsleutel"));
  const Toestand later = herstart(s.instellingen);
  EXPECT_EQ(later.boek.koppeling, (Koppeling{"vuur", "ik", "groepstoken"}));
  EXPECT_EQ(later.voorkeuren.slotToken, eerst->voorkeuren.slotToken);
}

// Saving fails from the first publish on, before any window listens. A window that connects then
// still shows that nothing is saved, from the snapshot it asks for; so does every snapshot after a
// change, until a save works.
TEST(Opstarten, EenVensterDatLaterKomtZietDatNietsWordtBewaard) {
  Start s;
  const auto niet_bewaard = [](const std::string& beeld) { return Json::parse(beeld)["nietBewaard"]; };
  // What a window that connects now is given.
  const auto gevraagd = [&] {
    const auto antwoord = opdrachten::beeld(Oproep{s.schil.app, "beeld", ""});
    EXPECT_TRUE(antwoord);
    return antwoord ? niet_bewaard(antwoord->tekst) : Json();
  };
  const auto laatst_verstuurd = [&] {
    const auto uitzendingen = s.schil.vensters.uitzendingen();
    for (auto u = uitzendingen.rbegin(); u != uitzendingen.rend(); ++u) {
      if (u->gebeurtenis == "beeld") return niet_bewaard(u->json);
    }
    return Json();
  };
  proef::Schrijfproef proef;
  proef.faal_open((s.map / "data/torvel.tmp").string(), ENOSPC);
  ASSERT_FALSE(s.draai());
  EXPECT_FALSE(fs::exists(s.map / "data/torvel.json"));
  EXPECT_EQ(gevraagd(), Json(kNietBewaard));

  // A change made now is answered, and the snapshot that follows it still says so.
  const auto zet = [&](bool aan) {
    const std::string args = tekst(R"({{"naam":"meldingen","waarde":{}}})", aan);
    return opdrachten::zet_voorkeur(Oproep{s.schil.app, "zet_voorkeur", args});
  };
  EXPECT_TRUE(zet(false));
  EXPECT_EQ(laatst_verstuurd(), Json(kNietBewaard));
  EXPECT_EQ(gevraagd(), Json(kNietBewaard));
  const auto berichten = s.berichten();
  EXPECT_EQ(std::count(berichten.begin(), berichten.end(), kNietBewaard), 1);

  // Room again: the next save works and the warning goes, for open windows and new ones alike.
  proef.faal_open((s.map / "data/torvel.tmp").string(), 0);
  EXPECT_TRUE(zet(true));
  EXPECT_NE(opstart_inhoud(s.map / "data/torvel.json").find(R"("meldingen":true)"), std::string::npos);
  EXPECT_EQ(laatst_verstuurd(), nullptr);
  EXPECT_EQ(gevraagd(), nullptr);
}

TEST(Opstarten, BeschadigdeBeschermsleutelMaaktDeGeheimenEenKeerOpnieuw) {
  Start s;
  s.leg_neer(in_een_groep());
  std::ofstream(s.map / "lokaal/beschermsleutel", std::ios::binary) << "kapot";

  ASSERT_FALSE(s.draai());
  const Toestand eerst = s.toestand();
  EXPECT_NE(eerst.voorkeuren.slotToken, met_geheim().voorkeuren.slotToken);
  EXPECT_EQ(eerst.voorkeuren.slotToken.size(), 32u);
  EXPECT_FALSE(eerst.boek.koppeling);
  std::vector<std::string> opzij;
  for (const auto& e : fs::directory_iterator(s.map / "lokaal")) {
    if (e.path().filename().string().starts_with("beschermsleutel.kapot-")) opzij.push_back(e.path());
  }
  ASSERT_EQ(opzij.size(), 1u);
  EXPECT_EQ(opstart_inhoud(opzij[0]), "kapot");

  // Made anew once: the next start keeps the new lock secret.
  EXPECT_EQ(herstart(s.instellingen).voorkeuren.slotToken, eerst.voorkeuren.slotToken);
}

TEST(Opstarten, ZonderGegevensmapGeenStart) {
  Start s;
  s.instellingen.mappen.data.reset();
  EXPECT_EQ(s.draai(), "de gegevensmap is niet te vinden");
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

TEST(Opstarten, VerborgenStartToontGeenHoofdvenster) {
  for (const bool verborgen : {false, true}) {
    Start s;
    ASSERT_FALSE(s.draai(OpstartOpties{verborgen, 0}));
    const auto zichtbaar = s.schil.app->vensters().is_zichtbaar("hoofd");
    ASSERT_TRUE(zichtbaar);
    EXPECT_EQ(zichtbaar.waarde(), !verborgen);
    EXPECT_TRUE(s.schil.app->zoek<BladRecord>());  // the tray is built
  }
}

}  // namespace
}  // namespace torvel
