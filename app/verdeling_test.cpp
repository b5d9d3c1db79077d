#include "app/verdeling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/opdracht_testhulp.h"
#include "app/proef.h"
#include "app/sync/sync_testhulp.h"
#include "kern/json.h"
#include "kern/ronde.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

using proef::OpdrachtOpstelling;

// Holds the state lock from a thread of its own until los(), as a slow command would.
class SlotHouder {
 public:
  explicit SlotHouder(Gedeeld& gedeeld)
      : draad_([this, &gedeeld] {
          gedeeld.lees([this](const Toestand&, Tijd) {
            vast_.set_value();
            los_.get_future().wait();
          });
        }) {
    vast_.get_future().wait();
  }
  SlotHouder(const SlotHouder&) = delete;
  SlotHouder& operator=(const SlotHouder&) = delete;
  ~SlotHouder() { los(); }

  void los() {
    if (!draad_.joinable()) return;
    los_.set_value();
    draad_.join();
  }

 private:
  std::promise<void> vast_;
  std::promise<void> los_;
  std::thread draad_;
};

TEST(Verdeling, OnbekendeNamenStartenNiets) {
  OpdrachtOpstelling o;
  for (const char* naam : {"", "Proef", "proef ", " proef", "pro", "proe", "proeff", "PROEF", "abcdef",
                           "start-ronde", "Command"}) {
    bool geantwoord = false;
    EXPECT_FALSE(verdeel_opdracht(o.app(), naam, "{}", [&](bool, std::string) { geantwoord = true; })) << naam;
    EXPECT_FALSE(geantwoord) << naam;
  }
  EXPECT_EQ(opdracht_onbekend("Doof"), "Command Doof not found");
}

// A refusal quotes what it was given as a short excerpt: a megabyte of input does not come back as
// a megabyte of answer, and the cut keeps whole characters.
TEST(Verdeling, EenWeigeringCiteertGroteInvoerKort) {
  const std::string miljoen(1'000'000, '7');
  const std::string megabyte(1'000'000, 'n');
  std::string accenten;
  for (int i = 0; i < 500'000; ++i) accenten += "\xC3\xA9";  // 1 MB of é
  const std::string zestig_accenten = [] {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "\xC3\xA9";
    return s;
  }();
  struct Geval {
    std::string naam;
    std::string argumenten;
    std::string verwacht;
  };
  const Geval gevallen[] = {
      {"start_scroll", tekst(R"({{"minuten":{}}})", miljoen),
       tekst("invalid args for command `start_scroll`: number overflow parsing '{}\u2026 (1000000 tekens)' at line 1 "
             "column 1000012",
             std::string(60, '7'))},
      {"start_scroll", tekst(R"({{"minuten":{}}})", std::string(100, '7')),
       tekst("invalid args `minuten` for command `start_scroll`: invalid value: integer `{}\u2026 (100 tekens)`, "
             "expected i64 at line 1 column 111",
             std::string(60, '7'))},
      {"start_scroll", tekst(R"({{"minuten":"{}"}})", megabyte),
       tekst("invalid args `minuten` for command `start_scroll`: invalid type: string \"{}\u2026 (1000000 tekens)\", "
             "expected i64 at line 1 column 1000013",
             std::string(60, 'n'))},
      {"zet_voorkeur", tekst(R"({{"naam":"{}","waarde":true}})", megabyte),
       tekst("Onbekende voorkeur: {}\u2026 (1000000 tekens)", std::string(60, 'n'))},
      {"zet_voorkeur", tekst(R"({{"naam":"{}","waarde":true}})", accenten),
       tekst("Onbekende voorkeur: {}\u2026 (500000 tekens)", zestig_accenten)},
      {"zet_bereik", tekst(R"({{"bereik":"{}"}})", megabyte),
       tekst("invalid args `bereik` for command `zet_bereik`: unknown variant `{}\u2026 (1000000 tekens)`, expected "
             "`altijd` or `ronde`",
             std::string(60, 'n'))},
  };
  OpdrachtOpstelling o;
  for (const Geval& g : gevallen) {
    const auto antwoord = o.roep(g.naam, g.argumenten);
    EXPECT_FALSE(antwoord.gelukt) << g.naam;
    EXPECT_EQ(antwoord.tekst, g.verwacht) << g.naam;
    EXPECT_TRUE(is_geldig_utf8(antwoord.tekst)) << g.naam;
  }
  // The name of an unknown command as well.
  EXPECT_EQ(opdracht_onbekend(megabyte), tekst("Command {}\u2026 (1000000 tekens) not found", std::string(60, 'n')));
  // A short text is quoted whole.
  EXPECT_EQ(o.roep("zet_voorkeur", R"({"naam":"meldingen!","waarde":true})"), proef::nee("Onbekende voorkeur: meldingen!"));
}

// The command names the pages know, from the one list they share with the native side.
std::vector<std::string> opdrachtenlijst() {
  std::ifstream in(TORVEL_OPDRACHTENLIJST);
  return Json::parse(in).get<std::vector<std::string>>();
}

// Commands whose subsystem is not built yet. Every name here must still be unknown to the dispatch:
// the test fails once one answers, so the set shrinks as they arrive.
const std::set<std::string> kNogNietGebouwd = {};

// What the page gets for a call: the command's reply, or the framework's answer to an unknown name.
proef::Reactie roep_zoals_de_pagina(OpdrachtOpstelling& o, const std::string& naam) {
  const auto antwoord = o.roep(naam);
  return antwoord == proef::nee("<onbekend>") ? proef::nee(opdracht_onbekend(naam)) : antwoord;
}

TEST(Verdeling, DeLijstHoudtNegenenveertigVerschillendeNamen) {
  const auto namen = opdrachtenlijst();
  EXPECT_EQ(namen.size(), 49u);
  EXPECT_EQ(std::set<std::string>(namen.begin(), namen.end()).size(), namen.size());
  for (const auto& naam : kNogNietGebouwd) {
    EXPECT_NE(std::find(namen.begin(), namen.end(), naam), namen.end()) << naam;
  }
}

TEST(Verdeling, ElkeNaamVanDeLijstKrijgtEenAntwoord) {
  OpdrachtOpstelling o;
  for (const auto& naam : opdrachtenlijst()) {
    const auto antwoord = roep_zoals_de_pagina(o, naam);
    const auto onbekend = proef::nee(opdracht_onbekend(naam));
    if (kNogNietGebouwd.contains(naam)) {
      EXPECT_EQ(antwoord, onbekend) << naam << " antwoordt al: haal hem uit kNogNietGebouwd";
    } else {
      EXPECT_NE(antwoord, onbekend) << naam;
      EXPECT_NE(antwoord, proef::nee("<geen antwoord>")) << naam;
    }
  }
}

// The parts of what the state file keeps in which two states differ, by name.
std::vector<std::string> verschil(const Toestand& a, const Toestand& b) {
  std::vector<std::string> uit;
  if (!(a.kern.staat == b.kern.staat)) uit.emplace_back("staat");
  if (!(a.bureaublad == b.bureaublad)) uit.emplace_back("bureaublad");
  if (!(a.voorkeuren == b.voorkeuren)) uit.emplace_back("voorkeuren");
  if (!(a.boek == b.boek)) uit.emplace_back("boek");
  return uit;
}

// Commands that change what the state file keeps, each called while the data folder is swapped for
// a plain file: refused, and the state, the window's snapshot and the file stay as they were. The
// same call with the folder held makes its change, so every row asks for a real one.
TEST(Verdeling, EenWijzigingZonderDatamapWordtGeweigerdEnNietGemaakt) {
  struct Geval {
    const char* naam;
    const char* argumenten;
    std::function<void(Toestand&)> voor = [](Toestand&) {};
  };
  const Geval gevallen[] = {
      {"start_ronde", "{}"},
      {"doof", "{}", [](Toestand& t) { ontsteek(t.kern, proef::kNu); }},
      {"start_scroll", R"({"minuten":5})", [](Toestand& t) { t.kern.staat.tegoedSeconds = 600; }},
      {"vangnet_aan", "{}"},
      {"sites_erbij", R"({"invoer":["voorbeeld.nl"]})"},
      {"sites_weg", R"({"sites":["voorbeeld.nl"]})", [](Toestand& t) { t.bureaublad.sites = {"voorbeeld.nl"}; }},
      {"app_erbij", R"({"id":"spel.exe","naam":"Spel"})"},
      {"zet_voorkeur", R"({"naam":"meldingen","waarde":false})"},
      {"zet_bereik", R"({"bereik":"ronde"})"},
      {"hernoem_apparaat", R"({"naam":"Zolder"})"},
  };
  for (const Geval& g : gevallen) {
    for (const bool vast : {true, false}) {
      SCOPED_TRACE(std::string(g.naam) + (vast ? ", map vast" : ", map een bestand"));
      Toestand begin;
      g.voor(begin);
      OpdrachtOpstelling o(std::move(begin));
      proef::GehoudenMap map(*o.app());
      o.zet([](Toestand&) {});  // the first save and snapshot
      const Toestand voor = o.toestand();
      const std::string bestand = proef::lees_bestand(o.map() / "torvel.json");
      ASSERT_FALSE(bestand.empty());
      if (!vast) map.vervang_door_bestand();
      const auto antwoord = o.roep(g.naam, g.argumenten);
      const Toestand na = o.toestand();
      if (vast) {
        EXPECT_TRUE(antwoord.gelukt) << antwoord;
        EXPECT_NE(verschil(na, voor), std::vector<std::string>{});
        EXPECT_NE(proef::lees_bestand(o.map() / "torvel.json"), bestand);
        continue;
      }
      EXPECT_EQ(antwoord, proef::nee(std::string(kMapNietVast)));
      EXPECT_EQ(verschil(na, voor), std::vector<std::string>{});
      EXPECT_EQ(na.laatsteBeeld, voor.laatsteBeeld);
      EXPECT_EQ(proef::lees_bestand(o.map() / "torvel.json"), bestand);
    }
  }
}

// Commands whose row says they change nothing the file keeps although a call can: they change it
// only through verander_bewaard and answer its refusal themselves (schild_actie also closes the
// shield, keur_code admits another device at the service).
const std::set<std::string> kWeigertZelf = {"schild_actie", "keur_code"};

// Each row of the table holds its command to what it does: a call that does its work is made for
// every command, and one that changes the state file's bytes must stand in a row that says it
// changes what the file keeps, or answer the refusal itself. So a changing command marked as
// changing nothing, which would answer ok for a change that was never saved, fails here.
TEST(Verdeling, EenOpdrachtDieHetBestandVerandertStaatInEenRijDieDatZegt) {
  using Bereid = std::function<std::string(proef::ProefApparaat&)>;
  const auto zet = [](std::function<void(Toestand&)> verander, std::string argumenten = "{}") -> Bereid {
    return [verander = std::move(verander), argumenten = std::move(argumenten)](proef::ProefApparaat& a) {
      a.zet(verander);
      return argumenten;
    };
  };
  const auto met = [&](std::string argumenten) { return zet([](Toestand&) {}, std::move(argumenten)); };
  const Bereid niets = met("{}");
  const auto in_vuur = [](proef::ProefApparaat& a) {
    const Koppeling lid = proef::maak_vuur(*a.net(), "Laptop");
    a.koppel(lid);
    return lid;
  };
  const auto schema = [](Toestand& t) {
    t.kern.staat.config.slotModus = SlotModus::schema;
    t.kern.staat.config.uitweg = Uitweg::sommen;
  };
  struct Geval {
    const char* naam;
    bool verandert;  // whether this call changes the file in this setting
    Bereid bereid;   // prepares the device and gives the call's arguments
  };
  const Geval gevallen[] = {
      {"beeld", false, niets},
      {"start_ronde", true, niets},
      {"doof", true, zet([](Toestand& t) { ontsteek(t.kern, proef::kNu); })},
      {"haal_binnen", true, zet([](Toestand& t) {
         ontsteek(t.kern, proef::kNu - 25 * 60'000);
         t.kern.staat.phase = Fase::awaitingHearth;
       })},
      {"leg_terug", true, zet([](Toestand& t) { t.kern.staat.phase = Fase::carried; })},
      {"sla_pauze_over", true, zet([](Toestand& t) { t.kern.staat.pauseEndsAt = proef::kNu + 300'000; })},
      {"start_scroll", true, zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 600; }, R"({"minuten":5})")},
      {"stop_scroll", true,
       [](proef::ProefApparaat& a) {
         a.zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 600; });
         a.roep("start_scroll", R"({"minuten":5})");
         return std::string("{}");
       }},
      {"start_sleutel", true, zet(schema)},
      {"wijzig_config", true, met(R"({"config":{"focusMinutes":50}})")},
      {"vangnet_aan", true, niets},
      {"vangnet_uit_aanvragen", true, zet([](Toestand& t) { t.kern.staat.config.vangnet = true; })},
      {"vangnet_uit_annuleren", true, zet([](Toestand& t) {
         t.kern.staat.config.vangnet = true;
         t.kern.staat.vangnetUitVanaf = proef::kNu + 3'600'000;
       })},
      {"schone_lei", true, zet([](Toestand& t) { t.kern.staat.totalRounds = 3; })},
      {"zet_bereik", true, met(R"({"bereik":"ronde"})")},
      {"zet_voorkeur", true, met(R"({"naam":"meldingen","waarde":false})")},
      {"autostart_staat", false, niets},
      {"zet_autostart", false, met(R"({"aan":true})")},
      {"site_catalogus", false, niets},
      {"sites_lijst", false, niets},
      {"sites_erbij", true, met(R"({"invoer":["voorbeeld.nl"]})")},
      {"sites_weg", true, zet([](Toestand& t) { t.bureaublad.sites = {"voorbeeld.nl"}; }, R"({"sites":["voorbeeld.nl"]})")},
      {"app_erbij", true, met(R"({"id":"spel.exe","naam":"Spel"})")},
      {"app_weg", true,
       [](proef::ProefApparaat& a) {
         a.roep("app_erbij", R"({"id":"spel.exe","naam":"Spel"})");
         return std::string(R"({"id":"spel.exe"})");
       }},
      {"apps_lijst", false, niets},
      {"app_icoon", false, met(R"({"pad":"C:\\Spel\\spel.exe"})")},
      {"browsers", false, niets},
      {"toestemming", false, met(R"({"id":"chrome.exe"})")},
      {"log_regel", false, met(R"({"regel":"x"})")},
      {"proef", false, met(R"({"actie":"x"})")},
      {"schild_stand", false, niets},
      {"schild_actie", true, zet([](Toestand& t) {
         t.schildDoel = SchildDoel{"Spel", std::nullopt, proef::kNu, false, false, SchildSoort::app};
       }, R"({"actie":"ontsteek"})")},
      {"toon_schild_voorbeeld", false, niets},
      {"vraag_toestemming", false, met(R"({"id":"chrome.exe"})")},
      {"open_toestemmingen", false, met(R"({"id":"chrome.exe"})")},
      {"maak_vuur", true, niets},
      {"vraag_code", false, niets},
      {"annuleer_code", false,
       [](proef::ProefApparaat& a) {
         a.roep("vraag_code");
         return std::string("{}");
       }},
      {"bekijk_code", false,
       [&](proef::ProefApparaat& a) {
         in_vuur(a);
         return tekst(R"({{"code":"{}"}})", "ABCD1234");
       }},
      {"keur_code", false,
       [&](proef::ProefApparaat& a) {
         in_vuur(a);
         return tekst(R"({{"code":"{}"}})", "ABCD1234");
       }},
      {"hernoem_apparaat", true, met(R"({"naam":"Zolder"})")},
      {"verwijder_apparaat", false,
       [&](proef::ProefApparaat& a) {
         const Koppeling ander = proef::sluit_aan(*a.net(), in_vuur(a), "Desktop");
         return tekst(R"({{"apparaat":"{}"}})", ander.apparaat);
       }},
      {"verlaat_vuur", true,
       [&](proef::ProefApparaat& a) {
         in_vuur(a);
         return std::string("{}");
       }},
      {"wis_vuur", true,
       [&](proef::ProefApparaat& a) {
         in_vuur(a);
         return std::string("{}");
       }},
      {"sync_nu", false, niets},
      {"venster", false, met(R"({"actie":"verberg"})")},
      {"zoek_bijwerking", false, niets},
      {"werk_bij", false, niets},
      {"stop_app", false, niets},
  };

  // Every command the pages know has its call here, so a new one cannot slip past.
  std::set<std::string> in_tabel;
  for (const Geval& g : gevallen) in_tabel.insert(g.naam);
  for (const auto& naam : opdrachtenlijst()) EXPECT_TRUE(in_tabel.contains(naam)) << naam << " heeft geen aanroep";

  proef::ProefDienst dienst;
  const auto bestand = [](proef::ProefApparaat& a) { return proef::lees_bestand(a.map() / "torvel.json"); };
  for (const Geval& g : gevallen) {
    SCOPED_TRACE(g.naam);
    {
      proef::ProefApparaat a(dienst.adres());
      const std::string argumenten = g.bereid(a);
      a.zet([](Toestand&) {});  // saved as prepared
      const std::string voor = bestand(a);
      ASSERT_FALSE(voor.empty());
      a.roep(g.naam, argumenten);
      const bool veranderd = bestand(a) != voor;
      EXPECT_EQ(veranderd, g.verandert) << "the call does not do here what the table says";
      if (veranderd && !kWeigertZelf.contains(g.naam)) {
        EXPECT_FALSE(bewaart_niets(g.naam)) << "its row says it changes nothing";
      }
    }
    if (!g.verandert || !kWeigertZelf.contains(g.naam)) continue;
    // One that answers the refusal itself does so without its data folder.
    proef::ProefApparaat a(dienst.adres());
    proef::GehoudenMap map(*a.app());
    const std::string argumenten = g.bereid(a);
    a.zet([](Toestand&) {});
    const std::string voor = bestand(a);
    map.vervang_door_bestand();
    EXPECT_EQ(a.roep(g.naam, argumenten), proef::nee(std::string(kMapNietVast)));
    map.zet_terug();
    EXPECT_EQ(bestand(a), voor);
  }
}

TEST(Verdeling, ArgumenttekstDieGeenObjectIsWordtGeweigerdVoordatEenOpdrachtLoopt) {
  // Commands without arguments (they used to take any text), one with an argument, and one that
  // would read a Config: none runs, the state file is not written, nothing is published.
  const std::vector<std::pair<std::string, std::string>> gevallen = {
      {"vangnet_aan", "{this is not json"},
      {"start_ronde", std::string("\0garbage", 8)},
      {"doof", "[]"},
      {"schone_lei", "\"{}\""},
      {"start_sleutel", "{} {}"},
      {"sla_pauze_over", "null"},
      {"start_scroll", "{\"minuten\":5"},
      {"wijzig_config", "{\"config\":{}}x"},
      {"stop_app", " "},
  };
  for (const auto& [naam, argumenten] : gevallen) {
    OpdrachtOpstelling o;
    const Toestand voor = o.toestand();
    const auto antwoord = o.roep(naam, argumenten);
    EXPECT_FALSE(antwoord.gelukt) << naam;
    EXPECT_TRUE(antwoord.tekst.starts_with(tekst("invalid args for command `{}`: ", naam))) << antwoord.tekst;
    EXPECT_EQ(o.toestand().kern.staat, voor.kern.staat) << naam;
    EXPECT_EQ(o.toestand().voorkeuren, voor.voorkeuren) << naam;
    EXPECT_FALSE(std::filesystem::exists(o.map() / "torvel.json")) << naam;
    EXPECT_TRUE(o.uitzendingen("beeld").empty()) << naam;
  }
  // Empty text, an empty object and an object with keys nobody reads are the same as no arguments.
  for (const char* argumenten : {"", "{}", " {\"x\":[1,{\"y\":null}]} "}) {
    OpdrachtOpstelling o;
    EXPECT_EQ(o.roep("vangnet_aan", argumenten), proef::ok()) << argumenten;
    EXPECT_TRUE(o.staat().config.vangnet) << argumenten;
  }
}

TEST(Verdeling, OpdrachtenZonderSlotWachtenNietOpDeStaat) {
  OpdrachtOpstelling o;
  // Another holder keeps the state lock while twelve state commands queue for it.
  SlotHouder houder(o.gedeeld());
  std::vector<std::future<proef::Reactie>> wachtend;
  for (int i = 0; i < 12; ++i) wachtend.push_back(o.start("doof"));

  // Commands that take no lock answer meanwhile.
  EXPECT_EQ(o.roep("proef", R"({"actie":"x"})"), proef::ok());
  EXPECT_EQ(o.roep("log_regel", R"({"regel":"x"})"), proef::ok());
  EXPECT_EQ(o.roep("toestemming", R"({"id":"x"})"), proef::ok(R"("nietNodig")"));
  EXPECT_TRUE(o.roep("site_catalogus").gelukt);

  houder.los();
  for (auto& w : wachtend) EXPECT_EQ(OpdrachtOpstelling::wacht(std::move(w)), proef::ok());
}

// A page sends its changes without waiting for each reply (a stepper clicked quickly): they land in
// the order they were sent, also when they queue behind the state lock, so the last one stays.
TEST(Verdeling, WijzigingenLandenInDeVolgordeWaarinZeKwamen) {
  OpdrachtOpstelling o;
  for (int ronde = 0; ronde < 5; ++ronde) {
    SlotHouder houder(o.gedeeld());
    std::vector<std::future<proef::Reactie>> wachtend;
    for (int minuten = 30; minuten > 18; --minuten) {
      wachtend.push_back(o.start("wijzig_config", tekst(R"({{"config":{{"focusMinutes":{}}}}})", minuten - ronde)));
    }
    houder.los();
    for (auto& w : wachtend) EXPECT_EQ(OpdrachtOpstelling::wacht(std::move(w)), proef::ok());
    EXPECT_EQ(o.staat().config.focusMinutes, 19 - ronde) << "ronde " << ronde;
  }
}

}  // namespace
}  // namespace torvel
