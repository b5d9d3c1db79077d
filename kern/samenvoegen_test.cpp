#include "kern/samenvoegen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kern/reken.h"
#include "kern/sectie.h"
#include "kern/syncverzoek.h"
#include "kern/tekst.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::heeft_leden;

// 12:00 in Amsterdam on Monday 2026-05-04.
const Tijd kNu = test::utc(2026, 5, 4, 10);
const std::string kVandaag = "2026-05-04";

Json js(std::string_view tekst) { return Json::parse(tekst); }

// One merge: a device "ik" in a group that had earlier answers, its local state, its book and the
// request that was answered, all given as JSON where the wire or the sections have a form.
struct Opzet {
  Boek boek;
  Staat staat;
  Bureaublad blad;
  SyncPakket pakket;

  Opzet() {
    boek.koppeling = Koppeling{"vuur", "ik", "geheim"};
    boek.laatsteSync = 1;
  }
  // Section name → local value, applied to the defaults.
  Opzet& lokaal(std::string_view secties) {
    const Json waarden = js(secties);
    for (const auto& [naam, w] : waarden.items()) pas_sectie_toe(naam, w, staat, blad);
    return *this;
  }
  // Register name → [w, v].
  Opzet& basis(std::string_view json) {
    const Json bases = js(json);
    for (const auto& [naam, b] : bases.items()) boek.basis[naam] = Basis{b[0], b[1]};
    return *this;
  }
  // The request carried the register's current section value.
  Opzet& stuur(const std::string& naam) {
    pakket.registers[naam] = *sectie_waarde(naam, staat, blad, kNu);
    return *this;
  }
  Samenvoeging voeg_samen(std::string_view antwoord, Tijd now = kNu) {
    const auto a = registerstand_uit_json(antwoord);
    EXPECT_TRUE(a) << a.fout();
    return voeg_antwoord_samen(boek, pakket, *a, staat, blad, test::amsterdam(), now, [] { return 0xabcULL; });
  }
  std::optional<Json> sectie(std::string_view naam) const { return sectie_waarde(naam, staat, blad, kNu); }
};

std::vector<std::string> ids(const std::vector<Feit>& feiten) {
  std::vector<std::string> uit;
  for (const Feit& f : feiten) uit.push_back(f.k);
  return uit;
}

TEST(Samenvoegen, AntwoordVanVoorEenGeplandeWisVerandertNiets) {
  Opzet o;
  o.boek.wisGepland = true;
  o.boek.wachtrij = {{.k = "r:1", .tg = 600}};
  o.pakket.feiten = {"r:1"};
  o.staat.tegoedSeconds = 0;
  const Opzet voor = o;
  const auto uit = o.voeg_samen(R"({"versie":9,"tijdperk":1,"totalen":{"tegoed":5000},
      "registers":{"config":{"w":{"focusMinuten":50},"v":9,"door":"ander"}}})");
  EXPECT_EQ(uit, (Samenvoeging{{}, true}));
  EXPECT_EQ(o.boek, voor.boek);
  EXPECT_EQ(o.staat, voor.staat);
}

TEST(Samenvoegen, WachtrijPerTijdperk) {
  struct Geval {
    const char* wat;
    bool eerderGesynct;
    std::int64_t antwoordTijdperk;
    bool wis;
    std::vector<std::string> verwacht;
  };
  // The request carried r:1 and s:2 at epoch 4; k:3 was queued after it was built.
  const Geval gevallen[] = {
      {"zelfde tijdperk: wat verstuurd is gaat eruit", true, 4, false, {"k:3"}},
      {"nieuw tijdperk na eerdere antwoorden: alles weg", true, 5, false, {}},
      {"nieuw tijdperk bij het eerste antwoord: de b:-feiten blijven", false, 5, false, {"b:ik", "r:1", "s:2", "k:3"}},
      {"eigen wis verstuurd: wat verstuurd is gaat eruit", true, 5, true, {"k:3"}},
  };
  for (const auto& g : gevallen) {
    Opzet o;
    o.boek.laatsteSync = g.eerderGesynct ? OptTijd{1} : std::nullopt;
    o.boek.wachtrij = {{.k = "b:ik", .tt = 3}, {.k = "r:1"}, {.k = "s:2"}, {.k = "k:3"}};
    o.pakket = SyncPakket{{"b:ik", "r:1", "s:2"}, {}, 4, g.wis};
    o.boek.wisGepland = g.wis;
    const auto uit = o.voeg_samen(
        tekst(R"({{"versie":8,"tijdperk":{},"apparaten":[{{"id":"ik","ik":true}}],"nu":77}})", g.antwoordTijdperk));
    EXPECT_EQ(ids(o.boek.wachtrij), g.verwacht) << g.wat;
    EXPECT_EQ(uit.meer, !g.verwacht.empty()) << g.wat;
    EXPECT_FALSE(o.boek.wisGepland) << g.wat;
    EXPECT_EQ(std::tie(o.boek.versie, o.boek.tijdperk, o.boek.laatsteSync),
              std::tuple(std::int64_t{8}, g.antwoordTijdperk, OptTijd{kNu}))
        << g.wat;
    EXPECT_EQ(o.boek.apparaten, (std::vector<Apparaat>{{.id = "ik", .ik = true}})) << g.wat;
    EXPECT_TRUE(o.boek.eersteSyncGedaan && !o.boek.inheems) << g.wat;
  }
}

TEST(Samenvoegen, NieuwTijdperkNeemtSessieScrollEnSleutelGeheel) {
  // Here the goal was celebrated today, an unlock runs and a key waits until 9000; all three changed
  // since the group last agreed. In the same epoch the section merges keep them; after a new epoch
  // begun elsewhere the group's values are taken whole.
  struct Geval {
    std::int64_t antwoordTijdperk;
    const char* sessie;
    std::string scroll;
    const char* sleutel;
  };
  const Geval gevallen[] = {
      {4, R"({"doelDag":"2026-05-04"})", tekst(R"({{"start":{}}})", kNu - 1000), R"({"vanaf":9000})"},
      {5, R"({"doelDag":"2026-05-01"})", R"({"start":null,"sessies":[]})", R"({"vanaf":2000})"},
  };
  for (const auto& g : gevallen) {
    Opzet o;
    o.lokaal(tekst(R"({{"sessie":{{"doelDag":"2026-05-04","reeks":5,"rondes":[10,20]}},
                       "scroll":{{"start":{},"einde":{}}},"sleutel":{{"vanaf":9000}}}})",
                   kNu - 1000, kNu + 100'000))
        .basis(R"({"sessie":[{"reeks":4},3],"scroll":[{},3],"sleutel":[{"vanaf":1000},3]})");
    o.pakket.tijdperk = 4;
    o.voeg_samen(tekst(R"({{"tijdperk":{},"registers":{{
        "sessie":{{"w":{{"fase":"atHearth","doelDag":"2026-05-01","reeks":1,"rondes":[10,20]}},"v":1,"door":"ander"}},
        "scroll":{{"w":{{"sessies":[]}},"v":1,"door":"ander"}},
        "sleutel":{{"w":{{"vanaf":2000}},"v":1,"door":"ander"}}}}}})",
                       g.antwoordTijdperk));
    EXPECT_TRUE(heeft_leden(o.sectie("sessie"), g.sessie)) << g.antwoordTijdperk;
    EXPECT_TRUE(heeft_leden(o.sectie("scroll"), g.scroll)) << g.antwoordTijdperk;
    EXPECT_TRUE(heeft_leden(o.sectie("sleutel"), g.sleutel)) << g.antwoordTijdperk;
    EXPECT_TRUE(o.boek.wachtrij.empty()) << g.antwoordTijdperk;
  }
}

TEST(Samenvoegen, RegisterVanDitApparaatZelf) {
  // Not sent, or sent and refused, and last written here: nothing is applied, the book learns.
  for (const bool verstuurd : {false, true}) {
    Opzet o;
    o.lokaal(R"({"config":{"focusMinuten":35}})");
    if (verstuurd) o.stuur("config");
    const auto uit = o.voeg_samen(tekst(R"({{"registers":{{"config":{{"w":{{"focusMinuten":50,"nieuw":[1]}},
                                                    "v":7,"door":"ik"}}}},"afgewezen":{}}})",
                                        verstuurd ? R"(["config"])" : "[]"));
    EXPECT_EQ(o.staat.config.focusMinutes, 35);
    EXPECT_TRUE(uit.wijzigingen.empty());
    EXPECT_TRUE(uit.meer) << "the local value differs from the group's";
    EXPECT_EQ(json_tekst(o.boek.ruw.at("config")), R"({"focusMinuten":50,"nieuw":[1]})");
    EXPECT_EQ(o.boek.basis.at("config").v, 7);
    EXPECT_TRUE(heeft_leden(o.boek.basis.at("config").w, R"({"focusMinuten":50,"kortePauze":5})"));
  }
}

TEST(Samenvoegen, VerstuurdEnAangenomen) {
  // Changed after the request was built: the local value stays and goes with the next request.
  Opzet o;
  o.lokaal(R"({"config":{"focusMinuten":30}})").basis(R"({"config":[{"focusMinuten":25},3]})").stuur("config");
  o.lokaal(R"({"config":{"focusMinuten":35}})");
  auto uit = o.voeg_samen(R"({"registers":{"config":{"w":{"focusMinuten":30},"v":4,"door":"ik"}}})");
  EXPECT_EQ(o.staat.config.focusMinutes, 35);
  EXPECT_EQ(uit, (Samenvoeging{{}, true}));
  EXPECT_TRUE(heeft_leden(o.boek.basis.at("config").w, R"({"focusMinuten":30})"));
  EXPECT_EQ(o.boek.basis.at("config").v, 4);

  // Unchanged: the group's value is taken, with what other programs added to it kept raw.
  Opzet p;
  p.lokaal(R"({"vangnet":{"uitVanaf":7000}})").stuur("vangnet");
  uit = p.voeg_samen(R"({"registers":{"vangnet":{"w":{"uitVanaf":7000,"reden":"x"},"v":4,"door":"ik"}}})");
  EXPECT_EQ(uit, (Samenvoeging{{}, false}));
  EXPECT_EQ(json_tekst(p.boek.ruw.at("vangnet")), R"({"reden":"x","uitVanaf":7000})");
  EXPECT_EQ(json_tekst(p.boek.basis.at("vangnet").w), R"({"uitVanaf":7000})");

  // Accepted but not returned: the base becomes what was sent; a known version stays.
  Opzet q;
  q.lokaal(R"({"sleutel":{"vanaf":5},"vangnet":{"uitVanaf":6}})").basis(R"({"sleutel":[{"vanaf":1},3]})");
  q.stuur("sleutel").stuur("vangnet");
  uit = q.voeg_samen(R"({"versie":5})");
  EXPECT_EQ(uit, (Samenvoeging{{}, false}));
  EXPECT_EQ(q.boek.basis.at("sleutel"), (Basis{js(R"({"vanaf":5})"), 3}));
  EXPECT_EQ(q.boek.basis.at("vangnet"), (Basis{js(R"({"uitVanaf":6})"), 0}));
}

TEST(Samenvoegen, SectiesDrieWegen) {
  struct Geval {
    const char* wat;
    const char* naam;
    const char* basis;  // nullptr: the group's value was never known here
    const char* lokaal;
    const char* ontvangen;
    const char* verwacht;
    bool geweigerd = false;  // sent with the request and refused
  };
  // Lock mode schema with the vault; the opening time decides whether the vault is closed at noon.
  const auto kluis = [](std::int64_t start, std::int64_t einde) {
    return tekst(R"("slotModus":"schema","uitweg":"kluis",)"
                 R"("tijdvakken":[{{"id":"t","dagen":[1,2,3,4,5,6,7],"start":{},"einde":{}}}])",
                 start, einde);
  };
  const std::string dichtBasis = tekst("{{{}}}", kluis(0, 60));
  const std::string dichtLokaal = tekst(R"({{{},"slotModus":"verdienen"}})", kluis(0, 60));
  const std::string openBasis = tekst("{{{}}}", kluis(600, 840));
  const std::string openLokaal = tekst(R"({{{},"slotModus":"verdienen"}})", kluis(600, 840));
  const Geval gevallen[] = {
      {"focus hier gewijzigd", "config", R"({"focusMinuten":25})", R"({"focusMinuten":30})", R"({"focusMinuten":40})",
       R"({"focusMinuten":30})"},
      {"focus elders gewijzigd", "config", R"({"focusMinuten":25})", "{}", R"({"focusMinuten":40})",
       R"({"focusMinuten":40})"},
      {"slotmodus hier gewijzigd, kluis ontvangen dicht", "config", dichtBasis.c_str(), dichtLokaal.c_str(),
       dichtBasis.c_str(), R"({"slotModus":"schema"})"},
      {"slotmodus hier gewijzigd, kluis ontvangen open", "config", openBasis.c_str(), openLokaal.c_str(),
       openBasis.c_str(), R"({"slotModus":"verdienen"})"},
      {"config zonder basis: ontvangen wint, vangnet blijft aan", "config", nullptr,
       R"({"focusMinuten":30,"vangnet":true})", R"({"focusMinuten":40,"vangnet":false})",
       R"({"focusMinuten":40,"vangnet":true})"},
      {"sites", "bureaublad", R"({"sites":["a","b"]})", R"({"sites":["a","c"]})", R"({"sites":["b","d","a"]})",
       R"({"sites":["d","a","c"]})"},
      {"apps op id, met de ontvangen naam", "bureaublad", R"({"apps":{"windows":[{"id":"x"},{"id":"y"}]}})",
       R"({"apps":{"windows":[["x","Oud"],["z","Z"]]}})", R"({"apps":{"windows":[["x","Nieuw"],["y","Y"]]}})",
       R"({"apps":{"macos":[],"windows":[{"id":"x","naam":"Nieuw"},{"id":"z","naam":"Z"}]}})"},
      {"bureaublad zonder basis: samen", "bureaublad", nullptr, R"({"sites":["c","a"]})", R"({"sites":["a","d"]})",
       R"({"sites":["a","d","c"]})"},
      {"sleutel: later ontvangen", "sleutel", nullptr, R"({"vanaf":1000})", R"({"vanaf":2000})", R"({"vanaf":2000})"},
      {"sleutel: niets ontvangen", "sleutel", nullptr, R"({"vanaf":3000})", "{}", R"({"vanaf":3000})"},
      {"sleutel hier ongewijzigd", "sleutel", R"({"vanaf":3000})", R"({"vanaf":3000})", R"({"vanaf":2000})",
       R"({"vanaf":2000})"},
      {"sleutel geweigerd, gelijk aan de basis: toch samengevoegd", "sleutel", R"({"vanaf":3000})", R"({"vanaf":3000})",
       R"({"vanaf":2000})", R"({"vanaf":3000})", true},
      {"vangnet zoals de basis", "vangnet", R"({"uitVanaf":7000})", R"({"uitVanaf":7000})", R"({"uitVanaf":8000})",
       R"({"uitVanaf":8000})", true},
      {"vangnet hier gewijzigd", "vangnet", R"({"uitVanaf":7000})", R"({"uitVanaf":9000})", R"({"uitVanaf":8000})",
       R"({"uitVanaf":9000})"},
      {"vangnet zonder basis", "vangnet", nullptr, R"({"uitVanaf":9000})", R"({"uitVanaf":8000})",
       R"({"uitVanaf":8000})"},
  };
  for (const auto& g : gevallen) {
    Opzet o;
    o.lokaal(tekst(R"({{"{}":{}}})", g.naam, g.lokaal));
    if (g.basis) o.basis(tekst(R"({{"{}":[{},3]}})", g.naam, g.basis));
    if (g.geweigerd) o.stuur(g.naam);
    const auto uit = o.voeg_samen(tekst(R"({{"registers":{{"{}":{{"w":{},"v":4,"door":"ander"}}}},"afgewezen":{}}})",
                                        g.naam, g.ontvangen, g.geweigerd ? tekst(R"(["{}"])", g.naam) : "[]"));
    EXPECT_TRUE(heeft_leden(o.sectie(g.naam), g.verwacht)) << g.wat;
    EXPECT_EQ(o.boek.basis.at(g.naam).v, 4) << g.wat;
    EXPECT_EQ(uit.meer, !zelfde_inhoud(*o.sectie(g.naam), o.boek.basis.at(g.naam).w)) << g.wat;
  }
}

TEST(Samenvoegen, VangnetUitOpDeKlokVanDeServer) {
  struct Geval {
    const char* wat;
    std::int64_t basisUitVanaf;
    std::int64_t nu;
    bool uit;
  };
  const Geval gevallen[] = {
      {"tijd gekomen", 5000, 5000, true},
      {"server zonder klok", 5000, 0, false},
      {"nog niet", 5000, 4999, false},
      {"de groep kent een andere tijd", 4000, 9000, false},
  };
  for (const auto& g : gevallen) {
    Opzet o;
    o.lokaal(R"({"config":{"vangnet":true},"vangnet":{"uitVanaf":5000}})")
        .basis(tekst(R"({{"vangnet":[{{"uitVanaf":{}}},2]}})", g.basisUitVanaf));
    const auto uit = o.voeg_samen(tekst(R"({{"nu":{}}})", g.nu));
    EXPECT_EQ(o.staat.config.vangnet, !g.uit) << g.wat;
    EXPECT_EQ(o.staat.vangnetUitVanaf, g.uit ? OptTijd{} : OptTijd{5000}) << g.wat;
    EXPECT_EQ(uit.meer, g.uit) << g.wat;
  }
}

TEST(Samenvoegen, ScrollSluitEenVervangenOntgrendeling) {
  const Tijd start = kNu - 180'000;
  // The received side is idle and does not know the unlock running here: only the lists join.
  Opzet idle;
  idle.lokaal(tekst(R"({{"scroll":{{"start":{},"einde":{},"sessies":[100]}}}})", start, kNu + 120'000))
      .basis(R"({"scroll":[{"sessies":[100]},2]})");
  auto uit = idle.voeg_samen(R"({"registers":{"scroll":{"w":{"start":null,"einde":null,"sessies":[100,200]},
                                 "v":3,"door":"ander"}}})");
  EXPECT_TRUE(heeft_leden(idle.sectie("scroll"),
                          tekst(R"({{"start":{},"einde":{},"sessies":[100,200,{}]}})", start, kNu + 120'000, start)));
  EXPECT_TRUE(idle.boek.wachtrij.empty());
  EXPECT_EQ(uit.wijzigingen, (std::vector<std::pair<std::string, std::string>>{{"scroll", "ander"}}));
  EXPECT_TRUE(uit.meer);

  // The received side runs another unlock: the one here closes with its 120 s left refunded.
  Opzet ander;
  ander.lokaal(tekst(R"({{"scroll":{{"start":{},"einde":{}}}}})", start, kNu + 120'000)).basis(R"({"scroll":[{},2]})");
  ander.boek.server.totalen.tegoed = 1000;
  uit = ander.voeg_samen(tekst(R"({{"totalen":{{"tegoed":1000}},"registers":{{"scroll":{{
                                    "w":{{"start":{},"einde":{}}},"v":3,"door":"ander"}}}}}})",
                               kNu - 1000, kNu + 299'000));
  EXPECT_EQ(ander.boek.wachtrij, (std::vector<Feit>{{.k = tekst("f:{}", start), .dag = kVandaag, .s = 3, .tg = 120}}));
  EXPECT_TRUE(heeft_leden(ander.sectie("scroll"), tekst(R"({{"start":{},"sessies":[{}]}})", kNu - 1000, kNu - 1000)));
  EXPECT_EQ(ander.staat.tegoedSeconds, 1120);
  EXPECT_TRUE(uit.meer);
}

// An unlock made elsewhere is taken as it comes, whatever the settings here or the group's as heard
// here say of the vault now: the device that made it judged it by its own lock when it began, and a
// vault that closed after that leaves it running, as it does everywhere. Nothing is booked for it here.
TEST(Samenvoegen, EenOntgrendelingVanEldersWordtGenomenOokAlsDeKluisHierDichtIs) {
  // Monday opening times, in minutes after midnight; it is Monday 12:00.
  const auto instellingen = [](const char* modus, const char* uitweg, int van, int tot) {
    return tekst(R"({{"slotModus":"{}","uitweg":"{}","tijdvakken":[{{"id":"w","dagen":[2],"start":{},"einde":{}}}]}})",
                 modus, uitweg, van, tot);
  };
  const std::string dicht = instellingen("schema", "kluis", 480, 540);
  const std::string open = instellingen("schema", "kluis", 660, 780);
  const std::string streng = instellingen("schema", "streng", 480, 540);
  const std::int64_t scrollV = 6;  // the version at which the group took the unlock
  struct Geval {
    const char* wat;
    std::string hier;
    std::optional<std::string> groep;  // the group's settings as last heard here
    std::int64_t groepV;               // and their version
    bool blijftHier;                   // the settings here stay on this device
  };
  const Geval gevallen[] = {
      {"vault closed here, none of the group's settings heard", dicht, std::nullopt, 0, false},
      {"vault open here in an opening time", open, std::nullopt, 0, false},
      {"a key under a strict way out", streng, std::nullopt, 0, false},
      {"the group's vault closed before it took the unlock", dicht, dicht, 5, false},
      {"the group's vault closed after it took the unlock", dicht, dicht, 7, false},
      {"a closed vault set here that the group has not heard", dicht, streng, 5, false},
      {"settings that stay here, the group's vault closed", streng, dicht, 5, true},
      {"settings that stay here, the group's vault open", streng, open, 5, true},
      {"settings that stay here close their own vault", dicht, streng, 5, true},
  };
  const Tijd start = kNu - 60'000;
  const std::string ontvangen = tekst(R"({{"registers":{{"scroll":{{"w":{{"start":{},"einde":{},"sessies":[{}]}},
                                       "v":{},"door":"ander"}}}}}})",
                                      start, kNu + 360'000, start, scrollV);
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Opzet o;
    o.lokaal(tekst(R"({{"config":{}}})", g.hier)).basis(R"({"scroll":[{},2]})");
    if (g.groep) o.boek.basis["config"] = Basis{js(*g.groep), g.groepV};
    if (g.blijftHier) o.boek.hierGebleven["config"] = js(g.hier);
    const Config hier = o.staat.config;
    o.voeg_samen(ontvangen);
    EXPECT_EQ(o.staat.scrollStartedAt, start);
    EXPECT_EQ(o.staat.scrollEndsAt, kNu + 360'000);
    EXPECT_EQ(o.staat.config, hier);
    EXPECT_TRUE(o.boek.wachtrij.empty());
  }
}

TEST(Samenvoegen, SessieTeltEenRondeDieDeGroepNietKent) {
  const Tijd wacht = kNu - 1'800'000;  // the round that waits at the hearth here
  const Tijd nieuw = kNu - 60'000;     // the round burning elsewhere
  const Feit rondeHier{.k = tekst("r:{}", wacht), .dag = kVandaag, .r = 1, .f = 25, .e = 10, .tg = 600, .tt = 1};
  struct Geval {
    const char* wat;
    std::string lokaal;
    std::string ontvangen;
    std::string verwacht;
    std::vector<Feit> feiten;
    bool basis = true;
  };
  const std::string wachtHier =
      tekst(R"({{"fase":"awaitingHearth","rondeStart":{},"reeks":7,"rondes":[1,{}]}})", wacht, wacht);
  const std::string brandtElders =
      tekst(R"({{"fase":"burning","rondeStart":{},"rondeEinde":{},"reeks":2,"rondes":[1,{}]}})", nieuw, kNu + 1'440'000,
            nieuw);
  const std::string wachtElders =
      tekst(R"({{"fase":"awaitingHearth","rondeStart":{},"reeks":2,"doelDag":"2026-05-03","rondes":[1]}})", nieuw);
  const std::string wachtEldersGezien =
      tekst(R"({{"fase":"awaitingHearth","rondeStart":{0},"reeks":2,"rondes":[1,{0}]}})", wacht);
  const Geval gevallen[] = {
      {"elders brandt een nieuwe ronde: de ronde hier telt, de nieuwe wordt genomen",
       wachtHier,
       brandtElders,
       tekst(R"({{"fase":"burning","rondeStart":{},"reeks":2}})", nieuw),
       {rondeHier}},
      {"zonder basis met eigen voortgang: de langste reeks blijft",
       wachtHier,
       brandtElders,
       R"({"fase":"burning","reeks":7})",
       {rondeHier},
       false},
      {"elders wacht een ronde die hier onbekend is: die telt hier, de lijsten gaan samen",
       R"({"rondes":[1,500]})",
       wachtElders,
       tekst(R"({{"fase":"atHearth","rondes":[1,500,{}],"doelDag":"2026-05-03"}})", nieuw),
       {{.k = tekst("r:{}", nieuw), .dag = kVandaag, .r = 1, .f = 25, .e = 10, .tg = 600, .tt = 1}}},
      {"elders al geteld: geen feit", wachtHier, wachtEldersGezien, R"({"fase":"awaitingHearth","reeks":2})", {}},
  };
  for (const auto& g : gevallen) {
    Opzet o;
    o.boek.inheems = true;
    o.lokaal(tekst(R"({{"sessie":{}}})", g.lokaal));
    if (g.basis) o.basis(R"({"sessie":[{"reeks":0},2]})");
    const auto uit =
        o.voeg_samen(tekst(R"({{"registers":{{"sessie":{{"w":{},"v":3,"door":"ander"}}}}}})", g.ontvangen));
    EXPECT_TRUE(heeft_leden(o.sectie("sessie"), g.verwacht)) << g.wat;
    EXPECT_EQ(o.boek.wachtrij, g.feiten) << g.wat;
    EXPECT_EQ(uit.wijzigingen, (std::vector<std::pair<std::string, std::string>>{{"sessie", "ander"}})) << g.wat;
  }
}

TEST(Samenvoegen, GroepscijfersMetDeWachtrij) {
  struct Geval {
    const char* wat;
    std::int64_t serverTegoed;
    std::int64_t serverRondes;
    std::vector<Feit> wachtrij;
    std::int64_t tegoed;
    std::int64_t rondes;
  };
  const Geval gevallen[] = {
      {"tegoed plus wat nog wacht", 600, 10, {{.k = "s:1", .tg = -300}, {.k = "f:2", .tg = 120, .tt = 1}}, 420, 11},
      {"tegoed niet onder 0, rondes wel", 100, 0, {{.k = "s:1", .tg = -300, .tt = -2}}, 0, -2},
      {"verzadigd", kI64Max, kI64Min, {{.k = "x:1", .tg = 5, .tt = -5}}, kI64Max, kI64Min},
  };
  for (const auto& g : gevallen) {
    Opzet o;
    o.boek.wachtrij = g.wachtrij;
    o.voeg_samen(tekst(R"({{"totalen":{{"tegoed":{},"rondes":{}}}}})", g.serverTegoed, g.serverRondes));
    EXPECT_EQ(o.staat.tegoedSeconds, g.tegoed) << g.wat;
    EXPECT_EQ(o.staat.totalRounds, g.rondes) << g.wat;
  }

  // Days: the service's, replaced or updated, plus the queued facts; empty days are left out.
  Opzet o;
  o.boek.server.dagen = {{"2026-05-01", {.rounds = 9}}, {"2026-05-02", {.rounds = 9}}};
  o.boek.wachtrij = {{.k = "r:1", .dag = "2026-05-03", .r = 1, .f = 25},
                     {.k = "d:2", .dag = "2026-05-04", .a = 1},
                     {.k = "x:3", .dag = "2026-05-05", .r = 1, .a = -1}};
  o.voeg_samen(R"({"dagen":{"2026-05-02":{"r":2},"2026-05-03":{"r":1,"f":25},"2026-05-04":{}}})");
  EXPECT_EQ(o.staat.stats, (std::map<std::string, DagStats>{{"2026-05-01", {.rounds = 9}},
                                                            {"2026-05-02", {.rounds = 2}},
                                                            {"2026-05-03", {.rounds = 2, .focusMinutes = 50}},
                                                            {"2026-05-04", {.aborted = 1}},
                                                            {"2026-05-05", {.rounds = 1, .aborted = -1}}}));
  o.voeg_samen(R"({"volledig":true,"dagen":{"2026-05-02":{"r":2},"2026-05-06":{}}})");
  EXPECT_EQ(o.boek.server.dagen.size(), 2u) << "a complete answer replaces the days";
  EXPECT_EQ(o.staat.stats, (std::map<std::string, DagStats>{{"2026-05-02", {.rounds = 2}},
                                                            {"2026-05-03", {.rounds = 1, .focusMinutes = 25}},
                                                            {"2026-05-04", {.aborted = 1}},
                                                            {"2026-05-05", {.rounds = 1, .aborted = -1}}}));
}

// A day key that is no date (a state file can hold one) is a day the group never keeps: this
// device's own figures for it stay, while a fact of it waits, after it was sent, and through
// complete answers; its queued fact is not counted twice.
TEST(Samenvoegen, EenDagDieHetVuurNietBewaartHoudtDeEigenCijfers) {
  Opzet o;
  o.staat.stats = {{"2025-02-29", {.rounds = 3}}, {"zomaar", {.rounds = 1, .focusMinutes = 25}},
                   {"2026-05-01", {.rounds = 7}}};
  o.boek.wachtrij = {{.k = "b:ik:2025-02-29", .dag = "2025-02-29", .r = 3},
                     {.k = "r:1", .dag = "zomaar", .r = 1, .f = 25},
                     {.k = "r:2", .dag = "2026-05-01", .r = 1}};
  const std::map<std::string, DagStats> eigen = {{"2025-02-29", {.rounds = 3}},
                                                 {"zomaar", {.rounds = 1, .focusMinutes = 25}}};
  auto verwacht = [&](int rondes) {
    auto m = eigen;
    m["2026-05-01"] = {.rounds = rondes};
    return m;
  };
  o.voeg_samen(R"({"volledig":true,"dagen":{"2026-05-01":{"r":6}}})");
  EXPECT_EQ(o.staat.stats, verwacht(7)) << "facts still queued";
  o.pakket.feiten = {"b:ik:2025-02-29", "r:1", "r:2"};
  o.voeg_samen(R"({"volledig":true,"dagen":{"2026-05-01":{"r":7}}})");
  EXPECT_TRUE(o.boek.wachtrij.empty());
  EXPECT_EQ(o.staat.stats, verwacht(7)) << "sent, and the group left those days out";
  o.pakket.feiten.clear();
  o.voeg_samen(R"({"volledig":true,"dagen":{"2026-05-01":{"r":8}}})");
  EXPECT_EQ(o.staat.stats, verwacht(8)) << "a later complete answer";
}

TEST(Samenvoegen, OntvangenOpeningstijdenBlijvenAllemaalEnGaanZoTerug) {
  Opzet o;
  o.voeg_samen(R"({"registers":{"config":{"w":{"focusMinuten":30,"slotModus":"schema",
      "uitweg":"kluis","tijdvakken":[{"id":"a","dagen":[2],"start":1500,"einde":2000},
      {"id":"b","dagen":[2],"start":480,"einde":700}]},"v":3,"door":"telefoon"}}})");
  const std::vector<Tijdvak> beide = {Tijdvak{"a", {2}, 1500, 2000}, Tijdvak{"b", {2}, 480, 700}};
  EXPECT_EQ(o.staat.config.tijdvakken, beide);
  EXPECT_EQ(o.staat.config.uitweg, Uitweg::kluis);
  EXPECT_EQ(o.staat.config.focusMinutes, 30);
  // A plain change here sends the group's opening times back whole.
  o.staat.config.focusMinutes = 45;
  const auto w = sectie_waarde("config", o.staat, o.blad, kNu);
  ASSERT_TRUE(w);
  EXPECT_EQ(tijdvakken_uit_json(w->at("tijdvakken")), beide);
}

// Settings past what a group keeps never went to the group, so what it sends must not replace them:
// all of them stay while the group's value was never known here (a group just made or joined),
// and every field changed here stays afterwards, also when the received settings close the vault.
// Settings that fit take the group's as before.
TEST(Samenvoegen, InstellingenDieHierBlijvenGaanNooitVerloren) {
  std::vector<Tijdvak> veel;
  for (int i = 0; i < 1200; ++i) veel.push_back(Tijdvak{tekst("{:036}", i), {1, 2, 3, 4, 5, 6, 7}, 600, 700});
  const auto maar = [](const std::function<void(Config&)>& zet) {
    Config c;
    zet(c);
    return c;
  };
  const auto sectie = [](const Config& c) {
    Staat s;
    s.config = c;
    return json_tekst(*sectie_waarde("config", s, Bureaublad{}, kNu));
  };
  const std::string standaard = sectie(Config{});
  // Schema with the vault, whose one opening time has passed by noon: closed.
  const std::string dicht = sectie(maar([](Config& c) {
    c.slotModus = SlotModus::schema, c.uitweg = Uitweg::kluis;
    c.tijdvakken = {Tijdvak{"t", {1, 2, 3, 4, 5, 6, 7}, 0, 60}};
  }));
  const Config hier = maar([&](Config& c) { c.focusMinutes = 120, c.tijdvakken = veel; });
  Config weinig = hier;
  weinig.tijdvakken.resize(3);
  struct Geval {
    const char* wat;
    Config lokaal;
    std::optional<std::string> basis;
    std::string ontvangen;
    Config verwacht;
  };
  const Geval gevallen[] = {
      {"the joiner's defaults in a new group", hier, std::nullopt, standaard, hier},
      {"the joiner's safety net on", hier, std::nullopt, sectie(maar([](Config& c) { c.vangnet = true; })),
       maar([&](Config& c) { c = hier, c.vangnet = true; })},
      {"a field changed elsewhere arrives", hier, standaard,
       sectie(maar([](Config& c) { c.focusMinutes = 40, c.shortBreakMinutes = 10; })),
       maar([&](Config& c) { c = hier, c.shortBreakMinutes = 10; })},
      {"received settings that close the vault", hier, standaard, dicht,
       maar([&](Config& c) { c = hier, c.slotModus = SlotModus::schema, c.uitweg = Uitweg::kluis; })},
      {"settings that fit take the group's", weinig, std::nullopt, standaard, Config{}},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Opzet o;
    o.staat.config = g.lokaal;
    if (g.basis) o.basis(tekst(R"({{"config":[{},3]}})", *g.basis));
    const auto uit =
        o.voeg_samen(tekst(R"({{"registers":{{"config":{{"w":{},"v":4,"door":"ander"}}}}}})", g.ontvangen));
    EXPECT_EQ(o.staat.config, g.verwacht);
    // The group's value is known from now on; a device whose settings differ asks again at once.
    EXPECT_TRUE(zelfde_inhoud(o.boek.basis.at("config").w, js(g.ontvangen)));
    EXPECT_EQ(o.boek.basis.at("config").v, 4);
    EXPECT_EQ(uit.meer, g.verwacht != Config{});
  }
}

// Opening times as the settings screen makes them, past what a group keeps of the settings: 10:00 to
// 11:40 every day, and the first 11:00 to 13:00, so that a vault of them is open at noon.
std::vector<Tijdvak> veel_openingstijden() {
  std::vector<Tijdvak> veel;
  for (int i = 0; i < 1200; ++i) veel.push_back(Tijdvak{tekst("{:036}", i), {1, 2, 3, 4, 5, 6, 7}, 600, 700});
  veel[0].startMinuut = 660;
  veel[0].eindMinuut = 780;
  return veel;
}

Json config_sectie(const Config& c) {
  Staat s;
  s.config = c;
  return *sectie_waarde("config", s, Bureaublad{}, kNu);
}

// Settings that stayed here and fit again join the group's as if it had just been received, with
// what they held when they began to stay as the base: a field the user left since takes the
// group's, so no later change made elsewhere is replaced by one that only stayed here; one changed
// since stays and goes out; while the group's settings close the vault its lock settings hold here.
TEST(Samenvoegen, InstellingenDieWeerPassenVoegenZichDrieWegsBijDieVanHetVuur) {
  const auto maar = [](Config c, const std::function<void(Config&)>& zet) {
    zet(c);
    return c;
  };
  // Before pairing: focus 120, earn 20, its own vault with 1,200 opening times, open at noon.
  const Config eigen = maar(Config{}, [](Config& c) {
    c.focusMinutes = 120, c.earnMinutes = 20, c.slotModus = SlotModus::schema, c.uitweg = Uitweg::kluis;
    c.tijdvakken = veel_openingstijden();
  });
  const auto bijgeknipt = [](Config c) {
    c.tijdvakken.resize(300);
    return c;
  };
  // The group's, set elsewhere after pairing: focus 40, and a vault whose one opening time has
  // passed by noon.
  const Config open = maar(Config{}, [](Config& c) { c.focusMinutes = 40; });
  const Config dicht = maar(open, [](Config& c) {
    c.slotModus = SlotModus::schema, c.uitweg = Uitweg::kluis, c.sleutelMinuten = 3;
    c.tijdvakken = {Tijdvak{"t", {7}, 0, 60}};
  });
  struct Geval {
    const char* wat;
    Config groep;
    std::function<void(Config&)> hierDaarna;  // what the user changes here while they stay
    std::optional<Config> verwacht;           // none: as they were
    WeerGedeeld weer;
    bool vangnetEerst = false;                // the safety net on here before they stayed
  };
  // What the trimmed settings become where the user changed nothing here since: the group's.
  const auto zoals_open = [&](const std::function<void(Config&)>& zet) {
    return maar(bijgeknipt(eigen), [&](Config& c) {
      c.focusMinutes = 40, c.earnMinutes = 10, c.slotModus = SlotModus::verdienen, c.uitweg = Uitweg::sommen;
      if (zet) zet(c);
    });
  };
  const Geval gevallen[] = {
      {"fields changed only before they stayed take the group's, the trim stays", open, {}, zoals_open({}),
       WeerGedeeld{true, false}},
      {"a field changed here after they stayed stays", open, [](Config& c) { c.focusMinutes = 90; },
       zoals_open([](Config& c) { c.focusMinutes = 90; }), WeerGedeeld{true, false}},
      {"a lock setting changed here after stays while the group's vault is open",
       maar(open, [](Config& c) { c.uitweg = Uitweg::streng; }), [](Config& c) { c.sleutelMinuten = 9; },
       zoals_open([](Config& c) { c.uitweg = Uitweg::streng, c.sleutelMinuten = 9; }), WeerGedeeld{true, false}},
      {"the group's vault closed: its four lock settings hold here though trimmed", dicht, {}, dicht,
       WeerGedeeld{true, true}},
      {"the group's vault closed: lock settings changed here after give way, the rest stays", dicht,
       [](Config& c) { c.sleutelMinuten = 9, c.uitweg = Uitweg::sommen, c.dailyGoal = 7; },
       maar(dicht, [](Config& c) { c.dailyGoal = 7; }), WeerGedeeld{true, true}},
      {"nothing differs from the group's but the trim",
       maar(eigen, [](Config& c) { c.tijdvakken.resize(100); }), {}, std::nullopt, WeerGedeeld{}},
      {"a safety net switched on here stays on", open, [](Config& c) { c.vangnet = true; },
       zoals_open([](Config& c) { c.vangnet = true; }), WeerGedeeld{true, false}},
      {"a safety net on before they stayed stays on, as when two devices meet", open, {},
       zoals_open([](Config& c) { c.vangnet = true; }), WeerGedeeld{true, false}, true},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Opzet o;
    o.staat.config = eigen;
    o.staat.config.vangnet = g.vangnetEerst;
    const Json begin = config_sectie(o.staat.config);
    o.basis(tekst(R"({{"config":[{},3]}})", json_tekst(config_sectie(g.groep))));
    const auto stand = [&] { return sectie_stand(o.boek, "config", o.staat, o.blad, kNu); };
    const auto volg = [&] { return volg_hier_gebleven(o.boek, o.staat, test::amsterdam(), kNu, stand()); };

    ASSERT_EQ(stand(), SectieStand::blijftHier);
    EXPECT_EQ(volg(), std::nullopt);
    if (g.hierDaarna) g.hierDaarna(o.staat.config);
    const Config gewijzigd = o.staat.config;
    // Still too large: the note of their start stays as it was, and so do they.
    EXPECT_EQ(volg(), std::nullopt);
    EXPECT_EQ(o.staat.config, gewijzigd);
    ASSERT_TRUE(o.boek.hierGebleven.contains("config"));
    EXPECT_TRUE(zelfde_inhoud(o.boek.hierGebleven.at("config"), begin));

    o.staat.config = bijgeknipt(o.staat.config);
    const Config lokaal = o.staat.config;
    EXPECT_EQ(volg(), g.weer);
    EXPECT_EQ(o.staat.config, g.verwacht.value_or(lokaal));
    EXPECT_TRUE(o.boek.hierGebleven.empty());
    // Merged once: the next look finds nothing to do.
    EXPECT_EQ(volg(), std::nullopt);
  }
}

// The note of settings that stay here is read as stored: a member of a newer program in it does not
// count as changed, one it lacks counts as unchanged, and a group that never held settings gets
// this device's as they are.
TEST(Samenvoegen, InstellingenDieWeerPassenZonderNotitieOfWaardeVanHetVuur) {
  Config eigen;
  eigen.focusMinutes = 120;
  eigen.tijdvakken = veel_openingstijden();
  Config bijgeknipt = eigen;
  bijgeknipt.tijdvakken.resize(300);
  Config groep;
  groep.focusMinutes = 40;
  groep.dailyGoal = 8;

  {
    SCOPED_TRACE("no group value");
    Opzet o;
    o.staat.config = bijgeknipt;
    o.boek.hierGebleven["config"] = config_sectie(eigen);
    EXPECT_EQ(volg_hier_gebleven(o.boek, o.staat, test::amsterdam(), kNu, SectieStand::teSturen), WeerGedeeld{});
    EXPECT_EQ(o.staat.config, bijgeknipt);
    EXPECT_TRUE(o.boek.hierGebleven.empty());
  }
  {
    SCOPED_TRACE("a note with a member of a newer program and without the daily goal");
    Opzet o;
    o.staat.config = bijgeknipt;
    o.staat.config.dailyGoal = 6;
    o.boek.basis["config"] = Basis{config_sectie(groep), 3};
    Json notitie = config_sectie(eigen);
    notitie["toekomst"] = Json::array({1, 2});
    notitie.erase("dagdoel");
    o.boek.hierGebleven["config"] = notitie;
    EXPECT_EQ(volg_hier_gebleven(o.boek, o.staat, test::amsterdam(), kNu, SectieStand::teSturen),
              (WeerGedeeld{true, false}));
    Config verwacht = groep;
    verwacht.tijdvakken = bijgeknipt.tijdvakken;
    EXPECT_EQ(o.staat.config, verwacht);
  }
  {
    SCOPED_TRACE("settings that fit and were never noted");
    Opzet o;
    o.staat.config = bijgeknipt;
    o.boek.basis["config"] = Basis{config_sectie(groep), 3};
    EXPECT_EQ(volg_hier_gebleven(o.boek, o.staat, test::amsterdam(), kNu, SectieStand::teSturen), std::nullopt);
    EXPECT_EQ(o.staat.config, bijgeknipt);
  }
}

// Block lists past what a group keeps need no note of their start: every answer merges them three
// ways against the group's value, so what only this device held counts as added here and what
// another device added or removed since arrives. Trimmed to fit, what goes out holds those later
// changes and this device's own that are left, nothing the group removed.
TEST(Samenvoegen, LijstenDieHierBlevenBrengenNaHetBijknippenGeenLatereWijzigingVanEldersTerug) {
  Opzet o;
  for (int i = 0; i < 30'000; ++i) o.blad.sites.push_back(tekst("a-eigen-site-{:05}.nl", i));
  o.blad.sites.push_back("gedeeld.nl");
  const auto antwoord = [](std::string_view sites, int v) {
    return tekst(R"({{"registers":{{"bureaublad":{{"w":{{"sites":{},"apps":{{"macos":[],"windows":[]}}}},"v":{},"door":"b"}}}}}})",
                 sites, v);
  };
  const auto stand = [&] { return sectie_stand(o.boek, "bureaublad", o.staat, o.blad, kNu); };

  // Pairing: nothing of the group known yet, so both lists together; they stay here.
  o.voeg_samen(antwoord(R"(["gedeeld.nl","b1.nl","weg.nl"])", 1));
  ASSERT_EQ(stand(), SectieStand::blijftHier);
  EXPECT_EQ(o.blad.sites.size(), 30'003u);
  // Another device adds one and removes two, one of which this device held before pairing.
  o.voeg_samen(antwoord(R"(["b1.nl","b2.nl"])", 2));
  ASSERT_EQ(stand(), SectieStand::blijftHier);
  EXPECT_EQ(o.blad.sites.size(), 30'002u);

  // Trimmed to this device's first hundred and what the group holds.
  std::erase_if(o.blad.sites, [](const std::string& s) { return s.starts_with("a-eigen-site-") && s >= "a-eigen-site-00100"; });
  ASSERT_EQ(stand(), SectieStand::teSturen);
  const SyncVerzoek verzoek = bouw_syncverzoek(o.boek, o.staat, o.blad, kNu, "1");
  const Json& sites = verzoek.pakket.registers.at("bureaublad").at("sites");
  ASSERT_EQ(sites.size(), 102u);
  std::vector<std::string> groep;
  for (const Json& site : sites) {
    if (!site.get<std::string>().starts_with("a-eigen-site-")) groep.push_back(site.get<std::string>());
  }
  EXPECT_EQ(groep, (std::vector<std::string>{"b1.nl", "b2.nl"}));
  EXPECT_TRUE(o.boek.hierGebleven.empty());
}

TEST(Samenvoegen, EenOntvangenKluisZonderLeesbareOpeningstijdValtHierTerugEenKeerPerWijziging) {
  const std::string kluis = R"({"slotModus":"schema","uitweg":"kluis","tijdvakken":[{"id":"w","dagen":"ma-vr"}]})";
  const std::string leesbaar = R"({"slotModus":"schema","uitweg":"kluis","tijdvakken":[{"id":"w","dagen":[2],
      "start":480,"einde":600}]})";
  auto antwoord = [](const std::string& w, int v, std::string_view door, bool volledig = false) {
    return tekst(R"({{"volledig":{},"registers":{{"config":{{"w":{},"v":{},"door":"{}"}}}}}})", volledig, w, v, door);
  };
  struct Stap {
    const char* wat;
    std::string antwoord;
    std::optional<std::string> terugVan;
  } stappen[] = {
      {"the telephone's vault cannot be opened here", antwoord(kluis, 3, "telefoon"), "telefoon"},
      {"the same register again in a complete answer", antwoord(kluis, 3, "telefoon", true), std::nullopt},
      {"a register this device wrote", antwoord(kluis, 4, "ik"), std::nullopt},
      {"a new change by another device", antwoord(kluis, 5, "tablet"), "tablet"},
      {"a vault with an opening time this program reads", antwoord(leesbaar, 6, "telefoon"), std::nullopt},
  };
  Opzet o;
  for (const Stap& s : stappen) {
    EXPECT_EQ(o.voeg_samen(s.antwoord).kluisTerugVan, s.terugVan) << s.wat;
    EXPECT_EQ(o.staat.config.slotModus, SlotModus::schema) << s.wat;
  }
  EXPECT_EQ(o.staat.config.uitweg, Uitweg::kluis);
}

TEST(Samenvoegen, RollenEnZonderKoppeling) {
  Opzet o;
  o.staat = Staat{.tegoedSeconds = 77, .totalRounds = 5, .stats = {{"2026-05-01", {.rounds = 1}}}};
  o.boek.koppeling.reset();
  const auto uit = o.voeg_samen(R"({"totalen":{"tegoed":600,"rondes":9},
      "registers":{"rollen":{"w":{"rollen":["haard","bureau"]},"v":6,"door":"telefoon"}}})");
  EXPECT_EQ(o.staat.knownRoles, (std::set<std::string>{"bureau", "haard"}));
  EXPECT_EQ(uit, Samenvoeging{});
  EXPECT_EQ(o.boek.basis.at("rollen"), (Basis{nullptr, 6}));
  EXPECT_EQ(std::tie(o.staat.tegoedSeconds, o.staat.totalRounds), std::tuple(std::int64_t{77}, std::int64_t{5}));
  EXPECT_EQ(o.staat.stats.size(), 1u);
  EXPECT_EQ(o.boek.server.totalen, (Totalen{600, 9}));
}

// The lock as it binds on a device: its own settings, except where they stay on it and the group's, as
// last heard, hold the vault closed now; then the group's four lock settings, and nothing else of the
// group's (its focus time, its safety net) nor of the device's own figures.
TEST(Samenvoegen, AlleenDeDichteKluisVanHetVuurBindtInstellingenDieHierBlijven) {
  // It is Monday 12:00. This device's own: earning credit, a safety net, focus 50.
  Config eigen;
  eigen.slotModus = SlotModus::verdienen;
  eigen.focusMinutes = 50;
  eigen.vangnet = true;
  eigen.tijdvakken = veel_openingstijden();
  const auto groep = [](Uitweg uitweg, int van, int tot) {
    Config c;
    c.slotModus = SlotModus::schema;
    c.uitweg = uitweg;
    c.sleutelMinuten = 9;
    c.tijdvakken = {Tijdvak{"g", {2}, van, tot}};
    return c;
  };
  const Config kluisDicht = groep(Uitweg::kluis, 480, 540);
  struct Geval {
    const char* wat;
    std::optional<Config> vanHetVuur;  // the group's settings as last heard here
    bool blijftHier;
    std::function<void(Staat&)> hier;  // on top of this device's own state
    bool bindt;
  };
  const auto niets = [](Staat&) {};
  const Geval gevallen[] = {
      {"the group's vault closed", kluisDicht, true, niets, true},
      {"the group's vault closed, a round burns here", kluisDicht, true,
       [](Staat& s) {
         s.phase = Fase::burning;
         s.roundEndsAt = kNu + 60'000;
       },
       true},
      {"the group's vault closed, an unlock runs here", kluisDicht, true,
       [](Staat& s) {
         s.scrollStartedAt = kNu - 60'000;
         s.scrollEndsAt = kNu + 60'000;
       },
       false},
      {"the group's vault in an opening time", groep(Uitweg::kluis, 660, 780), true, niets, false},
      {"the group's lock shut, a key by sums", groep(Uitweg::sommen, 480, 540), true, niets, false},
      {"the group's lock strict", groep(Uitweg::streng, 480, 540), true, niets, false},
      {"settings that fit the group", kluisDicht, false, niets, false},
      {"the group's settings not yet heard", std::nullopt, true, niets, false},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Boek boek;
    boek.koppeling = Koppeling{"vuur", "ik", "geheim"};
    if (g.vanHetVuur) boek.basis["config"] = Basis{config_sectie(*g.vanHetVuur), 3};
    if (g.blijftHier) boek.hierGebleven["config"] = config_sectie(eigen);
    Staat staat;
    staat.config = eigen;
    staat.tegoedSeconds = 600;
    staat.stats["2026-05-04"].sleutels = 2;
    g.hier(staat);

    const BindendSlot slot = bindend_slot(boek, staat, test::amsterdam(), kNu);
    EXPECT_EQ(slot.groepskluis(), g.bindt);
    if (!g.bindt) {
      EXPECT_EQ(&slot.staat(), &staat);
      continue;
    }
    Staat verwacht = staat;
    verwacht.config.slotModus = SlotModus::schema;
    verwacht.config.tijdvakken = kluisDicht.tijdvakken;
    verwacht.config.uitweg = Uitweg::kluis;
    verwacht.config.sleutelMinuten = 9;
    EXPECT_EQ(slot.staat(), verwacht);
    EXPECT_TRUE(kluis_dicht(slot.staat(), kNu, test::amsterdam()));
  }
  // Out of a group, nothing of a group binds.
  Boek los;
  los.basis["config"] = Basis{config_sectie(kluisDicht), 3};
  los.hierGebleven["config"] = config_sectie(eigen);
  Staat staat;
  staat.config = eigen;
  EXPECT_FALSE(bindend_slot(los, staat, test::amsterdam(), kNu).groepskluis());
}

}  // namespace
}  // namespace torvel
