#include "app/gedeeld.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

struct GedeeldOpstelling {
  std::int64_t wand = 1'765'711'800'000;
  std::int64_t tik = 1000;
  Klok klok{[this] { return wand; }, [this] { return tik; }};
  std::vector<Tijd> gepubliceerd;
  Gedeeld gedeeld;

  explicit GedeeldOpstelling(Toestand t = {}) : gedeeld(std::move(t), klok) {
    gedeeld.zet_publiceer([this](Toestand&, Tijd nu) { gepubliceerd.push_back(nu); });
  }
};

TEST(Gedeeld, WeigerenLooptOokDoorTijdstapEnPubliceren) {
  Toestand t;
  t.kern.staat.phase = Fase::burning;
  t.kern.staat.roundStartedAt = 1'765'711'800'000 - 1'500'000;
  t.kern.staat.roundEndsAt = 1'765'711'800'000 - 1;  // ended a moment ago
  GedeeldOpstelling o(std::move(t));
  const bool geweigerd = o.gedeeld.schrijf([](Toestand&, Tijd) { return true; });
  EXPECT_TRUE(geweigerd);
  ASSERT_EQ(o.gepubliceerd.size(), 1u);
  EXPECT_EQ(o.gepubliceerd[0], o.wand);
  o.gedeeld.lees([](const Toestand& t, Tijd) { EXPECT_EQ(t.kern.staat.phase, Fase::awaitingHearth); });
  EXPECT_EQ(o.gepubliceerd.size(), 1u);  // reading publishes nothing
}

// The publish step trusts this count to tell a quiet beat from a change.
TEST(Gedeeld, ElkeSchrijfbeurtTeltAlsWijziging) {
  Toestand t;
  t.kern.staat.phase = Fase::burning;
  t.kern.staat.roundStartedAt = 1'765'711'800'000 - 1'500'000;
  t.kern.staat.roundEndsAt = 1'765'711'800'000 + 1000;
  GedeeldOpstelling o(std::move(t));
  auto wijzigingen = [&] { return o.gedeeld.lees([](const Toestand& t, Tijd) { return t.wijzigingen; }); };
  o.gedeeld.tijdstap();
  EXPECT_EQ(wijzigingen(), 0u);  // nothing due: no change
  o.gedeeld.schrijf([](Toestand&, Tijd) {});
  EXPECT_EQ(wijzigingen(), 1u);  // a writer counts even when it changes nothing
  o.gedeeld.zet_stil([](Toestand&) {});
  EXPECT_EQ(wijzigingen(), 2u);
  // The shield target and the lock-page port show nowhere: writing them counts no change.
  o.gedeeld.zet_vensterstand([](Gedeeld::Vensterstand& v) {
    v.schildDoel = SchildDoel{};
    v.slotPoort = 47113;
  });
  EXPECT_EQ(wijzigingen(), 2u);
  o.wand += 1000;
  o.gedeeld.tijdstap();  // the round ends in the time step
  EXPECT_EQ(wijzigingen(), 3u);
  EXPECT_EQ(o.gepubliceerd.size(), 3u);
}

TEST(Gedeeld, GroepslidmaatschapSchakeltDeKlok) {
  GedeeldOpstelling o;
  o.gedeeld.schrijf([](Toestand& t, Tijd) { t.boek.koppeling = Koppeling{"v", "a", "t"}; });
  o.gedeeld.lees([](const Toestand& t, Tijd) { EXPECT_TRUE(t.kern.gekoppeld); });
  o.wand += 3'601'000;  // the computer's clock jumps an hour
  o.tik += 1000;
  EXPECT_EQ(o.gedeeld.schrijf([](Toestand&, Tijd nu) { return nu; }), 1'765'711'800'000 + 1000);
  EXPECT_TRUE(o.klok.neem_sprong());

  // Leaving the group drops the correction at the next pass.
  o.gedeeld.schrijf([](Toestand& t, Tijd) { t.boek.koppeling.reset(); });
  EXPECT_EQ(o.klok.verschil(), 0);
  EXPECT_EQ(o.gedeeld.lees([](const Toestand&, Tijd nu) { return nu; }), o.wand);
}

TEST(Gedeeld, StopBlokkade) {
  const Tijd nu = 1'765'711'800'000;  // Sunday 12:30 in Amsterdam
  struct Geval {
    const char* naam;
    Fase fase;
    OptTijd einde;
    bool kluis;
    bool open_tijdvak;
    StopBlokkade verwacht;
  };
  const Geval gevallen[] = {
      {"ronde voorbij, kluis open", Fase::burning, nu, true, true, StopBlokkade::vrij},
      {"kluis dicht", Fase::atHearth, {}, true, false, StopBlokkade::kluis},
      {"ronde in een dichte kluis", Fase::burning, nu + 1, true, false, StopBlokkade::ronde},
      {"niets", Fase::atHearth, {}, false, false, StopBlokkade::vrij},
  };
  for (const auto& g : gevallen) {
    Toestand t;
    Kern& k = t.kern;
    k.zone = *Zone::genaamd("Europe/Amsterdam");
    k.staat.phase = g.fase;
    k.staat.roundEndsAt = g.einde;
    if (g.kluis) {
      k.staat.config.slotModus = SlotModus::schema;
      k.staat.config.uitweg = Uitweg::kluis;
      k.staat.config.tijdvakken = {Tijdvak{"t", {1}, g.open_tijdvak ? 600 : 1200, g.open_tijdvak ? 900 : 1300}};
    }
    EXPECT_EQ(stop_blokkade(t, nu), g.verwacht) << g.naam;
  }
}

}  // namespace
}  // namespace torvel
