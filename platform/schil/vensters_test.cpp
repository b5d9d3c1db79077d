/*
 * Tests the monitor setting parser and VensterModel, run on a real GebeurtenisLus. Each fixture
 * test builds the model with a journal, so failures can be armed per call and sent events are
 * kept, and with a callback that counts how often the last window went away. Sending events and
 * closing windows only take effect once the test runs lus.verwerk, so those tests check the state
 * both before and after the loop has run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/monitoren.h"
#include "platform/schil/venstermodel.h"

namespace torvel::schil {
namespace {

// Parses a setting that must succeed and yields its first monitor; EXPECT rather than ASSERT keeps
// a table-driven loop going, with the failing setting named in the message.
Monitor monitor(std::string_view instelling) {
  auto m = lees_monitoren(instelling);
  EXPECT_TRUE(m.gelukt()) << instelling;
  return m.waarde().at(0);
}

class VensterModelTest : public ::testing::Test {
 protected:
  // The journal is shared with the model so a test can read its lines and arm failures; the
  // last-window callback only counts, so a test can check that closing the last window asked for
  // an exit exactly once.
  explicit VensterModelTest(std::vector<Monitor> monitoren = standaard_monitoren())
      : journaal(std::make_shared<Journaal>()),
        model(lus, {std::move(monitoren), journaal, [this] { ++laatste_dicht; }}) {}

  // Hidden windows keep maak from showing or focusing them, so each test starts with no focus and
  // decides for itself when a window appears.
  VensterInstellingen verborgen(double b = 400, double h = 300) {
    VensterInstellingen in;
    in.breedte = b;
    in.hoogte = h;
    in.zichtbaar = false;
    return in;
  }

  GebeurtenisLus lus;
  std::shared_ptr<Journaal> journaal;
  VensterModel model;
  int laatste_dicht = 0;
};

// A setting is the area, then after ':' an optional work area, then after '@' an optional scale,
// and each size may carry a signed offset. Surrounding spaces are ignored, a missing work area
// equals the area, and a work area without an offset takes the monitor's own offset, as in the
// last case.
TEST(Monitoren, LeestDeInstelling) {
  struct Geval {
    std::string instelling;
    Rechthoek gebied, werkgebied;
    double schaal;
  };
  const Geval gevallen[] = {
      {"1920x1080", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1080}}, 1.0},
      {"1920x1080:1920x1040", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1040}}, 1.0},
      {" 2560x1440:2560x1400@1.5 ", {{0, 0}, {2560, 1440}}, {{0, 0}, {2560, 1400}}, 1.5},
      {"1366x768-1366+0:1366x728-1366+40@1",
       {{-1366, 0}, {1366, 768}},
       {{-1366, 40}, {1366, 728}},
       1.0},
      {"1920x1080+1920+0:1920x1040", {{1920, 0}, {1920, 1080}}, {{1920, 0}, {1920, 1040}}, 1.0},
  };
  for (const auto& g : gevallen) {
    const Monitor m = monitor(g.instelling);
    EXPECT_EQ(m.gebied, g.gebied) << g.instelling;
    EXPECT_EQ(m.werkgebied, g.werkgebied) << g.instelling;
    EXPECT_EQ(m.schaal, g.schaal) << g.instelling;
  }

  // Commas separate monitors, and the second one is named after its place in the list.
  auto twee = lees_monitoren("1920x1080,2560x1440+1920+0@1.25");
  ASSERT_TRUE(twee.gelukt());
  ASSERT_EQ(twee.waarde().size(), 2u);
  EXPECT_EQ(twee.waarde()[1].naam, "scherm 2");

  // These are rejected: empty or half sizes, a zero size, a scale that is zero, negative, not a
  // number or followed by junk, an offset with one coordinate, a work area taller than the area or
  // reaching past its right edge, a trailing comma, an offset too large for 32 bits, and a sign
  // before the size or doubled.
  for (std::string_view fout :
       {"", "1920", "1920x", "x1080", "0x1080", "1920x1080@0", "1920x1080@-1", "1920x1080@nan",
        "1920x1080@1.5x", "1920x1080+5", "1920x1080:1920x1090", "1920x1080:100x100+1900+0",
        "1920x1080,", "1920x1080+99999999999+0", "-1920x1080", "1920x1080+--5+0"}) {
    EXPECT_FALSE(lees_monitoren(fout).gelukt()) << fout;
  }
  // The default is one 1920x1080 monitor whose work area leaves the bottom 40 pixels to the
  // taskbar.
  EXPECT_EQ(standaard_monitoren().at(0).werkgebied, (Rechthoek{{0, 0}, {1920, 1040}}));
}

// Logical sizes are multiplied by the monitor's scale and rounded. A centred window sits in the
// middle of the work area; any other window sits at the work area's top-left corner.
TEST_F(VensterModelTest, BouwtVenstersOpDeMonitorMetZijnSchaal) {
  struct Geval {
    std::string monitor;
    double breedte, hoogte;
    std::optional<double> min_breedte, min_hoogte;
    bool centreren;
    Rechthoek verwacht;
  };
  // Second case: 480x640 at scale 1.5 is 720x960, centred in 2560x1400 at ((2560-720)/2,
  // (1400-960)/2) = (920, 220). Fourth: the minimum 440x640 outweighs 100x100 and becomes 660x960,
  // which is taller than the 720 work area, so y = (720-960)/2 = -120. Fifth: 821.33x640.8 at 1.25
  // is 1026.66x801, rounded to 1027x801.
  const Geval gevallen[] = {
      {"1920x1080:1920x1040", 1080, 760, {}, {}, true, {{420, 140}, {1080, 760}}},
      {"2560x1440:2560x1400@1.5", 480, 640, {}, {}, true, {{920, 220}, {720, 960}}},
      {"1920x1080+0+0:1920x1040+0+40", 168, 196, {}, {}, false, {{0, 40}, {168, 196}}},
      {"1280x720@1.5", 100, 100, 440, 640, true, {{310, -120}, {660, 960}}},
      {"1366x768:1366x728@1.25", 821.33, 640.8, {}, {}, false, {{0, 0}, {1027, 801}}},
  };
  for (const auto& g : gevallen) {
    model.zet_monitoren({monitor(g.monitor)});
    auto in = verborgen(g.breedte, g.hoogte);
    in.min_breedte = g.min_breedte;
    in.min_hoogte = g.min_hoogte;
    in.centreren = g.centreren;
    ASSERT_TRUE(model.maak("v", in).gelukt());
    EXPECT_EQ(model.stand("v")->rechthoek, g.verwacht) << g.monitor;
    // Closing "v" and running the loop destroys it, so the next case can make it again under the
    // same label.
    ASSERT_TRUE(model.sluit("v").gelukt());
    (void)lus.verwerk({});
  }
}

// Focus follows visibility. Showing a window that takes focus on show gives it focus. zet_focus
// succeeds but changes nothing for a window that is not focusable, minimised or hidden.
TEST_F(VensterModelTest, ZichtbaarheidFocusEnMinimaliseren) {
  ASSERT_TRUE(model.maak("hoofd", verborgen()).gelukt());
  auto mini = verborgen();
  mini.focus_bij_tonen = false;
  mini.focusbaar = false;
  ASSERT_TRUE(model.maak("mini", mini).gelukt());
  EXPECT_FALSE(model.is_zichtbaar("hoofd").waarde());
  EXPECT_EQ(model.focus(), std::nullopt);

  ASSERT_TRUE(model.toon("hoofd").gelukt());
  EXPECT_TRUE(model.is_zichtbaar("hoofd").waarde());
  EXPECT_TRUE(model.heeft_focus("hoofd").waarde());

  // The floating flame never takes focus, not even when shown.
  ASSERT_TRUE(model.toon("mini").gelukt());
  // The call is refused quietly: it succeeds, and focus stays with "hoofd".
  ASSERT_TRUE(model.zet_focus("mini").gelukt());
  EXPECT_EQ(model.focus(), "hoofd");

  // Losing focus to another program leaves the window visible.
  model.neem_focus_weg();
  EXPECT_TRUE(model.is_zichtbaar("hoofd").waarde());
  EXPECT_FALSE(model.heeft_focus("hoofd").waarde());
  ASSERT_TRUE(model.zet_focus("hoofd").gelukt());
  EXPECT_TRUE(model.heeft_focus("hoofd").waarde());

  // Minimising drops focus as well.
  ASSERT_TRUE(model.minimaliseer("hoofd").gelukt());
  EXPECT_TRUE(model.is_geminimaliseerd("hoofd").waarde());
  EXPECT_EQ(model.focus(), std::nullopt);
  ASSERT_TRUE(model.zet_focus("hoofd").gelukt());  // a minimised window cannot take focus
  EXPECT_EQ(model.focus(), std::nullopt);
  // herstel ends the minimised state; only after that does zet_focus take effect again.
  ASSERT_TRUE(model.herstel("hoofd").gelukt());
  ASSERT_TRUE(model.toon("hoofd").gelukt());
  ASSERT_TRUE(model.zet_focus("hoofd").gelukt());
  EXPECT_FALSE(model.is_geminimaliseerd("hoofd").waarde());
  EXPECT_EQ(model.focus(), "hoofd");

  ASSERT_TRUE(model.verberg("hoofd").gelukt());
  EXPECT_EQ(model.focus(), std::nullopt);
  ASSERT_TRUE(model.zet_focus("hoofd").gelukt());  // nor can a hidden one
  EXPECT_EQ(model.focus(), std::nullopt);
}

// Maximising fills the default monitor's work area, (0,0) 1920x1040. demaximaliseer returns to the
// rectangle saved at the first maximise.
TEST_F(VensterModelTest, MaximaliserenVultHetWerkgebiedEnKomtTerug) {
  ASSERT_TRUE(model.maak("hoofd", verborgen(400, 300)).gelukt());
  ASSERT_TRUE(model.zet_positie("hoofd", {100, 50}).gelukt());
  const Rechthoek eerst = model.stand("hoofd")->rechthoek;

  ASSERT_TRUE(model.maximaliseer("hoofd").gelukt());
  EXPECT_TRUE(model.is_gemaximaliseerd("hoofd").waarde());
  EXPECT_EQ(model.stand("hoofd")->rechthoek, (Rechthoek{{0, 0}, {1920, 1040}}));
  ASSERT_TRUE(model.maximaliseer("hoofd").gelukt());  // twice keeps the first place to return to
  ASSERT_TRUE(model.demaximaliseer("hoofd").gelukt());
  EXPECT_FALSE(model.is_gemaximaliseerd("hoofd").waarde());
  EXPECT_EQ(model.stand("hoofd")->rechthoek, eerst);
}

// A window is on the monitor that holds its centre, or on the nearest monitor when it is off every
// one.
TEST_F(VensterModelTest, KentDeMonitorVanEenVenster) {
  model.zet_monitoren(
      lees_monitoren("1920x1080:1920x1040,2560x1440+1920+0:2560x1400@1.5").waarde());
  auto in = verborgen(400, 300);
  in.min_breedte = 200;
  ASSERT_TRUE(model.maak("v", in).gelukt());

  struct Geval {
    Positie plek;
    std::string monitor;
  };
  // At x 1800 the 400 pixel wide window spans 1800 to 2200, so its centre at 2000 lies on the
  // second monitor, which starts at 1920.
  const Geval gevallen[] = {
      {{100, 100}, "scherm 1"},  {{2000, 100}, "scherm 2"},
      {{1800, 100}, "scherm 2"},  // the centre decides
      {{-5000, 0}, "scherm 1"},   // off every monitor: the nearest
      {{9000, 500}, "scherm 2"},
  };
  for (const auto& g : gevallen) {
    ASSERT_TRUE(model.zet_positie("v", g.plek).gelukt());
    auto m = model.huidige_monitor("v");
    ASSERT_TRUE(m.gelukt());
    ASSERT_TRUE(m.waarde().has_value());
    EXPECT_EQ(m.waarde()->naam, g.monitor) << g.plek.x;
  }

  // Centring uses the work area of the window's own monitor; the minimum size holds in physical
  // pixels at that monitor's scale.
  ASSERT_TRUE(model.zet_positie("v", {2000, 100}).gelukt());
  // On the second monitor the minimum width of 200 logical pixels becomes 300 physical at scale
  // 1.5, so the width 100 is raised to 300; the height has no minimum and stays 100.
  ASSERT_TRUE(model.zet_grootte("v", {100, 100}).gelukt());
  EXPECT_EQ(model.grootte("v").waarde(), (Grootte{300, 100}));
  // The window is centred in that monitor's work area, 2560x1400 from x 1920: x = 1920 +
  // (2560-300)/2 = 3050 and y = (1400-100)/2 = 650.
  ASSERT_TRUE(model.centreer("v").gelukt());
  EXPECT_EQ(model.positie("v").waarde(), (Positie{1920 + 1130, 650}));

  EXPECT_EQ(model.primaire_monitor().waarde()->naam, "scherm 1");
  // With no monitors both queries still succeed, but they hold no monitor.
  model.zet_monitoren({});
  EXPECT_EQ(model.primaire_monitor().waarde(), std::nullopt);
  EXPECT_EQ(model.huidige_monitor("v").waarde(), std::nullopt);
}

// Progress above 100 is clamped to 100 in the state, while the journal keeps the value as passed.
// The status is journalled as its number, and an empty progress has no value part.
TEST_F(VensterModelTest, TaakbalkVoortgang) {
  ASSERT_TRUE(model.maak("hoofd", verborgen()).gelukt());
  EXPECT_EQ(model.stand("hoofd")->voortgang, Voortgang{});
  ASSERT_TRUE(model.zet_taakbalk_voortgang("hoofd", {VoortgangStatus::normaal, 50}).gelukt());
  EXPECT_EQ(model.stand("hoofd")->voortgang, (Voortgang{VoortgangStatus::normaal, 50}));
  ASSERT_TRUE(model.zet_taakbalk_voortgang("hoofd", {VoortgangStatus::normaal, 250}).gelukt());
  EXPECT_EQ(model.stand("hoofd")->voortgang.waarde, 100u);
  ASSERT_TRUE(model.zet_taakbalk_voortgang("hoofd", {}).gelukt());
  EXPECT_EQ(model.stand("hoofd")->voortgang, Voortgang{});
  EXPECT_EQ(journaal->regels_van("venster.zet_taakbalk_voortgang"),
            (std::vector<std::string>{"venster.zet_taakbalk_voortgang hoofd 1 50",
                                      "venster.zet_taakbalk_voortgang hoofd 1 250",
                                      "venster.zet_taakbalk_voortgang hoofd 0"}));
}

// A missing window fails with the same text for queries, setters and sends alike. An armed failure
// is used up: one armed without a count hits only the next call, and one armed with 2 hits the
// next two.
TEST_F(VensterModelTest, OntbrekendVensterEnStoringOpAfroep) {
  EXPECT_EQ(model.toon("hoofd").fout().tekst, "geen venster hoofd");
  EXPECT_EQ(model.is_zichtbaar("hoofd").fout().tekst, "geen venster hoofd");
  EXPECT_EQ(model.stuur("hoofd", "open", "null").fout().tekst, "geen venster hoofd");

  journaal->faal_bij("venster.maak", "geen webview");
  EXPECT_EQ(model.maak("hoofd", verborgen()).fout().tekst, "geen webview");
  EXPECT_FALSE(model.bestaat("hoofd"));
  ASSERT_TRUE(model.maak("hoofd", verborgen()).gelukt());
  // A taken label is refused with its own text.
  EXPECT_EQ(model.maak("hoofd", verborgen()).fout().tekst, "venster hoofd bestaat al");

  journaal->faal_bij("venster.is_zichtbaar", "stuk", 2);
  EXPECT_FALSE(model.is_zichtbaar("hoofd").gelukt());
  EXPECT_FALSE(model.is_zichtbaar("hoofd").gelukt());
  EXPECT_TRUE(model.is_zichtbaar("hoofd").gelukt());

  // A failed toon leaves the window hidden but is journalled like any other call. The two journal
  // lines are this call and the toon on the missing window at the start, since each call is
  // written before its label is checked.
  journaal->faal_bij("venster.toon", "stuk");
  EXPECT_FALSE(model.toon("hoofd").gelukt());
  EXPECT_FALSE(model.stand("hoofd")->zichtbaar);
  EXPECT_EQ(journaal->regels_van("venster.toon"),
            (std::vector<std::string>{"venster.toon hoofd", "venster.toon hoofd"}));
}

// Events reach the subscriber only when the loop runs, on its main thread, in the order sent,
// whether aimed at one window or at all of them; "*" marks an event with no label.
TEST_F(VensterModelTest, UitzendingenBereikenDePaginahostOpDeLusInVolgorde) {
  ASSERT_TRUE(model.maak("hoofd", verborgen()).gelukt());
  ASSERT_TRUE(model.maak("schild", verborgen()).gelukt());
  std::vector<std::string> ontvangen;
  const auto nr = model.abonneer([&](const Uitzending& u) {
    EXPECT_TRUE(lus.is_hoofddraad());
    ontvangen.push_back(u.label.value_or("*") + " " + u.gebeurtenis + " " + u.json);
  });
  ASSERT_TRUE(model.stuur_alle("beeld", "{\"a\":1}").gelukt());
  ASSERT_TRUE(model.stuur("schild", "schild", "null").gelukt());
  ASSERT_TRUE(model.stuur_alle("bericht", "{}").gelukt());
  EXPECT_TRUE(ontvangen.empty());  // sending only enqueues
  (void)lus.verwerk({});
  EXPECT_EQ(ontvangen,
            (std::vector<std::string>{"* beeld {\"a\":1}", "schild schild null", "* bericht {}"}));
  // These events are kept because the fixture gave the model a journal.
  EXPECT_EQ(model.uitzendingen().size(), 3u);

  // After zeg_op the subscriber gets nothing more, though sending still succeeds.
  model.zeg_op(nr);
  ASSERT_TRUE(model.stuur_alle("beeld", "{}").gelukt());
  (void)lus.verwerk({});
  EXPECT_EQ(ontvangen.size(), 3u);
}

// Close requests wait for the loop and then reach the handler there. A prevented request keeps its
// window; one that is not prevented is followed by a destroyed event for that window.
TEST_F(VensterModelTest, SluitverzoekenGaanLangsDeHandlers) {
  ASSERT_TRUE(model.maak("hoofd", verborgen()).gelukt());
  ASSERT_TRUE(model.maak("mini", verborgen()).gelukt());
  ASSERT_TRUE(model.toon("hoofd").gelukt());
  std::vector<std::string> gezien;
  // The program's handler: closing the main window hides it instead.
  model.voeg_handler_toe([&](VensterGebeurtenis& g) {
    gezien.push_back(g.label +
                     (g.soort == VensterGebeurtenis::Soort::sluitverzoek ? " sluit" : " weg"));
    if (g.soort == VensterGebeurtenis::Soort::sluitverzoek && g.label == "hoofd") {
      g.voorkom();
      (void)model.verberg("hoofd");
    }
  });

  ASSERT_TRUE(model.sluit("hoofd").gelukt());
  ASSERT_TRUE(model.sluit("mini").gelukt());
  EXPECT_TRUE(model.bestaat("mini"));  // handled on the loop
  (void)lus.verwerk({});
  // The handler sees the two requests in the order they were made, then "mini weg" for the window
  // it let go.
  EXPECT_EQ(gezien, (std::vector<std::string>{"hoofd sluit", "mini sluit", "mini weg"}));
  EXPECT_TRUE(model.bestaat("hoofd"));
  EXPECT_FALSE(model.is_zichtbaar("hoofd").waarde());
  EXPECT_FALSE(model.bestaat("mini"));
  // "hoofd" still exists, so destroying "mini" did not remove the last window.
  EXPECT_EQ(laatste_dicht, 0);
}

// Destroying the only window calls the last-window callback once.
TEST_F(VensterModelTest, HetLaatsteVensterDichtIsEenAfsluitverzoek) {
  ASSERT_TRUE(model.maak("schild", verborgen()).gelukt());
  ASSERT_TRUE(model.sluit("schild").gelukt());
  (void)lus.verwerk({});
  EXPECT_EQ(laatste_dicht, 1);
}

}  // namespace
}  // namespace torvel::schil
