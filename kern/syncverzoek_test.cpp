#include "kern/syncverzoek.h"

#include <gtest/gtest.h>

#include <string>

#include "kern/sectie.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr Tijd kNu = 1'000'000;

std::vector<std::string> sleutels(const nlohmann::ordered_json& object) {
  std::vector<std::string> uit;
  for (const auto& [sleutel, waarde] : object.items()) uit.push_back(sleutel);
  return uit;
}

TEST(SyncVerzoek, StuurtWatSindsDeBasisVeranderdeMetDeRuweLedenErbij) {
  Staat staat;
  staat.config.focusMinutes = 30;
  const Bureaublad blad{{"a.nl"}, {}, {}};
  Boek boek = nieuw_boek();
  boek.versie = 7;
  boek.tijdperk = 2;
  boek.wisGepland = true;
  boek.wachtrij = {{.k = "r:1", .dag = "2026-05-04", .r = 1}, {.k = "s:2", .tg = -300}};
  std::int64_t v = 10;
  for (const std::string_view naam : kSecties)
    boek.basis[std::string(naam)] = {*sectie_waarde(naam, staat, blad, kNu), ++v};
  boek.basis["config"].w["focusMinuten"] = 25;  // agreed before the change here
  boek.basis.erase("bureaublad");               // never agreed
  boek.ruw["config"] = Json::parse(R"({"focusMinuten":25,"toekomst":[1]})");
  boek.ruw["bureaublad"] = Json::parse("[1]");

  EXPECT_EQ(gewijzigde_secties(boek, staat, blad, kNu), (std::vector<std::string_view>{"config", "bureaublad"}));
  const SyncVerzoek verzoek = bouw_syncverzoek(boek, staat, blad, kNu, "1.2.3");
  const auto& l = verzoek.lichaam;
  EXPECT_EQ(sleutels(l), (std::vector<std::string>{"versie", "tijdperk", "feiten", "registers", "wis", "appVersie"}));
  EXPECT_EQ(json_tekst(l["feiten"]), json_tekst(feiten_naar_json(boek.wachtrij)));
  EXPECT_EQ(sleutels(l["registers"]), (std::vector<std::string>{"bureaublad", "config"}));
  EXPECT_EQ(json_tekst(l["registers"]["bureaublad"]),
            R"({"w":{"apps":{"macos":[],"windows":[]},"sites":["a.nl"]},"b":0})");
  EXPECT_EQ(l["registers"]["config"]["b"], 13);
  EXPECT_EQ(l["registers"]["config"]["w"]["focusMinuten"], 30);
  EXPECT_EQ(json_tekst(l["registers"]["config"]["w"]["toekomst"]), "[1]");
  EXPECT_EQ(json_tekst(l["versie"]) + json_tekst(l["tijdperk"]) + json_tekst(l["wis"]) + json_tekst(l["appVersie"]),
            "72true\"1.2.3\"");

  const SyncPakket verwacht{{"r:1", "s:2"},
                            {{"config", *sectie_waarde("config", staat, blad, kNu)},
                             {"bureaublad", *sectie_waarde("bureaublad", staat, blad, kNu)}},
                            2,
                            true};
  EXPECT_EQ(verzoek.pakket, verwacht) << "section values without the raw members";
}

TEST(SyncVerzoek, OpeningstijdenVanAndereApparatenGaanMeeTerug) {
  // Another device wrote three opening times: one with a member this program does not know, one
  // it reads, and one it cannot read at all.
  Boek boek = nieuw_boek();
  boek.ruw["config"] = Json::parse(R"({"focusMinuten":25,"tijdvakken":[
      {"id":"a","dagen":[2],"start":480,"einde":600,"kleur":"rood"},
      {"id":"b","dagen":[3],"start":1500,"einde":60},
      {"id":7,"dagen":[4],"start":0,"einde":60}]})");
  Staat staat;
  Bureaublad blad;
  pas_sectie_toe("config", boek.ruw["config"], staat, blad);
  // Here the first opening time gets a new end and the second is removed.
  ASSERT_EQ(staat.config.tijdvakken.size(), 2u);
  staat.config.tijdvakken[0].eindMinuut = 660;
  staat.config.tijdvakken.pop_back();
  const Json w = te_sturen_waarde(boek, "config", *sectie_waarde("config", staat, blad, kNu));
  EXPECT_EQ(w["tijdvakken"], Json::parse(R"([{"id":"a","dagen":[2],"start":480,"einde":660,"kleur":"rood"},
      {"id":7,"dagen":[4],"start":0,"einde":60}])"));
}

TEST(SyncVerzoek, HoogstensVijfhonderdFeitenDeOudsteEerst) {
  Boek boek = nieuw_boek();
  for (int i = 0; i < 502; ++i) boek.wachtrij.push_back({.k = tekst("x:{}", i)});
  const SyncVerzoek verzoek = bouw_syncverzoek(boek, Staat{}, Bureaublad{}, kNu, "1");
  ASSERT_EQ(verzoek.pakket.feiten.size(), kFeitenPerVerzoek);
  EXPECT_EQ(verzoek.pakket.feiten.front(), "x:0");
  EXPECT_EQ(verzoek.pakket.feiten.back(), "x:499");
  EXPECT_EQ(verzoek.lichaam["feiten"].size(), kFeitenPerVerzoek);
  EXPECT_EQ(verzoek.pakket.registers.size(), kSecties.size()) << "without a base every section goes";
}

}  // namespace
}  // namespace torvel
