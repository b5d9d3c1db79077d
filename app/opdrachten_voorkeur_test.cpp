/*
 * Checks zet_voorkeur: each of the five names stores its value, unknown or mistyped ones are
 * refused, and the choice reaches the file and the page's view. It also checks that the shortcut
 * registers and unregisters with its preference and that the floating flame shows only while a
 * round burns.
 */
#include "app/opdrachten_voorkeur.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/logboek.h"
#include "app/opdracht_testhulp.h"
#include "app/proef.h"
#include "app/sneltoets.h"
#include "app/vensters.h"

namespace torvel {
namespace {

using proef::kNu;
using proef::nee;
using proef::ok;
using proef::OpdrachtOpstelling;

// The five flags as one comparable value, so a single EXPECT_EQ checks them all.
struct Vlaggen {
  bool ingewerkt, tijdInMenubalk, zwevendeVlam, meldingen, sneltoets;
  friend bool operator==(const Vlaggen&, const Vlaggen&) = default;
};
Vlaggen vlaggen(const Voorkeuren& v) { return {v.ingewerkt, v.tijdInMenubalk, v.zwevendeVlam, v.meldingen, v.sneltoets}; }
// The flags of a fresh fixture, in the order of Vlaggen; each case changes at most one.
constexpr Vlaggen kStandaard{false, true, false, true, true};

TEST(ZetVoorkeur, SlaatDeVijfVoorkeurenOpEnWeigertDeRest) {
  const std::string pre = "invalid args `waarde` for command `zet_voorkeur`: ";
  struct Geval {
    std::string argumenten;
    proef::Reactie antwoord;
    Vlaggen na;
  };
  const Geval gevallen[] = {
      {R"({"naam":"ingewerkt","waarde":true})", ok(), {true, true, false, true, true}},
      {R"({"naam":"tijdInMenubalk","waarde":false})", ok(), {false, false, false, true, true}},
      {R"({"naam":"zwevendeVlam","waarde":true})", ok(), {false, true, true, true, true}},
      {R"({"naam":"meldingen","waarde":false})", ok(), {false, true, false, false, true}},
      {R"({"naam":"sneltoets","waarde":false})", ok(), {false, true, false, true, false}},
      {R"({"naam":"meldingen","waarde":true})", ok(), kStandaard},  // stored also when unchanged
      {R"({"naam":"Meldingen","waarde":false})", nee("Onbekende voorkeur: Meldingen"), kStandaard},
      {R"({"naam":" meldingen","waarde":false})", nee("Onbekende voorkeur:  meldingen"), kStandaard},
      {R"({"naam":"","waarde":false})", nee("Onbekende voorkeur: "), kStandaard},
      {R"({"naam":"meldingen","waarde":1})", nee(pre + "invalid type: integer `1`, expected a boolean at line 1 column 30"),
       kStandaard},
      {R"({"naam":"onbekend","waarde":"true"})",
       nee(pre + "invalid type: string \"true\", expected a boolean at line 1 column 34"), kStandaard},
      {R"({"waarde":true})",
       nee("invalid args `naam` for command `zet_voorkeur`: command zet_voorkeur missing required key naam"),
       kStandaard},
  };
  // A fresh setup per case, so every row starts from kStandaard.
  for (const auto& g : gevallen) {
    OpdrachtOpstelling o;
    EXPECT_EQ(o.roep("zet_voorkeur", g.argumenten), g.antwoord) << g.argumenten;
    EXPECT_EQ(vlaggen(o.toestand().voorkeuren), g.na) << g.argumenten;
  }
}

TEST(ZetVoorkeur, DeKeuzeStaatInHetBestandEnHetBeeld) {
  OpdrachtOpstelling o;
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"ingewerkt","waarde":true})"), ok());
  EXPECT_THAT(proef::lees_bestand(o.map() / "torvel.json"), ::testing::HasSubstr(R"("ingewerkt":true)"));
  const auto beelden = o.uitzendingen("beeld");
  ASSERT_FALSE(beelden.empty());
  EXPECT_THAT(beelden.back(), ::testing::HasSubstr(R"("ingewerkt":true)"));
}

TEST(ZetVoorkeur, SneltoetsVolgtDeVoorkeur) {
  proef::TijdelijkeMap logmap;
  // Logs to the test's own file so the failed registration's warning can be read back; -1 at the
  // end uninstalls it.
  installeer_logboek(open_logbestand(logmap.pad() / "torvel.log"));
  OpdrachtOpstelling o;
  // Registrations and unregistrations are counted from the journal lines they leave.
  const auto registraties = [&] { return o.journaal().regels_van("sneltoets.registreer").size(); };
  const auto afmeldingen = [&] { return o.journaal().regels_van("sneltoets.afmelden").size(); };
  const auto geregistreerd = [&] { return o.app()->sneltoetsen().is_geregistreerd(kSneltoets); };

  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"sneltoets","waarde":false})"), ok());  // nothing registered yet
  EXPECT_EQ(afmeldingen(), 0u);

  // Another program holds Ctrl+Alt+F: a warning, the reply null, and the wish stays on.
  o.journaal().faal_bij("sneltoets.registreer", "in gebruik door een ander programma");
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"sneltoets","waarde":true})"), ok());
  EXPECT_FALSE(geregistreerd());
  EXPECT_TRUE(o.toestand().voorkeuren.sneltoets);
  EXPECT_THAT(proef::lees_bestand(logmap.pad() / "torvel.log"),
              ::testing::HasSubstr("sneltoets instellen mislukt: in gebruik door een ander programma"));

  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"sneltoets","waarde":true})"), ok());  // tries again
  EXPECT_TRUE(geregistreerd());
  // Already registered, so this request adds no registration: the failed try and the success make
  // 2.
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"sneltoets","waarde":true})"), ok());  // only asked
  EXPECT_EQ(registraties(), 2u);
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"sneltoets","waarde":false})"), ok());
  EXPECT_FALSE(geregistreerd());
  EXPECT_EQ(afmeldingen(), 1u);
  // The shortcut is left alone by the other preferences and by a refusal.
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"Sneltoets","waarde":true})"), nee("Onbekende voorkeur: Sneltoets"));
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"meldingen","waarde":true})"), ok());
  // Still 2 after a refused name and a different preference.
  EXPECT_EQ(registraties(), 2u);
  installeer_logboek(-1);
}

TEST(ZetVoorkeur, ZwevendeVlamVolgtVoorHetAntwoord) {
  OpdrachtOpstelling o;
  // Counts as shown only when the mini window exists and is visible.
  const auto zichtbaar = [&] {
    const auto stand = o.schil().vensters.stand(kMini);
    return stand && stand->zichtbaar;
  };
  // No round burns: stored, and the window stays away.
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"zwevendeVlam","waarde":true})"), ok());
  EXPECT_FALSE(zichtbaar());

  // A round burning from now for 25 minutes, which the floating flame needs before it shows.
  o.zet([](Toestand& t) {
    t.kern.staat.phase = Fase::burning;
    t.kern.staat.roundStartedAt = kNu;
    t.kern.staat.roundEndsAt = kNu + 25 * 60'000;
  });
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"zwevendeVlam","waarde":true})"), ok());
  EXPECT_TRUE(zichtbaar());
  ASSERT_EQ(o.roep("zet_voorkeur", R"({"naam":"zwevendeVlam","waarde":false})"), ok());
  EXPECT_FALSE(zichtbaar());
  EXPECT_TRUE(o.schil().vensters.stand(kMini).has_value());  // hidden, not closed
}

}  // namespace
}  // namespace torvel
