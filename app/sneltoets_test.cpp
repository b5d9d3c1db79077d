/*
 * Tests the global shortcut against the test shell of Opstelling: its text, registration that
 * follows the preference without repeated calls or warnings, a failing registration that becomes a
 * warning, two presses that toggle the main window twice, and a release that does nothing. The
 * shell's journal records each facility call as a line, and the tests count those lines.
 */
#include "app/sneltoets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/opstelling.h"
#include "app/vensters.h"
#include "platform/schil/testhulp.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using proef::Opstelling;

TEST(Sneltoets, IsCtrlAltF) { EXPECT_EQ(kSneltoets.tekst(), "Ctrl+Alt+F"); }

TEST(Sneltoets, AanEnUitVolgenDeVoorkeur) {
  Opstelling o;
  zet_sneltoets(*o.app, false);  // off at start: nothing to unregister, nothing to warn about
  zet_sneltoets(*o.app, true);
  // The second true finds the shortcut registered already, so the journal below holds exactly one
  // registration line.
  zet_sneltoets(*o.app, true);
  EXPECT_TRUE(o.app->sneltoetsen().is_geregistreerd(kSneltoets));
  zet_sneltoets(*o.app, false);
  EXPECT_FALSE(o.app->sneltoetsen().is_geregistreerd(kSneltoets));
  EXPECT_THAT(o.regels("sneltoets.registreer"), ElementsAre("sneltoets.registreer Ctrl+Alt+F"));
  EXPECT_THAT(o.regels("sneltoets.afmelden"), ElementsAre("sneltoets.afmelden Ctrl+Alt+F"));
  EXPECT_THAT(o.log(), ::testing::Not(HasSubstr("sneltoets")));
}

TEST(Sneltoets, MisluktRegistrerenIsEenWaarschuwing) {
  Opstelling o;
  // faal_bij makes the journaled registration fail with this text, which zet_sneltoets must pass
  // into its warning.
  o.schil.journaal->faal_bij("sneltoets.registreer", "al in gebruik door een ander programma");
  zet_sneltoets(*o.app, true);
  EXPECT_FALSE(o.app->sneltoetsen().is_geregistreerd(kSneltoets));
  EXPECT_THAT(o.log(), HasSubstr("WARN  sneltoets instellen mislukt: al in gebruik door een ander programma"));
}

TEST(Sneltoets, TweemaalDrukkenVerbergtEnToontWeer) {
  Opstelling o;
  verbind_sneltoets(o.app);
  zet_sneltoets(*o.app, true);
  ASSERT_TRUE(maak_hoofdvenster(*o.app, true));
  const auto zichtbaar = [&] { return o.venster(kHoofd)->zichtbaar; };

  ASSERT_TRUE(o.schil.sneltoetsen.druk(kSneltoets));
  o.verwerk();
  // The toggle runs on a thread of its own, so the test waits for the window state instead of
  // checking it right after verwerk.
  ASSERT_TRUE(schil::wacht_tot([&] { return !zichtbaar(); }));
  ASSERT_TRUE(o.schil.sneltoetsen.druk(kSneltoets));
  o.verwerk();
  ASSERT_TRUE(schil::wacht_tot(zichtbaar));
  EXPECT_EQ(o.schil.vensters.focus(), std::string(kHoofd));
  // One toggle per press: the releases did nothing.
  EXPECT_EQ(o.regels("venster.verberg").size(), 1u);
  EXPECT_EQ(o.regels("venster.toon").size(), 1u);
}

TEST(Sneltoets, LoslatenDoetNiets) {
  Opstelling o;
  o.schil.journaal->wis();
  sneltoets_ingedrukt(o.app, kSneltoets, schil::ToetsStand::losgelaten);
  EXPECT_THAT(o.schil.journaal->regels(), IsEmpty());
}

}  // namespace
}  // namespace torvel
