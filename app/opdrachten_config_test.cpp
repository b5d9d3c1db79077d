#include "app/opdrachten_config.h"

#include <fstream>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "app/laden.h"
#include "app/lage_testhulp.h"
#include "app/opslag.h"
#include "app/proef.h"
#include "app/test_map.h"
#include "app/opdracht_testhulp.h"
#include "kern/samenvoegen.h"
#include "kern/instellingen.h"
#include "kern/sectie.h"
#include "kern/staat_json.h"
#include "kern/syncverzoek.h"
#include "kern/tekst.h"
#include "kern/vuurgrenzen.h"

namespace torvel {
namespace {

using proef::in_lage;
using proef::kNu;
using proef::Lage;
using proef::nee;
using proef::ok;
using proef::OpdrachtOpstelling;
using proef::Reactie;

Config met(const std::function<void(Config&)>& zet) {
  Config c;
  zet(c);
  return c;
}

const std::string kConfigFout = "invalid args `config` for command `wijzig_config`: ";

std::string config_argument(const Config& c) { return json_tekst(Json{{"config", config_json<Json>(c)}}); }

// An opening time as the settings screen makes it: every day, a UUID-long id.
Tijdvak schermvak(int i, std::size_t idLengte = 36) {
  std::string id = tekst("{:08}", i);
  id.resize(idLengte, '-');
  return Tijdvak{id, {1, 2, 3, 4, 5, 6, 7}, 600, 700};
}

const Reactie kVol = nee("Je lijst met openingstijden is vol: haal er eerst een paar weg voordat je er meer toevoegt.");

TEST(WijzigConfig, ArgumentEnOpgeslagenConfig) {
  struct Geval {
    std::string argumenten;
    Reactie antwoord;
    Config opgeslagen;  // for a refusal: the unchanged default
  };
  const Geval gevallen[] = {
      {R"({"config":{"focusMinutes":50},"extra":1})", ok(), met([](Config& c) { c.focusMinutes = 50; })},
      {R"({"config":{}})", ok(), Config{}},
      {R"({"config":[30,6,20]})", ok(), met([](Config& c) { c.focusMinutes = 30, c.shortBreakMinutes = 6, c.longBreakMinutes = 20; })},
      // Limits: below 1 gives 1, above the top the top; the tops themselves stay.
      {R"({"config":{"focusMinutes":0,"shortBreakMinutes":0,"longBreakMinutes":300,"earnMinutes":150,"dailyGoal":30,
                     "sleutelMinuten":200}})",
       ok(), met([](Config& c) { c = Config{1, 1, 240, 120, 24, false, SlotModus::verdienen, {}, Uitweg::sommen, 120, false}; })},
      {R"({"config":{"focusMinutes":240,"shortBreakMinutes":120,"longBreakMinutes":1,"earnMinutes":1,"dailyGoal":1,
                     "sleutelMinuten":1}})",
       ok(), met([](Config& c) { c = Config{240, 120, 1, 1, 1, false, SlotModus::verdienen, {}, Uitweg::sommen, 1, false}; })},
      {R"({"config":{"focusMinutes":-9223372036854775808,"dailyGoal":9223372036854775807}})", ok(),
       met([](Config& c) { c.focusMinutes = 1, c.dailyGoal = 24; })},
      // Opening times at the edges of the week and the day; the vault without a valid one is sums.
      {R"({"config":{"slotModus":"schema","uitweg":"kluis","tijdvakken":[{"id":"a","dagen":[7,1],"startMinuut":1439,
                     "eindMinuut":0}]}})",
       ok(), met([](Config& c) {
         c.slotModus = SlotModus::schema, c.uitweg = Uitweg::sommen, c.tijdvakken = {Tijdvak{"a", {1, 7}, 1439, 0}};
       })},
      {R"({"config":{"slotModus":"SCHEMA","uitweg":{"streng":null}}})", ok(), met([](Config& c) { c.uitweg = Uitweg::streng; })},
      // Refusals: the frame's, with the reader's message and no place in it. A key given twice is
      // refused at every depth, with its place.
      {R"({"config":{"focusMinutes":30},"config":{}})",
       nee(kConfigFout + "duplicate field `config` at line 1 column 38"), Config{}},
      {R"({"config":{"focusMinutes":30,"focusMinutes":40}})",
       nee(kConfigFout + "duplicate field `focusMinutes` at line 1 column 43"), Config{}},
      {R"({"config":{"tijdvakken":[{"id":"a","id":"b","dagen":[1],"startMinuut":0,"eindMinuut":60}]}})",
       nee(kConfigFout + "duplicate field `id` at line 1 column 39"), Config{}},
      {"{}", nee(kConfigFout + "command wijzig_config missing required key config"), Config{}},
      {R"({"config":"x"})", nee(kConfigFout + "invalid type: string \"x\", expected struct Config"), Config{}},
      {R"({"config":null})", nee(kConfigFout + "invalid type: null, expected struct Config"), Config{}},
      {R"({"config":{"focusMinutes":25.0}})", nee(kConfigFout + "invalid type: floating point `25.0`, expected i64"), Config{}},
      {R"({"config":{"focusMinutes":9223372036854775808}})",
       nee(kConfigFout + "invalid value: integer `9223372036854775808`, expected i64"), Config{}},
      {R"({"config":{"strictChips":1}})", nee(kConfigFout + "invalid type: integer `1`, expected a boolean"), Config{}},
      {R"({"config":{"focusMinutes":"a","dailyGoal":"b"}})", nee(kConfigFout + "invalid type: string \"b\", expected i64"),
       Config{}},
      {R"({"config":{"tijdvakken":[{"id":"a","dagen":[1],"startMinuut":0}]}})",
       nee(kConfigFout + "missing field `eindMinuut`"), Config{}},
      {R"({"config":{"tijdvakken":[["a",[1],0]]}})",
       nee(kConfigFout + "invalid length 3, expected struct Tijdvak with 4 elements"), Config{}},
      {R"({"config":{"tijdvakken":[["a",[256],0,60]]}})", nee(kConfigFout + "invalid value: integer `256`, expected u8"),
       Config{}},
      {R"({"config":[1,2,3,4,5,false,null,[],null,6,false,7]})",
       nee(kConfigFout + "invalid length 12, expected fewer elements in array"), Config{}},
      // Opening times are taken as sent: a whole day, minutes outside the day, days outside the
      // week. The vault with no valid opening time falls back to sums instead of locking for good.
      {R"({"config":{"tijdvakken":[["a",[1],0,1440]]}})", ok(),
       met([](Config& c) { c.tijdvakken = {Tijdvak{"a", {1}, 0, 1440}}; })},
      {R"({"config":{"tijdvakken":[["a",[1],-1,60],["b",[0],1500,1600]]}})", ok(),
       met([](Config& c) { c.tijdvakken = {Tijdvak{"a", {1}, -1, 60}, Tijdvak{"b", {0}, 1500, 1600}}; })},
      {R"({"config":{"slotModus":"schema","uitweg":"kluis","tijdvakken":[["a",[8],540,1020]]}})", ok(),
       met([](Config& c) { c.slotModus = SlotModus::schema, c.tijdvakken = {Tijdvak{"a", {8}, 540, 1020}}; })},
      // Minutes no midnight can be reckoned from count as no opening time: the vault would
      // otherwise stay shut for good.
      {R"({"config":{"slotModus":"schema","uitweg":"kluis","tijdvakken":[["a",[1,2,3,4,5,6,7],4611686018427387904,
                     4611686018427387964]]}})",
       ok(), met([](Config& c) {
         c.slotModus = SlotModus::schema,
         c.tijdvakken = {Tijdvak{"a", {1, 2, 3, 4, 5, 6, 7}, 4611686018427387904, 4611686018427387964}};
       })},
  };
  for (const auto& g : gevallen) {
    OpdrachtOpstelling o(in_lage(Lage::ronde_voorbij));
    EXPECT_EQ(o.roep("wijzig_config", g.argumenten), g.antwoord) << g.argumenten;
    const Staat s = o.staat();
    EXPECT_EQ(s.config, g.opgeslagen) << g.argumenten;
    // A refusal comes before the lock: no time step, nothing published or saved.
    EXPECT_EQ(s.phase, g.antwoord.gelukt ? Fase::awaitingHearth : Fase::burning) << g.argumenten;
    EXPECT_EQ(o.uitzendingen("beeld").empty(), !g.antwoord.gelukt) << g.argumenten;
    EXPECT_EQ(std::filesystem::exists(o.map() / "torvel.json"), g.antwoord.gelukt) << g.argumenten;
  }
}

TEST(WijzigConfig, OpeningstijdenVanElkeWegBlijvenBijEenLatereWijziging) {
  // The page sends the whole config back with every change: an opening time of another device,
  // however odd, must survive a change made here, by whichever road it came in.
  Config slecht;
  slecht.tijdvakken = {Tijdvak{"laat", {2}, 600, 2000}, Tijdvak{"dag9", {9}, 600, 700}, Tijdvak{"goed", {2}, 600, 700}};
  const auto argument = [](const Config& c) { return json_tekst(Json{{"config", config_json<Json>(c)}}); };

  {
    OpdrachtOpstelling o;
    EXPECT_EQ(o.roep("wijzig_config", argument(slecht)), ok());
    EXPECT_EQ(o.staat().config.tijdvakken, slecht.tijdvakken);
  }

  TestMap map;
  Bescherming bescherming(map / "sleutel");
  Bestand bestand;
  bestand.voorkeuren.slotToken = std::string(32, 'a');
  bestand.staat.config = slecht;
  ASSERT_FALSE(schrijf_atomair(map / "torvel.json", *bestand_naar_json(bestand, bescherming)));
  Staat ontvangen;
  Bureaublad blad;
  Staat afzender;
  afzender.config = slecht;
  pas_sectie_toe("config", *sectie_waarde("config", afzender, blad, kNu), ontvangen, blad);

  struct Weg {
    const char* naam;
    Config config;
  };
  const Weg wegen[] = {
      {"het opslagbestand", laad_opslag(map / "torvel.json", std::nullopt, bescherming, 1).bestand.staat.config},
      {"een ontvangen sectie", ontvangen.config},
  };
  for (const auto& w : wegen) {
    Config c = w.config;
    // The received road keeps the day-9 opening time without its day, which no rule looks at.
    if (std::string(w.naam) == "een ontvangen sectie") c.tijdvakken[1].dagen = {9};
    EXPECT_EQ(c.tijdvakken, slecht.tijdvakken) << w.naam;
    Toestand t;
    t.kern.staat.config = w.config;
    OpdrachtOpstelling o(std::move(t));
    Config gewijzigd = w.config;
    gewijzigd.focusMinutes = 50;
    EXPECT_EQ(o.roep("wijzig_config", argument(gewijzigd)), ok()) << w.naam;
    EXPECT_EQ(o.staat().config.focusMinutes, 50) << w.naam;
    EXPECT_EQ(o.staat().config.tijdvakken, w.config.tijdvakken) << w.naam;
  }
}

// Opening times added past what a group keeps are refused and nothing changes, in a group and
// outside one: the list has a size, so that a device can always join a group. The sentence calls
// the list full only when it is, when one more as the settings screen makes it would not fit.
TEST(WijzigConfig, OpeningstijdenVoorbijWatEenVuurBewaartWordenGeweigerd) {
  const std::size_t grens = vuurgrens::register_grens("config")->grootte;
  const auto grootte = [](const Config& c) {
    Staat s;
    s.config = c;
    return bewaarde_grootte(*sectie_waarde("config", s, Bureaublad{}, kNu));
  };
  // Opening times as the screen makes them until less than `ruimte` bytes are left.
  const auto tot = [&](std::size_t ruimte) {
    Config c;
    while (grootte(c) + ruimte <= grens) c.tijdvakken.push_back(schermvak(static_cast<int>(c.tijdvakken.size())));
    return c;
  };
  const auto erbij = [](Config c, std::vector<Tijdvak> vakken) {
    c.tijdvakken.insert(c.tijdvakken.end(), vakken.begin(), vakken.end());
    return c;
  };
  const Reactie teGroot = nee(std::string(opdrachten::kTeGrootOmTeDelen));
  std::vector<Tijdvak> duizend;
  for (int i = 0; i < 1000; ++i) duizend.push_back(schermvak(i));
  struct Geval {
    const char* wat;
    Config voor;
    Config na;
    Reactie antwoord;
  };
  const Config bijnaVol = tot(200);  // room for one more, not for three
  const Config volleLijst = tot(94);     // no room for one more
  const Geval gevallen[] = {
      {"a thousand at once into an empty list", Config{}, erbij(Config{}, duizend), teGroot},
      {"three where one fits", bijnaVol, erbij(bijnaVol, {schermvak(90'001), schermvak(90'002), schermvak(90'003)}), teGroot},
      {"one past a full list", volleLijst, erbij(volleLijst, {schermvak(90'001)}), kVol},
      {"one with an id far longer than the screen makes", Config{}, erbij(Config{}, {schermvak(1, 70'000)}),
       nee(std::string(opdrachten::kBuitenMaat))},
      {"one that fits", bijnaVol, erbij(bijnaVol, {schermvak(90'001)}), ok()},
  };
  for (const bool inVuur : {false, true}) {
    for (const auto& g : gevallen) {
      SCOPED_TRACE(tekst("{}{}", g.wat, inVuur ? ", in a group" : ""));
      Toestand t;
      t.kern.staat.config = g.voor;
      if (inVuur) t.boek.koppeling = Koppeling{"vuur-1", "apparaat-1", "token"};
      OpdrachtOpstelling o(std::move(t));
      EXPECT_EQ(o.roep("wijzig_config", config_argument(g.na)), g.antwoord);
      EXPECT_EQ(o.staat().config, g.antwoord == ok() ? g.na : g.voor);
    }
  }
}

// No bound of a group refuses a setting of the user's own. Settings past what a group keeps (1,200
// opening times: an older version, a restore or another device made them) take every change but
// one more opening time, in a group and outside one. In a group they stay on this computer while
// they are past it: every snapshot names them and the sync leaves them out.
TEST(WijzigConfig, InstellingenVoorbijWatEenVuurBewaartWordenGenomen) {
  Config veel;
  for (int i = 0; i < 1200; ++i) veel.tijdvakken.push_back(schermvak(i));
  {
    Staat s;
    s.config = veel;
    ASSERT_GT(bewaarde_grootte(*sectie_waarde("config", s, Bureaublad{}, kNu)), vuurgrens::register_grens("config")->grootte);
  }
  struct Geval {
    const char* wat;
    std::function<void(Config&)> zet;
    Reactie antwoord;
  };
  const Geval gevallen[] = {
      {"the focus length 25 to 120", [](Config& c) { c.focusMinutes = 120; }, ok()},
      {"the daily goal 4 to 12", [](Config& c) { c.dailyGoal = 12; }, ok()},
      {"strict chips and the safety net on", [](Config& c) { c.strictChips = c.vangnet = true; }, ok()},
      {"an opening time moved", [](Config& c) { c.tijdvakken[7].startMinuut = 540; }, ok()},
      // Later hours and more days take more bytes, and still add nothing.
      {"an opening time moved to a later hour",
       [](Config& c) { c.tijdvakken[7].startMinuut = 1020, c.tijdvakken[7].eindMinuut = 1080; }, ok()},
      {"an opening time widened", [](Config& c) { c.tijdvakken[7].eindMinuut = 1439; }, ok()},
      {"an opening time on other days", [](Config& c) { c.tijdvakken[7].dagen = {2, 3, 4, 5}; }, ok()},
      {"two opening times in each other's place", [](Config& c) { std::swap(c.tijdvakken[0], c.tijdvakken[9]); }, ok()},
      {"an opening time removed", [](Config& c) { c.tijdvakken.erase(c.tijdvakken.begin() + 3); }, ok()},
      {"one opening time swapped for another", [](Config& c) { c.tijdvakken.back() = schermvak(90'000); }, ok()},
      {"one swapped for one with a longer id", [](Config& c) { c.tijdvakken.back() = schermvak(90'000, 80); }, ok()},
      {"one opening time more", [](Config& c) { c.tijdvakken.push_back(schermvak(90'001)); }, kVol},
      {"one more and a longer focus", [](Config& c) { c.focusMinutes = 120, c.tijdvakken.push_back(schermvak(90'001)); },
       kVol},
  };
  for (const bool inVuur : {false, true}) {
    for (const auto& g : gevallen) {
      SCOPED_TRACE(tekst("{}{}", g.wat, inVuur ? ", in a group" : ""));
      Toestand t;
      t.kern.staat.config = veel;
      if (inVuur) t.boek.koppeling = Koppeling{"vuur-1", "apparaat-1", "token"};
      OpdrachtOpstelling o(std::move(t));
      Config na = veel;
      g.zet(na);
      EXPECT_EQ(o.roep("wijzig_config", config_argument(na)), g.antwoord);
      EXPECT_EQ(o.staat().config, g.antwoord == ok() ? na : veel);
      const Json beeld = Json::parse(o.uitzendingen("beeld").back());
      EXPECT_EQ(beeld["sync"]["blijftHier"], inVuur ? Json::array({"config"}) : Json::array());
      const Toestand nu = o.toestand();
      const SyncVerzoek verzoek = bouw_syncverzoek(nu.boek, nu.kern.staat, nu.bureaublad, kNu, "1.0.0");
      EXPECT_EQ(verzoek.voorbijGrens, std::vector<std::string_view>{"config"});
      EXPECT_FALSE(verzoek.lichaam["registers"].contains("config"));
    }
  }
}

// Settings that stayed here and are trimmed to fit join the group's at once: the state shown, the
// file saved and the request built from it all hold the merge, and the user is told once where this
// device's own gave way.
TEST(WijzigConfig, InstellingenDieWeerPassenVoegenZichMeteenBijDieVanHetVuur) {
  Config veel;
  veel.focusMinutes = 120;
  for (int i = 0; i < 1200; ++i) veel.tijdvakken.push_back(schermvak(i));
  const auto sectie = [](const Config& c) {
    Staat s;
    s.config = c;
    return *sectie_waarde("config", s, Bureaublad{}, kNu);
  };
  Toestand t;
  t.kern.staat.config = veel;
  t.boek.koppeling = Koppeling{"vuur-1", "apparaat-1", "token"};
  t.boek.basis["config"] = Basis{sectie(met([](Config& c) { c.focusMinutes = 40; })), 3};
  OpdrachtOpstelling o(std::move(t));
  const auto bewaard = [&] {
    std::ifstream in(o.map() / "torvel.json", std::ios::binary);
    return Json::parse(in);
  };
  o.zet([](Toestand&) {});  // the first publish in the group notes what they hold
  ASSERT_TRUE(bewaard()["boek"]["hierGebleven"].contains("config"));

  Config na = veel;
  na.dailyGoal = 7;  // changed here while they stay
  EXPECT_EQ(o.roep("wijzig_config", config_argument(na)), ok());
  EXPECT_EQ(o.staat().config, na);
  na.tijdvakken.resize(300);
  EXPECT_EQ(o.roep("wijzig_config", config_argument(na)), ok());

  Config verwacht = na;
  verwacht.focusMinutes = 40;
  EXPECT_EQ(o.staat().config, verwacht);
  EXPECT_EQ(Json::parse(o.uitzendingen("beeld").back())["staat"]["config"]["focusMinutes"], 40);
  EXPECT_EQ(bewaard()["staat"]["config"]["focusMinutes"], 40);
  EXPECT_FALSE(bewaard()["boek"].contains("hierGebleven"));
  const Toestand nu = o.toestand();
  const SyncVerzoek verzoek = bouw_syncverzoek(nu.boek, nu.kern.staat, nu.bureaublad, kNu, "1.0.0");
  EXPECT_EQ(verzoek.lichaam["registers"]["config"]["w"]["focusMinuten"], 40);
  EXPECT_EQ(verzoek.lichaam["registers"]["config"]["w"]["dagdoel"], 7);

  na.dailyGoal = 8;
  EXPECT_EQ(o.roep("wijzig_config", config_argument(na)), ok());
  std::vector<std::string> berichten;
  for (const auto& json : o.uitzendingen("bericht")) berichten.push_back(Json::parse(json).at("tekst").get<std::string>());
  EXPECT_EQ(berichten, std::vector<std::string>{weer_gedeeld_tekst(WeerGedeeld{true, false})});
}

// An opening time far past what the settings screen makes (an id far longer than a UUID) is refused whole,
// whichever way it comes, also where a group's bound would take it; one the settings hold already
// stays through any other change.
TEST(WijzigConfig, OpeningstijdVerVoorbijWatHetSchermMaaktWordtGeweigerd) {
  Config veel;  // past what a group keeps, where swapping one opening time for another is taken
  for (int i = 0; i < 1200; ++i) veel.tijdvakken.push_back(schermvak(i));
  Config reus;
  reus.tijdvakken = {schermvak(1, 300'000)};
  const Reactie buiten = nee(std::string(opdrachten::kBuitenMaat));
  struct Geval {
    const char* wat;
    Config voor;
    std::function<void(Config&)> zet;
    Reactie antwoord;
  };
  const Geval gevallen[] = {
      {"an id of 300,000 characters added", Config{}, [](Config& c) { c.tijdvakken = {schermvak(1, 300'000)}; }, buiten},
      {"an id of 900,000 in place of one of 1,200", veel, [](Config& c) { c.tijdvakken[5] = schermvak(5, 900'000); }, buiten},
      {"an id one past the bound", Config{}, [](Config& c) { c.tijdvakken = {schermvak(1, kTijdvakIdMax + 1)}; }, buiten},
      {"a held one's minutes changed", reus, [](Config& c) { c.tijdvakken[0].eindMinuut = 720; }, buiten},
      {"a held one beside a new one past the bound", reus,
       [](Config& c) { c.tijdvakken.push_back(schermvak(2, 300'000)); }, buiten},
      // Within the bounds, and what is held already, still pass.
      {"an id at the bound", Config{}, [](Config& c) { c.tijdvakken = {schermvak(1, kTijdvakIdMax)}; }, ok()},
      {"a held one stays as the focus changes", reus, [](Config& c) { c.focusMinutes = 50; }, ok()},
      {"a held one removed", reus, [](Config& c) { c.tijdvakken.clear(); }, ok()},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Toestand t;
    t.kern.staat.config = g.voor;
    OpdrachtOpstelling o(std::move(t));
    // The settings as they are, saved once: a refusal leaves that file as it is.
    ASSERT_EQ(o.roep("wijzig_config", config_argument(g.voor)), ok());
    const auto bestand = [&] { return proef::lees_bestand(o.map() / "torvel.json"); };
    const auto voor = bestand();
    Config na = g.voor;
    g.zet(na);
    EXPECT_EQ(o.roep("wijzig_config", config_argument(na)), g.antwoord);
    EXPECT_EQ(o.staat().config, g.antwoord == ok() ? na : g.voor);
    EXPECT_EQ(bestand() == voor, g.antwoord != ok() || na == g.voor);
  }
}

// A lock mode or way out of any length is read leniently and keeps nothing of its text.
TEST(WijzigConfig, LangeTekstInSlotModusOfUitwegBlijftNiet) {
  OpdrachtOpstelling o;
  const std::string lang(300'000, 'k');
  EXPECT_EQ(o.roep("wijzig_config", json_tekst(Json{{"config", {{"slotModus", lang}, {"uitweg", lang}, {"focusMinutes", 30}}}})), ok());
  EXPECT_EQ(o.staat().config, met([](Config& c) { c.focusMinutes = 30; }));
}

TEST(WijzigConfig, BeschermingenHoudenWaardenStil) {
  const std::string losser =
      R"({"config":{"focusMinutes":50,"shortBreakMinutes":10,"longBreakMinutes":30,"earnMinutes":20,"dailyGoal":8,
          "strictChips":true,"slotModus":"verdienen","tijdvakken":[],"uitweg":"sommen","sleutelMinuten":60,"vangnet":false}})";
  const Config genomen{50, 10, 30, 20, 8, true, SlotModus::verdienen, {}, Uitweg::sommen, 60, false};
  struct Geval {
    const char* naam;
    Lage lage;
    bool vangnet;
    bool slot_vast;  // lock mode, opening times, way out and key minutes stay
  };
  const Geval gevallen[] = {
      {"vrij", Lage::vrij, false, false},
      {"het vangnet blijft aan", Lage::vrij, true, false},
      {"dichte kluis", Lage::kluis_dicht, false, true},
      {"kluis binnen een openingstijd", Lage::kluis_open, false, false},
      {"ronde in een open kluis", Lage::ronde_in_open_kluis, false, true},
  };
  for (const auto& g : gevallen) {
    Toestand t = in_lage(g.lage);
    t.kern.staat.config.vangnet = g.vangnet;
    t.kern.staat.vangnetUitVanaf = g.vangnet ? OptTijd(kNu + 3'600'000) : std::nullopt;
    const Config oud = t.kern.staat.config;
    OpdrachtOpstelling o(std::move(t));
    EXPECT_EQ(o.roep("wijzig_config", losser), ok()) << g.naam;
    Config verwacht = genomen;
    verwacht.vangnet = g.vangnet;
    if (g.slot_vast) {
      verwacht.slotModus = oud.slotModus;
      verwacht.tijdvakken = oud.tijdvakken;
      verwacht.uitweg = oud.uitweg;
      verwacht.sleutelMinuten = oud.sleutelMinuten;
    }
    const Staat s = o.staat();
    EXPECT_EQ(s.config, verwacht) << g.naam;
    EXPECT_EQ(s.vangnetUitVanaf, g.vangnet ? OptTijd(kNu + 3'600'000) : std::nullopt) << g.naam;
    EXPECT_TRUE(o.uitzendingen("bericht").empty()) << g.naam;
  }
}

// A change of lock mode settles the running unlock under the old mode before the settings change.
TEST(WijzigConfig, SlotModusWisselSluitDeOntgrendelingOnderDeOudeModus) {
  struct Geval {
    const char* naam;
    SlotModus van;
    const char* naar;
    std::int64_t over_ms;
    std::int64_t tegoed_na;  // 100 before
    const char* bericht;     // the in-app message, as its JSON
  };
  const Geval gevallen[] = {
      {"tegoed, 90 s over", SlotModus::verdienen, "schema", 90'000, 190,
       R"({"tekst":"Gestopt: 1 min terug in je tegoed. Het slot is weer dicht.","stijl":"succes"})"},
      {"tegoed, 30 s over", SlotModus::verdienen, "schema", 30'000, 130,
       R"({"tekst":"Scroll-tijd voorbij. Het slot is weer dicht.","stijl":"info"})"},
      {"sleutel, 4 min over", SlotModus::schema, "verdienen", 240'000, 100,
       R"({"tekst":"Gestopt. Het slot is weer dicht.","stijl":"info"})"},
  };
  for (const auto& g : gevallen) {
    Toestand t;
    t.boek.koppeling = Koppeling{"v", "a", "t"};  // in a group, so the fact reaches the queue
    t.kern.staat.config.slotModus = g.van;
    t.kern.staat.tegoedSeconds = 100;
    t.kern.staat.scrollStartedAt = kNu - 60'000;
    t.kern.staat.scrollEndsAt = kNu + g.over_ms;
    OpdrachtOpstelling o(std::move(t));
    EXPECT_EQ(o.roep("wijzig_config", tekst(R"({{"config":{{"slotModus":"{}"}}}})", g.naar)), ok()) << g.naam;
    const Toestand na = o.toestand();
    EXPECT_FALSE(na.kern.staat.scrollEndsAt) << g.naam;
    EXPECT_EQ(na.kern.staat.tegoedSeconds, g.tegoed_na) << g.naam;
    EXPECT_EQ(o.uitzendingen("bericht"), std::vector<std::string>{g.bericht}) << g.naam;
    // The group hears the same: a key's rest is never credit on another device either.
    ASSERT_EQ(na.boek.wachtrij.size(), 1u) << g.naam;
    EXPECT_EQ(na.boek.wachtrij[0].tg, g.tegoed_na - 100) << g.naam;
  }
}

TEST(WijzigConfig, GelijkeConfigSchrijftNietsMaarDeTijdstapLoopt) {
  OpdrachtOpstelling o;
  const std::string argument = R"({"config":{"focusMinutes":50}})";
  EXPECT_EQ(o.roep("wijzig_config", argument), ok());
  const auto bestand = o.map() / "torvel.json";
  const auto beelden = o.uitzendingen("beeld").size();
  std::filesystem::remove(bestand);  // written again only when its content changes
  EXPECT_EQ(o.roep("wijzig_config", argument), ok());
  EXPECT_FALSE(std::filesystem::exists(bestand));
  EXPECT_EQ(o.uitzendingen("beeld").size(), beelden);

  o.zet([](Toestand& t) {
    t.kern.staat.phase = Fase::burning;
    t.kern.staat.roundEndsAt = kNu + 1;
  });
  o.zet_tijd(kNu + 1);
  EXPECT_EQ(o.roep("wijzig_config", argument), ok());
  EXPECT_EQ(o.staat().phase, Fase::awaitingHearth);  // the call's own time step ended the round
}

const std::string kBereikFout = "invalid args `bereik` for command `zet_bereik`: ";

TEST(ZetBereik, PoortAlleenVanAltijdNaarRonde) {
  struct Geval {
    const char* argument;
    Bereik oud;
    Lage lage;
    Reactie antwoord;
    Bereik na;
  };
  const Reactie rondezin = nee("Tijdens een ronde blijft je slot zoals het is.");
  const Reactie kluiszin = nee("De kluis is dicht. Aanpassen kan tijdens een openingstijd.");
  const Geval gevallen[] = {
      {R"("altijd")", Bereik::altijd, Lage::ronde, ok(), Bereik::altijd},
      {R"("ronde")", Bereik::ronde, Lage::kluis_dicht, ok(), Bereik::ronde},
      {R"("altijd")", Bereik::ronde, Lage::ronde, ok(), Bereik::altijd},
      {R"("altijd")", Bereik::ronde, Lage::kluis_dicht, ok(), Bereik::altijd},
      {R"("ronde")", Bereik::altijd, Lage::ronde, rondezin, Bereik::altijd},
      {R"("ronde")", Bereik::altijd, Lage::kluis_dicht, kluiszin, Bereik::altijd},
      {R"("ronde")", Bereik::altijd, Lage::kluis_open, ok(), Bereik::ronde},
      {R"("ronde")", Bereik::altijd, Lage::vrij, ok(), Bereik::ronde},
      {R"("ronde")", Bereik::altijd, Lage::ronde_voorbij, ok(), Bereik::ronde},
      {R"({"ronde":null})", Bereik::altijd, Lage::vrij, ok(), Bereik::ronde},
      {R"({"altijd":null})", Bereik::ronde, Lage::vrij, ok(), Bereik::altijd},
  };
  for (const auto& g : gevallen) {
    Toestand t = in_lage(g.lage);
    t.voorkeuren.bereik = g.oud;
    OpdrachtOpstelling o(std::move(t));
    EXPECT_EQ(o.roep("zet_bereik", tekst(R"({{"bereik":{}}})", g.argument)), g.antwoord) << g.argument;
    const Toestand na = o.toestand();
    EXPECT_EQ(na.voorkeuren.bereik, g.na) << g.argument;
    // The frame's tail ran, after a refusal too.
    EXPECT_FALSE(o.uitzendingen("beeld").empty()) << g.argument;
    if (g.lage == Lage::ronde_voorbij) {
      EXPECT_EQ(na.kern.staat.phase, Fase::awaitingHearth);
    }
  }
}

TEST(ZetBereik, ArgumentfoutenVoorHetSlot) {
  struct Geval {
    const char* argumenten;
    std::string fout;
  };
  const Geval gevallen[] = {
      {"{}", "command zet_bereik missing required key bereik"},
      {R"({"bereik":"Ronde"})", "unknown variant `Ronde`, expected `altijd` or `ronde`"},
      {R"({"bereik":"RONDE"})", "unknown variant `RONDE`, expected `altijd` or `ronde`"},
      {R"({"bereik":" ronde"})", "unknown variant ` ronde`, expected `altijd` or `ronde`"},
      {R"({"bereik":"altijd "})", "unknown variant `altijd `, expected `altijd` or `ronde`"},
      {R"({"bereik":""})", "unknown variant ``, expected `altijd` or `ronde`"},
      {R"({"bereik":null})", "invalid type: null, expected string or map"},
      {R"({"bereik":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"bereik":["ronde"]})", "invalid type: sequence, expected string or map"},
      {R"({"bereik":{}})", "invalid value: map, expected map with a single key"},
      {R"({"bereik":{"ronde":null,"altijd":null}})", "invalid value: map, expected map with a single key"},
      {R"({"bereik":{"Ronde":null}})", "unknown variant `Ronde`, expected `altijd` or `ronde`"},
      {R"({"bereik":{"ronde":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"bereik":{"ronde":"ronde"}})", "invalid type: string \"ronde\", expected unit"},
  };
  for (const auto& g : gevallen) {
    Toestand t = in_lage(Lage::ronde_voorbij);
    OpdrachtOpstelling o(std::move(t));
    EXPECT_EQ(o.roep("zet_bereik", g.argumenten), nee(kBereikFout + g.fout)) << g.argumenten;
    EXPECT_EQ(o.staat().phase, Fase::burning) << g.argumenten;  // no time step
    EXPECT_TRUE(o.uitzendingen("beeld").empty()) << g.argumenten;
    EXPECT_EQ(o.toestand().voorkeuren.bereik, Bereik::altijd) << g.argumenten;
  }
}

}  // namespace
}  // namespace torvel
