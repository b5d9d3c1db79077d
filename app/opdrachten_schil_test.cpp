/*
 * Drives the window and quit commands through the command fixture, and checks their effects in the
 * fake shell's window states and in the journal's loop lines.
 */
#include "app/opdrachten_schil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/opdracht_testhulp.h"
#include "app/vensters.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using proef::nee;
using proef::ok;
using proef::OpdrachtOpstelling;

TEST(VensterOpdracht, WerktOpHetHoofdvenster) {
  OpdrachtOpstelling o;
  EXPECT_EQ(o.roep("venster", R"({"actie":"maximaliseer"})"), ok());  // no main window yet: nothing
  ASSERT_TRUE(maak_hoofdvenster(*o.app(), true));
  // Reads the main window's current state afresh on each call.
  const auto hoofd = [&] { return *o.schil().vensters.stand(kHoofd); };

  EXPECT_EQ(o.roep("venster", R"({"actie":"maximaliseer"})"), ok());
  EXPECT_TRUE(hoofd().gemaximaliseerd);
  EXPECT_EQ(o.roep("venster", R"({"actie":"minimaliseer"})"), ok());
  EXPECT_TRUE(hoofd().geminimaliseerd);
  // An unknown action is accepted and changes nothing, so the window stays visible.
  EXPECT_EQ(o.roep("venster", R"({"actie":"dans"})"), ok());
  EXPECT_TRUE(hoofd().zichtbaar);
  EXPECT_EQ(o.roep("venster", R"({"actie":"sluit"})"), ok());
  EXPECT_FALSE(hoofd().zichtbaar);
  EXPECT_THAT(o.journaal().regels_van("lus.sluit_af"), IsEmpty());  // hidden, still running
  EXPECT_EQ(o.roep("venster", R"({"actie":"toon"})"), ok());
  EXPECT_TRUE(hoofd().zichtbaar);

  // Argument errors come back as refusals carrying the parser's message, both for a missing key
  // and for a wrong type.
  EXPECT_EQ(o.roep("venster"), nee("invalid args `actie` for command `venster`: command venster missing required key actie"));
  const auto getal = o.roep("venster", R"({"actie":3})");
  EXPECT_FALSE(getal.gelukt);
  EXPECT_THAT(getal.tekst, HasSubstr("invalid type: integer `3`"));
}

TEST(StopAppOpdracht, WeigertZolangEenAfspraakLoopt) {
  OpdrachtOpstelling o;
  o.zet([](Toestand& t) {
    t.kern.staat.phase = Fase::burning;
    t.kern.staat.roundStartedAt = proef::kNu;
    t.kern.staat.roundEndsAt = proef::kNu + 25 * 60'000;
  });
  // While a round burns, the quit is refused and the loop is never asked to exit.
  EXPECT_EQ(o.roep("stop_app"), nee("Stoppen kan nu niet: je hebt een afspraak met jezelf lopen."));
  EXPECT_THAT(o.journaal().regels_van("lus.sluit_af"), IsEmpty());

  o.zet([](Toestand& t) {
    t.kern.staat.phase = Fase::atHearth;
    t.kern.staat.roundStartedAt.reset();
    t.kern.staat.roundEndsAt.reset();
  });
  EXPECT_EQ(o.roep("stop_app"), ok());
  // Once the flame is at the hearth with no round times, quitting asks the loop to exit with code
  // 0.
  EXPECT_THAT(o.journaal().regels_van("lus.sluit_af"), ElementsAre("lus.sluit_af 0"));
}

}  // namespace
}  // namespace torvel
