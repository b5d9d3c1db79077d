/*
 * Runs each case of kGevallen through stop_reden, stop_app and blad_stop, each in a fresh
 * Opstelling, and checks that only the program's own exit requests get past bij_afsluiten. A
 * refusal shows as verwerk returning no loop end, and an allowed quit as LusEinde with code 0.
 */
#include "app/stoppen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/opstelling.h"
#include "app/vensters.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using proef::Opstelling;

// Lock mode schema with the vault as way out and no opening time: the vault stays closed.
void sluit_kluis(Toestand& t) {
  t.kern.staat.config.slotModus = SlotModus::schema;
  t.kern.staat.config.uitweg = Uitweg::kluis;
}

struct Geval {
  const char* naam;
  bool ronde;
  bool ronde_voorbij;  // ended, but the time step has not yet run
  bool kluis;
  std::optional<std::string> reden;
};

// The fourth case shows that a burning round's reason wins when both hold. The last shows that a
// round past its end no longer holds, even before the time step ends it.
const Geval kGevallen[] = {
    {"niets", false, false, false, std::nullopt},
    {"ronde", true, false, false, "Stoppen kan na je ronde"},
    {"kluis dicht", false, false, true, "Stoppen kan als de kluis open is"},
    {"ronde wint van kluis", true, false, true, "Stoppen kan na je ronde"},
    {"ronde voorbij, nog niet beëindigd", true, true, false, std::nullopt},
};

// Sets the case up without publishing, so that no time step ends a round that has run out.
void zet_op(Opstelling& o, const Geval& g) {
  o.gedeeld->zet_stil([&g, nu = o.nu()](Toestand& t) {
    // With the round starting 60'000 before now, the ronde_voorbij case passes 60'000 so the round
    // has run out, and the others pass 120'000 so it still burns.
    if (g.ronde) proef::laat_branden(t, nu - 60'000, g.ronde_voorbij ? 60'000 : 120'000);
    if (g.kluis) sluit_kluis(t);
  });
}

TEST(Stoppen, RedenPerAfspraak) {
  for (const auto& g : kGevallen) {
    Opstelling o;
    zet_op(o, g);
    EXPECT_EQ(stop_reden(*o.app), g.reden) << g.naam;
  }
}

TEST(Stoppen, StopAppWeigertOfSluitAf) {
  for (const auto& g : kGevallen) {
    Opstelling o;
    zet_op(o, g);
    const auto weigering = stop_app(*o.app);
    if (g.reden) {
      EXPECT_EQ(weigering, "Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.") << g.naam;
      EXPECT_THAT(o.regels("lus.sluit_af"), IsEmpty()) << g.naam;
      // With the exit refused, nothing asked the loop to shut down, so processing yields no loop
      // end.
      EXPECT_FALSE(o.verwerk(bij_afsluiten)) << g.naam;
    } else {
      EXPECT_FALSE(weigering) << g.naam;
      EXPECT_EQ(o.verwerk(bij_afsluiten), (schil::LusEinde{0, false})) << g.naam;
    }
  }
}

TEST(Stoppen, BladStopMetAfspraakWaarschuwtInHetHoofdvenster) {
  for (const auto& g : kGevallen) {
    Opstelling o;
    zet_op(o, g);
    blad_stop(*o.app);
    if (!g.reden) {
      EXPECT_EQ(o.verwerk(bij_afsluiten), (schil::LusEinde{0, false})) << g.naam;
      continue;
    }
    EXPECT_FALSE(o.verwerk(bij_afsluiten)) << g.naam;
    EXPECT_EQ(o.schil.vensters.focus(), std::string(kHoofd)) << g.naam;
    // The warning reaches the windows as one "bericht" broadcast carrying the reason plus a full
    // stop, in the warning style.
    EXPECT_THAT(o.schil.vensters.uitzendingen(),
                ElementsAre(schil::Uitzending{std::nullopt, "bericht",
                                              R"({"tekst":")" + *g.reden + R"(.","stijl":"waarschuwing"})", true}))
        << g.naam;
    EXPECT_THAT(o.log(), HasSubstr("INFO  afsluiten geweigerd: " + *g.reden)) << g.naam;
  }
}

TEST(Stoppen, AlleenEigenAfsluitverzoekenGaanDoor) {
  Opstelling o;
  o.schil.lus.vraag_afsluiten();  // the system or the user asks
  EXPECT_FALSE(o.verwerk(bij_afsluiten));
  // The restart asks for code 0 with the second field of LusEinde set, and bij_afsluiten lets it
  // through.
  o.app->lus().herstart();  // the updater's own restart
  EXPECT_EQ(o.verwerk(bij_afsluiten), (schil::LusEinde{0, true}));
}

TEST(Stoppen, HetLaatsteVensterSluitenStoptHetProgrammaNiet) {
  Opstelling o;
  verbind_vensters(o.app);
  ASSERT_TRUE(o.app->vensters().maak(std::string(kMini), mini_instellingen()));
  ASSERT_TRUE(o.app->vensters().sluit(kMini));  // closes it, and the framework asks to exit
  EXPECT_FALSE(o.verwerk(bij_afsluiten));
  EXPECT_FALSE(o.venster(kMini));
  EXPECT_THAT(o.regels("lus.vraag_afsluiten"), ElementsAre("lus.vraag_afsluiten"));
  // The framework's own request was prevented, yet a later stop_app still finds nothing holding,
  // and its exit with code 0 goes through.
  EXPECT_FALSE(stop_app(*o.app));
  EXPECT_EQ(o.verwerk(bij_afsluiten), (schil::LusEinde{0, false}));
}

}  // namespace
}  // namespace torvel
