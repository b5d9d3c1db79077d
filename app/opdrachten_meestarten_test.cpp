#include "app/opdrachten_meestarten.h"

#include <gtest/gtest.h>

#include "app/opdracht_testhulp.h"
#include "platform/schil/testhulp.h"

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

}  // namespace
}  // namespace torvel
