/*
 * Tests how a sync request is built from a Boek, a Staat and a Bureaublad, and which sections the
 * group's size bounds let through. Each test fills a base (the last agreed value and version per
 * section), raw received members and a queue of facts, then checks the request body, its
 * SyncPakket and which sections stay here. The Ontvanger helper runs a server answer through
 * registerstand_uit_json and voeg_antwoord_samen, then reads back what the next request would
 * send. This shows that members this program cannot read go back as they came. The VuurGrenzen
 * tests check that counted sizes equal the written JSON text and that a section past its bound
 * stays while the rest goes.
 */
#include "kern/syncverzoek.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "kern/catalogus.h"
#include "kern/samenvoegen.h"
#include "kern/sectie.h"
#include "kern/tekst.h"
#include "kern/testhulp.h"
#include "kern/vuurgrenzen.h"

namespace torvel {
namespace {

using test::blad_van;
using test::heeft_leden;

// One fixed time passed to every call, so that section values, and the sizes counted from them,
// are the same in each run.
constexpr Tijd kVerzoekNu = 1'000'000;

// Returns the keys in insertion order, which an ordered_json keeps, so the tests check the order
// in which the body's members were written and not only that they are present.
std::vector<std::string> sleutels(const nlohmann::ordered_json& object) {
  std::vector<std::string> uit;
  for (const auto& [sleutel, waarde] : object.items()) uit.push_back(sleutel);
  return uit;
}

// Every base is taken from the current values, so only the sections changed below differ. The base
// versions are handed out as 11, 12, 13 and so on in kSecties order.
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
    boek.basis[std::string(naam)] = {*sectie_waarde(naam, staat, blad, kVerzoekNu), ++v};
  // The base's focus minutes (25) now differ from the 30 set above, so config counts as changed.
  boek.basis["config"].w["focusMinuten"] = 25;  // agreed before the change here
  // A section with no base always goes, and its "b" is 0.
  boek.basis.erase("bureaublad");               // never agreed
  // The raw config carries a member this program does not read, and it must come back in the sent
  // value. The raw bureaublad is an array and not an object, so the sent bureaublad gains no
  // members from it.
  boek.ruw["config"] = Json::parse(R"({"focusMinuten":25,"toekomst":[1]})");
  boek.ruw["bureaublad"] = Json::parse("[1]");

  // gewijzigde_secties lists config before bureaublad, while the body's registers below come out
  // as bureaublad before config.
  EXPECT_EQ(gewijzigde_secties(boek, staat, blad, kVerzoekNu), (std::vector<std::string_view>{"config", "bureaublad"}));
  const SyncVerzoek verzoek = bouw_syncverzoek(boek, staat, blad, kVerzoekNu, "1.2.3");
  const auto& l = verzoek.lichaam;
  // The body's members must appear in exactly this order.
  EXPECT_EQ(sleutels(l), (std::vector<std::string>{"versie", "tijdperk", "feiten", "registers", "wis", "appVersie"}));
  // Both queued facts fit in one request, so the whole queue is serialised unchanged.
  EXPECT_EQ(json_tekst(l["feiten"]), json_tekst(feiten_naar_json(boek.wachtrij)));
  EXPECT_EQ(sleutels(l["registers"]), (std::vector<std::string>{"bureaublad", "config"}));
  EXPECT_EQ(json_tekst(l["registers"]["bureaublad"]),
            R"({"w":{"apps":{"macos":[],"windows":[]},"sites":["a.nl"]},"b":0})");
  // 13 is the third version handed out above, so "b" carries the base's version of that section.
  EXPECT_EQ(l["registers"]["config"]["b"], 13);
  EXPECT_EQ(l["registers"]["config"]["w"]["focusMinuten"], 30);
  EXPECT_EQ(json_tekst(l["registers"]["config"]["w"]["toekomst"]), "[1]");
  // Version 7, epoch 2, wis true and app version "1.2.3" are concatenated as written JSON, giving
  // 72true"1.2.3".
  EXPECT_EQ(json_tekst(l["versie"]) + json_tekst(l["tijdperk"]) + json_tekst(l["wis"]) + json_tekst(l["appVersie"]),
            "72true\"1.2.3\"");

  // The pakket keeps the fact keys, the plain section values and the book's tijdperk (2) and
  // wisGepland (true). It does not keep the raw members, so the answer is later compared with what
  // this program itself produced.
  const SyncPakket verwacht{{"r:1", "s:2"},
                            {{"config", *sectie_waarde("config", staat, blad, kVerzoekNu)},
                             {"bureaublad", *sectie_waarde("bureaublad", staat, blad, kVerzoekNu)}},
                            2,
                            true};
  EXPECT_EQ(verzoek.pakket, verwacht) << "section values without the raw members";
}

TEST(SyncVerzoek, OpeningstijdenVanAndereApparatenGaanMeeTerug) {
  // Another device wrote three opening times: one with a member this program does not know, one
  // it reads, and one it cannot read at all.
  Boek boek = nieuw_boek();
  // Opening time "a" carries an extra member ("kleur"), "b" is read, and the one with a numeric id
  // is the one this program cannot read.
  boek.ruw["config"] = Json::parse(R"({"focusMinuten":25,"tijdvakken":[
      {"id":"a","dagen":[2],"start":480,"einde":600,"kleur":"rood"},
      {"id":"b","dagen":[3],"start":1500,"einde":60},
      {"id":7,"dagen":[4],"start":0,"einde":60}]})");
  Staat staat;
  Bureaublad blad;
  // Applies the raw value to the state as a merge would, so the state holds only the two opening
  // times it could read.
  pas_sectie_toe("config", boek.ruw["config"], staat, blad);
  // Here the first opening time gets a new end and the second is removed.
  ASSERT_EQ(staat.config.tijdvakken.size(), 2u);
  staat.config.tijdvakken[0].eindMinuut = 660;
  staat.config.tijdvakken.pop_back();
  // te_sturen_waarde lays the local section value over the raw received one. The edited "a" keeps
  // its "kleur", the removed "b" is gone, and the unreadable entry stays, after the readable ones.
  const Json w = te_sturen_waarde(boek, "config", *sectie_waarde("config", staat, blad, kVerzoekNu), staat, blad, kVerzoekNu);
  EXPECT_EQ(w["tijdvakken"], Json::parse(R"([{"id":"a","dagen":[2],"start":480,"einde":660,"kleur":"rood"},
      {"id":7,"dagen":[4],"start":0,"einde":60}])"));
}

// A device of the group ("ik") that received one register from another device ("telefoon").
struct Ontvanger {
  // A fresh book, state and lists for each receiver, so that cases never share a base or raw
  // members.
  Boek boek = nieuw_boek();
  Staat staat;
  Bureaublad blad;

  Ontvanger() {
    // The device id "ik" is the one the answers below use for "door" when the group returns this
    // device's own write.
    boek.koppeling = Koppeling{"vuur", "ik", "geheim"};
    // Marks the book as having synced once before any answer is merged.
    boek.laatsteSync = 1;
  }
  // Wraps one register, written by `door` at version v, in a full server answer. The answer goes
  // through the same JSON parser as a real one and is then merged, with the Amsterdam zone and a
  // random source that always returns 1. The default empty pakket means nothing was sent before
  // this answer.
  Samenvoeging ontvang(const std::string& naam, const Json& w, std::int64_t v = 3, const std::string& door = "telefoon",
                       const SyncPakket& pakket = {}) {
    const Json antwoord = {{"versie", v},   {"tijdperk", 0}, {"nu", kVerzoekNu},
                           {"totalen", Json::object()}, {"registers", {{naam, {{"w", w}, {"v", v}, {"door", door}}}}}};
    const auto stand = registerstand_uit_json(json_tekst(antwoord));
    EXPECT_TRUE(stand) << stand.fout();
    return voeg_antwoord_samen(boek, pakket, *stand, staat, blad, test::amsterdam(), kVerzoekNu, [] { return 1ULL; });
  }
  // The value that goes to the group for `naam` in the next request; null when it does not go.
  Json verstuurd(const std::string& naam) const {
    // Builds a whole request and looks only at the register's "w". A section absent from
    // "registers" is reported as JSON null.
    const SyncVerzoek verzoek = bouw_syncverzoek(boek, staat, blad, kVerzoekNu, "1");
    const auto& registers = verzoek.lichaam.at("registers");
    return registers.contains(naam) ? Json(registers.at(naam).at("w")) : Json();
  }
};

// A vault set on a device of another program version, with an opening time written in a form this
// program cannot read.
const Json kKluisVanElders = Json::parse(R"({"focusMinuten":25,"kortePauze":5,"langePauze":15,
    "verdienMinuten":10,"dagdoel":4,"strikt":false,"slotModus":"schema","uitweg":"kluis","sleutelMinuten":5,
    "vangnet":false,"tijdvakken":[{"id":"werk","dagen":[2,3,4,5,6],"start":"08:00","einde":"17:00"}]})");

// Each case receives a value from another device, checks that nothing goes back while it is
// unchanged here, then makes one local change. After that the value sent must include the listed
// members, taken from the received value wherever this program could not read or represent them.
TEST(SyncVerzoek, WatDezeGebruikerNietVeranderdeGaatTerugZoalsHetKwam) {
  const Json vakVanElders = kKluisVanElders.at("tijdvakken");
  auto met = [](Json w, std::string_view lid, Json waarde) {
    w[std::string(lid)] = std::move(waarde);
    return w;
  };
  struct Geval {
    const char* wat;
    std::string naam;
    Json ontvangen;
    std::function<void(Staat&, Bureaublad&)> hier;
    // heeft_leden only checks that these members are present with these values, so other members
    // may also be in the sent value.
    std::string verwacht;  // members of the value that goes back
  } gevallen[] = {
      {"only the daily goal changed here: the vault and its opening time stay the group's", "config",
       kKluisVanElders, [](Staat& s, Bureaublad&) { s.config.dailyGoal = 6; },
       tekst(R"({{"dagdoel":6,"uitweg":"kluis","slotModus":"schema","tijdvakken":{}}})", json_tekst(vakVanElders))},
      {"the way out chosen here goes", "config", kKluisVanElders,
       [](Staat& s, Bureaublad&) { s.config.uitweg = Uitweg::streng; }, R"({"uitweg":"streng","dagdoel":4})"},
      {"an opening time added here goes beside the one it cannot read, and the vault stays", "config",
       kKluisVanElders,
       [](Staat& s, Bureaublad&) { s.config.tijdvakken.push_back(Tijdvak{"eigen", {1}, 600, 660}); },
       tekst(R"({{"uitweg":"kluis","tijdvakken":[{{"id":"eigen","dagen":[1],"start":600,"einde":660}},{}]}})",
             json_tekst(vakVanElders[0]))},
      {"minutes beyond this program's limit stay the group's", "config",
       met(kKluisVanElders, "focusMinuten", 500), [](Staat& s, Bureaublad&) { s.config.dailyGoal = 6; },
       R"({"focusMinuten":500,"dagdoel":6})"},
      {"a lock mode this program does not know stays the group's", "config",
       met(kKluisVanElders, "slotModus", "rooster"), [](Staat& s, Bureaublad&) { s.config.dailyGoal = 6; },
       R"({"slotModus":"rooster","dagdoel":6})"},
      {"an opening time with a day this program does not know goes back as it came", "config",
       met(kKluisVanElders, "tijdvakken",
           Json::parse(R"([{"id":"a","dagen":[2,9],"start":480,"einde":600},{"id":"b","dagen":[3],"start":60,"einde":120}])")),
       [](Staat& s, Bureaublad&) { s.config.tijdvakken.at(1).eindMinuut = 180; },
       R"({"tijdvakken":[{"id":"a","dagen":[2,9],"start":480,"einde":600},{"id":"b","dagen":[3],"start":60,"einde":180}]})"},
      {"an app list this program cannot read stays the group's", "bureaublad",
       Json::parse(R"({"sites":["a.nl"],"apps":{"macos":[{"id":7,"naam":"Mail"}],"windows":[]}})"),
       [](Staat&, Bureaublad& b) { b.sites.push_back("b.nl"); },
       R"({"sites":["a.nl","b.nl"],"apps":{"macos":[{"id":7,"naam":"Mail"}],"windows":[]}})"},
      {"a Windows app added here leaves the macOS list it cannot read as it came", "bureaublad",
       Json::parse(R"({"sites":[],"apps":{"macos":[{"id":7,"naam":"Mail"}],"windows":[],"linux":["x"]}})"),
       [](Staat&, Bureaublad& b) { b.appsWindows.push_back({"code.exe", "Code"}); },
       R"({"apps":{"macos":[{"id":7,"naam":"Mail"}],"windows":[{"id":"code.exe","naam":"Code"}],"linux":["x"]}})"},
  };
  // A new Ontvanger per case, so each case starts from its own received base.
  for (const Geval& g : gevallen) {
    Ontvanger o;
    o.ontvang(g.naam, g.ontvangen);
    // Right after the merge the local value equals the base, so the section must not go at all.
    EXPECT_TRUE(o.verstuurd(g.naam).is_null()) << g.wat << ": nothing changed here yet";
    g.hier(o.staat, o.blad);
    EXPECT_TRUE(heeft_leden(o.verstuurd(g.naam), g.verwacht)) << g.wat;
  }
}

// A vault (uitweg kluis) received from elsewhere becomes sums here, while the group's value keeps
// saying kluis.
TEST(SyncVerzoek, EenKluisDieHierNietOpengaatIsAlleenHierSommen) {
  Ontvanger o;
  o.ontvang("config", kKluisVanElders);
  EXPECT_EQ(o.staat.config.uitweg, Uitweg::sommen);
  EXPECT_EQ(o.staat.config.slotModus, SlotModus::schema);
  o.staat.config.dailyGoal = 6;
  const Json w = o.verstuurd("config");
  // A local change to the daily goal sends the group's vault, not this device's sums.
  ASSERT_TRUE(heeft_leden(w, R"({"uitweg":"kluis","dagdoel":6})"));
  // The group takes it and returns it: here it is still sums, and nothing more goes.
  SyncPakket pakket;
  // Records as sent the local section value, which is what the merge compares the returned
  // register against.
  pakket.registers["config"] = *sectie_waarde("config", o.staat, o.blad, kVerzoekNu);
  // The group returns this device's own write ("ik") at version 4. The merge must neither ask for
  // another round nor turn sums into a vault here.
  const Samenvoeging s = o.ontvang("config", w, 4, "ik", pakket);
  EXPECT_FALSE(s.meer);
  EXPECT_EQ(o.staat.config.uitweg, Uitweg::sommen);
  EXPECT_EQ(o.staat.config.dailyGoal, 6);
  // After the echo, the base equals the local value again, so nothing goes until a new change.
  EXPECT_TRUE(o.verstuurd("config").is_null());
  o.staat.config.focusMinutes = 50;
  // The next local change sends the vault again, together with the goal and the new focus minutes.
  EXPECT_TRUE(heeft_leden(o.verstuurd("config"), R"({"uitweg":"kluis","dagdoel":6,"focusMinuten":50})"));
}

TEST(SyncVerzoek, HoogstensVijfhonderdFeitenDeOudsteEerst) {
  Boek boek = nieuw_boek();
  // 502 facts, two more than one request carries (the test's name puts that at five hundred).
  for (int i = 0; i < 502; ++i) boek.wachtrij.push_back({.k = tekst("x:{}", i)});
  const SyncVerzoek verzoek = bouw_syncverzoek(boek, Staat{}, Bureaublad{}, kVerzoekNu, "1");
  // Only the oldest kFeitenPerVerzoek facts go, from x:0 to x:499. The last two wait for a later
  // request.
  ASSERT_EQ(verzoek.pakket.feiten.size(), kFeitenPerVerzoek);
  EXPECT_EQ(verzoek.pakket.feiten.front(), "x:0");
  EXPECT_EQ(verzoek.pakket.feiten.back(), "x:499");
  EXPECT_EQ(verzoek.lichaam["feiten"].size(), kFeitenPerVerzoek);
  EXPECT_EQ(verzoek.pakket.registers.size(), kSecties.size()) << "without a base every section goes";
}

// ---- What a group keeps

// A heavy user's lists: `sites` site rules of the catalogue's length (each catalogue rule with a
// number in its first label), `apps` apps named by a Windows path, `vakken` opening times with the
// ids the settings screen makes, every day of the week.
void vul_zwaar(Staat& staat, Bureaublad& blad, int sites, int apps, int vakken) {
  // Flattens every catalogue row's domains into one list of rules, reused cyclically when more
  // sites are wanted.
  const auto rijen = catalogus();
  std::vector<std::string_view> regels;
  for (const CatalogusRij& rij : rijen) regels.insert(regels.end(), rij.domeinen.begin(), rij.domeinen.end());
  for (int i = 0; i < sites; ++i) {
    const std::string_view r = regels[static_cast<std::size_t>(i) % regels.size()];
    // Puts the index after the rule's first label. For example, rule "a.nl" at i = 3 becomes
    // "a3.nl", so every site is distinct.
    const std::size_t punt = r.find('.');
    blad.sites.push_back(tekst("{}{}{}", r.substr(0, punt), i, r.substr(punt)));
  }
  // Three path shapes, used in turn. {0} repeats the index in each place it appears.
  const std::array<const char*, 3> paden = {R"(C:\Program Files\Uitgever {0}\Programma {0}\programma{0}.exe)",
                                            R"(C:\Program Files (x86)\Steam\steamapps\common\Spel {0}\bin\win64\spel{0}.exe)",
                                            R"(C:\Users\gebruiker\AppData\Local\Programs\app-{0}\app-{0}.exe)"};
  for (int i = 0; i < apps; ++i) {
    // fmt::runtime is needed because the format string is picked at run time from the array.
    blad.appsWindows.push_back({fmt::format(fmt::runtime(paden[static_cast<std::size_t>(i) % paden.size()]), i),
                                tekst("Programma {}", i)});
  }
  for (int i = 0; i < vakken; ++i) {
    // The id is a dashed hex pattern built from i. Each opening time covers all seven days and
    // lasts 45 minutes from hour i mod 24. For example, i = 25 gives start 60 and end 105.
    staat.config.tijdvakken.push_back(
        {tekst("{:08x}-4b1e-4c2a-9f3d-{:012x}", i, i), {1, 2, 3, 4, 5, 6, 7}, 60 * (i % 24), 60 * (i % 24) + 45});
  }
}

// The size the group would store for the section's current value, counted rather than written.
std::size_t verstuurd(std::string_view naam, const Staat& staat, const Bureaublad& blad) {
  return bewaarde_grootte(*sectie_waarde(naam, staat, blad, kVerzoekNu));
}

// The sizes are counted, not written: each must be the written text's length to the byte, also for
// texts that are escaped or hold invalid UTF-8, which the writer replaces.
TEST(VuurGrenzen, DeGeteldeGrootteIsDieVanDeGeschrevenTekst) {
  // Texts with quotes and backslashes, control characters, an embedded NUL (kept by the length-5
  // constructor), and non-ASCII byte sequences, both valid and not.
  const std::vector<std::string> teksten = {"",
                                            "a.nl",
                                            "a\"b\\c.nl/pad",
                                            "tab\there\nnl\r\b\f",
                                            std::string("nul\0x", 5),
                                            "\x01\x1f\x7f",
                                            "caf\xc3\xa9.nl",
                                            "\xe2\x82\xac\xf0\x9f\x94\xa5",
                                            "kapot\xff\xfe.nl",
                                            "half\xc3",
                                            "\xed\xa0\x80 surrogaat"};
  const struct {
    const char* wat;
    Bureaublad blad;
  } bladen[] = {
      {"empty", {}},
      {"one site", {{"a.nl"}, {}, {}}},
      {"every text as site and app", {teksten, {{teksten[2], teksten[5]}, {"", ""}}, {{teksten[8], teksten[9]}}}},
      {"apps only", {{}, {}, {{"C:\\Program Files\\x.exe", "X"}}}},
  };
  for (const auto& b : bladen) {
    SCOPED_TRACE(b.wat);
    const Json waarde = *sectie_waarde("bureaublad", Staat{}, b.blad, kVerzoekNu);
    // The reference is the writer's own output: compact (indent -1), non-ASCII bytes left as they
    // are, and invalid sequences replaced. The counted sizes must match it byte for byte.
    const std::size_t geschreven = waarde.dump(-1, ' ', false, Json::error_handler_t::replace).size();
    // blad_grootte counts from the lists directly and bewaarde_grootte from the JSON value. Both
    // must give the written length.
    EXPECT_EQ(blad_grootte(b.blad), geschreven);
    EXPECT_EQ(bewaarde_grootte(waarde), geschreven);
  }
  // Covers negative, fractional and very large numbers, literals, empty containers, nesting and an
  // empty key. Below, an invalid key and the largest 64-bit unsigned value are added.
  Json allerlei = Json::parse(R"({"a":[1,-2,3.25,1e300,true,false,null,{},[]],"b":{"c":{"d":"e"}},"":0.1})");
  for (const std::string& t : teksten) allerlei["teksten"].push_back(t);
  allerlei[teksten[8]] = teksten[10];
  allerlei["groot"] = std::uint64_t{18'446'744'073'709'551'615U};
  EXPECT_EQ(bewaarde_grootte(allerlei), allerlei.dump(-1, ' ', false, Json::error_handler_t::replace).size());
}

// The block lists are compared with the group's off the lists; the answer must be the one their value
// gives, also for a base another program wrote in a form this one does not write.
TEST(VuurGrenzen, DeLijstenVergelekenMetDeBasisZoalsHunWaarde) {
  const Bureaublad blad{{"a.nl", "b.nl"}, {{"com.x", "X"}}, {{"x.exe", "X"}}};
  const Json eigen = *sectie_waarde("bureaublad", Staat{}, blad, kVerzoekNu);
  const auto met = [&](const char* pad, Json w) {
    Json uit = eigen;
    // Sets or adds the member at the JSON pointer, so "/apps/windows/0/pad" gives that app an
    // extra member.
    uit[Json::json_pointer(pad)] = std::move(w);
    return uit;
  };
  Json zonderApps = eigen;
  zonderApps.erase("apps");
  const struct {
    const char* wat;
    Json basis;
  } gevallen[] = {
      {"the same", eigen},
      {"a site changed", met("/sites/1", "c.nl")},
      {"a site less", met("/sites", Json::array({"a.nl"}))},
      {"sites in another order", met("/sites", Json::array({"b.nl", "a.nl"}))},
      {"a number for a site", met("/sites/1", 2)},
      {"an app as a pair", met("/apps/macos/0", Json::array({"com.x", "X"}))},
      {"an app with a member more", met("/apps/windows/0/pad", "c:")},
      {"an app's name changed", met("/apps/windows/0/naam", "Y")},
      {"a member of a newer program", met("/toekomst", 1)},
      {"no apps", zonderApps},
      {"no object", Json::array()},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Boek boek = nieuw_boek();
    // Base version 3, with the variant as its value.
    boek.basis["bureaublad"] = {g.basis, 3};
    // wijkt_af_van_basis compares whole values and serves as the reference. sectie_stand must
    // report gelijk exactly when it finds no difference.
    const bool gewijzigd = wijkt_af_van_basis(boek.basis, "bureaublad", eigen);
    EXPECT_EQ(sectie_stand(boek, "bureaublad", Staat{}, blad, kVerzoekNu) == SectieStand::gelijk, !gewijzigd);
  }
}

TEST(VuurGrenzen, EenZwareGebruikerSynctAlZijnLijsten) {
  Staat staat;
  Bureaublad blad;
  // 10,000 sites, 500 Windows apps and 200 opening times.
  vul_zwaar(staat, blad, 10'000, 500, 200);
  const SyncVerzoek verzoek = bouw_syncverzoek(nieuw_boek(), staat, blad, kVerzoekNu, "1");
  // Nothing is held back for its size, and each of the six sections goes against the empty book.
  EXPECT_TRUE(verzoek.voorbijGrens.empty());
  EXPECT_EQ(sleutels(verzoek.lichaam["registers"]),
            (std::vector<std::string>{"bureaublad", "config", "scroll", "sessie", "sleutel", "vangnet"}));
  // With room to spare: twice as much still fits.
  EXPECT_LE(2 * verstuurd("bureaublad", staat, blad), vuurgrens::register_grens("bureaublad")->grootte);
  EXPECT_LE(2 * verstuurd("config", staat, blad), vuurgrens::register_grens("config")->grootte);
}

TEST(VuurGrenzen, EenSectieVoorbijZijnGrensBlijftHierEnDeRestGaat) {
  const std::size_t grens = vuurgrens::register_grens("bureaublad")->grootte;
  // blad_van(n) must give lists whose stored size is exactly n, so the cases below sit on the
  // byte.
  ASSERT_EQ(verstuurd("bureaublad", Staat{}, blad_van(grens)), grens);
  const struct {
    const char* wat;
    std::size_t bytes;
    Json ruw;  // the block lists last received
    bool gaat;
  } gevallen[] = {
      {"at the size", grens, nullptr, true},
      {"a byte past it", grens + 1, nullptr, false},
      // What goes is the section with the members another program wrote, so those count too.
      {"at the size with a member of a newer program", grens, Json{{"toekomst", 1}}, false},
      {"below it with that member", grens - 14, Json{{"toekomst", 1}}, true},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Staat staat;
    staat.config.focusMinutes = 30;
    const Bureaublad blad = blad_van(g.bytes);
    Boek boek = nieuw_boek();
    boek.wachtrij = {{.k = "r:1", .dag = "2026-05-04", .r = 1}};
    for (const std::string_view naam : kSecties)
      boek.basis[std::string(naam)] = {*sectie_waarde(naam, Staat{}, Bureaublad{}, kVerzoekNu), 1};
    // The raw member is laid over the lists when sent, so its bytes count against the bound.
    if (!g.ruw.is_null()) boek.ruw["bureaublad"] = g.ruw;

    const SyncVerzoek verzoek = bouw_syncverzoek(boek, staat, blad, kVerzoekNu, "1");
    EXPECT_EQ(sleutels(verzoek.lichaam["registers"]),
              (g.gaat ? std::vector<std::string>{"bureaublad", "config"} : std::vector<std::string>{"config"}));
    EXPECT_EQ(verzoek.pakket.registers.contains("bureaublad"), g.gaat);
    EXPECT_EQ(verzoek.voorbijGrens, (g.gaat ? std::vector<std::string_view>{} : std::vector<std::string_view>{"bureaublad"}));
    // The queued fact still goes when bureaublad stays behind.
    EXPECT_EQ(verzoek.lichaam["feiten"].size(), 1u);
    if (g.gaat) {
      EXPECT_LE(bewaarde_grootte(Json(verzoek.lichaam["registers"]["bureaublad"]["w"])), grens);
    }
    // The publish step wakes the sync only for what it will send.
    EXPECT_EQ(sectie_te_sturen(boek, "bureaublad", staat, blad, kVerzoekNu), g.gaat);
    EXPECT_TRUE(sectie_te_sturen(boek, "config", staat, blad, kVerzoekNu));
  }
}

// Only opening times added past what a group keeps make a change too large: settings an older
// version took past it still change in place, whatever the digits of a moved opening time take.
TEST(VuurGrenzen, AlleenOpeningstijdenErbijVoorbijDeGrens) {
  Staat zwaar;
  Bureaublad leeg;
  // 2000 opening times and no lists. The assert below makes sure that alone passes the config
  // bound.
  vul_zwaar(zwaar, leeg, 0, 0, 2000);
  const Config vol = zwaar.config;
  ASSERT_GT(verstuurd("config", zwaar, leeg), vuurgrens::register_grens("config")->grootte);
  const auto maar = [](Config c, const std::function<void(Config&)>& zet) {
    zet(c);
    return c;
  };
  const Tijdvak nieuw{"nieuw", {2}, 600, 660};
  Config weinig;
  // The first 100 opening times, well within the bound.
  weinig.tijdvakken.assign(vol.tijdvakken.begin(), vol.tijdvakken.begin() + 100);
  // A member of a newer program, last received, goes back with what is sent and counts too.
  const Json ruim{{"toekomst", std::string(60'000, 'x')}};
  const struct {
    const char* wat;
    Config voor, na;
    Json ruw;
    bool te_groot;
  } gevallen[] = {
      {"the opening times past their size at once", {}, vol, nullptr, true},
      {"past it, one more", vol, maar(vol, [&](Config& c) { c.tijdvakken.push_back(nieuw); }), nullptr, true},
      {"past it, one less", vol, maar(vol, [](Config& c) { c.tijdvakken.pop_back(); }), nullptr, false},
      {"past it, one moved to a later hour", vol,
       maar(vol, [](Config& c) { c.tijdvakken[0].startMinuut = 1020, c.tijdvakken[0].eindMinuut = 1080; }), nullptr,
       false},
      {"past it, one widened", vol, maar(vol, [](Config& c) { c.tijdvakken[0].eindMinuut = 1439; }), nullptr, false},
      {"past it, a day more for one", vol,
       maar(vol, [](Config& c) { c.tijdvakken[0].dagen = {2, 3, 4, 5}; }), nullptr, false},
      {"past it, one swapped for another", vol, maar(vol, [&](Config& c) { c.tijdvakken[5] = nieuw; }), nullptr, false},
      {"past it, two in each other's place", vol,
       maar(vol, [](Config& c) { std::swap(c.tijdvakken[0], c.tijdvakken[1999]); }), nullptr, false},
      {"past it, another setting", vol, maar(vol, [](Config& c) { c.focusMinutes = 120; }), nullptr, false},
      {"one more that fits", weinig, maar(weinig, [&](Config& c) { c.tijdvakken.push_back(nieuw); }), nullptr, false},
      {"one more that fits, past it with the received member", weinig,
       maar(weinig, [&](Config& c) { c.tijdvakken.push_back(nieuw); }), ruim, true},
      {"one moved past it with the received member", weinig,
       maar(weinig, [](Config& c) { c.tijdvakken[0].eindMinuut = 1439; }), ruim, false},
  };
  // Only a change that adds opening times while the result is past the bound counts as too large.
  // Changes that keep or lower the count pass even past it.
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Boek boek = nieuw_boek();
    if (!g.ruw.is_null()) boek.ruw["config"] = g.ruw;
    EXPECT_EQ(voegt_openingstijden_toe_voorbij_grens(boek, g.voor, g.na, kVerzoekNu), g.te_groot);
  }
  // The user-facing texts per section: "vol" refuses further additions, while "te groot" says the
  // section stays here and the rest still syncs.
  EXPECT_EQ(lijst_vol_tekst("bureaublad"),
            "Je lijst met websites en apps is vol: haal er eerst een paar weg voordat je er meer toevoegt.");
  EXPECT_EQ(lijst_vol_tekst("config"),
            "Je lijst met openingstijden is vol: haal er eerst een paar weg voordat je er meer toevoegt.");
  EXPECT_EQ(lijst_te_groot_tekst("bureaublad"), "Je lijst met websites en apps is te groot om met je andere "
                                                "apparaten te delen; al het andere wordt wel bijgewerkt.");
  EXPECT_EQ(lijst_te_groot_tekst("config"), "Je instellingen zijn door de vele openingstijden te groot om met je andere "
                                            "apparaten te delen; ze blijven op deze computer en al het andere wordt wel "
                                            "bijgewerkt.");
}

}  // namespace
}  // namespace torvel

namespace torvel {
namespace {

// Whether the block lists go is read off the lists where the received value laid over them cannot
// pass what the group keeps; the answer is the one the value itself gives, whatever was received.
TEST(VuurGrenzen, DeLijstenGaanAlsHunGelegdeWaardePast) {
  const std::size_t grens = vuurgrens::register_grens("bureaublad")->grootte;
  // Section values at 60% and 90% of the bound, used as received raw values.
  const Json zestig = *sectie_waarde("bureaublad", Staat{}, blad_van(grens * 6 / 10), kVerzoekNu);
  const Json negentig = *sectie_waarde("bureaublad", Staat{}, blad_van(grens * 9 / 10), kVerzoekNu);
  const auto met = [](Json w, const char* sleutel, Json waarde) {
    w[sleutel] = std::move(waarde);
    return w;
  };
  Json appsErbij = zestig;
  // An extra app list for another system, half the bound long, which this program does not read
  // but which is laid over the lists.
  appsErbij["apps"]["linux"] = std::string(grens / 2, 'x');
  Json appsTekst = zestig;
  appsTekst["apps"] = "x";
  const struct {
    const char* wat;
    Json ruw;
    std::size_t eigen;  // bytes of this program's lists
  } gevallen[] = {
      {"the same list received", zestig, grens * 6 / 10},
      {"a longer list received", negentig, grens * 6 / 10},
      {"a longer list here", zestig, grens * 9 / 10},
      {"a member of a newer program", met(zestig, "toekomst", std::string(grens / 2, 'x')), grens * 6 / 10},
      {"a small member of a newer program", met(zestig, "toekomst", 1), grens * 6 / 10},
      {"an app list of another system", appsErbij, grens * 6 / 10},
      {"apps as a text", appsTekst, grens * 6 / 10},
      {"no sites received", Json{{"apps", zestig["apps"]}}, grens * 9 / 10},
      {"both near the bound", negentig, grens - 20},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Bureaublad blad = blad_van(g.eigen);
    // One extra site, so the local lists always differ from the base.
    blad.sites.push_back("hier.nl");
    Boek boek = nieuw_boek();
    // An empty base at version 1, so bureaublad is always a change and only its size decides.
    boek.basis["bureaublad"] = {*sectie_waarde("bureaublad", Staat{}, Bureaublad{}, kVerzoekNu), 1};
    boek.ruw["bureaublad"] = g.ruw;
    const Json sectie = *sectie_waarde("bureaublad", Staat{}, blad, kVerzoekNu);
    // The reference: the value that would be sent (local lists over the raw value) is checked
    // against what the group keeps. sectie_te_sturen must give the same answer.
    const bool past = vuur_bewaart("bureaublad", te_sturen_waarde(boek, "bureaublad", sectie, Staat{}, blad, kVerzoekNu));
    EXPECT_EQ(sectie_te_sturen(boek, "bureaublad", Staat{}, blad, kVerzoekNu), past);
  }
}

}  // namespace
}  // namespace torvel
