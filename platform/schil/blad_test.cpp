/*
 * Drives BladModel and SneltoetsModel against a GebeurtenisLus and a Journaal. Each setter writes
 * a journal line, which the tests read back, and journal-injected failures check that a failed
 * call leaves the old state. Clicks and key presses only enqueue work, so handlers run only when
 * the test calls lus.verwerk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/schil/bladmodel.h"
#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/sneltoetsmodel.h"

namespace torvel::schil {
namespace {

class BladTest : public ::testing::Test {
 protected:
  // Members build in declaration order, so journaal and lus exist before blad takes references to
  // them.
  BladTest() : journaal(std::make_shared<Journaal>()), lus(journaal), blad(lus, journaal) {}

  BladInstellingen instellingen() {
    BladInstellingen in;
    in.tooltip = "Torvel";
    in.menu_bij_linksklik = false;
    in.bij_menu = [this](const std::string& id) {
      // Checks that the menu handler runs on the loop thread and never inside klik_menu.
      EXPECT_TRUE(lus.is_hoofddraad());
      gekozen.push_back(id);
    };
    in.bij_icoon = [this](const IcoonGebeurtenis& g) { iconen.push_back(g); };
    return in;
  }

  Menu menu() {
    // Six items, with separators at indexes 1 and 4; "status" is disabled so that clicks on it can
    // be refused.
    auto m = blad.maak_menu({{"status", "De vlam wacht op jou", false},
                             MenuItem::scheidingslijn(),
                             {"knop", "Ontsteek de vlam · 25 min", true},
                             {"open", "Open Torvel", true},
                             MenuItem::scheidingslijn(),
                             {"stop", "Stop Torvel", true}});
    EXPECT_TRUE(m.gelukt());
    return m.waarde();
  }

  std::shared_ptr<Journaal> journaal;
  GebeurtenisLus lus;
  BladModel blad;
  std::vector<std::string> gekozen;
  std::vector<IcoonGebeurtenis> iconen;
};

TEST_F(BladTest, HoudtTitelTooltipIcoonEnMenuBij) {
  // Every setter fails with "geen blad" before maak.
  EXPECT_EQ(blad.zet_tooltip("x").fout().tekst, "geen blad");
  ASSERT_TRUE(blad.maak(instellingen()).gelukt());
  EXPECT_EQ(blad.maak(instellingen()).fout().tekst, "het blad bestaat al");
  EXPECT_EQ(blad.stand()->tooltip, "Torvel");
  // maak takes no menu from the settings, so a new tray starts without one.
  EXPECT_FALSE(blad.stand()->menu.has_value());

  ASSERT_TRUE(blad.zet_titel("24:59").gelukt());
  ASSERT_TRUE(blad.zet_tooltip("Torvel · De vlam brandt").gelukt());
  // A 1x1 image holds one RGBA pixel, which is 4 bytes.
  ASSERT_TRUE(blad.zet_icoon(Afbeelding{1, 1, {255, 128, 0, 255}}).gelukt());
  ASSERT_TRUE(blad.zet_menu(menu()).gelukt());
  ASSERT_TRUE(blad.zet_item_aan("knop", false).gelukt());
  ASSERT_TRUE(blad.zet_item_tekst("stop", "Stoppen kan na je ronde").gelukt());
  EXPECT_EQ(blad.zet_item_aan("weg", true).fout().tekst, "geen menu-item weg");
  // A cleared title is journaled as "-", which is the second line checked below.
  ASSERT_TRUE(blad.zet_titel(std::nullopt).gelukt());

  const BladStand stand = *blad.stand();
  EXPECT_EQ(stand.titel, std::nullopt);
  EXPECT_EQ(stand.tooltip, "Torvel · De vlam brandt");
  EXPECT_EQ(stand.icoon->rgba.size(), 4u);
  // Index 2 is "knop", which was disabled above.
  EXPECT_FALSE(stand.menu->items[2].aan);
  EXPECT_EQ(stand.menu->items[5].tekst, "Stoppen kan na je ronde");
  EXPECT_EQ(journaal->regels_van("blad.zet_titel"),
            (std::vector<std::string>{"blad.zet_titel 24:59", "blad.zet_titel -"}));
  // Separators appear as "-" in the journaled item list.
  EXPECT_EQ(journaal->regels_van("blad.zet_menu"),
            (std::vector<std::string>{"blad.zet_menu status,-,knop,open,-,stop"}));
}

TEST_F(BladTest, MenuMetDubbelItemOfStoringLaatHetOudeMenuStaan) {
  ASSERT_TRUE(blad.maak(instellingen()).gelukt());
  ASSERT_TRUE(blad.zet_menu(menu()).gelukt());
  // The duplicate check happens in maak_menu, before any menu reaches the tray.
  EXPECT_EQ(blad.maak_menu({{"open", "a"}, {"open", "b"}}).fout().tekst,
            "menu-item open komt twee keer voor");
  // The injected failure makes the call return that error instead of building the menu.
  journaal->faal_bij("blad.maak_menu", "geen geheugen");
  EXPECT_EQ(blad.maak_menu({{"open", "a"}}).fout().tekst, "geen geheugen");
  journaal->faal_bij("blad.zet_menu", "stuk");
  EXPECT_FALSE(blad.zet_menu(Menu{{{"open", "a"}}}).gelukt());
  // A failed zet_menu keeps the six-item menu; menu() builds an equal one to compare with.
  EXPECT_EQ(blad.stand()->menu, menu());
}

TEST_F(BladTest, KlikkenBereikenDeHandlersOpDeLus) {
  ASSERT_TRUE(blad.maak(instellingen()).gelukt());
  ASSERT_TRUE(blad.zet_menu(menu()).gelukt());

  ASSERT_TRUE(blad.klik_menu("open").gelukt());
  // A disabled item is refused and nothing is queued for it.
  EXPECT_EQ(blad.klik_menu("status").fout().tekst, "menu-item status staat uit");
  // An empty id never matches, so a separator cannot be clicked.
  EXPECT_EQ(blad.klik_menu("").fout().tekst, "geen menu-item ");  // a separator
  EXPECT_EQ(blad.klik_menu("weg").fout().tekst, "geen menu-item weg");
  const IcoonGebeurtenis los{IcoonGebeurtenis::Soort::klik, Muisknop::links, true};
  ASSERT_TRUE(blad.klik_icoon(los).gelukt());
  // Both clicks only enqueued; nothing ran before the loop processes its work.
  EXPECT_TRUE(gekozen.empty());  // clicks only enqueue

  (void)lus.verwerk({});
  // Exactly one menu choice arrives, because the three refused clicks queued nothing.
  EXPECT_EQ(gekozen, std::vector<std::string>{"open"});
  EXPECT_EQ(iconen, std::vector<IcoonGebeurtenis>{los});
}

TEST(Sneltoets, RegistrerenAfmeldenEnIndrukken) {
  auto journaal = std::make_shared<Journaal>();
  GebeurtenisLus lus;
  SneltoetsModel model(lus, journaal);
  std::vector<std::string> gezien;
  model.zet_handler([&](const Sneltoets& s, ToetsStand stand) {
    gezien.push_back(s.tekst() + (stand == ToetsStand::ingedrukt ? " in" : " los"));
  });
  const Sneltoets ctrl_alt_f{true, true, false, false, 'F'};
  EXPECT_EQ(ctrl_alt_f.tekst(), "Ctrl+Alt+F");

  // Pressing a key that is not registered returns false and reaches no handler.
  EXPECT_FALSE(model.druk(ctrl_alt_f));
  ASSERT_TRUE(model.registreer(ctrl_alt_f).gelukt());
  EXPECT_EQ(model.registreer(ctrl_alt_f).fout().tekst, "sneltoets Ctrl+Alt+F is al geregistreerd");
  EXPECT_TRUE(model.is_geregistreerd(ctrl_alt_f));
  // Same letter with different modifiers does not count as the registered key.
  EXPECT_FALSE(model.druk(Sneltoets{true, false, false, false, 'F'}));
  EXPECT_TRUE(model.druk(ctrl_alt_f));
  (void)lus.verwerk({});
  // One press yields both a down and an up event for the handler.
  EXPECT_EQ(gezien, (std::vector<std::string>{"Ctrl+Alt+F in", "Ctrl+Alt+F los"}));

  ASSERT_TRUE(model.afmelden(ctrl_alt_f).gelukt());
  EXPECT_EQ(model.afmelden(ctrl_alt_f).fout().tekst, "sneltoets Ctrl+Alt+F is niet geregistreerd");
  // After unregistering, presses are ignored again.
  EXPECT_FALSE(model.druk(ctrl_alt_f));

  journaal->faal_bij("sneltoets.registreer", "bezet door een ander programma");
  EXPECT_EQ(model.registreer(ctrl_alt_f).fout().tekst, "bezet door een ander programma");
  // A registration that fails at the journal leaves the key unregistered.
  EXPECT_FALSE(model.is_geregistreerd(ctrl_alt_f));
}

}  // namespace
}  // namespace torvel::schil
