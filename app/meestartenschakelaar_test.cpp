/*
 * Tests switching start at login from the page against an in-memory facility that records each
 * call in a journal. SchakelaarOpstelling pairs shared state on a fixed clock with that facility,
 * which starts off. Logboek captures log lines in a temporary file while it lives. Tussenkomst
 * runs a callback inside zet_uit, so another holder can change the state between the two reason
 * checks.
 */
#include "app/meestartenschakelaar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/logboek.h"
#include "app/proef.h"
#include "platform/schil/geheugen.h"

namespace torvel {
namespace {

constexpr Tijd kZondagMiddag = 1'765'711'800'000;

struct SchakelaarOpstelling {
  // The first reading is pinned to kZondagMiddag, so rounds in the cases can end exactly at now or
  // just after it.
  Klok klok{[] { return kZondagMiddag; }, [] { return std::int64_t{1000}; }};
  Gedeeld gedeeld;
  std::shared_ptr<schil::Journaal> journaal = std::make_shared<schil::Journaal>();
  // false: start at login begins switched off.
  schil::GeheugenMeestarten meestarten{journaal, false};

  // The publish step does nothing here, so only the test itself changes start at login.
  explicit SchakelaarOpstelling(Toestand t = {}) : gedeeld(std::move(t), klok) { gedeeld.zet_publiceer([](Toestand&, Tijd) {}); }
  bool aan() const { return meestarten_is_aan(meestarten); }
};

// Logs to a file in a fresh folder while it lives.
struct Logboek {
  proef::TijdelijkeMap map;
  Logboek() { installeer_logboek(open_logbestand(map.pad() / "torvel.log")); }
  // Installing -1 takes the file out of the logger before the temporary folder goes.
  ~Logboek() { installeer_logboek(-1); }
  std::string inhoud() const { return proef::lees_bestand(map.pad() / "torvel.log"); }
};

// Applies one case's edits to the kern state of a fresh Toestand.
Toestand met(const std::function<void(Staat&)>& zet) {
  Toestand t;
  zet(t.kern.staat);
  return t;
}

TEST(MeestartenSchakelaar, UitzettenWeigertZolangEenAfspraakHetNodigHeeft) {
  struct Geval {
    const char* naam;
    std::function<void(Staat&)> zet;
    std::optional<std::string> weigering;
  };
  const auto kluis = [](Staat& s) {
    s.config.slotModus = SlotModus::schema;
    s.config.uitweg = Uitweg::kluis;
  };
  const Geval gevallen[] = {
      {"niets", [](Staat&) {}, std::nullopt},
      {"vangnet", [](Staat& s) { s.config.vangnet = true; }, "Blijft aan zolang je vangnet aan staat."},
      {"kluis", kluis, "Blijft aan zolang je slot een kluis is."},
      {"vangnet en kluis: het vangnet wint",
       [&](Staat& s) {
         kluis(s);
         s.config.vangnet = true;
       },
       "Blijft aan zolang je vangnet aan staat."},
      {"verdienen met kluis als uitweg",
       [](Staat& s) {
         s.config.slotModus = SlotModus::verdienen;
         s.config.uitweg = Uitweg::kluis;
       },
       std::nullopt},
      {"brandende ronde",
       [](Staat& s) {
         s.phase = Fase::burning;
         // One millisecond after now, so the round still burns and switching off is refused.
         s.roundEndsAt = kZondagMiddag + 1;
       },
       "Uitzetten kan na je ronde."},
      {"ronde die net voorbij is",
       [](Staat& s) {
         s.phase = Fase::burning;
         // Exactly now, so the round is over and switching off is allowed.
         s.roundEndsAt = kZondagMiddag;
       },
       std::nullopt},
      {"brandende ronde zonder einde", [](Staat& s) { s.phase = Fase::burning; }, std::nullopt},
  };
  for (const auto& g : gevallen) {
    SchakelaarOpstelling o(met(g.zet));
    ASSERT_FALSE(schakel_meestarten(o.gedeeld, o.meestarten, true)) << g.naam;  // on is never refused
    // Clearing the journal leaves only the calls made by the switch-off attempt to be counted.
    o.journaal->wis();
    const auto uitkomst = schakel_meestarten(o.gedeeld, o.meestarten, false);
    EXPECT_EQ(uitkomst ? std::optional(uitkomst->tekst) : std::nullopt, g.weigering) << g.naam;
    EXPECT_EQ(o.aan(), g.weigering.has_value()) << g.naam;
    // A refusal does not touch the facility.
    EXPECT_EQ(o.journaal->regels_van("meestarten.zet_uit").size(), g.weigering ? 0u : 1u) << g.naam;
  }
}

// Switching on never asks first: each request calls zet_aan, even when it is already on.
TEST(MeestartenSchakelaar, AanzettenZonderVragenOokAlsHetAlAanIs) {
  SchakelaarOpstelling o;
  EXPECT_FALSE(schakel_meestarten(o.gedeeld, o.meestarten, true));
  EXPECT_FALSE(schakel_meestarten(o.gedeeld, o.meestarten, true));
  EXPECT_EQ(o.journaal->regels_van("meestarten.zet_aan").size(), 2u);
  EXPECT_TRUE(o.journaal->regels_van("meestarten.is_aan").empty());
}

// The first zet_aan fails with "schijf vol", so the refusal is the generic text and the warning
// names the cause. The next request succeeds, so the failure held for that one call only.
TEST(MeestartenSchakelaar, EenFalendeVoorzieningWordtGelogdEnGeweigerd) {
  Logboek logboek;
  SchakelaarOpstelling o;
  o.journaal->faal_bij("meestarten.zet_aan", "schijf vol");
  auto uitkomst = schakel_meestarten(o.gedeeld, o.meestarten, true);
  ASSERT_TRUE(uitkomst);
  EXPECT_EQ(uitkomst->tekst, "Dat lukte niet. Probeer het nog eens.");
  ASSERT_FALSE(schakel_meestarten(o.gedeeld, o.meestarten, true));
  o.journaal->faal_bij("meestarten.zet_uit", "geen toegang");
  uitkomst = schakel_meestarten(o.gedeeld, o.meestarten, false);
  ASSERT_TRUE(uitkomst);
  EXPECT_EQ(uitkomst->tekst, "Dat lukte niet. Probeer het nog eens.");
  // The failed switch-off leaves start at login on.
  EXPECT_TRUE(o.aan());
  EXPECT_THAT(logboek.inhoud(), ::testing::HasSubstr("meestarten aanzetten mislukt: schijf vol"));
  EXPECT_THAT(logboek.inhoud(), ::testing::HasSubstr("meestarten uitzetten mislukt: geen toegang"));
}

// Once is_aan fails, meestarten_is_aan reports false even though start at login was switched on.
TEST(MeestartenSchakelaar, StaatIsOnwaarAlsDeVoorzieningHetNietWeet) {
  SchakelaarOpstelling o;
  ASSERT_FALSE(schakel_meestarten(o.gedeeld, o.meestarten, true));
  EXPECT_TRUE(o.aan());
  o.journaal->faal_bij("meestarten.is_aan", "onleesbaar");
  EXPECT_FALSE(o.aan());
}

// A facility that lets another holder of the state act between our check and our switch.
class Tussenkomst final : public schil::Meestarten {
 public:
  // Runs at the start of zet_uit, after the first reason check, to play the other holder of the
  // state.
  std::function<void()> voor_uit;
  bool aan = true;
  // Counts switch-ons, to check that a refusal switches back on exactly once and an allowed
  // switch-off never does.
  int aangezet = 0;
  schil::Gelukt zet_aan() override {
    aan = true;
    ++aangezet;
    return {};
  }
  schil::Gelukt zet_uit() override {
    if (voor_uit) voor_uit();
    aan = false;
    return {};
  }
  schil::Resultaat<bool> is_aan() const override { return aan; }
};

TEST(MeestartenSchakelaar, WatTijdensHetUitzettenNodigWerdBlijftAan) {
  struct Geval {
    const char* naam;
    std::function<void(Toestand&, Tijd)> tussendoor;
    std::optional<std::string> weigering;
  };
  const Geval gevallen[] = {
      {"niets tussendoor", [](Toestand&, Tijd) {}, std::nullopt},
      {"vangnet aangezet", [](Toestand& t, Tijd) { t.kern.staat.config.vangnet = true; },
       "Blijft aan zolang je vangnet aan staat."},
      {"ronde aangestoken",
       [](Toestand& t, Tijd nu) {
         t.kern.staat.phase = Fase::burning;
         t.kern.staat.roundEndsAt = nu + 25 * 60'000;
       },
       "Uitzetten kan na je ronde."},
  };
  for (const auto& g : gevallen) {
    SchakelaarOpstelling o;
    Tussenkomst m;
    // The other holder changes the state, and its publish step switches start at login on; then
    // our switch-off overtakes that.
    m.voor_uit = [&] {
      // Written while schakel_meestarten holds no lock, so its second read of the reason sees this
      // change.
      o.gedeeld.schrijf(g.tussendoor);
      m.aan = true;
    };
    const auto uitkomst = schakel_meestarten(o.gedeeld, m, false);
    EXPECT_EQ(uitkomst ? std::optional(uitkomst->tekst) : std::nullopt, g.weigering) << g.naam;
    // After a refusal start at login is back on. Otherwise the switch-off stands.
    EXPECT_EQ(m.aan, g.weigering.has_value()) << g.naam;
    EXPECT_EQ(m.aangezet, g.weigering ? 1 : 0) << g.naam;
  }
}

}  // namespace
}  // namespace torvel
