#include "app/opdrachten_meestarten.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/logboek.h"
#include "app/meestarten.h"
#include "app/publiceer.h"
#include "app/opdracht_testhulp.h"
#include "platform/schil/geheugen.h"
#include "platform/schil/testhulp.h"
#include "platform/schil/xdg_meestarten.h"

namespace torvel {
namespace {

using proef::nee;
using proef::ok;
using proef::OpdrachtOpstelling;

TEST(Autostart, StaatEnSchakelenDoorDeVerdeling) {
  OpdrachtOpstelling o;
  EXPECT_EQ(o.roep("autostart_staat"), ok("false"));
  EXPECT_EQ(o.roep("zet_autostart", R"({"aan":true})"), ok());
  EXPECT_EQ(o.roep("autostart_staat"), ok("true"));
  o.journaal().faal_bij("meestarten.is_aan", "onleesbaar");
  EXPECT_EQ(o.roep("autostart_staat"), ok("false"));

  // Switching the safety net on has the publish step check start at login on a thread of its own;
  // its look must be done before this test arms the next failures.
  const auto gekeken = [&] { return o.journaal().regels_van("meestarten.is_aan").size(); };
  const auto voor = gekeken();
  o.zet([](Toestand& t) { t.kern.staat.config.vangnet = true; });
  ASSERT_TRUE(schil::wacht_tot([&] { return gekeken() > voor; }));
  EXPECT_EQ(o.roep("zet_autostart", R"({"aan":false})"), nee("Blijft aan zolang je vangnet aan staat."));
  EXPECT_EQ(o.roep("autostart_staat"), ok("true"));
  o.zet([](Toestand& t) { t.kern.staat.config.vangnet = false; });
  EXPECT_EQ(o.roep("zet_autostart", R"({"aan":false})"), ok());
  EXPECT_EQ(o.roep("autostart_staat"), ok("false"));

  o.journaal().faal_bij("meestarten.zet_aan", "geen map");
  EXPECT_EQ(o.roep("zet_autostart", R"({"aan":true})"), nee("Dat lukte niet. Probeer het nog eens."));

  const std::string pre = "invalid args `aan` for command `zet_autostart`: ";
  EXPECT_EQ(o.roep("zet_autostart", "{}"), nee(pre + "command zet_autostart missing required key aan"));
  EXPECT_EQ(o.roep("zet_autostart", R"({"aan":"ja"})"),
            nee(pre + "invalid type: string \"ja\", expected a boolean at line 1 column 11"));
}

TEST(Autostart, ZonderTijdstapEnZonderPubliceren) {
  OpdrachtOpstelling o;
  o.zet([](Toestand& t) {
    t.kern.staat.phase = Fase::burning;
    t.kern.staat.roundStartedAt = proef::kNu - 60'000;
    t.kern.staat.roundEndsAt = proef::kNu + 1'000;
  });
  o.zet_tijd(proef::kNu + 2'000);  // the round's end has come, but no time step has run since
  const auto beelden = o.uitzendingen("beeld").size();
  EXPECT_EQ(o.roep("zet_autostart", R"({"aan":false})"), ok());
  EXPECT_EQ(o.staat().phase, Fase::burning);
  EXPECT_EQ(o.uitzendingen("beeld").size(), beelden);
}

// The program with the real desktop entry in a folder of the test's own, and its log caught there.
class AutostartOpSchijf : public ::testing::Test {
 protected:
  AutostartOpSchijf() {
    installeer_logboek(open_logbestand(map.pad() / "torvel.log"));
    app->beheer(std::make_shared<Gedeeld>(Toestand{}));
  }
  ~AutostartOpSchijf() override { installeer_logboek(-1); }

  proef::TijdelijkeMap map;
  const std::filesystem::path bestand = map.pad() / "autostart" / "torvel.desktop";
  std::shared_ptr<schil::App> app = [this] {
    auto journaal = std::make_shared<schil::Journaal>();
    return schil::bouw_schil(schil::standaard_monitoren(), journaal,
                             std::make_unique<schil::GeheugenMeldingen>(journaal),
                             std::make_unique<schil::XdgMeestarten>(map.pad() / "autostart", "/opt/torvel/torvel",
                                                                    std::vector<std::string>{"--verborgen"}),
                             {1, 1})
        .app;
  }();
};

// Switching the safety net or a vault on keeps start at login on from a thread of its own; the
// user switching it on at that same moment must neither be refused nor make that thread fail, and
// the entry is whole afterwards.
TEST_F(AutostartOpSchijf, AanzettenTerwijlDeBewakerHetAanhoudt) {
  const std::string verwacht = schil::desktop_bestand("/opt/torvel/torvel", {"--verborgen"}).waarde();
  for (int i = 0; i < 200; ++i) {
    std::filesystem::remove(bestand);
    // Both start together, so that their writes overlap as often as the machine allows.
    std::atomic<int> klaar{0};
    const auto samen = [&klaar] {
      klaar.fetch_add(1);
      while (klaar.load() < 2) std::this_thread::yield();
    };
    std::thread bewaker([&] {
      samen();
      houd_meestarten_aan(app);
    });
    samen();
    const Antwoord antwoord = opdrachten::zet_autostart(Oproep{app, "zet_autostart", R"({"aan":true})"});
    bewaker.join();
    ASSERT_TRUE(antwoord.gelukt()) << "poging " << i << ": " << antwoord.fout();
    ASSERT_EQ(proef::lees_bestand(bestand), verwacht) << "poging " << i;
    const Antwoord staat = opdrachten::autostart_staat(Oproep{app, "autostart_staat", "{}"});
    ASSERT_TRUE(staat.gelukt() && *staat == true) << "poging " << i;
  }
  EXPECT_THAT(proef::lees_bestand(map.pad() / "torvel.log"), ::testing::Not(::testing::HasSubstr("mislukt")));
  EXPECT_EQ(std::filesystem::directory_iterator(map.pad() / "autostart")->path(), bestand);  // nothing beside it
}

// Start at login whose switching on takes its time: it waits until someone asks how it stands, or
// three seconds went by. Whoever asks meanwhile is told it is still off.
class TraagMeestarten final : public schil::Meestarten {
 public:
  schil::Gelukt zet_aan() override {
    std::unique_lock slot(mutex_);
    wacht_ = true;
    gevraagd_.wait_for(slot, std::chrono::seconds(3), [this] { return nagevraagd_; });
    wacht_ = false;
    aan_ = true;
    return {};
  }
  schil::Gelukt zet_uit() override {
    std::lock_guard slot(mutex_);
    aan_ = false;
    return {};
  }
  schil::Resultaat<bool> is_aan() const override {
    std::lock_guard slot(mutex_);
    if (wacht_) {
      nagevraagd_ = true;
      gevraagd_.notify_all();
    }
    return aan_;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable gevraagd_;
  mutable bool nagevraagd_ = false;
  bool wacht_ = false;
  bool aan_ = false;
};

// The page asks how start at login stands once it sees the safety net needs it; the program switches
// it on for that on a thread of its own. The answer is on, however far that thread got.
TEST(Autostart, DeStaatNaHetAanzettenVanHetVangnetIsAan) {
  auto journaal = std::make_shared<schil::Journaal>();
  const auto app = schil::bouw_schil(schil::standaard_monitoren(), journaal, std::make_unique<schil::GeheugenMeldingen>(journaal),
                                     std::make_unique<TraagMeestarten>(), {1, 1})
                       .app;
  auto gedeeld = std::make_shared<Gedeeld>(Toestand{});
  app->beheer(gedeeld);
  verbind_publiceer(*gedeeld, app);
  gedeeld->schrijf([](Toestand& t, Tijd) { t.kern.staat.config.vangnet = true; });
  const Antwoord staat = opdrachten::autostart_staat(Oproep{app, "autostart_staat", "{}"});
  gedeeld->zet_publiceer({});
  ASSERT_TRUE(staat.gelukt()) << staat.fout();
  EXPECT_TRUE(*staat == true);
}

}  // namespace
}  // namespace torvel
