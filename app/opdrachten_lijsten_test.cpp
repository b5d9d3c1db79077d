#include "app/opdrachten_lijsten.h"

#include <functional>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "app/lage_testhulp.h"
#include "app/opdracht_testhulp.h"
#include "kern/catalogus.h"
#include "kern/siteregister.h"
#include "kern/tekst.h"
#include "kern/testhulp.h"
#include "kern/vuurgrenzen.h"

namespace torvel {
namespace {

using proef::kNu;
using proef::in_lage;
using proef::Lage;
using proef::nee;
using proef::ok;
using proef::OpdrachtOpstelling;
using proef::Reactie;

using Apps = std::vector<AppRef>;
using Sites = std::vector<std::string>;

const Reactie kRondezin = nee("Tijdens een ronde blijft je slot zoals het is.");
const Reactie kKluiszin = nee("De kluis is dicht. Aanpassen kan tijdens een openingstijd.");
const Reactie kGeenSite = nee("Dat is geen website. Probeer iets als youtube.com.");

Bureaublad begin() {
  Bureaublad b;
  b.sites = {"youtube.com", "nu.nl", "youtube.com/shorts"};
  b.appsWindows = {{"Discord.exe", "Discord"}, {"spel.exe", "Spel"}, {"DISCORD.EXE", "Discord 2"}};
  b.appsMacos = {{"com.hnc.Discord", "Discord"}};
  return b;
}

TEST(Blokkeerlijsten, OpdrachtenPerLage) {
  struct Geval {
    const char* opdracht;
    const char* argumenten;
    Lage lage;
    Reactie antwoord;
    Sites sites;  // afterwards
    Apps apps;
  };
  const Bureaublad b = begin();
  const Apps zonder_discord = {{"spel.exe", "Spel"}};
  const Geval gevallen[] = {
      // Adding: also during a round and with the vault closed.
      {"app_erbij", R"({"id":"discord.EXE","naam":"Anders"})", Lage::vrij, ok(), b.sites, b.appsWindows},
      {"app_erbij", R"({"naam":"Steam","id":"steam.exe"})", Lage::ronde, ok(), b.sites,
       {b.appsWindows[0], b.appsWindows[1], b.appsWindows[2], {"steam.exe", "Steam"}}},
      {"app_erbij", R"({"id":"","naam":""})", Lage::kluis_dicht, ok(), b.sites,
       {b.appsWindows[0], b.appsWindows[1], b.appsWindows[2], {"", ""}}},
      {"sites_erbij", R"({"invoer":["https://www.Reddit.com/","geen site","reddit.com"]})", Lage::ronde,
       ok(R"(["reddit.com","reddit.com"])"), {"youtube.com", "nu.nl", "youtube.com/shorts", "reddit.com"}, b.appsWindows},
      {"sites_erbij", R"({"invoer":["NU.nl/","amazon.nl","amazon.com","amazon.de"]})", Lage::kluis_dicht,
       ok(R"(["nu.nl","amazon.nl","amazon.com","amazon.de"])"),
       {"youtube.com", "nu.nl", "youtube.com/shorts", "amazon.nl", "amazon.com", "amazon.de"}, b.appsWindows},
      // An international name is kept as typed, alone and beside others.
      {"sites_erbij", R"({"invoer":["bücher.de"]})", Lage::vrij, ok(R"(["bücher.de"])"),
       {"youtube.com", "nu.nl", "youtube.com/shorts", "bücher.de"}, b.appsWindows},
      {"sites_erbij", R"({"invoer":["https://www.MÜNCHEN.de/","nos.nl"]})", Lage::ronde,
       ok(R"(["münchen.de","nos.nl"])"), {"youtube.com", "nu.nl", "youtube.com/shorts", "münchen.de", "nos.nl"},
       b.appsWindows},
      // Spellings the name mapping makes equal are one rule, written in its readable form.
      {"sites_erbij", R"({"invoer":["MÜNCHEN.de","münchen.de","xn--mnchen-3ya.de"]})", Lage::vrij,
       ok(R"(["münchen.de","münchen.de","münchen.de"])"), {"youtube.com", "nu.nl", "youtube.com/shorts", "münchen.de"},
       b.appsWindows},
      {"sites_erbij", R"({"invoer":["ｙｏｕｔｕｂｅ.com","ｗｗｗ.youtube.com/shorts/"]})", Lage::vrij,
       ok(R"(["youtube.com","youtube.com/shorts"])"), b.sites, b.appsWindows},
      // A full stop or a "www." of any width is the ASCII one.
      {"sites_erbij", R"({"invoer":["example.org。","ｗｗｗ.example.net","münchen.de．"]})", Lage::vrij,
       ok(R"(["example.org","example.net","münchen.de"])"),
       {"youtube.com", "nu.nl", "youtube.com/shorts", "example.org", "example.net", "münchen.de"}, b.appsWindows},
      // The rule is what its answer says: every leading "www." goes, so the same site adds nothing.
      {"sites_erbij", R"({"invoer":["www.www.example.org","example.org","https://www.www.www.example.org/"]})",
       Lage::vrij, ok(R"(["example.org","example.org","example.org"])"),
       {"youtube.com", "nu.nl", "youtube.com/shorts", "example.org"}, b.appsWindows},
      // An IPv4 rule in the dotted decimals the browser shows.
      {"sites_erbij", R"({"invoer":["0x7f.0.0.1","127.1","010.0.0.1","10.0.258","192.168.001.010","0300.0250.0.1","10.1"]})",
       Lage::vrij, ok(R"(["127.0.0.1","127.0.0.1","8.0.0.1","10.0.1.2","192.168.1.8","192.168.0.1","10.0.0.1"])"),
       {"youtube.com", "nu.nl", "youtube.com/shorts", "127.0.0.1", "8.0.0.1", "10.0.1.2", "192.168.1.8", "192.168.0.1",
        "10.0.0.1"},
       b.appsWindows},
      // A name of ASCII alone is loaded as it stands, an "xn--" label the mapping refuses too.
      {"sites_erbij", R"({"invoer":["xn--zz.de","exa＿mple.org"]})", Lage::vrij, ok(R"(["xn--zz.de","exa_mple.org"])"),
       {"youtube.com", "nu.nl", "youtube.com/shorts", "xn--zz.de", "exa_mple.org"}, b.appsWindows},
      // Removing: the gate first, whatever the list holds.
      {"app_weg", R"({"id":"DISCORD.exe"})", Lage::vrij, ok(), b.sites, zonder_discord},
      {"app_weg", R"({"id":"discörd.exe"})", Lage::vrij, ok(), b.sites, b.appsWindows},
      {"app_weg", R"({"id":"discord.exe"})", Lage::ronde, kRondezin, b.sites, b.appsWindows},
      {"app_weg", R"({"id":"niets.exe"})", Lage::ronde, kRondezin, b.sites, b.appsWindows},
      {"app_weg", R"({"id":"discord.exe"})", Lage::kluis_dicht, kKluiszin, b.sites, b.appsWindows},
      {"app_weg", R"({"id":"discord.exe"})", Lage::ronde_voorbij, ok(), b.sites, zonder_discord},
      {"sites_weg", R"({"sites":["youtube.com","elders.nl","youtube.com"]})", Lage::kluis_open, ok(),
       {"nu.nl", "youtube.com/shorts"}, b.appsWindows},
      {"sites_weg", R"({"sites":["YOUTUBE.COM","www.nu.nl","nu.nl/"]})", Lage::vrij, ok(), b.sites, b.appsWindows},
      {"sites_weg", R"({"sites":[]})", Lage::vrij, ok(), b.sites, b.appsWindows},
      {"sites_weg", R"({"sites":[]})", Lage::ronde, kRondezin, b.sites, b.appsWindows},
      {"sites_weg", R"({"sites":["nu.nl"]})", Lage::kluis_dicht, kKluiszin, b.sites, b.appsWindows},
  };
  for (const auto& g : gevallen) {
    Toestand t = in_lage(g.lage);
    t.bureaublad = b;
    OpdrachtOpstelling o(std::move(t));
    EXPECT_EQ(o.roep(g.opdracht, g.argumenten), g.antwoord) << g.opdracht << " " << g.argumenten;
    const Toestand na = o.toestand();
    EXPECT_EQ(na.bureaublad.sites, g.sites) << g.opdracht << " " << g.argumenten;
    EXPECT_EQ(na.bureaublad.appsWindows, g.apps) << g.opdracht << " " << g.argumenten;
    EXPECT_EQ(na.bureaublad.appsMacos, b.appsMacos) << g.opdracht << " " << g.argumenten;
    // The frame's tail runs after a refusal too; none of them speaks (the ended round does).
    EXPECT_FALSE(o.uitzendingen("beeld").empty()) << g.opdracht << " " << g.argumenten;
    EXPECT_EQ(o.uitzendingen("bericht").size(), g.lage == Lage::ronde_voorbij ? 1u : 0u)
        << g.opdracht << " " << g.argumenten;
    EXPECT_TRUE(na.kern.nieuweFeiten.empty()) << g.opdracht << " " << g.argumenten;
  }
}

// What a group keeps never limits the user's own lock: a list at, past or far past it takes every
// site and app added, in a group and outside one. In a group the list then stays on this computer,
// and every snapshot says so for as long as it lasts.
TEST(Blokkeerlijsten, WatEenVuurBewaartWeigertNietsDatJeToevoegt) {
  const std::size_t grens = vuurgrens::register_grens("bureaublad")->grootte;
  Bureaublad honderdduizend;
  for (int i = 0; i < 100'000; ++i) honderdduizend.sites.push_back(tekst("voorbeeld{}.nl", i));
  for (int i = 0; i < 5'000; ++i) {
    honderdduizend.appsWindows.push_back({tekst("app{}.exe", i), tekst("C:\\Program Files\\App {}\\app{}.exe", i, i)});
  }
  struct Geval {
    const char* wat;
    Bureaublad voor;
    const char* opdracht;
    const char* argumenten;
    Reactie antwoord;
    std::size_t erbij;  // entries added
  };
  const Geval gevallen[] = {
      {"a site that takes the list past the bound", test::blad_van(grens - 6), "sites_erbij",
       R"({"invoer":["a.nl"]})", ok(R"(["a.nl"])"), 1},
      {"a pasted list of which some fit", test::blad_van(grens - 7), "sites_erbij", R"({"invoer":["a.nl","b.nl"]})",
       ok(R"(["a.nl","b.nl"])"), 2},
      {"an app past the bound", test::blad_van(grens + 100), "app_erbij", R"({"id":"steam.exe","naam":"Steam"})",
       ok(), 1},
      {"one more site beside 100,000 sites and 5,000 apps", honderdduizend, "sites_erbij",
       R"({"invoer":["afleiding.nl"]})", ok(R"(["afleiding.nl"])"), 1},
      {"one more app beside 100,000 sites and 5,000 apps", honderdduizend, "app_erbij",
       R"({"id":"steam.exe","naam":"Steam"})", ok(), 1},
  };
  for (const bool inVuur : {false, true}) {
    for (const auto& g : gevallen) {
      SCOPED_TRACE(tekst("{}{}", g.wat, inVuur ? ", in a group" : ""));
      Toestand t = in_lage(Lage::vrij);
      t.bureaublad = g.voor;
      if (inVuur) t.boek.koppeling = Koppeling{"vuur-1", "apparaat-1", "token"};
      OpdrachtOpstelling o(std::move(t));
      EXPECT_EQ(o.roep(g.opdracht, g.argumenten), g.antwoord);
      const Bureaublad na = o.toestand().bureaublad;
      EXPECT_EQ(na.sites.size() + na.appsWindows.size(), g.voor.sites.size() + g.voor.appsWindows.size() + g.erbij);
      const Json beeld = Json::parse(o.uitzendingen("beeld").back());
      EXPECT_EQ(beeld["sync"]["blijftHier"], inVuur ? Json::array({"bureaublad"}) : Json::array());
    }
  }
}

// Refusals before the lock: no time step, nothing published, the lists untouched.
TEST(Blokkeerlijsten, WeigeringenVoorHetSlot) {
  struct Geval {
    const char* opdracht;
    const char* argumenten;
    Reactie antwoord;
  };
  const Geval gevallen[] = {
      {"sites_erbij", R"({"invoer":[]})", kGeenSite},
      {"sites_erbij", R"({"invoer":["  ","geen site","localhost:8080","mailto:a@b.nl","ftp://x.nl","bü cher.de"]})",
       kGeenSite},
      // Names that would lock nothing: nothing left once mapped and tidied, or refused by the mapping.
      {"sites_erbij", R"({"invoer":["。","ｗｗｗ。","。example.org","example｡","a\u200db.com","xn--zz.bücher.de"]})",
       kGeenSite},
      // A name no browser loads as a host, or that names no site anyone means.
      {"sites_erbij", R"({"invoer":["1.2.3.256","example.123","http://1.2.3.4.5/","*.example.org","a!b.example.org"]})",
       kGeenSite},
      {"sites_erbij", R"({"invoer":"youtube.com"})",
       nee("invalid args `invoer` for command `sites_erbij`: invalid type: string \"youtube.com\", expected a sequence "
           "at line 1 column 23")},
      {"sites_erbij", R"({"invoer":["youtube.com",5]})",
       nee("invalid args `invoer` for command `sites_erbij`: invalid type: integer `5`, expected a string at line 1 "
           "column 26")},
      {"sites_weg", "{}", nee("invalid args `sites` for command `sites_weg`: command sites_weg missing required key sites")},
      {"app_weg", R"({"id":null})",
       nee("invalid args `id` for command `app_weg`: invalid type: null, expected a string at line 1 column 10")},
      {"app_erbij", R"({"id":"x.exe"})",
       nee("invalid args `naam` for command `app_erbij`: command app_erbij missing required key naam")},
      {"app_erbij", R"({"naam":5})", nee("invalid args `id` for command `app_erbij`: command app_erbij missing required key id")},
  };
  // A name far longer than any host, refused before it is mapped: 100,000 combining marks out of
  // order cost seconds in the mapping.
  std::string lang = "a";
  for (int i = 0; i < 50'000; ++i) lang += "\u0315\u0300";
  const std::string lange_naam = json_tekst(Json{{"invoer", {lang + ".example.org", std::string(1'001, 'a') + ".nl"}}});
  std::vector<Geval> alle(std::begin(gevallen), std::end(gevallen));
  alle.push_back({"sites_erbij", lange_naam.c_str(), kGeenSite});
  for (const auto& g : alle) {
    Toestand t = in_lage(Lage::ronde_voorbij);
    t.bureaublad = begin();
    OpdrachtOpstelling o(std::move(t));
    // Holding the lock proves that these replies never wait for it.
    const Reactie antwoord = o.gedeeld().lees([&](const Toestand&, Tijd) { return o.roep(g.opdracht, g.argumenten); });
    EXPECT_EQ(antwoord, g.antwoord) << g.opdracht << " " << g.argumenten;
    const Toestand na = o.toestand();
    EXPECT_EQ(na.bureaublad, begin()) << g.opdracht << " " << g.argumenten;
    EXPECT_EQ(na.kern.staat.phase, Fase::burning) << g.opdracht << " " << g.argumenten;
    EXPECT_TRUE(o.uitzendingen("beeld").empty()) << g.opdracht << " " << g.argumenten;
  }
}

// An app past what the picker can offer (a path or name thousands of times longer than any) is
// refused before the lock and leaves the lists as they were; one at the bounds is taken.
TEST(Blokkeerlijsten, AppVerVoorbijWatDeKiezerBiedt) {
  struct Geval {
    const char* wat;
    std::size_t id;  // lengths
    std::size_t naam;
    bool genomen;
  };
  const Geval gevallen[] = {
      {"an id and a name at the bound", opdrachten::kAppTekstMax, opdrachten::kAppTekstMax, true},
      {"an id one past the bound", opdrachten::kAppTekstMax + 1, 5, false},
      {"a name one past the bound", 9, opdrachten::kAppTekstMax + 1, false},
      {"a name of 300,000", 9, 300'000, false},
      {"an id of 900,000", 900'000, 5, false},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Toestand t;
    t.bureaublad = begin();
    OpdrachtOpstelling o(std::move(t));
    const AppRef app{std::string(g.id, 'p'), std::string(g.naam, 'n')};
    const Reactie antwoord = o.roep("app_erbij", json_tekst(Json{{"id", app.id}, {"naam", app.naam}}));
    EXPECT_EQ(antwoord, g.genomen ? ok() : nee(std::string(opdrachten::kAppTeLang)));
    Bureaublad verwacht = begin();
    if (g.genomen) verwacht.appsWindows.push_back(app);
    EXPECT_EQ(o.toestand().bureaublad, verwacht);
    EXPECT_EQ(o.uitzendingen("beeld").empty(), !g.genomen);
  }
}

// A list from an earlier version holds one site in several spellings: adding it again answers
// the entry that holds it, and removing one spelling opens the site.
TEST(Blokkeerlijsten, EenSiteInOudeSpellingen) {
  Toestand t;
  t.bureaublad.sites = {"mÜnchen.de", "nu.nl", "xn--mnchen-3ya.de", "münchen.de/x"};
  OpdrachtOpstelling o(std::move(t));
  EXPECT_EQ(o.roep("sites_erbij", R"({"invoer":["münchen.de"]})"), ok(R"(["mÜnchen.de"])"));
  EXPECT_EQ(o.toestand().bureaublad.sites, (Sites{"mÜnchen.de", "nu.nl", "xn--mnchen-3ya.de", "münchen.de/x"}));
  EXPECT_EQ(o.roep("sites_weg", R"({"sites":["xn--mnchen-3ya.de"]})"), ok());
  EXPECT_EQ(o.toestand().bureaublad.sites, (Sites{"nu.nl", "münchen.de/x"}));
}

// The YouTube tile adds "youtube.com"; an older state file holds it in full-width letters. That
// entry stands for the site, and is what the page removes.
TEST(Blokkeerlijsten, EenCatalogusRijInEenOudeSpelling) {
  Toestand t;
  t.bureaublad.sites = {"ｙｏｕｔｕｂｅ.com", "www.example.org"};
  OpdrachtOpstelling o(std::move(t));
  EXPECT_EQ(o.roep("sites_erbij", R"({"invoer":["youtube.com","example.org"]})"), ok(R"(["ｙｏｕｔｕｂｅ.com","www.example.org"])"));
  EXPECT_EQ(o.toestand().bureaublad.sites, (Sites{"ｙｏｕｔｕｂｅ.com", "www.example.org"}));
  const Json lijst = Json::parse(o.roep("sites_lijst").tekst);
  EXPECT_EQ(lijst["sites"], Json({"ｙｏｕｔｕｂｅ.com", "www.example.org"}));
  EXPECT_EQ(lijst["vormen"], Json({"youtube.com", "example.org"}));
  EXPECT_EQ(o.roep("sites_weg", R"({"sites":["ｙｏｕｔｕｂｅ.com"]})"), ok());
  EXPECT_EQ(o.toestand().bureaublad.sites, (Sites{"www.example.org"}));
}

// Typing "YouTube.com/Shorts" stores that path as typed; the lock holds it in any case, and so do
// the tiles: the Shorts tile is on, pressing it adds nothing, removing the entry leaves no case
// of it. The list's forms follow every change of the list.
TEST(Blokkeerlijsten, EenPadInElkeCase) {
  OpdrachtOpstelling o;
  EXPECT_EQ(o.roep("sites_erbij", R"({"invoer":["YouTube.com/Shorts","ｅｉｇｅｎ.nl"]})"), ok(R"(["youtube.com/Shorts","eigen.nl"])"));
  const auto vormen = [&] { return Json::parse(o.roep("sites_lijst").tekst)["vormen"]; };
  EXPECT_EQ(vormen(), Json({"youtube.com/shorts", "eigen.nl"}));
  EXPECT_EQ(o.roep("sites_erbij", R"({"invoer":["youtube.com/shorts","youtube.com"]})"), ok(R"(["youtube.com/Shorts","youtube.com"])"));
  EXPECT_EQ(o.toestand().bureaublad.sites, (Sites{"youtube.com/Shorts", "eigen.nl", "youtube.com"}));
  EXPECT_EQ(vormen(), Json({"youtube.com/shorts", "eigen.nl", "youtube.com"}));
  EXPECT_EQ(o.roep("sites_weg", R"({"sites":["youtube.com/Shorts"]})"), ok());
  EXPECT_EQ(vormen(), Json({"eigen.nl", "youtube.com"}));
  o.gedeeld().schrijf([](Toestand& t, Tijd) { t.bureaublad.sites = {"EIGEN.nl/A", "eigen.nl", "www.eigen.nl"}; });
  EXPECT_EQ(vormen(), Json({"eigen.nl/a", "eigen.nl", "eigen.nl"}));
}

TEST(Blokkeerlijsten, CatalogusRijAanEnUit) {
  OpdrachtOpstelling o;
  const CatalogusRij& amazon = catalogus()[33];
  const Json domeinen(std::vector<std::string>(amazon.domeinen.begin(), amazon.domeinen.end()));
  EXPECT_EQ(o.roep("sites_erbij", json_tekst(Json{{"invoer", domeinen}})), ok(json_tekst(domeinen)));
  EXPECT_EQ(o.toestand().bureaublad.sites, (Sites{"amazon.nl", "amazon.com", "amazon.de"}));
  EXPECT_EQ(o.roep("sites_weg", json_tekst(Json{{"sites", domeinen}})), ok());
  EXPECT_TRUE(o.toestand().bureaublad.sites.empty());
}

TEST(SiteCatalogus, ZonderSlotEnOngeachtDeLage) {
  for (Lage lage : {Lage::vrij, Lage::ronde, Lage::kluis_dicht}) {
    OpdrachtOpstelling o(in_lage(lage));
    const Reactie antwoord = o.gedeeld().lees([&](const Toestand&, Tijd) { return o.roep("site_catalogus"); });
    ASSERT_TRUE(antwoord.gelukt) << antwoord;
    EXPECT_EQ(antwoord.tekst, json_tekst(catalogus_json()));
    // Each row's members in the order naam, domeinen, groep.
    EXPECT_TRUE(antwoord.tekst.starts_with(R"([{"naam":"Instagram","domeinen":["instagram.com"],"groep":"sociaal"},)"))
        << antwoord.tekst.substr(0, 80);
    const Json rijen = Json::parse(antwoord.tekst);
    ASSERT_EQ(rijen.size(), 46u);
    EXPECT_EQ(rijen[18], Json::parse(R"({"naam":"Disney+","domeinen":["disneyplus.com"],"groep":"video"})"));
    EXPECT_TRUE(o.journaal().regels_van("venster.stuur_alle").empty());
  }
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

// What a page does with a change reply of sites_lijst: remove every entry equal to one of weg,
// then append erbij; the forms follow.
struct PaginaLijst {
  std::string versie;
  Sites sites;
  Sites vormen;
  void neem(const Json& antwoord) {
    if (antwoord.contains("sites")) {
      sites = antwoord["sites"].get<Sites>();
      vormen = antwoord["vormen"].get<Sites>();
    } else {
      EXPECT_EQ(antwoord["sinds"], versie);
      const auto weg = antwoord["weg"].get<std::set<std::string>>();
      Sites nieuw;
      Sites nieuweVormen;
      for (std::size_t i = 0; i < sites.size(); ++i) {
        if (weg.contains(sites[i])) continue;
        nieuw.push_back(sites[i]);
        nieuweVormen.push_back(vormen[i]);
      }
      for (const auto& s : antwoord["erbij"]) nieuw.push_back(s.get<std::string>());
      for (const auto& s : antwoord["erbijVormen"]) nieuweVormen.push_back(s.get<std::string>());
      sites = std::move(nieuw);
      vormen = std::move(nieuweVormen);
    }
    versie = antwoord["versie"].get<std::string>();
  }
};

Json sites_lijst(OpdrachtOpstelling& o, std::optional<std::string> sinds) {
  const Reactie antwoord = o.roep("sites_lijst", sinds ? json_tekst(Json{{"sinds", *sinds}}) : std::string("{}"));
  EXPECT_TRUE(antwoord.gelukt) << antwoord.tekst;
  return Json::parse(antwoord.tekst);
}

// A page that holds a version of the list gets the change since, as long as the program can tell
// it; every reply, applied, gives the list and forms the program holds, and the version the
// snapshot names.
TEST(SitesLijst, EenPaginaVolgtDeLijstMetWijzigingen) {
  Toestand t;
  t.bureaublad.sites = {"mÜnchen.de", "nu.nl", "xn--mnchen-3ya.de", "YouTube.com/Shorts"};
  OpdrachtOpstelling o(std::move(t));
  PaginaLijst pagina;
  const Json eerst = sites_lijst(o, std::nullopt);
  EXPECT_FALSE(eerst.contains("sinds"));
  pagina.neem(eerst);
  EXPECT_EQ(pagina.vormen, (Sites{"münchen.de", "nu.nl", "münchen.de", "youtube.com/shorts"}));

  struct Stap {
    const char* naam;
    std::function<void()> doe;
    bool wijziging;  // answered as a change, not whole
  };
  const auto roep = [&](const char* opdracht, const char* argumenten) {
    return [&o, opdracht, argumenten] { EXPECT_TRUE(o.roep(opdracht, argumenten).gelukt) << argumenten; };
  };
  const auto leg_over = [&](Sites sites) {
    return [&o, sites] { o.gedeeld().schrijf([&](Toestand& t, Tijd) { t.bureaublad.sites = sites; }); };
  };
  const Stap stappen[] = {
      {"nothing changed", [] {}, true},
      {"added", roep("sites_erbij", R"({"invoer":["a.nl","münchen.de","b.nl"]})"), true},
      {"another spelling removed", roep("sites_weg", R"({"sites":["xn--mnchen-3ya.de"]})"), true},
      {"removed and added again", [&] { roep("sites_weg", R"({"sites":["a.nl"]})")(); roep("sites_erbij", R"({"invoer":["a.nl"]})")(); }, true},
      {"another device appended", leg_over({"nu.nl", "YouTube.com/Shorts", "b.nl", "a.nl", "c.nl"}), true},
      {"another device reordered", leg_over({"c.nl", "nu.nl", "YouTube.com/Shorts", "b.nl", "a.nl"}), true},
      {"a repeat kept and removed", leg_over({"nu.nl", "c.nl", "YouTube.com/Shorts", "b.nl", "a.nl", "c.nl"}), true},
      {"a repeat kept and removed, the other removed", leg_over({"nu.nl", "YouTube.com/Shorts", "b.nl", "a.nl", "c.nl"}), false},
      {"after it, changes again", roep("sites_erbij", R"({"invoer":["d.nl"]})"), true},
  };
  for (const Stap& stap : stappen) {
    stap.doe();
    const Json antwoord = sites_lijst(o, pagina.versie);
    EXPECT_EQ(antwoord.contains("sinds"), stap.wijziging) << stap.naam;
    pagina.neem(antwoord);
    const Json geheel = sites_lijst(o, std::nullopt);
    EXPECT_EQ(pagina.sites, geheel["sites"].get<Sites>()) << stap.naam;
    EXPECT_EQ(pagina.vormen, geheel["vormen"].get<Sites>()) << stap.naam;
    EXPECT_EQ(pagina.versie, geheel["versie"]) << stap.naam;
    EXPECT_EQ(Json::parse(o.roep("beeld").tekst)["bureaublad"]["sitesVersie"], pagina.versie) << stap.naam;
    EXPECT_EQ(Json::parse(o.roep("beeld").tekst)["bureaublad"]["sitesAantal"], pagina.sites.size()) << stap.naam;
  }
  const Json nu = sites_lijst(o, pagina.versie);
  EXPECT_EQ(nu, (Json{{"versie", pagina.versie}, {"sinds", pagina.versie}, {"weg", Json::array()},
                      {"erbij", Json::array()}, {"erbijVormen", Json::array()}}));
}

// A version the program cannot tell the change since gets the list whole: one of another run (a
// page that outlived a restart), one not made yet, one past what the change record keeps, or no
// version at all.
TEST(SitesLijst, HeelAlsHetVerschilOnbekendIs) {
  OpdrachtOpstelling o;
  const std::string begin = sites_lijst(o, std::nullopt)["versie"];
  std::vector<std::string> invoer;
  for (std::size_t i = 0; i <= SiteRegister::kStandaardGrens; ++i) invoer.push_back(tekst("s{}.nl", i));
  ASSERT_TRUE(o.roep("sites_erbij", json_tekst(Json{{"invoer", invoer}})).gelukt);
  const std::string versie = sites_lijst(o, std::nullopt)["versie"];
  const std::string run = versie.substr(0, versie.find('-'));
  const std::string ander = std::string(run.size(), run[0] == '0' ? '1' : '0');
  for (const std::string& sinds : {ander + "-1", ander + versie.substr(run.size()), run + "-999", run + "-x",
                                   run + "-", std::string("bestaat niet"), begin}) {
    const Json antwoord = sites_lijst(o, sinds);
    EXPECT_FALSE(antwoord.contains("sinds")) << sinds;
    EXPECT_EQ(antwoord["sites"].size(), invoer.size()) << sinds;
    EXPECT_EQ(antwoord["versie"], versie) << sinds;
  }
  EXPECT_EQ(o.roep("sites_lijst", R"({"sinds":12})").gelukt, false);
  EXPECT_EQ(sites_lijst(o, versie)["erbij"], Json::array());
}

}  // namespace
}  // namespace torvel
