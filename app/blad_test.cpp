/*
 * Tests the tray: its two icon images, the texts worked out from the state, the menu built from
 * those texts, the refresh that only sets what changed, and what menu and icon clicks do. The Blad
 * fixture builds the tray on an Opstelling and reads back the tray stand the test shell keeps; zet
 * writes state and then runs verwerk, which applies the published view. Refreshes are checked
 * through the shell's journal, whose lines name each tray operation in order. Menu choices and
 * window showing finish on other threads, so those tests poll with wacht_tot instead of checking
 * right after verwerk.
 */
#include "app/blad.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/opstelling.h"
#include "app/stoppen.h"
#include "app/vensters.h"
#include "platform/schil/testhulp.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using proef::Opstelling;
using schil::MenuItem;

const MenuItem kScheiding = MenuItem::scheidingslijn();

// A menu as "id=text" for enabled and "id~text" for disabled items, "-" for a separator.
std::vector<std::string> menu_tekst(const std::vector<MenuItem>& items) {
  std::vector<std::string> uit;
  // A disabled item with id "status" and text "De vlam wacht op jou" becomes "status~De vlam wacht
  // op jou"; a separator's id and text are ignored.
  for (const auto& i : items) uit.push_back(i.scheiding ? "-" : i.id + (i.aan ? "=" : "~") + i.tekst);
  return uit;
}

TEST(BladIcoon, GrijsUitEnBrandendAan) {
  const auto uit = blad_icoon(0);
  const auto aan = blad_icoon(1);
  ASSERT_TRUE(uit && aan);
  for (const auto& beeld : {*uit, *aan}) {
    EXPECT_EQ(beeld.breedte, 64u);
    EXPECT_EQ(beeld.hoogte, 64u);
    EXPECT_EQ(beeld.rgba.size(), 64u * 64u * 4u);
  }
  EXPECT_NE(uit->rgba, aan->rgba);
  // 200 gives the same image as 1.
  EXPECT_EQ(blad_icoon(200), aan);

  // The unlit flame is grey, the burning one warm: compare a pixel in the flame's outer belly.
  const std::size_t p = (44 * 64 + 18) * 4;
  // p = (44 * 64 + 18) * 4 = 11336 is the first byte of the pixel at x 18, y 44, so +0, +2 and +3
  // read red, blue and alpha: the unlit pixel must be opaque with red and blue within 20 of each
  // other, and the lit one must have red above blue by more than 100.
  EXPECT_EQ(uit->rgba[p + 3], 255);
  EXPECT_LT(std::abs(int(uit->rgba[p]) - int(uit->rgba[p + 2])), 20);
  EXPECT_GT(aan->rgba[p], aan->rgba[p + 2] + 100);
}

TEST(BladMenu, StartknopNoemtDeDuurVanDeRondeDieHijStart) {
  // A hand-edited state file may hold any focus length; the round clamps it, so the label does too.
  const std::pair<std::int64_t, const char*> gevallen[] = {
      {25, "Ontsteek de vlam · 25 min"},  {0, "Ontsteek de vlam · 1 min"},
      {-7, "Ontsteek de vlam · 1 min"},   {500, "Ontsteek de vlam · 240 min"},
      {240, "Ontsteek de vlam · 240 min"},
  };
  // The label follows the clamp to 1..240 minutes: 0 and -7 show 1 min, 500 shows 240, while 25
  // and 240 pass through unchanged.
  for (const auto& [minuten, knop] : gevallen) {
    Toestand t;
    t.kern.staat.config.focusMinutes = minuten;
    EXPECT_EQ(bereken_bladteksten(t, proef::kBegin).knop, knop) << minuten;
  }
}

TEST(BladMenu, ItemsVolgenDeWeergave) {
  Bladteksten basis;
  basis.status = "De vlam wacht op jou";
  basis.knop = "Ontsteek de vlam · 25 min";
  struct Geval {
    const char* naam;
    std::function<void(Bladteksten&)> zet;
    std::vector<std::string> verwacht;
  };
  // The status item is always disabled. knopSoort 2 disables the button item and an empty button
  // text drops it. A stop reason replaces "Stop Torvel" and disables that item. An update text
  // adds an item right after "open".
  const Geval gevallen[] = {
      {"gewoon", [](Bladteksten&) {},
       {"status~De vlam wacht op jou", "-", "knop=Ontsteek de vlam · 25 min", "open=Open Torvel", "-",
        "stop=Stop Torvel"}},
      {"knop die niets doet", [](Bladteksten& b) {
         b.knop = "Tik je chip met je telefoon";
         b.knopSoort = 2;
       },
       {"status~De vlam wacht op jou", "-", "knop~Tik je chip met je telefoon", "open=Open Torvel", "-",
        "stop=Stop Torvel"}},
      {"zonder knoptekst, met stopreden",
       [](Bladteksten& b) {
         b.knop.clear();
         b.knopSoort = 2;
         b.stop = "Stoppen kan na je ronde";
       },
       {"status~De vlam wacht op jou", "-", "open=Open Torvel", "-", "stop~Stoppen kan na je ronde"}},
      {"met update", [](Bladteksten& b) { b.bijwerken = "Werk bij naar versie 1.1.0\u2026"; },
       {"status~De vlam wacht op jou", "-", "knop=Ontsteek de vlam · 25 min", "open=Open Torvel",
        "bijwerken=Werk bij naar versie 1.1.0\u2026", "-", "stop=Stop Torvel"}},
  };
  for (const auto& g : gevallen) {
    // Each case starts from a fresh copy of basis, so a change from one case never reaches the
    // next.
    Bladteksten b = basis;
    g.zet(b);
    EXPECT_EQ(menu_tekst(blad_menu(b)), g.verwacht) << g.naam;
  }
}

class Blad : public ::testing::Test {
 protected:
  // A failed build is recorded but does not stop the test, so the tests below then fail on the
  // missing stand.
  Blad() { EXPECT_TRUE(bouw_blad(o.app)); }

  // Dereferences the shell's optional stand, so it must only be called after the tray exists.
  schil::BladStand stand() const { return *o.schil.blad.stand(); }
  // No menu yet reads as an empty list.
  std::vector<std::string> menu() const { return menu_tekst(stand().menu.value_or(schil::Menu{}).items); }

  // Changes the state as a command would and applies the tray view it publishes.
  template <typename F>
  void zet(F&& verander) {
    o.schrijf(std::forward<F>(verander));
    o.verwerk();
  }

  Opstelling o;
};

TEST_F(Blad, BijHetBouwenGrijsZonderMenu) {
  const auto s = stand();
  EXPECT_EQ(s.id, "torvel");
  EXPECT_EQ(s.tooltip, "Torvel");
  EXPECT_EQ(s.icoon, blad_icoon(0));
  EXPECT_FALSE(s.menu);
  EXPECT_FALSE(s.menu_bij_linksklik);
  EXPECT_TRUE(o.app->zoek<BladRecord>());
  EXPECT_FALSE(bouw_blad(o.app));  // there is one tray
}

// With no previous texts, every property is set, in this order, even the absent title, which the
// journal shows as "-"; the menu is built before it is set.
TEST_F(Blad, DeEersteWeergaveZetAlles) {
  o.schil.journaal->wis();
  Bladteksten b;
  b.status = "De vlam wacht op jou";
  b.tooltip = "Torvel";
  ververs_blad(o.app, b, std::nullopt);
  EXPECT_THAT(o.schil.journaal->regels(),
              ElementsAre("blad.zet_titel -", "blad.zet_tooltip Torvel", "blad.zet_icoon 64x64",
                          "blad.maak_menu status,-,open,-,stop", "blad.zet_menu status,-,open,-,stop"));
}

// Each case is refreshed against vorig itself, so only the field that case changes may produce a
// call; any menu change gives both maak_menu and zet_menu.
TEST_F(Blad, AlleenWatVerschiltWordtGezet) {
  Bladteksten vorig;
  vorig.status = "De vlam brandt · nog 25 min";
  vorig.tooltip = "Torvel · De vlam brandt · nog 25 min";
  vorig.titel = "24:59";
  vorig.brandt = true;
  ververs_blad(o.app, vorig, std::nullopt);
  struct Geval {
    const char* naam;
    std::function<void(Bladteksten&)> zet;
    std::vector<std::string> bewerkingen;
  };
  const Geval gevallen[] = {
      {"niets", [](Bladteksten&) {}, {}},
      {"alleen de tooltip", [](Bladteksten& b) { b.tooltip = "Torvel · anders"; }, {"blad.zet_tooltip"}},
      {"de titel verdwijnt", [](Bladteksten& b) { b.titel.reset(); }, {"blad.zet_titel"}},
      {"de vlam dooft", [](Bladteksten& b) { b.brandt = false; }, {"blad.zet_icoon"}},
      {"de stopreden", [](Bladteksten& b) { b.stop = "Stoppen kan na je ronde"; },
       {"blad.maak_menu", "blad.zet_menu"}},
      {"de knopsoort", [](Bladteksten& b) { b.knopSoort = 1; }, {"blad.maak_menu", "blad.zet_menu"}},
  };
  for (const auto& g : gevallen) {
    Bladteksten nieuw = vorig;
    g.zet(nieuw);
    o.schil.journaal->wis();
    ververs_blad(o.app, nieuw, vorig);
    std::vector<std::string> bewerkingen;
    // Keeps only the operation name; a line without a space has find return npos, and substr then
    // keeps the whole line.
    for (const auto& regel : o.schil.journaal->regels()) bewerkingen.push_back(regel.substr(0, regel.find(' ')));
    EXPECT_EQ(bewerkingen, g.bewerkingen) << g.naam;
  }
  // Cases after "de vlam dooft" kept brandt as it was in vorig, so no icon call followed it: the
  // tray still shows the unlit icon, which shows that changes are measured against the texts
  // passed in, not against what the tray shows.
  EXPECT_EQ(stand().icoon, blad_icoon(0));
}

TEST_F(Blad, MenuBouwenMisluktLaatHetOudeStaan) {
  zet([](Toestand&, Tijd) {});
  const auto oud = menu();
  // From here on the journal fails each menu build with this message.
  o.schil.journaal->faal_bij("blad.maak_menu", "geen geheugen");
  // Lighting a round changes both the menu and the title, so the title check below shows the rest
  // of the refresh went on after the menu failed.
  zet([](Toestand& t, Tijd nu) { proef::laat_branden(t, nu, 60'000); });
  EXPECT_EQ(menu(), oud);
  EXPECT_THAT(o.log(), HasSubstr("menu bijwerken mislukt: geen geheugen"));
  EXPECT_TRUE(stand().titel);  // the rest of the view still applies
}

TEST(BladTeksten, PerFase) {
  struct Geval {
    const char* naam;
    std::function<void(Toestand&, Tijd)> zet;
    std::optional<std::string> titel;
    bool brandt;
    std::vector<std::string> menu;
  };
  // 750'000 ms into a 1'500'000 ms round leaves 750 s: the title shows 12:30 and the status rounds
  // up to 13 min.
  const Geval gevallen[] = {
      {"bij de haard zonder tegoed", [](Toestand&, Tijd) {}, std::nullopt, false,
       {"status~De vlam wacht op jou", "-", "knop=Ontsteek de vlam · 25 min", "open=Open Torvel", "-",
        "stop=Stop Torvel"}},
      {"brandend, 12:30 over",
       [](Toestand& t, Tijd nu) { proef::laat_branden(t, nu - 750'000, 1'500'000); }, "12:30", true,
       {"status~De vlam brandt · nog 13 min", "-", "open=Open Torvel", "-", "stop~Stoppen kan na je ronde"}},
      {"brandend zonder tijd in de menubalk",
       [](Toestand& t, Tijd nu) {
         // With the time kept out of the menu bar, a burning round shows no title.
         t.voorkeuren.tijdInMenubalk = false;
         proef::laat_branden(t, nu, 1'500'000);
       },
       std::nullopt, true,
       {"status~De vlam brandt · nog 25 min", "-", "open=Open Torvel", "-", "stop~Stoppen kan na je ronde"}},
      {"klaar, de beloning wacht",
       [](Toestand& t, Tijd nu) {
         proef::laat_branden(t, nu - 1'500'000, 1'500'000);  // ends at now: the time step ends it
       },
       std::nullopt, false,
       {"status~Ronde klaar · je beloning wacht", "-", "knop=Haal je beloning op", "open=Open Torvel", "-",
        "stop=Stop Torvel"}},
      {"chips beslissen",
       [](Toestand& t, Tijd) {
         // Strict chips with a known role disable the button item, so the flame can only be lit
         // from a chip.
         t.kern.staat.config.strictChips = true;
         t.kern.staat.knownRoles = {"start"};
       },
       std::nullopt, false,
       {"status~De vlam wacht op jou", "-", "knop~Tik je chip met je telefoon", "open=Open Torvel", "-",
        "stop=Stop Torvel"}},
      {"kluis dicht",
       [](Toestand& t, Tijd) {
         // A schedule lock with the vault as its way out disables stop and gives the vault as the
         // reason.
         t.kern.staat.config.slotModus = SlotModus::schema;
         t.kern.staat.config.uitweg = Uitweg::kluis;
       },
       std::nullopt, false,
       {"status~De vlam wacht op jou", "-", "knop=Ontsteek de vlam · 25 min", "open=Open Torvel", "-",
        "stop~Stoppen kan als de kluis open is"}},
  };
  for (const auto& g : gevallen) {
    // A new Opstelling for each case, so each tray is built and refreshed from nothing.
    Opstelling o;
    ASSERT_TRUE(bouw_blad(o.app));
    o.schrijf(g.zet);
    o.verwerk();
    const auto s = *o.schil.blad.stand();
    const auto items = s.menu.value_or(schil::Menu{}).items;
    EXPECT_EQ(menu_tekst(items), g.menu) << g.naam;
    EXPECT_EQ(s.titel, g.titel) << g.naam;
    // The tooltip is "Torvel · " followed by the status text, which is always the first item.
    EXPECT_EQ(s.tooltip, "Torvel · " + items.front().tekst) << g.naam;
    EXPECT_EQ(s.icoon, blad_icoon(g.brandt)) << g.naam;
  }
}

TEST(BladKnop, PerFase) {
  struct Geval {
    const char* naam;
    Fase fase;
    bool chips;
    BijwerkFase bijwerken;
    Fase verwacht;
  };
  // Collecting the reward (awaitingHearth to atHearth) still happens while an update installs, but
  // lighting does not; strict chips with a known role block both.
  const Geval gevallen[] = {
      {"ontsteekt", Fase::atHearth, false, BijwerkFase::onbekend, Fase::burning},
      {"ontsteekt ook gedragen", Fase::carried, false, BijwerkFase::bij, Fase::burning},
      {"niet tijdens installeren", Fase::atHearth, false, BijwerkFase::installeren, Fase::atHearth},
      {"telt de ronde ook tijdens installeren", Fase::awaitingHearth, false, BijwerkFase::installeren,
       Fase::atHearth},
      {"chips beslissen", Fase::atHearth, true, BijwerkFase::onbekend, Fase::atHearth},
      {"chips beslissen ook bij de beloning", Fase::awaitingHearth, true, BijwerkFase::onbekend,
       Fase::awaitingHearth},
  };
  for (const auto& g : gevallen) {
    Opstelling o;
    o.schrijf([&](Toestand& t, Tijd) {
      t.kern.staat.phase = g.fase;
      t.kern.staat.config.strictChips = g.chips;
      t.kern.staat.knownRoles = {"start"};
      t.bijwerken.stand = g.bijwerken;
    });
    // Called straight on the app, without the menu and its thread.
    blad_knop(*o.app);
    const auto s = o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat; });
    EXPECT_EQ(s.phase, g.verwacht) << g.naam;
    // Only the collecting cases count a round, so totalRounds goes from 0 to 1.
    if (g.fase == Fase::awaitingHearth && g.verwacht == Fase::atHearth) {
      EXPECT_EQ(s.totalRounds, 1) << g.naam;
    }
  }
  // A burning round stays as it is.
  Opstelling o;
  // A round burning for 60'000 ms: the button must leave its whole state equal.
  o.schrijf([](Toestand& t, Tijd nu) { proef::laat_branden(t, nu, 60'000); });
  const auto voor = o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat; });
  blad_knop(*o.app);
  EXPECT_EQ(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat; }), voor);
}

TEST_F(Blad, MenuKeuzesDoenHunWerkOpEenEigenDraad) {
  zet([](Toestand&, Tijd) {});

  // The click is only handled in verwerk, and the flame is lit on another thread, hence the wait.
  ASSERT_TRUE(o.schil.blad.klik_menu("knop"));
  o.verwerk();
  ASSERT_TRUE(schil::wacht_tot([&] {
    return o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat.phase == Fase::burning; });
  }));

  // "open" ends with the main window focused, also checked by polling.
  ASSERT_TRUE(o.schil.blad.klik_menu("open"));
  o.verwerk();
  EXPECT_TRUE(schil::wacht_tot([&] { return o.schil.vensters.focus() == std::string(kHoofd); }));
}

TEST_F(Blad, BijwerkenOpentDeInstellingen) {
  // Sent straight to the handler; it ends in an "open" broadcast to the main window for the
  // settings screen, without a click or verwerk.
  blad_menu_gebeurtenis(o.app, "bijwerken");
  EXPECT_TRUE(schil::wacht_tot([&] { return !o.schil.vensters.uitzendingen().empty(); }));
  EXPECT_THAT(o.schil.vensters.uitzendingen(),
              ElementsAre(schil::Uitzending{std::string(kHoofd), "open",
                                            R"({"scherm":"instellingen","actie":"bijwerken"})"}));
}

TEST_F(Blad, StopZonderAfspraakSluitAf) {
  zet([](Toestand&, Tijd) {});
  ASSERT_TRUE(o.schil.blad.klik_menu("stop"));
  o.verwerk();
  ASSERT_TRUE(schil::wacht_tot([&] { return !o.regels("lus.sluit_af").empty(); }));
  // With no reason to refuse, the loop is asked to close and then ends with LusEinde{0, false}.
  EXPECT_EQ(o.verwerk(bij_afsluiten), (schil::LusEinde{0, false}));
}

TEST_F(Blad, StopTijdensEenRondeWeigertInHetHoofdvenster) {
  // The menu was built before the round was lit, so its stop item is still enabled.
  zet([](Toestand&, Tijd) {});
  ASSERT_TRUE(o.schil.blad.klik_menu("stop"));
  // The round is lit after the click but before verwerk handles it, so the refusal is decided when
  // it is handled, not when the menu was built.
  o.schrijf([](Toestand& t, Tijd nu) { proef::laat_branden(t, nu, 60'000); });
  // Cleared so that only journal lines from handling the click are seen.
  o.schil.journaal->wis();
  o.verwerk();
  // The main window it shows may have a snapshot sent before or after the message: the message is
  // what is looked for.
  const auto berichten = [&] { return o.schil.vensters.uitzendingen("bericht"); };
  ASSERT_TRUE(schil::wacht_tot([&] { return !berichten().empty(); }));
  EXPECT_THAT(berichten(), ElementsAre(HasSubstr(R"({"tekst":"Stoppen kan na je ronde.","stijl":"waarschuwing"})")));
  EXPECT_EQ(o.schil.vensters.focus(), std::string(kHoofd));
  // Closing was never asked of the loop.
  EXPECT_THAT(o.regels("lus.sluit_af"), IsEmpty());
  EXPECT_THAT(o.log(), HasSubstr("afsluiten geweigerd: Stoppen kan na je ronde"));
}

TEST_F(Blad, AlleenEenLosgelatenLinkerklikToontHetHoofdvenster) {
  using S = schil::IcoonGebeurtenis::Soort;
  using K = schil::Muisknop;
  // A left click not yet released, a released right click, a double click and a hover must all
  // leave the window hidden.
  for (const auto& g : {schil::IcoonGebeurtenis{S::klik, K::links, false}, schil::IcoonGebeurtenis{S::klik, K::rechts, true},
                        schil::IcoonGebeurtenis{S::dubbelklik, K::links, true},
                        schil::IcoonGebeurtenis{S::zweven, K::links, true}}) {
    ASSERT_TRUE(o.schil.blad.klik_icoon(g));
  }
  o.verwerk();
  EXPECT_TRUE(o.regels("venster.toon").empty());
  // Only a released left click shows it.
  ASSERT_TRUE(o.schil.blad.klik_icoon({S::klik, K::links, true}));
  o.verwerk();
  // The window is shown on a thread of its own: wait for that call, not for the focus, which the
  // main window may have had from the start.
  ASSERT_TRUE(schil::wacht_tot([&] { return o.schil.vensters.focus() == std::string(kHoofd) &&
                                            o.regels("venster.toon").size() == 1u; }));
}

}  // namespace
}  // namespace torvel
