/*
 * Checks the net commands through a table of before and after values, the due switch-off taken by
 * a time step with and without a group, and a due time at the end of the clock. It also checks
 * that the clean slate wipes progress and that its gate refuses.
 */
#include "app/opdrachten_vangnet.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/opdracht_testhulp.h"
#include "kern/reken.h"

namespace torvel {
namespace {

using namespace proef;  // the command test fixture

using proef::kMinuut;
// One day in milliseconds, equal to kVangnetAfkoelMs.
constexpr Tijd kDag = 86'400'000;

// The net's switch and pending due time before the call, and both expected after it.
struct VangnetGeval {
  const char* naam;
  bool aan;
  OptTijd uit_vanaf;
  bool aan_na;
  OptTijd uit_vanaf_na;
};

// Every call here takes no arguments, replies null and posts no message, whatever the state.
void toets_vangnet(const char* opdracht, const std::vector<VangnetGeval>& gevallen) {
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    const Uitslag u = probeer(opdracht, "{}", [&](Toestand& t) {
      t.kern.staat.config.vangnet = g.aan;
      t.kern.staat.vangnetUitVanaf = g.uit_vanaf;
    });
    EXPECT_EQ(u.antwoord, ok());
    EXPECT_EQ(u.na.kern.staat.config.vangnet, g.aan_na);
    EXPECT_EQ(u.na.kern.staat.vangnetUitVanaf, g.uit_vanaf_na);
    EXPECT_TRUE(u.berichten.empty());
  }
}

TEST(Vangnet, AanTrektEenAfschakelingIn) {
  toets_vangnet("vangnet_aan", {
                                   {"uit", false, std::nullopt, true, std::nullopt},
                                   {"aan met afschakeling op komst", true, kNu + kMinuut, true, std::nullopt},
                               });
}

TEST(Vangnet, UitAanvragenWachtEenDag) {
  toets_vangnet("vangnet_uit_aanvragen",
                {
                    {"aan", true, std::nullopt, true, kNu + kDag},
                    {"tweede aanvraag houdt de eerste tijd", true, kNu + kMinuut, true, kNu + kMinuut},
                    {"uit", false, std::nullopt, false, std::nullopt},
                });
}

TEST(Vangnet, AnnulerenTrektDeAanvraagIn) {
  toets_vangnet("vangnet_uit_annuleren", {
                                             {"aanvraag loopt", true, kNu + kMinuut, true, std::nullopt},
                                             {"niets aangevraagd", true, std::nullopt, true, std::nullopt},
                                         });
}

// The request sets the due time to kNu plus a day, and a time step a millisecond earlier leaves
// the net on. At the due time the net goes off without a group and the due time is cleared; in a
// group both stay.
TEST(Vangnet, ZonderGroepGaatHetNaEenDagUitInEenGroepBeslistDeSync) {
  for (const bool groep : {false, true}) {
    SCOPED_TRACE(groep ? "in een groep" : "zonder groep");
    Toestand t;
    t.kern.staat.config.vangnet = true;
    if (groep) t.boek.koppeling = Koppeling{"v", "a", "t"};
    OpdrachtOpstelling o(std::move(t));
    EXPECT_EQ(o.roep("vangnet_uit_aanvragen"), ok());
    o.zet_tijd(kNu + kDag - 1);
    o.zet([](Toestand&) {});  // any writer's time step, as the heartbeat's
    EXPECT_TRUE(o.staat().config.vangnet);
    o.zet_tijd(kNu + kDag);
    o.zet([](Toestand&) {});
    EXPECT_EQ(o.staat().config.vangnet, groep);
    EXPECT_EQ(o.staat().vangnetUitVanaf.has_value(), groep);
  }
}

TEST(Vangnet, AanvraagAanHetEindVanDeTijd) {
  Toestand t;
  t.kern.staat.config.vangnet = true;
  OpdrachtOpstelling o(std::move(t));
  // Now lands 10 ms before the largest time, so now plus a day saturates at kI64Max instead of
  // wrapping round.
  o.klok().zet_verschil(kI64Max - kNu - 10);  // a wild offset from the service
  o.zet([](Toestand& t) { t.boek.koppeling = Koppeling{"v", "a", "t"}; });  // keeps the offset
  EXPECT_EQ(o.roep("vangnet_uit_aanvragen"), ok());
  EXPECT_EQ(o.staat().vangnetUitVanaf, kI64Max);
}

// A device with progress of every kind, in a group.
void vol(Toestand& t) {
  Staat& s = t.kern.staat;
  s.phase = Fase::awaitingHearth;  // the round that waits is lost
  s.laatsteRondeStart = kNu - 30 * kMinuut;
  s.pauseEndsAt = kNu + kMinuut;
  s.scrollStartedAt = kNu - kMinuut;
  s.scrollEndsAt = kNu + kMinuut;
  s.volgendeSleutelVanaf = kNu + 60 * kMinuut;
  s.vangnetUitVanaf = kNu + kMinuut;
  s.streak = 3;
  s.tegoedSeconds = 900;
  s.totalRounds = 40;
  s.stats["2025-12-14"] = DagStats{.rounds = 2, .sleutels = 3};
  s.knownRoles = {"haard", "pak"};
  s.config.vangnet = true;
  s.config.focusMinutes = 50;
  s.config.uitweg = Uitweg::streng;
  s.lastGoalCelebrationDay = "2025-12-13";
  s.rondesGezien = {kNu - 30 * kMinuut};
  s.sessiesGezien = {kNu - kMinuut};
  t.boek.koppeling = Koppeling{"v", "a", "t"};
  t.boek.wachtrij = {Feit{.k = "r:1", .r = 1}};
  t.boek.server.totalen = Totalen{.tegoed = 100, .rondes = 7};
  t.boek.server.dagen["2025-12-14"] = DagStats{.rounds = 2};
}

// The state is compared whole with a default Staat keeping only the settings and chip roles, so
// any progress left behind fails. In a group the queue and the server's figures are emptied and a
// wipe is planned; without one the book is untouched.
TEST(SchoneLei, WistDeVoortgangEnHoudtDeInstellingen) {
  for (const bool groep : {true, false}) {
    SCOPED_TRACE(groep ? "in een groep" : "zonder groep");
    Toestand voor;
    vol(voor);
    if (!groep) voor.boek.koppeling.reset();
    const Uitslag u = probeer("schone_lei", "{}", [&](Toestand& t) { t = voor; });
    EXPECT_EQ(u.antwoord, ok());
    EXPECT_EQ(u.berichten, std::vector<std::string>{"Schone lei. De vlam wacht op je eerste ronde."});

    Staat verwacht;  // everything back to the start but the settings and the chip roles
    verwacht.config = voor.kern.staat.config;
    verwacht.knownRoles = voor.kern.staat.knownRoles;
    EXPECT_EQ(u.na.kern.staat, verwacht);

    if (groep) {
      EXPECT_TRUE(u.na.boek.wachtrij.empty());  // no fact of the ended opening either
      EXPECT_EQ(u.na.boek.server, ServerStand{});
      EXPECT_TRUE(u.na.boek.wisGepland);
    } else {
      EXPECT_EQ(u.na.boek, voor.boek);
    }
  }
}

// A refusal keeps the 5 rounds and plans no wipe; a success sets them to 0 and plans it.
TEST(SchoneLei, DePoortWeigertTijdensEenRondeEnBijEenDichteKluis) {
  struct Geval {
    const char* naam;
    std::function<void(Staat&)> voor;
    Reactie antwoord;
  };
  const Geval gevallen[] = {
      {"ronde brandt",
       [](Staat& s) {
         s.phase = Fase::burning;
         s.roundEndsAt = kNu + 1;
       },
       nee(std::string(kWeigerTijdensRonde))},
      {"kluis dicht",
       [](Staat& s) {
         s.config.slotModus = SlotModus::schema;
         s.config.uitweg = Uitweg::kluis;
         // The vault way out in schema mode while no opening time runs, which the gate refuses.
         s.config.tijdvakken = {Tijdvak{"t", {1}, 1200, 1300}};
       },
       nee(std::string(kWeigerKluisDicht))},
      {"ronde net voorbij",
       [](Staat& s) {
         s.phase = Fase::burning;
         // A round ending exactly at now counts as over, so the gate lets the wipe through.
         s.roundEndsAt = kNu;
       },
       ok()},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    const Uitslag u = probeer("schone_lei", "{}", [&](Toestand& t) {
      t.kern.staat.totalRounds = 5;
      g.voor(t.kern.staat);
    });
    EXPECT_EQ(u.antwoord, g.antwoord);
    EXPECT_EQ(u.na.kern.staat.totalRounds, g.antwoord.gelukt ? 0 : 5);
    EXPECT_EQ(u.na.boek.wisGepland, g.antwoord.gelukt);
  }
}

}  // namespace
}  // namespace torvel
