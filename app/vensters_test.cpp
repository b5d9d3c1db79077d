/*
 * Tests the window helpers declared in vensters.h. Sizes and corners are checked with tables of
 * monitors. Every window action runs against proef::Opstelling, whose model keeps each window's
 * state and whose journal records each window call by name (regels) and can be told to fail one
 * (faal_bij). The floating-flame tests put the shared state into a burning round with the
 * preference on, then call toon_zwevende_vlam as the heartbeat would. The race test builds its own
 * schil::App around Sluis, a window layer that can hold one caller between its look-up and its
 * window call, to show that two callers at once end in the state written last.
 */
#include "app/vensters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/opstelling.h"
#include "platform/schil/bladmodel.h"
#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/sneltoetsmodel.h"
#include "platform/schil/testhulp.h"
#include "platform/schil/venstermodel.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using proef::Opstelling;

// Builds a monitor whose work area and full area are the same rectangle, so each expected result
// follows from that rectangle and the scale alone.
schil::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t b, std::uint32_t h, double schaal) {
  const schil::Rechthoek werk{{x, y}, {b, h}};
  return schil::Monitor{"m", werk, werk, schaal};
}

TEST(HoofdMaat, VolgtHetWerkgebiedVanDePrimaireMonitor) {
  struct Geval {
    const char* naam;
    std::optional<schil::Monitor> primair;
    double breedte;
    double hoogte;
  };
  // How the rows trace: 1366 x 728 at scale 1 loses a 32-pixel margin in height (728 - 32 = 696),
  // while its width hits the 1080 cap. 1280 x 680 at 1.5 is 853.33 x 453.33 logical, so the width
  // becomes 821.33 and the height rises to the 640 floor. A scale of zero or below gives the same
  // size as no monitor.
  const Geval gevallen[] = {
      {"ruim scherm, geschaald", monitor(0, 0, 1920, 1040, 1.25), 1080, 760},
      {"laag scherm", monitor(0, 0, 1366, 728, 1), 1080, 696},
      {"klein scherm: de ondergrens wint", monitor(0, 0, 1280, 680, 1.5), 1280 / 1.5 - 32, 640},
      {"piepklein scherm", monitor(0, 0, 300, 200, 1), 440, 640},
      {"geen monitor", std::nullopt, 1080, 760},
      {"schaal 0", monitor(0, 0, 1280, 680, 0), 1080, 760},
      {"schaal negatief", monitor(0, 0, 1280, 680, -1), 1080, 760},
  };
  for (const auto& g : gevallen) {
    const LogischeMaat maat = hoofd_maat(g.primair);
    EXPECT_DOUBLE_EQ(maat.breedte, g.breedte) << g.naam;
    EXPECT_DOUBLE_EQ(maat.hoogte, g.hoogte) << g.naam;
  }
  // The table's 1280 / 1.5 - 32 written out as a number, so a change to the margin or to the
  // division shows as a readable value.
  EXPECT_NEAR(hoofd_maat(monitor(0, 0, 1280, 680, 1.5)).breedte, 821.33, 0.01);
}

TEST(HoofdMaat, HetVensterKrijgtDieMaatOpDePrimaireMonitor) {
  struct Geval {
    std::vector<schil::Monitor> monitoren;
    schil::Grootte fysiek;
  };
  // The physical size is the logical size times the primary's scale: 1080 x 760 at 1.25 gives 1350
  // x 950, and 821.33 x 640 at 1.5 gives 1232 x 960.
  const Geval gevallen[] = {
      // The primary is listed first; a larger second monitor does not count.
      {{monitor(0, 0, 1366, 728, 1), monitor(1366, 0, 3840, 2100, 2)}, {1080, 696}},
      {{monitor(0, 0, 1920, 1040, 1.25)}, {1350, 950}},
      {{monitor(0, 0, 1280, 680, 1.5)}, {1232, 960}},
  };
  for (const auto& g : gevallen) {
    Opstelling o({}, {.monitoren = g.monitoren});
    // Built hidden, so the check also covers that zichtbaar false reaches the window.
    ASSERT_TRUE(maak_hoofdvenster(*o.app, false));
    const auto stand = o.venster(kHoofd);
    ASSERT_TRUE(stand);
    EXPECT_EQ(stand->rechthoek.grootte, g.fysiek);
    EXPECT_FALSE(stand->zichtbaar);
    EXPECT_EQ(stand->instellingen.min_breedte, 440);
    EXPECT_EQ(stand->instellingen.min_hoogte, 640);
  }
}

TEST(MiniPositie, RechtsOnderInHetWerkgebiedMetMarge) {
  struct Geval {
    const char* naam;
    schil::Monitor monitor;
    schil::Positie verwacht;
  };
  // Each corner lies a fixed distance from the work area's far edges, scaled. At scale 1 that is
  // 1920 - 1732 = 188 and 1040 - 824 = 216; at 1.5 it is 188 x 1.5 = 282 and 216 x 1.5 = 324,
  // giving 1638 and 716. At 1.125 the offset 211.5 leaves 788.5, rounded away from zero to 789; on
  // the negative monitor -999 - 211.5 = -1210.5 becomes -1211.
  const Geval gevallen[] = {
      {"schaal 1.5", monitor(0, 0, 1920, 1040, 1.5), {1638, 716}},
      {"schaal 1", monitor(0, 0, 1920, 1040, 1), {1732, 824}},
      {"tweede monitor links", monitor(-1920, 0, 1920, 1050, 1), {-188, 834}},
      {"monitor boven de primaire", monitor(0, -1440, 2560, 1400, 1), {2372, -256}},
      {"halve pixels van nul af", monitor(0, 0, 1000, 1000, 1.125), {789, 757}},
      {"negatieve halve pixels van nul af", monitor(-1000, -1000, 1, 1, 1.125), {-1211, -1242}},
      {"buiten 32 bits geklemd", monitor(2'147'483'000, 0, 4'000'000'000, 1000, 1), {2'147'483'647, 784}},
      {"schaal geen getal", monitor(0, 0, 1920, 1040, std::nan("")), {0, 0}},
  };
  for (const auto& g : gevallen) EXPECT_EQ(mini_positie(g.monitor), g.verwacht) << g.naam;
}

// Without a main window, toon_hoofdvenster builds it first, then shows and focuses it.
TEST(Hoofdvenster, TonenMaaktHetAlsHetOntbreekt) {
  Opstelling o;
  toon_hoofdvenster(*o.app);
  auto stand = o.venster(kHoofd);
  ASSERT_TRUE(stand);
  EXPECT_TRUE(stand->zichtbaar);
  EXPECT_EQ(o.schil.vensters.focus(), std::string(kHoofd));

  // A minimised window comes back up and takes the focus again.
  ASSERT_TRUE(o.app->vensters().minimaliseer(kHoofd));
  toon_hoofdvenster(*o.app);
  stand = o.venster(kHoofd);
  EXPECT_FALSE(stand->geminimaliseerd);
  EXPECT_EQ(o.schil.vensters.focus(), std::string(kHoofd));
  // One build in total: the second call found the window and only restored and focused it.
  EXPECT_EQ(o.regels("venster.maak").size(), 1u);
}

TEST(Hoofdvenster, MakenMisluktWordtGelogd) {
  Opstelling o;
  // The next build fails with this message; the test then checks that the error is logged and that
  // no window is left behind.
  o.schil.journaal->faal_bij("venster.maak", "geen scherm");
  toon_hoofdvenster(*o.app);
  EXPECT_FALSE(o.venster(kHoofd));
  EXPECT_THAT(o.log(), HasSubstr("hoofdvenster maken mislukt: geen scherm"));
  toon_hoofdvenster(*o.app);  // a later call tries again
  EXPECT_TRUE(o.venster(kHoofd));
}

TEST(Hoofdvenster, WisselenVerbergtAlleenEenZichtbaarVensterMetFocus) {
  enum class Begin { ontbreekt, verborgen, zonder_focus, met_focus };
  struct Geval {
    const char* naam;
    Begin begin;
    bool zichtbaar_na;
  };
  // Only a window that is both visible and focused gets hidden. A missing window is built, and a
  // hidden or unfocused one is shown and focused.
  const Geval gevallen[] = {
      {"ontbreekt", Begin::ontbreekt, true},
      {"verborgen", Begin::verborgen, true},
      {"zichtbaar zonder focus komt naar voren", Begin::zonder_focus, true},
      {"zichtbaar met focus", Begin::met_focus, false},
  };
  for (const auto& g : gevallen) {
    Opstelling o;
    if (g.begin != Begin::ontbreekt) {
      ASSERT_TRUE(maak_hoofdvenster(*o.app, g.begin != Begin::verborgen));
    }
    // The window is built visible and focused, so the focus is taken away to reach the third case.
    if (g.begin == Begin::zonder_focus) o.schil.vensters.neem_focus_weg();
    wissel_hoofdvenster(*o.app);
    const auto stand = o.venster(kHoofd);
    ASSERT_TRUE(stand) << g.naam;
    EXPECT_EQ(stand->zichtbaar, g.zichtbaar_na) << g.naam;
    if (g.zichtbaar_na) {
      EXPECT_EQ(o.schil.vensters.focus(), std::string(kHoofd)) << g.naam;
    }
  }
}

TEST(Hoofdvenster, VensterActies) {
  Opstelling o;
  venster_actie(*o.app, "maximaliseer");  // no window yet: nothing
  EXPECT_THAT(o.regels("venster.maximaliseer"), IsEmpty());
  ASSERT_TRUE(maak_hoofdvenster(*o.app, true));

  // A second maximise restores the window: venster_actie toggles on maximaliseer.
  venster_actie(*o.app, "maximaliseer");
  EXPECT_TRUE(o.venster(kHoofd)->gemaximaliseerd);
  venster_actie(*o.app, "maximaliseer");
  EXPECT_FALSE(o.venster(kHoofd)->gemaximaliseerd);

  venster_actie(*o.app, "minimaliseer");
  EXPECT_TRUE(o.venster(kHoofd)->geminimaliseerd);
  venster_actie(*o.app, "toon");
  EXPECT_FALSE(o.venster(kHoofd)->geminimaliseerd);

  // The journal is cleared so the test can show that an unknown action makes no window call at
  // all.
  o.schil.journaal->wis();
  venster_actie(*o.app, "dans");
  EXPECT_THAT(o.schil.journaal->regels(), IsEmpty());

  venster_actie(*o.app, "sluit");
  EXPECT_FALSE(o.venster(kHoofd)->zichtbaar);
  EXPECT_FALSE(o.verwerk());  // the program keeps running
}

TEST(Hoofdvenster, SluitenVerbergtHetHoofdvensterEnLaatDeAnderenDicht) {
  Opstelling o;
  // Registers the close handler first, so both close requests below pass through it.
  verbind_vensters(o.app);
  ASSERT_TRUE(maak_hoofdvenster(*o.app, true));
  ASSERT_TRUE(o.app->vensters().maak(std::string(kSchild), schild_instellingen()));

  ASSERT_TRUE(o.app->vensters().sluit(kHoofd));
  ASSERT_TRUE(o.app->vensters().sluit(kSchild));
  // The main window's close is prevented and the window only hidden, while the shield really
  // closes and is gone.
  EXPECT_FALSE(o.verwerk());
  ASSERT_TRUE(o.venster(kHoofd));
  EXPECT_FALSE(o.venster(kHoofd)->zichtbaar);
  EXPECT_FALSE(o.venster(kSchild));
}

TEST(Hoofdvenster, TweedeStart) {
  struct Geval {
    const char* naam;
    std::vector<std::string> argumenten;
    bool getoond;
  };
  // Only an argument exactly equal to --verborgen keeps the window hidden, wherever it stands in
  // the list; --verborgen=ja does not count.
  const Geval gevallen[] = {
      {"verborgen", {"--verborgen"}, false},
      {"verborgen tussen andere", {"--iets", "--verborgen"}, false},
      {"bijna verborgen", {"--verborgen=ja"}, true},
      {"zonder argumenten", {}, true},
  };
  for (const auto& g : gevallen) {
    Opstelling o;
    ASSERT_TRUE(maak_hoofdvenster(*o.app, false));
    // Cleared after the build, so the hidden cases can check that the second start made no window
    // call.
    o.schil.journaal->wis();
    tweede_exemplaar(o.app, TweedeStart{g.argumenten, "/"});
    if (g.getoond) {
      // The window is shown on a thread of its own, so the test waits for the focus instead of
      // checking at once.
      EXPECT_TRUE(schil::wacht_tot([&] { return o.schil.vensters.focus() == std::string(kHoofd); })) << g.naam;
    } else {
      EXPECT_THAT(o.schil.journaal->regels(), IsEmpty()) << g.naam;
    }
  }
}

// Fixture: a round of 60'000 on the test clock burns with the floating flame wanted. There are two
// monitors, and the expected corner {1638, 716} is the one on the first monitor, at scale 1.5.
class ZwevendeVlam : public ::testing::Test {
 protected:
  ZwevendeVlam() {
    o.schrijf([](Toestand& t, Tijd nu) {
      t.voorkeuren.zwevendeVlam = true;
      proef::laat_branden(t, nu, 60'000);
    });
  }
  // False when the window is missing as well as when it is hidden.
  bool mini_zichtbaar() const { return o.venster(kMini) && o.venster(kMini)->zichtbaar; }

  Opstelling o{{}, {.monitoren = {monitor(0, 0, 1920, 1040, 1.5), monitor(1920, 0, 1920, 1040, 1)}}};
};

TEST_F(ZwevendeVlam, VerschijntEenmaalInDeHoekEnVerdwijntEenmaal) {
  // Called twice for each state, to show that repeated beats add no window calls: one toon and one
  // verberg in all.
  toon_zwevende_vlam(*o.app);
  toon_zwevende_vlam(*o.app);
  ASSERT_TRUE(mini_zichtbaar());
  EXPECT_EQ(o.venster(kMini)->rechthoek.positie, (schil::Positie{1638, 716}));
  EXPECT_EQ(o.regels("venster.toon").size(), 1u);
  // Showing the flame leaves the focus where it was.
  EXPECT_NE(o.schil.vensters.focus(), std::string(kMini));

  o.tijd->verder(60'000);  // the round ends
  toon_zwevende_vlam(*o.app);
  toon_zwevende_vlam(*o.app);
  EXPECT_FALSE(mini_zichtbaar());
  EXPECT_EQ(o.regels("venster.verberg").size(), 1u);

  // The next round shows the same window at the same place.
  o.schrijf([](Toestand& t, Tijd nu) { proef::laat_branden(t, nu, 60'000); });
  toon_zwevende_vlam(*o.app);
  EXPECT_TRUE(mini_zichtbaar());
  // The window was built once and is only shown again, not rebuilt.
  EXPECT_EQ(o.regels("venster.maak").size(), 1u);
}

// Turning the preference off hides the flame at the next call, while the round still burns.
TEST_F(ZwevendeVlam, VoorkeurUitVerbergtHemMeteen) {
  toon_zwevende_vlam(*o.app);
  o.schrijf([](Toestand& t, Tijd) { t.voorkeuren.zwevendeVlam = false; });
  toon_zwevende_vlam(*o.app);
  EXPECT_FALSE(mini_zichtbaar());
}

// A failed build is logged and left; the next call builds the window, as the next beat would.
TEST_F(ZwevendeVlam, MakenMisluktWordtLaterOpnieuwGeprobeerd) {
  o.schil.journaal->faal_bij("venster.maak", "geen scherm");
  toon_zwevende_vlam(*o.app);
  EXPECT_FALSE(o.venster(kMini));
  EXPECT_THAT(o.log(), HasSubstr("zwevende vlam maken mislukt: geen scherm"));
  toon_zwevende_vlam(*o.app);
  EXPECT_TRUE(mini_zichtbaar());
}

// When the window's monitor cannot be read, the flame is still shown, at {0, 0} instead of a
// computed corner.
TEST_F(ZwevendeVlam, ZonderBekendeMonitorBlijftDePlekVanHetSysteem) {
  o.schil.journaal->faal_bij("venster.huidige_monitor", "onbekend");
  toon_zwevende_vlam(*o.app);
  ASSERT_TRUE(mini_zichtbaar());
  EXPECT_EQ(o.venster(kMini)->rechthoek.positie, (schil::Positie{0, 0}));
}

// The windows of the model, except that the first look-up of the floating flame waits at a gate
// until the test opens it: so one caller can be held between deciding and acting.
class Sluis final : public schil::Vensters {
 public:
  // Takes ownership of the real model; every method but bestaat passes straight through to it.
  explicit Sluis(std::unique_ptr<schil::VensterModel> model) : echt_(std::move(model)) {}

  // Closes the gate before the racing threads start; the lock keeps the flag in step with the
  // waiter's check.
  void sluit_poort() {
    std::lock_guard slot(mutex_);
    poort_dicht_ = true;
  }
  void open_poort() {
    std::lock_guard slot(mutex_);
    poort_dicht_ = false;
    wakker_.notify_all();
  }
  // Polled by the test to learn that the held caller has reached the gate.
  bool iemand_wacht() {
    std::lock_guard slot(mutex_);
    return wachtend_;
  }

  bool bestaat(std::string_view label) const override {
    if (label == kMini) {
      std::unique_lock slot(mutex_);
      // Only the first look-up of kMini while the gate is closed waits. wachtend_ stays true
      // afterwards, so every later caller passes through, the second racing thread included.
      if (poort_dicht_ && !wachtend_) {
        wachtend_ = true;
        // The predicate guards against spurious wake-ups; open_poort clears the flag and wakes the
        // waiter.
        wakker_.wait(slot, [this] { return !poort_dicht_; });
      }
    }
    // The answer is read only after the gate opens, so the held caller sees the window as it is by
    // then.
    return echt_->bestaat(label);
  }

  schil::Gelukt maak(const std::string& l, const schil::VensterInstellingen& i) override { return echt_->maak(l, i); }
  schil::Gelukt toon(std::string_view l) override { return echt_->toon(l); }
  schil::Gelukt verberg(std::string_view l) override { return echt_->verberg(l); }
  schil::Gelukt zet_focus(std::string_view l) override { return echt_->zet_focus(l); }
  schil::Gelukt minimaliseer(std::string_view l) override { return echt_->minimaliseer(l); }
  schil::Gelukt herstel(std::string_view l) override { return echt_->herstel(l); }
  schil::Gelukt maximaliseer(std::string_view l) override { return echt_->maximaliseer(l); }
  schil::Gelukt demaximaliseer(std::string_view l) override { return echt_->demaximaliseer(l); }
  schil::Gelukt centreer(std::string_view l) override { return echt_->centreer(l); }
  schil::Resultaat<bool> is_zichtbaar(std::string_view l) const override { return echt_->is_zichtbaar(l); }
  schil::Resultaat<bool> heeft_focus(std::string_view l) const override { return echt_->heeft_focus(l); }
  schil::Resultaat<bool> is_geminimaliseerd(std::string_view l) const override {
    return echt_->is_geminimaliseerd(l);
  }
  schil::Resultaat<bool> is_gemaximaliseerd(std::string_view l) const override {
    return echt_->is_gemaximaliseerd(l);
  }
  schil::Resultaat<schil::Positie> positie(std::string_view l) const override { return echt_->positie(l); }
  schil::Gelukt zet_positie(std::string_view l, schil::Positie p) override { return echt_->zet_positie(l, p); }
  schil::Resultaat<schil::Grootte> grootte(std::string_view l) const override { return echt_->grootte(l); }
  schil::Gelukt zet_grootte(std::string_view l, schil::Grootte g) override { return echt_->zet_grootte(l, g); }
  schil::Resultaat<std::optional<schil::Monitor>> huidige_monitor(std::string_view l) const override {
    return echt_->huidige_monitor(l);
  }
  schil::Resultaat<std::optional<schil::Monitor>> primaire_monitor() const override {
    return echt_->primaire_monitor();
  }
  std::vector<schil::Monitor> monitoren() const override { return echt_->monitoren(); }
  schil::Gelukt zet_taakbalk_voortgang(std::string_view l, schil::Voortgang v) override {
    return echt_->zet_taakbalk_voortgang(l, v);
  }
  schil::Gelukt sluit(std::string_view l) override { return echt_->sluit(l); }
  schil::Gelukt stuur(std::string_view l, std::string_view g, std::string j) override {
    return echt_->stuur(l, g, std::move(j));
  }
  schil::Gelukt stuur_alle(std::string_view g, std::string j) override { return echt_->stuur_alle(g, std::move(j)); }
  void voeg_handler_toe(schil::VensterHandler h) override { echt_->voeg_handler_toe(std::move(h)); }
  std::uint64_t abonneer(schil::UitzendingOntvanger o) override { return echt_->abonneer(std::move(o)); }
  void zeg_op(std::uint64_t a) override { echt_->zeg_op(a); }
  void na_uitzendingen(std::function<void()> w) override { echt_->na_uitzendingen(std::move(w)); }

 private:
  const std::unique_ptr<schil::VensterModel> echt_;
  // mutable, so the const look-ups can lock and wait.
  mutable std::mutex mutex_;
  mutable std::condition_variable wakker_;
  bool poort_dicht_ = false;       // guarded by mutex_
  mutable bool wachtend_ = false;  // guarded by mutex_
};

// The heartbeat hides the flame for the state it read; while it is held between that decision
// and its window call, the preference command switches the flame back on and calls too. However
// the two interleave, the flame must end shown, and stay shown at the next beat: a decision of
// one caller may never be undone by the late window call of the other.
TEST(ZwevendeVlamRace, HartslagEnOpdrachtTegelijkLatenHemNietHangen) {
  // Built by hand so that Sluis stands between the app and the window model. The model and the
  // page model take the loop by reference before it moves into the app; moving the unique_ptr
  // leaves the loop object where it is.
  auto lus = std::make_unique<schil::GebeurtenisLus>();
  auto model = std::make_unique<schil::VensterModel>(*lus, schil::VensterModel::Opties{});
  auto sluis_eigen = std::make_unique<Sluis>(std::move(model));
  // A reference kept before ownership moves into the app, so the test can still work the gate.
  Sluis& sluis = *sluis_eigen;
  auto blad = std::make_unique<schil::BladModel>(*lus, nullptr);
  auto sneltoetsen = std::make_unique<schil::SneltoetsModel>(*lus, nullptr);
  auto app = std::make_shared<schil::App>(schil::App::Delen{
      std::move(lus), std::move(sluis_eigen), std::move(blad), std::move(sneltoetsen),
      std::make_unique<schil::GeheugenMeldingen>(nullptr), std::make_unique<schil::GeheugenMeestarten>(nullptr, false),
      std::make_unique<schil::Taken>(schil::Taken::Opties{1, 1})});
  proef::NepTijd tijd;
  Klok klok([&tijd] { return tijd.wand.load(); }, [&tijd] { return tijd.tik.load(); });
  Toestand begin;
  proef::laat_branden(begin, tijd.wand, 60'000);
  begin.voorkeuren.zwevendeVlam = true;
  auto gedeeld = std::make_shared<Gedeeld>(std::move(begin), klok);
  // Hands the shared state to the app; toon_zwevende_vlam reads the round and the preference from
  // there.
  app->beheer(gedeeld);
  // Changes the preference directly; the test itself makes the calls the preference command would
  // make.
  const auto zet_voorkeur = [&](bool aan) {
    gedeeld->zet_stil([aan](Toestand& t) { t.voorkeuren.zwevendeVlam = aan; });
  };
  const auto zichtbaar = [&] {
    const auto z = app->vensters().is_zichtbaar(kMini);
    return z && z.waarde();
  };

  toon_zwevende_vlam(*app);
  ASSERT_TRUE(zichtbaar());

  zet_voorkeur(false);
  // With the preference off, the heartbeat heads for a hide but stops at the gate at its first
  // look-up of the flame.
  sluis.sluit_poort();
  std::thread hartslag([&] { toon_zwevende_vlam(*app); });
  ASSERT_TRUE(schil::wacht_tot([&] { return sluis.iemand_wacht(); }));

  // The command decides to show after the heartbeat decided to hide, but before the heartbeat's
  // window call.
  zet_voorkeur(true);
  std::atomic<bool> opdracht_klaar = false;
  std::thread opdracht([&] {
    toon_zwevende_vlam(*app);
    opdracht_klaar = true;
  });
  // A short look whether the command got through on its own: serialised, it cannot, and then it
  // simply follows once the heartbeat is let go.
  for (int i = 0; i < 200 && !opdracht_klaar; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Releasing the heartbeat lets both calls finish; whatever order they take, the flame must be
  // visible once both have returned.
  sluis.open_poort();
  hartslag.join();
  opdracht.join();
  EXPECT_TRUE(zichtbaar());
  toon_zwevende_vlam(*app);  // the next beat
  EXPECT_TRUE(zichtbaar());
}

// On a 1920 x 1040 monitor at scale 1 the centred shield lands at {720, 200}: 720 on each side and
// 200 above and below, so the shield is 480 x 640 physical pixels.
TEST(Schild, TonenBewaartHetDoelEnKomtGecentreerdNaarVoren) {
  Opstelling o({}, {.monitoren = {monitor(0, 0, 1920, 1040, 1)}});
  ASSERT_TRUE(maak_hoofdvenster(*o.app, true));
  // A filled target; only its name changes for the second call.
  const SchildDoel eerste{"Spel", VensterInfo{"spel.exe", "Spel", 42, 7, 255}, o.nu(), false, false, SchildSoort::nietTeBedienen};
  toon_schildvenster(*o.app, eerste);
  auto stand = o.venster(kSchild);
  ASSERT_TRUE(stand);
  EXPECT_TRUE(stand->zichtbaar);
  EXPECT_EQ(stand->rechthoek.positie, (schil::Positie{720, 200}));
  EXPECT_EQ(o.schil.vensters.focus(), std::string(kSchild));
  // The shield page is told to read the state again: the event schild, with null data.
  EXPECT_THAT(o.schil.vensters.uitzendingen(),
              ::testing::Contains(schil::Uitzending{std::string(kSchild), "schild", "null"}));

  // The user moves it; the next target centres it again and replaces the first.
  ASSERT_TRUE(o.app->vensters().zet_positie(kSchild, {5, 5}));
  SchildDoel tweede = eerste;
  tweede.naam = "Video";
  toon_schildvenster(*o.app, tweede);
  EXPECT_EQ(o.venster(kSchild)->rechthoek.positie, (schil::Positie{720, 200}));
  // The stored target is now the second one.
  EXPECT_EQ(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel; }), tweede);
  EXPECT_EQ(o.regels("venster.maak").size(), 2u);  // hoofd and schild, once each
}

TEST(Schild, MakenMisluktHoudtHetDoel) {
  Opstelling o;
  o.schil.journaal->faal_bij("venster.maak", "geen scherm");
  toon_schildvenster(*o.app, SchildDoel{"Spel"});
  EXPECT_FALSE(o.venster(kSchild));
  EXPECT_THAT(o.log(), HasSubstr("slot-venster maken mislukt: geen scherm"));
  // The window could not be built, yet the target stays in the shared state.
  EXPECT_TRUE(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel.has_value(); }));
}

// open_scherm builds the missing main window, focuses it and sends exactly one event, open,
// carrying the screen and the action as a JSON object in that key order.
TEST(OpenScherm, ToontHetHoofdvensterEnVraagtHetScherm) {
  Opstelling o;
  open_scherm(*o.app, "instellingen", "bijwerken");
  EXPECT_EQ(o.schil.vensters.focus(), std::string(kHoofd));
  EXPECT_THAT(o.schil.vensters.uitzendingen(),
              ElementsAre(schil::Uitzending{std::string(kHoofd), "open",
                                            R"({"scherm":"instellingen","actie":"bijwerken"})"}));
}

}  // namespace
}  // namespace torvel
