/*
 * Tests the section layer, where sectie_waarde turns a Staat and a Bureaublad into one JSON value
 * per section at a given time, pas_sectie_toe lays a received value back onto them, and
 * sectie_gewijzigd compares a current value with a stored basis. volle_staat and vol_bureaublad
 * set every section field away from its default, so the first test and the round trip cover each
 * member. The table tests pin how received JSON is read: members of the wrong type are skipped,
 * fractions are rounded and numbers clamped. The readers geheel_getal, tijden_uit_json,
 * tijdvak_uit_json and apps_uit_json, and the merge rules of neem_staat_over, are checked on their
 * own.
 */
#include "kern/sectie.h"

#include <gtest/gtest.h>

#include <string>

#include "kern/reken.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::vak;

// Fixed "now" for every sectie_waarde call, so the time-dependent part of sessie is deterministic:
// a pauseEndsAt of kSectieNu + 1 is still running, and kSectieNu itself has already run out.
constexpr Tijd kSectieNu = 1'000'000;

Json js(const char* tekst) { return Json::parse(tekst); }

// Compares sections as compact JSON text, with members in key order as the expectations show, or
// as "geen" when sectie_waarde gives no value for that name and state.
std::string sectie_tekst(std::string_view naam, const Staat& s, const Bureaublad& b = {}, Tijd now = kSectieNu) {
  const auto w = sectie_waarde(naam, s, b, now);
  return w ? json_tekst(*w) : "geen";
}

// A state with every section-relevant field away from its default.
Staat volle_staat() {
  Staat s;
  s.phase = Fase::burning;
  s.roundStartedAt = 900'000;
  s.roundEndsAt = 2'400'000;
  s.laatsteRondeStart = 900'000;
  s.streak = 3;
  s.lastGoalCelebrationDay = "2024-05-01";
  // The current round start 900000 is not in this list; the sessie value adds it, giving
  // "rondes":[100,200,900000].
  s.rondesGezien = {100, 200};
  s.scrollStartedAt = 500;
  s.scrollEndsAt = 800;
  // Likewise scrollStartedAt 500 is added to the scroll sessions, giving "sessies":[50,500].
  s.sessiesGezien = {50};
  s.config = Config{.focusMinutes = 30,
                    .shortBreakMinutes = 6,
                    .longBreakMinutes = 20,
                    .earnMinutes = 12,
                    .dailyGoal = 5,
                    .strictChips = true,
                    .slotModus = SlotModus::schema,
                    .tijdvakken = {vak({2, 7}, 480, 1020, "werk"), vak({1}, 600, 660, "zondag")},
                    .uitweg = Uitweg::kluis,
                    .sleutelMinuten = 9,
                    .vangnet = true};
  s.volgendeSleutelVanaf = 7000;
  s.vangnetUitVanaf = 8000;
  return s;
}

Bureaublad vol_bureaublad() {
  return Bureaublad{{"a.nl", "b.nl/pad"}, {{"com.app", "App"}}, {{"spel.exe", "Spel"}, {"chat.exe", "Chat"}}};
}

// Each section reads its own slice of the state, and the bureaublad section is the only one that
// reads the Bureaublad. "rollen" gives no value for this state, and neither does an unknown name.
TEST(Sectie, WaardenLezenDeStaatInDeVormVanDeGroep) {
  const Staat s = volle_staat();
  EXPECT_EQ(sectie_tekst("sessie", s),
            R"({"doelDag":"2024-05-01","fase":"burning","pauzeEinde":null,"reeks":3,"rondeEinde":2400000,)"
            R"("rondeStart":900000,"rondes":[100,200,900000]})");
  EXPECT_EQ(sectie_tekst("scroll", s), R"({"einde":800,"sessies":[50,500],"start":500})");
  EXPECT_EQ(
      sectie_tekst("config", s),
      R"({"dagdoel":5,"focusMinuten":30,"kortePauze":6,"langePauze":20,"sleutelMinuten":9,"slotModus":"schema",)"
      R"("strikt":true,"tijdvakken":[{"dagen":[2,7],"einde":1020,"id":"werk","start":480},)"
      R"({"dagen":[1],"einde":660,"id":"zondag","start":600}],"uitweg":"kluis","vangnet":true,"verdienMinuten":12})");
  EXPECT_EQ(sectie_tekst("sleutel", s), R"({"vanaf":7000})");
  EXPECT_EQ(sectie_tekst("vangnet", s), R"({"uitVanaf":8000})");
  EXPECT_EQ(sectie_tekst("bureaublad", s, vol_bureaublad()),
            R"({"apps":{"macos":[{"id":"com.app","naam":"App"}],"windows":[{"id":"spel.exe","naam":"Spel"},)"
            R"({"id":"chat.exe","naam":"Chat"}]},"sites":["a.nl","b.nl/pad"]})");
  // A default state has no next key time, so "vanaf" is written as null rather than left out.
  EXPECT_EQ(sectie_tekst("sleutel", Staat{}), R"({"vanaf":null})");
  EXPECT_EQ(sectie_tekst("rollen", s), "geen");
  EXPECT_EQ(sectie_tekst("onbekend", s), "geen");
}

TEST(Sectie, SessieVolgtDeFase) {
  struct Geval {
    const char* naam;
    Staat staat;
    const char* verwacht;  // fase, rondeStart, rondeEinde, pauzeEinde
  };
  // rondeStart comes from laatsteRondeStart while awaitingHearth (4, not 3) and from
  // roundStartedAt while burning. pauzeEinde is shown only at the hearth while pauseEndsAt > now.
  // The carried phase shows none of the three times.
  const Geval gevallen[] = {
      {"lopende pauze",
       {.phase = Fase::atHearth, .pauseEndsAt = kSectieNu + 1, .roundStartedAt = 5},
       R"(["atHearth",null,null,1000001])"},
      {"verlopen pauze", {.phase = Fase::atHearth, .pauseEndsAt = kSectieNu}, R"(["atHearth",null,null,null])"},
      {"gedragen",
       {.phase = Fase::carried, .pauseEndsAt = kSectieNu + 1, .laatsteRondeStart = 4},
       R"(["carried",null,null,null])"},
      {"wacht op de haard",
       {.phase = Fase::awaitingHearth, .roundStartedAt = 3, .roundEndsAt = 9, .laatsteRondeStart = 4},
       R"(["awaitingHearth",4,null,null])"},
      {"brandt zonder einde",
       {.phase = Fase::burning, .pauseEndsAt = kSectieNu + 1, .roundStartedAt = 3},
       R"(["burning",3,null,null])"},
  };
  for (const auto& g : gevallen) {
    const Json w = *sectie_waarde("sessie", g.staat, {}, kSectieNu);
    // Only these four members depend on the phase, so the rest of the value is left out of the
    // comparison.
    const Json kern = Json::array({w["fase"], w["rondeStart"], w["rondeEinde"], w["pauzeEinde"]});
    EXPECT_EQ(json_tekst(kern), g.verwacht) << g.naam;
  }
}

TEST(Sectie, GezienLijstHoudtDeAchtLaatste) {
  Staat s{.phase = Fase::burning, .roundStartedAt = 900, .roundEndsAt = 2000};
  // Nine times in all with the round start 900: sorted, the oldest (10) drops off and eight
  // remain.
  s.rondesGezien = {80, 10, 20, 30, 40, 50, 60, 70};  // a file may hold them unsorted
  EXPECT_EQ(rondes_gezien(s), (std::vector<Tijd>{20, 30, 40, 50, 60, 70, 80, 900}));
  EXPECT_EQ(json_tekst((*sectie_waarde("sessie", s, {}, kSectieNu))["rondes"]), "[20,30,40,50,60,70,80,900]");
  // Two lists merge into one sorted list without repeats, so the 9 held by both appears once.
  EXPECT_EQ(gezien_samen({1, 5, 9}, {9, 3}), (std::vector<Tijd>{1, 3, 5, 9}));
}

TEST(Sectie, GeheelGetal) {
  struct Geval {
    const char* json;
    std::optional<std::int64_t> verwacht;
  };
  // Integers above the int64 range clamp to kI64Max and ±1e300 to the bounds. Fractions round half
  // away from zero (30.5 → 31, -30.5 → -31, 2.4 → 2). Anything that is not a number gives nullopt.
  const Geval gevallen[] = {
      {"5", 5},
      {"-3", -3},
      {"9223372036854775807", kI64Max},
      {"9223372036854775808", kI64Max},
      {"18446744073709551616", kI64Max},  // beyond unsigned 64 bits: held as a fraction
      {"30.5", 31},
      {"-30.5", -31},
      {"2.4", 2},
      {"1e300", kI64Max},
      {"-1e300", kI64Min},
      {"\"30\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(geheel_getal(js(g.json)), g.verwacht) << g.json;
}

TEST(Sectie, TijdenTijdvakkenEnApps) {
  // Non-numbers are dropped and 2.6 rounds to 3, which merges with the existing 3. The extra time
  // 1 is added, and the result is sorted without repeats.
  EXPECT_EQ(tijden_uit_json(js(R"({"t":[9,"x",3,null,3,2.6]})"), "t", 1), (std::vector<Tijd>{1, 3, 9}));
  EXPECT_EQ(tijden_uit_json(js(R"({"t":5})"), "t", 4), std::vector<Tijd>{4});
  EXPECT_EQ(tijden_uit_json(js("[1]"), "t", std::nullopt), std::vector<Tijd>{});

  // Days are sorted and deduplicated, and anything outside 1..7 is dropped. The fraction 3.5 is
  // dropped rather than rounded, while the minute 30.2 is rounded to 30. Start after end is kept.
  EXPECT_EQ(tijdvak_uit_json(js(R"({"id":"w","dagen":[7,2,2,9,0,3.5],"start":60,"einde":30.2})")),
            vak({2, 7}, 60, 30, "w"));
  EXPECT_EQ(tijdvak_uit_json(js(R"({"id":"w","dagen":[],"start":0,"einde":1439})")), vak({}, 0, 1439, "w"));
  // Minutes outside the day are taken as they are: another device wrote them.
  EXPECT_EQ(tijdvak_uit_json(js(R"({"id":"w","dagen":[2],"start":1500,"einde":60})")), vak({2}, 1500, 60, "w"));
  EXPECT_EQ(tijdvak_uit_json(js(R"({"id":"w","dagen":[2],"start":0,"einde":1440})")), vak({2}, 0, 1440, "w"));
  // Dropping day 9 can leave the day list empty, and a negative start still passes.
  EXPECT_EQ(tijdvak_uit_json(js(R"({"id":"w","dagen":[9],"start":-1,"einde":60})")), vak({}, -1, 60, "w"));
  // A missing or non-string id, a day list that is not an array, a non-numeric start, or an array
  // instead of an object each reject the whole period.
  for (const char* fout : {R"({"dagen":[1],"start":1,"einde":2})", R"({"id":3,"dagen":[1],"start":1,"einde":2})",
                           R"({"id":"w","dagen":{},"start":1,"einde":2})",
                           R"({"id":"w","dagen":[1],"start":"1","einde":2})", R"(["w",[1],1,2])"}) {
    EXPECT_FALSE(tijdvak_uit_json(js(fout))) << fout;
  }
  // Invalid entries ({"id":1}, 7) are skipped on their own, and entries that repeat an id are all
  // kept, in order.
  EXPECT_EQ(tijdvakken_uit_json(js(R"([{"id":"a","dagen":[1],"start":1,"einde":2},{"id":1},7,
                                      {"id":"a","dagen":[],"start":3,"einde":4}])")),
            (std::vector<Tijdvak>{vak({1}, 1, 2, "a"), vak({}, 3, 4, "a")}));

  struct Geval {
    const char* json;
    std::optional<std::vector<AppRef>> verwacht;
  };
  // An entry may be an object (unknown members ignored, missing ones empty) or a two-element
  // array. A single bad member, a wrong array length, a bare string, a null list, a missing
  // platform key or a non-object "apps" rejects the whole list. An empty list gives an empty
  // vector, not nullopt.
  const Geval gevallen[] = {
      {R"({"apps":{"macos":[{"id":"a","naam":"A","x":1},{"naam":"B"},["c","C"],{}]}})",
       std::vector<AppRef>{{"a", "A"}, {"", "B"}, {"c", "C"}, {}}},
      {R"({"apps":{"macos":[]}})", std::vector<AppRef>{}},
      {R"({"apps":{"macos":[{"id":1}]}})", std::nullopt},
      {R"({"apps":{"macos":[{"id":"a","naam":null}]}})", std::nullopt},
      {R"({"apps":{"macos":[["c"]]}})", std::nullopt},
      {R"({"apps":{"macos":[["c","C","x"]]}})", std::nullopt},
      {R"({"apps":{"macos":["c"]}})", std::nullopt},
      {R"({"apps":{"macos":null}})", std::nullopt},
      {R"({"apps":{"windows":[]}})", std::nullopt},
      {R"({"apps":[]})", std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(apps_uit_json(js(g.json), "macos"), g.verwacht) << g.json;
}

TEST(Sectie, ToepassenVanDeEigenWaardeGeeftDezelfdeWaarde) {
  const Staat bron = volle_staat();
  const Bureaublad bronBlad = vol_bureaublad();
  // For every section, applying its own value to a blank state and reading it back gives equal
  // content. So each member written by sectie_waarde is read back by pas_sectie_toe.
  for (const std::string_view naam : kSecties) {
    Staat s;
    Bureaublad b;
    pas_sectie_toe(naam, *sectie_waarde(naam, bron, bronBlad, kSectieNu), s, b);
    EXPECT_TRUE(zelfde_inhoud(*sectie_waarde(naam, s, b, kSectieNu), *sectie_waarde(naam, bron, bronBlad, kSectieNu))) << naam;
  }
}

TEST(Sectie, OntvangenSessieWordtSoepelGelezen) {
  struct Geval {
    const char* naam;
    const char* json;
    Staat verwacht;
  };
  // A received sessie replaces every sessie field, and missing or invalid members fall back to
  // their defaults. Burning with an end sets laatsteRondeStart and adds rondeStart to the received
  // rounds ({3} → {3,10}). Burning without an end becomes atHearth and still records the start. An
  // unknown or non-string fase resets the phase but keeps a valid pauzeEinde, and a negative reeks
  // is dropped.
  const Geval gevallen[] = {
      {"brandt",
       R"({"fase":"burning","rondeStart":10,"rondeEinde":20,"pauzeEinde":5,"reeks":2,"doelDag":"d","rondes":[3]})",
       {.phase = Fase::burning,
        .roundStartedAt = 10,
        .roundEndsAt = 20,
        .streak = 2,
        .lastGoalCelebrationDay = "d",
        .laatsteRondeStart = 10,
        .rondesGezien = {3, 10}}},
      {"brandt zonder einde", R"({"fase":"burning","rondeStart":10})", {.phase = Fase::atHearth, .rondesGezien = {10}}},
      {"onbekende fase", R"({"fase":"resting","pauzeEinde":50,"reeks":-4})", {.pauseEndsAt = 50}},
      {"fase geen tekst", R"({"fase":2,"doelDag":7})", {}},
      {"wacht op de haard", R"({"fase":"awaitingHearth","rondeEinde":20})", {.phase = Fase::awaitingHearth}},
      {"geen object", "[]", {}},
  };
  for (const auto& g : gevallen) {
    // Every field starts away from its default, and each expected state is built from defaults, so
    // the table shows that none of these survive.
    Staat s{.pauseEndsAt = 1,
            .roundStartedAt = 2,
            .roundEndsAt = 3,
            .streak = 9,
            .lastGoalCelebrationDay = "oud",
            .laatsteRondeStart = 4,
            .rondesGezien = {1}};
    Bureaublad b;
    pas_sectie_toe("sessie", js(g.json), s, b);
    EXPECT_EQ(s, g.verwacht) << g.naam;
  }
}

TEST(Sectie, OntvangenConfigNeemtAlleenGoedeLeden) {
  struct Geval {
    const char* json;
    Config verwacht;
  };
  const Config basis{.focusMinutes = 25, .tijdvakken = {vak({2}, 480, 600)}};
  // Numbers are rounded, then clamped: focus to at most 240, dagdoel, kortePauze and
  // verdienMinuten to at least 1, langePauze to at most 240 and sleutelMinuten to at most 120.
  // Members of the wrong type, enum strings in another case, and a tijdvakken that is not an array
  // leave the basis value in place, while an empty array clears it.
  const Geval gevallen[] = {
      {R"({"focusMinuten":500})", {.focusMinutes = 240, .tijdvakken = basis.tijdvakken}},
      {R"({"focusMinuten":30.5,"dagdoel":0})", {.focusMinutes = 31, .dailyGoal = 1, .tijdvakken = basis.tijdvakken}},
      {R"({"focusMinuten":"30","strikt":1,"vangnet":"ja"})", basis},
      {R"({"slotModus":"Schema","uitweg":"KLUIS"})", basis},
      {R"({"slotModus":"schema","uitweg":"streng","strikt":true,"vangnet":true,"tijdvakken":[]})",
       {.strictChips = true, .slotModus = SlotModus::schema, .uitweg = Uitweg::streng, .vangnet = true}},
      {R"({"uitweg":"kluis","tijdvakken":[{"id":"k","dagen":[1],"start":0,"einde":5}]})",
       {.tijdvakken = {vak({1}, 0, 5, "k")}}},  // no valid opening time: the vault falls back to sums
      {R"({"kortePauze":0,"langePauze":999,"verdienMinuten":-1,"sleutelMinuten":1e9,"tijdvakken":7})",
       {.shortBreakMinutes = 1,
        .longBreakMinutes = 240,
        .earnMinutes = 1,
        .tijdvakken = basis.tijdvakken,
        .sleutelMinuten = 120}},
  };
  for (const auto& g : gevallen) {
    Staat s{.config = basis};
    Bureaublad b;
    pas_sectie_toe("config", js(g.json), s, b);
    EXPECT_EQ(s.config, g.verwacht) << g.json;
  }
  Staat wild{.config = {.focusMinutes = 0}};
  Bureaublad b;
  // null carries no members, yet the stored config is still clamped, so a focus of 0 becomes 1.
  pas_sectie_toe("config", js("null"), wild, b);
  EXPECT_EQ(wild.config.focusMinutes, 1) << "normalised whatever the value";
}

TEST(Sectie, OntvangenBureaubladEnKleineSecties) {
  Staat s{.knownRoles = {"oud"}, .volgendeSleutelVanaf = 5, .vangnetUitVanaf = 6};
  Bureaublad b = vol_bureaublad();
  // Invalid sites are dropped one by one. The macOS list is invalid as a whole, so the held macOS
  // apps stay, while the valid Windows list replaces the old one.
  pas_sectie_toe("bureaublad", js(R"({"sites":["x.nl",3,null],"apps":{"macos":[{"id":4}],"windows":[["w.exe","W"]]}})"),
                 s, b);
  EXPECT_EQ(b, (Bureaublad{{"x.nl"}, vol_bureaublad().appsMacos, {{"w.exe", "W"}}}));
  // A sites member that is not an array leaves the held sites as they are.
  pas_sectie_toe("bureaublad", js(R"({"sites":{}})"), s, b);
  EXPECT_EQ(b.sites, std::vector<std::string>{"x.nl"});

  pas_sectie_toe("rollen", js(R"({"rollen":["haard",1,"bureau","haard"]})"), s, b);
  EXPECT_EQ(s.knownRoles, (std::set<std::string>{"bureau", "haard"}));
  pas_sectie_toe("rollen", js(R"({"rollen":"haard"})"), s, b);
  EXPECT_EQ(s.knownRoles, (std::set<std::string>{"bureau", "haard"}));

  pas_sectie_toe("sleutel", js(R"({"vanaf":20.5})"), s, b);
  EXPECT_EQ(s.volgendeSleutelVanaf, 21);
  pas_sectie_toe("sleutel", js("{}"), s, b);
  EXPECT_EQ(s.volgendeSleutelVanaf, std::nullopt);
  pas_sectie_toe("vangnet", js(R"({"uitVanaf":"6"})"), s, b);
  EXPECT_EQ(s.vangnetUitVanaf, std::nullopt);

  // The received start 7 is added to the received sessions, giving {1, 7}.
  pas_sectie_toe("scroll", js(R"({"start":7,"einde":9,"sessies":[1]})"), s, b);
  EXPECT_EQ(std::tie(s.scrollStartedAt, s.scrollEndsAt, s.sessiesGezien),
            std::tuple(OptTijd{7}, OptTijd{9}, std::vector<Tijd>{1, 7}));

  const Staat voor = s;
  const Bureaublad blad = b;
  // An unknown section name changes neither the state nor the bureaublad.
  pas_sectie_toe("onbekend", js(R"({"vanaf":1})"), s, b);
  EXPECT_EQ(s, voor);
  EXPECT_EQ(b, blad);
}

TEST(Sectie, GewijzigdTegenBasis) {
  const Staat s = volle_staat();
  std::map<std::string, Basis> basis;
  // With no basis stored, config counts as changed; rollen and an unknown name do not, and this
  // state gives them no value.
  EXPECT_TRUE(sectie_gewijzigd(basis, "config", s, {}, kSectieNu));
  EXPECT_FALSE(sectie_gewijzigd(basis, "rollen", s, {}, kSectieNu));
  EXPECT_FALSE(sectie_gewijzigd(basis, "onbekend", s, {}, kSectieNu));

  // Equal by content whatever the member order; 7000 and 7000.0 differ.
  basis["sleutel"] = {js(R"({"vanaf":7000})"), 3};
  EXPECT_FALSE(sectie_gewijzigd(basis, "sleutel", s, {}, kSectieNu));
  basis["sleutel"].w = js(R"({"vanaf":7000.0})");
  EXPECT_TRUE(sectie_gewijzigd(basis, "sleutel", s, {}, kSectieNu));
  basis["vangnet"] = {js(R"({"uitVanaf":8000,"nieuw":1})"), 3};
  EXPECT_TRUE(sectie_gewijzigd(basis, "vangnet", s, {}, kSectieNu));

  // A pause that runs out changes the sessie value by time alone.
  const Staat pauze{.pauseEndsAt = kSectieNu + 10};
  basis["sessie"] = {*sectie_waarde("sessie", pauze, {}, kSectieNu), 1};
  EXPECT_FALSE(sectie_gewijzigd(basis, "sessie", pauze, {}, kSectieNu + 9));
  EXPECT_TRUE(sectie_gewijzigd(basis, "sessie", pauze, {}, kSectieNu + 10));
}

TEST(Sectie, NeemStaatOverHoudtDeLatereDoeldag) {
  struct Geval {
    const char* naam;
    std::optional<std::string> lokaal;
    std::optional<std::string> kopie;
    bool tijdperkNieuw;
    std::optional<std::string> verwacht;
  };
  // Only for sessie without a new tijdperk is the later goal day kept; a missing day takes the
  // other side's. With tijdperkNieuw, or for another section, the copy's day wins. Streak and
  // bureaublad always come from the copy.
  const Geval gevallen[] = {
      {"sessie", "2024-05-02", "2024-05-01", false, "2024-05-02"},
      {"sessie", "2024-05-02", "2024-05-01", true, "2024-05-01"},
      {"sessie", "2024-05-02", std::nullopt, false, "2024-05-02"},
      {"sessie", std::nullopt, "2024-05-01", false, "2024-05-01"},
      {"config", "2024-05-02", "2024-05-01", false, "2024-05-01"},
  };
  for (const auto& g : gevallen) {
    Staat s{.streak = 1, .lastGoalCelebrationDay = g.lokaal};
    Bureaublad b{{"oud"}, {}, {}};
    const Staat kopie{.streak = 2, .lastGoalCelebrationDay = g.kopie};
    const Bureaublad kopieBlad{{"nieuw"}, {}, {}};
    neem_staat_over(g.naam, s, b, kopie, kopieBlad, g.tijdperkNieuw);
    EXPECT_EQ(s.lastGoalCelebrationDay, g.verwacht) << g.naam << " " << g.tijdperkNieuw;
    EXPECT_EQ(s.streak, 2);
    EXPECT_EQ(b, kopieBlad);
  }
  // "2024-05-9" wins because '9' sorts above '1' byte by byte.
  EXPECT_EQ(latere_dag("2024-05-10", "2024-05-9"), "2024-05-9") << "bytes, not dates";
}

}  // namespace
}  // namespace torvel
