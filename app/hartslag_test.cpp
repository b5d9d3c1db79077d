/*
 * Tests the heartbeat in two layers: table cases for slaapduur and taakbalk_voortgang, including
 * the extreme 64-bit times, and whole beats through a fixture built on Opstelling. The fixture
 * injects a sleep that moves the test clock, so a beat takes no real time, and it keeps the
 * monotonic clock, the guard stamp, the restart count and the sleep count in atomics that the
 * injected options read and write. The scenarios cover the end of a round, the progress bar with
 * and without a window, the guard threshold, a throwing publish, a clock jump and the real thread.
 */
#include "app/hartslag.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "app/blad.h"
#include "app/opstelling.h"
#include "app/vensters.h"
#include "kern/reken.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using proef::Opstelling;
using namespace std::chrono_literals;

constexpr Tijd kMin = std::numeric_limits<Tijd>::min();
constexpr Tijd kMax = std::numeric_limits<Tijd>::max();

TEST(Hartslag, SlaaptTotVijfMsNaDeVolgendeSeconde) {
  struct Geval {
    Tijd nu;
    std::chrono::milliseconds verwacht;
  };
  // Traced: kMin is floored to a remainder of 192 and kMax leaves 807, so they sleep 813 ms and
  // 198 ms.
  const Geval gevallen[] = {
      {1'765'711'812'003, 1002ms}, {1'765'711'812'700, 305ms}, {1'765'711'812'000, 1005ms},
      {1'765'711'812'005, 1000ms}, {1'765'711'812'999, 6ms},   {-1, 6ms},
      {-1000, 1005ms},             {kMin, 1005ms - 192ms},     {kMax, 1005ms - 807ms},
  };
  for (const auto& g : gevallen) EXPECT_EQ(slaapduur(g.nu), g.verwacht) << g.nu;
}

TEST(Hartslag, TaakbalkVoortgang) {
  const Tijd tien = 1'765'702'800'000;  // 10:00:00
  const Tijd kwart = tien + 1'500'000;  // 10:25:00
  struct Geval {
    const char* naam;
    Fase fase;
    OptTijd begin;
    OptTijd eind;
    Tijd nu;
    std::optional<std::int64_t> verwacht;
  };
  // The last case comes out at 74, not 75, because kMax / 4 * 3 truncates to just under three
  // quarters of the round.
  const Geval gevallen[] = {
      {"halverwege", Fase::burning, tien, kwart, tien + 750'000, 50},
      {"bijna klaar", Fase::burning, tien, kwart, kwart - 100, 99},
      {"net begonnen", Fase::burning, tien, kwart, tien, 0},
      {"voor het begin", Fase::burning, tien, kwart, tien - 5000, 0},
      {"einde bereikt", Fase::burning, tien, kwart, kwart, std::nullopt},
      {"einde voor begin", Fase::burning, kwart, tien, tien - 1, std::nullopt},
      {"geen begin", Fase::burning, std::nullopt, kwart, tien, std::nullopt},
      {"geen einde", Fase::burning, tien, std::nullopt, tien, std::nullopt},
      {"wacht op de haard", Fase::awaitingHearth, tien, kwart, tien + 1, std::nullopt},
      {"uiterste tijden, midden", Fase::burning, kMin, kMax, 0, 50},
      {"uiterste tijden, laat", Fase::burning, kMin, kMax, kMax - 1, 99},
      {"uiterste tijden, vroeg", Fase::burning, kMin, kMax, kMin, 0},
      {"lange ronde, net geen driekwart", Fase::burning, 0, kMax, kMax / 4 * 3, 74},
  };
  for (const auto& g : gevallen) {
    Staat s;
    s.phase = g.fase;
    s.roundStartedAt = g.begin;
    s.roundEndsAt = g.eind;
    EXPECT_EQ(taakbalk_voortgang(s, g.nu), g.verwacht) << g.naam;
  }
}

// A heartbeat whose sleep moves the test's clock, so a beat takes no time.
class HartslagProef : public ::testing::Test {
 protected:
  explicit HartslagProef(Toestand toestand = {}) : o(std::move(toestand)) {}

  HartslagOpties opties() {
    HartslagOpties uit;
    // The sleep advances the clock by exactly the requested time, so after every beat the clock
    // stands 5 ms past a whole second.
    uit.slaap = [tijd = o.tijd, this](std::chrono::milliseconds duur) {
      tijd->verder(duur.count());
      ++slapen;
    };
    // By default the stamp is 0, so bewaking finds no guard and restarts nothing.
    uit.monotoon = [this] { return monotoon.load(); };
    uit.levensteken = [this] { return stempel.load(); };
    uit.herstart_wachter = [this](const std::shared_ptr<schil::App>&) { ++herstarts; };
    return uit;
  }

  // Runs beats, applying on the main thread what each beat queued there.
  void slagen(Hartslag& h, int n) {
    for (int i = 0; i < n; ++i) {
      h.slag();
      // Work a beat queues for the main thread is applied here, before the next beat runs.
      o.verwerk();
    }
  }

  Opstelling o;
  std::atomic<std::uint64_t> monotoon{100'000};
  std::atomic<std::uint64_t> stempel{0};
  std::atomic<int> herstarts{0};
  std::atomic<int> slapen{0};
};

// A round of 25 minutes with 30.000 s left at the start of the minute; the floating flame and the
// time in the menu bar are wanted.
Toestand laatste_halve_minuut() {
  Toestand t;
  // The round is 1,500,000 ms long and ends 30,000 ms after proef::kBegin.
  proef::laat_branden(t, proef::kBegin + 30'000 - 1'500'000, 1'500'000);
  t.voorkeuren.zwevendeVlam = true;
  t.voorkeuren.tijdInMenubalk = true;
  t.voorkeuren.meldingen = true;
  return t;
}

class EenMinuut : public HartslagProef {
 protected:
  EenMinuut() : HartslagProef(laatste_halve_minuut()) {}
};

TEST_F(EenMinuut, BeeindigtDeRondeMeldtEenmaalEnWerktHetBladElkeSecondeBij) {
  ASSERT_TRUE(bouw_blad(o.app));
  ASSERT_TRUE(maak_hoofdvenster(*o.app, false));
  Hartslag h(o.app, opties());

  std::vector<std::optional<std::string>> titels;
  std::vector<std::string> statussen;
  for (int i = 0; i < 60; ++i) {
    slagen(h, 1);
    // Every beat wakes 5 ms after a whole second.
    ASSERT_EQ(rest_omlaag(o.nu(), 1000), 5) << i;
    const auto blad = *o.schil.blad.stand();
    titels.push_back(blad.titel);
    statussen.push_back(blad.menu->items.front().tekst);
  }
  EXPECT_EQ(o.nu(), proef::kBegin - 300 + 60'005);

  // The title counts down once a second while the round burns, then goes.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(titels[i], tekst("0:{:02}", 30 - i)) << i;
  for (int i = 30; i < 60; ++i) EXPECT_EQ(titels[i], std::nullopt) << i;
  EXPECT_EQ(o.regels("blad.zet_titel").size(), 31u);
  EXPECT_EQ(statussen[29], "De vlam brandt · nog 1 min");
  EXPECT_EQ(statussen[30], "Ronde klaar · je beloning wacht");
  EXPECT_EQ(o.regels("blad.zet_menu").size(), 2u);

  const Staat s = o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat; });
  EXPECT_EQ(s.phase, Fase::awaitingHearth);
  EXPECT_EQ(o.schil.meldingen.getoond().size(), 1u);

  // The floating flame came once and went once; the taskbar bar moved twice and went once.
  EXPECT_THAT(o.regels("venster.toon"), ElementsAre("venster.toon mini"));
  EXPECT_THAT(o.regels("venster.verberg"), ElementsAre("venster.verberg mini"));
  // Traced: 30 s before the end, 1,470 of 1,500 s are done, which gives 98; from 15 s before the
  // end it gives 99; once the round ends there is no value, and the default Voortgang clears the
  // bar.
  EXPECT_THAT(o.regels("venster.zet_taakbalk_voortgang"),
              ElementsAre("venster.zet_taakbalk_voortgang hoofd 1 98", "venster.zet_taakbalk_voortgang hoofd 1 99",
                          "venster.zet_taakbalk_voortgang hoofd 0"));
  EXPECT_EQ(o.venster(kHoofd)->voortgang, schil::Voortgang{});
  EXPECT_EQ(slapen, 60);
}

TEST_F(HartslagProef, ZonderRondeGeenVoortgang) {
  ASSERT_TRUE(maak_hoofdvenster(*o.app, false));
  Hartslag h(o.app, opties());
  // Without a round the value stays -1, equal to the initial one, so no call is ever made.
  slagen(h, 3);
  EXPECT_THAT(o.regels("venster.zet_taakbalk_voortgang"), IsEmpty());
}

TEST_F(HartslagProef, ZonderHoofdvensterTeltDeVoortgangToch) {
  // Lit while the main window is missing: the value is kept, so the bar is set only at the next
  // change, once the window is there.
  o.schrijf([](Toestand& t, Tijd nu) { proef::laat_branden(t, nu, 100'000); });
  Hartslag h(o.app, opties());
  slagen(h, 1);
  ASSERT_TRUE(maak_hoofdvenster(*o.app, false));
  // The first beat stored its value without drawing, so this beat draws only because the
  // percentage has moved on.
  slagen(h, 1);
  EXPECT_THAT(o.regels("venster.zet_taakbalk_voortgang"), ElementsAre("venster.zet_taakbalk_voortgang hoofd 1 1"));
}

TEST_F(HartslagProef, EenStilleWachterWordtVervangen) {
  struct Geval {
    const char* naam;
    std::uint64_t stempel;
    std::uint64_t nu;
    int herstarts;
  };
  // Traced: 100,000 - 79,999 = 20,001 ms reaches the threshold; 80,000 gives 20,000 and does not;
  // a stamp ahead of the clock counts as silent for 0 ms.
  const Geval gevallen[] = {
      {"nooit gestart", 0, 1'000'000, 0},
      {"20.000 ms stil", 80'000, 100'000, 0},
      {"20.001 ms stil", 79'999, 100'000, 1},
      {"lang stil", 1, 100'000, 1},
      {"stempel vooruit", 200'000, 100'000, 0},
  };
  for (const auto& g : gevallen) {
    // Each case gets a fresh Opstelling, while the shared herstarts counter is reset by hand.
    Opstelling ander;
    HartslagOpties op = opties();
    op.monotoon = [&g] { return g.nu; };
    op.levensteken = [&g] { return g.stempel; };
    herstarts = 0;
    Hartslag h(ander.app, op);
    h.slag();
    EXPECT_EQ(herstarts, g.herstarts) << g.naam;
    const std::string regel = "ERROR de wachter gaf geen teken van leven meer; er start een nieuwe";
    if (g.herstarts > 0) {
      EXPECT_THAT(ander.log(), HasSubstr(regel)) << g.naam;
    } else {
      EXPECT_THAT(ander.log(), Not(HasSubstr(regel))) << g.naam;
    }
  }
}

TEST_F(HartslagProef, EenFoutInDeKlokfaseLaatDeBewakingEnDeVolgendeSlagDoorgaan) {
  int publicaties = 0;
  o.gedeeld->zet_publiceer([&](Toestand&, Tijd) {
    if (++publicaties == 1) throw std::runtime_error("kapot");
  });
  // A stamp of 1 against the monotonic clock at 100,000 is long silent, so bewaking must still
  // restart the guard after the klok phase has thrown.
  stempel = 1;
  Hartslag h(o.app, opties());
  h.slag();
  EXPECT_EQ(herstarts, 1);
  EXPECT_THAT(o.log(), HasSubstr("ERROR klok: deze slag is afgebroken; de lus loopt door"));
  EXPECT_THAT(o.log(), HasSubstr("klok: kapot"));

  const Tijd voor = o.nu();
  h.slag();
  EXPECT_EQ(publicaties, 2);
  EXPECT_EQ(slapen, 2);
  // The first beat ended 5 ms past a second, so the second beat sleeps exactly 1000 ms.
  EXPECT_EQ(o.nu(), voor + 1000);
}

// True when the sync-now signal holds a permit.
schil::Taak<bool> gewekt(Net& net) {
  // The sync signal races a 60 s sleep; index 0 means the signal won.
  auto uit = co_await schil::wedren(net.syncNu.wacht(), schil::slaap(60s));
  co_return uit.index() == 0;
}

TEST_F(HartslagProef, EenKlokspongWektDeSync) {
  // In a group the clock cancels jumps. The link is then dropped without a publish, so that no
  // publish wakes the sync for the group's sake and only the heartbeat's report can.
  o.schrijf([](Toestand& t, Tijd) { t.boek.koppeling = Koppeling{"vuur", "apparaat", "token"}; });
  o.gedeeld->zet_stil([](Toestand& t) { t.boek.koppeling.reset(); });
  auto net = std::make_shared<Net>();
  o.app->beheer(net);
  // Only the wall time moves, so the clock sees a jump that the heartbeat must report.
  o.tijd->wand += 3'600'000;  // the computer's clock jumps an hour; the tick does not
  Hartslag h(o.app, opties());
  h.slag();
  EXPECT_THAT(o.log(),
              HasSubstr("WARN  de klok van de computer is versprongen; de dienst wordt gevraagd hoe laat het is"));
  EXPECT_TRUE(o.app->taken().wacht_op(gewekt(*net)));
}

TEST(StartHartslag, DeDraadHeetTorvelKlokEnSlaat) {
  Opstelling o;
  std::atomic<int> slagen{0};
  HartslagOpties op;
  op.slaap = [&slagen, tijd = o.tijd](std::chrono::milliseconds duur) {
    tijd->verder(duur.count());
    // After the third beat the injected sleep blocks for an hour, so the thread stays alive but
    // idle while the test inspects it.
    if (++slagen > 2) std::this_thread::sleep_for(1h);  // the thread beats for ever; park it
  };
  ASSERT_TRUE(start_hartslag(o.app, op));
  ASSERT_TRUE(proef::wacht_tot([&] { return slagen.load() > 2; }));
  bool gevonden = false;
  // Each thread of the process has a directory under /proc/self/task whose comm file holds its
  // name, followed by a newline.
  for (const auto& draad : std::filesystem::directory_iterator("/proc/self/task")) {
    gevonden = gevonden || proef::lees_bestand(draad.path() / "comm") == "torvel-klok\n";
  }
  EXPECT_TRUE(gevonden);
  EXPECT_EQ(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.laatstBewaard.empty(); }), false);
}

}  // namespace
}  // namespace torvel
