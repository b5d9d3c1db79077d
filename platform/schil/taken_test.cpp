#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/schil/log.h"
#include "platform/schil/melder.h"
#include "platform/schil/taak.h"
#include "platform/schil/testhulp.h"

namespace torvel::schil {
namespace {

using namespace std::chrono_literals;

Taak<int> na(std::chrono::milliseconds duur, int waarde) {
  co_await slaap(duur);
  co_return waarde;
}

Taak<int> gooi_na(std::chrono::milliseconds duur) {
  co_await slaap(duur);
  throw std::runtime_error("kapot");
}

// Waits on the notifier and notes whether it ended by cancellation.
Taak<void> wacht_en_noteer(Melder& melder, std::atomic<bool>& afgebroken) {
  try {
    co_await melder.wacht();
  } catch (...) {
    afgebroken = true;
    throw;
  }
}

Taak<void> wacht_en_tel(Melder& melder, std::atomic<int>& teller) {
  co_await melder.wacht();
  ++teller;
}

// True when the notifier holds a permit right now (a wait ends before a short timer).
Taak<bool> heeft_vergunning(Melder& melder) {
  auto uit = co_await wedren(melder.wacht(), slaap(20ms));
  co_return uit.index() == 0;
}

Taak<void> zet_na(std::chrono::milliseconds duur, std::atomic<bool>& vlag) {
  co_await slaap(duur);
  vlag = true;
}

Taak<void> faal_na(std::chrono::milliseconds duur) { co_await gooi_na(duur); }

TEST(Taken, StartVoertTakenUitEnLogtEenTaakDieFaalt) {
  Logvanger log;
  Taken taken;
  std::atomic<bool> gedaan = false;
  taken.start("de proef", faal_na(1ms));
  taken.start("goed", zet_na(1ms, gedaan));
  ASSERT_TRUE(wacht_tot([&] { return gedaan.load() && !log.regels().empty(); }));
  EXPECT_EQ(log.regels(), std::vector<std::string>{"taak de proef faalde: kapot"});
}

TEST(Taken, WedrenGeeftDeWinnaarEnBreektDeAndereAf) {
  Taken taken;
  Melder nooit;
  std::atomic<bool> afgebroken = false;

  auto uit = taken.wacht_op(wedren(na(1ms, 7), wacht_en_noteer(nooit, afgebroken)));
  ASSERT_EQ(uit.index(), 0u);
  EXPECT_EQ(std::get<0>(uit), 7);
  // The race ends only after the loser has ended.
  EXPECT_TRUE(afgebroken);

  auto tweede = taken.wacht_op(wedren(na(60'000ms, 1), na(1ms, 2)));
  ASSERT_EQ(tweede.index(), 1u);
  EXPECT_EQ(std::get<1>(tweede), 2);

  // A winner that throws: the race throws.
  EXPECT_THROW(taken.wacht_op(wedren(gooi_na(1ms), nooit.wacht())), std::runtime_error);

  // A cancelled wait used up nothing: a permit given afterwards is still there.
  nooit.meld();
  EXPECT_TRUE(taken.wacht_op(heeft_vergunning(nooit)));
}

TEST(Taken, MelderHoudtHoogstensEenVergunning) {
  Taken taken;
  Melder melder;
  EXPECT_FALSE(taken.wacht_op(heeft_vergunning(melder)));
  melder.meld();
  melder.meld();
  melder.meld();
  EXPECT_TRUE(taken.wacht_op(heeft_vergunning(melder)));
  EXPECT_FALSE(taken.wacht_op(heeft_vergunning(melder)));
}

TEST(Taken, MelderWektEenWachtendeTegelijk) {
  Taken taken;
  Melder melder;
  std::atomic<int> wakker = 0;
  taken.start("a", wacht_en_tel(melder, wakker));
  taken.start("b", wacht_en_tel(melder, wakker));
  melder.meld();
  ASSERT_TRUE(wacht_tot([&] { return wakker.load() == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(wakker.load(), 1);
  melder.meld();
  ASSERT_TRUE(wacht_tot([&] { return wakker.load() == 2; }));
}

Taak<std::string> lees_volgende(Wacht<std::string>& wacht, std::uint64_t gezien) {
  auto stand = co_await wacht.volgende(gezien);
  co_return stand.waarde;
}

Taak<void> volg(Wacht<std::string>& wacht, std::uint64_t gezien, std::atomic<int>& gezien_nieuw) {
  auto stand = co_await wacht.volgende(gezien);
  if (stand.waarde == "nieuw") ++gezien_nieuw;
}

TEST(Taken, WachtWektIedereWachtendeBijEenVerandering) {
  Taken taken;
  Wacht<std::string> wacht("oud");
  const auto begin = wacht.lees();
  EXPECT_EQ(begin.waarde, "oud");

  EXPECT_FALSE(wacht.zet_als_anders("oud"));
  EXPECT_EQ(wacht.lees().versie, begin.versie);

  std::atomic<int> gezien_nieuw = 0;
  taken.start("a", volg(wacht, begin.versie, gezien_nieuw));
  taken.start("b", volg(wacht, begin.versie, gezien_nieuw));
  EXPECT_TRUE(wacht.zet_als_anders("nieuw"));
  ASSERT_TRUE(wacht_tot([&] { return gezien_nieuw.load() == 2; }));

  // A reader that is behind gets the current value at once.
  EXPECT_EQ(taken.wacht_op(lees_volgende(wacht, begin.versie)), "nieuw");

  // zet counts as a change even with the same value; a cancelled reader leaves nothing behind.
  const auto nu = wacht.lees().versie;
  auto uit = taken.wacht_op(wedren(wacht.volgende(nu), slaap(1ms)));
  EXPECT_EQ(uit.index(), 1u);
  wacht.zet("nieuw");
  EXPECT_NE(wacht.lees().versie, nu);
}

// Works in short turns; notes when it finds the other side of the race inside its turn.
Taak<void> beurten(int aantal, std::atomic<int>& binnen, std::atomic<bool>& botsing) {
  for (int i = 0; i < aantal; ++i) {
    if (++binnen != 1) botsing = true;
    const auto tot = std::chrono::steady_clock::now() + 20us;
    while (std::chrono::steady_clock::now() < tot) {
    }
    --binnen;
    co_await slaap(0ms);
  }
}

TEST(Taken, DeKantenVanEenWedrenLopenNooitTegelijk) {
  Taken taken({4, 1});
  std::atomic<int> binnen = 0;
  std::atomic<bool> botsing = false;
  auto uit =
      taken.wacht_op(wedren(beurten(300, binnen, botsing), beurten(1'000'000, binnen, botsing)));
  EXPECT_EQ(uit.index(), 0u);
  EXPECT_FALSE(botsing);
}

Taak<bool> werk_op_pool(Taken& taken) {
  auto vraag = [&] { return taken.is_taakdraad(); };
  const bool op_taakdraad_in_werk = co_await taken.blokkerend(vraag);
  co_return !op_taakdraad_in_werk && taken.is_taakdraad();
}

TEST(Taken, BlokkerendWerkDraaitNaastDeTaken) {
  Taken taken;
  EXPECT_TRUE(taken.wacht_op(werk_op_pool(taken)));
  EXPECT_FALSE(taken.is_taakdraad());
  EXPECT_THROW(taken.wacht_op(taken.blokkerend([] { throw std::runtime_error("stuk"); })),
               std::runtime_error);
  auto alleen_verplaatsbaar = std::make_unique<int>(5);
  EXPECT_EQ(taken.wacht_op(taken.blokkerend([p = std::move(alleen_verplaatsbaar)] { return *p; })),
            5);
}

// The loser of a race that waits on the blocking pool: its work runs on undisturbed, and the
// cancellation never reaches into a pool thread while the work is there.
TEST(Taken, EenAfgebrokenWachtOpDeBlokkerendePoolLaatHetWerkUitlopen) {
  Taken taken({2, 4});
  std::atomic<int> begonnen = 0;
  std::atomic<int> klaar = 0;
  for (int i = 0; i < 400; ++i) {
    auto werk = [&begonnen, &klaar, i] {
      ++begonnen;
      const auto tot = std::chrono::steady_clock::now() + std::chrono::microseconds(50 + (i % 7) * 40);
      while (std::chrono::steady_clock::now() < tot) {
      }
      ++klaar;
    };
    auto uit = taken.wacht_op(wedren(slaap(std::chrono::milliseconds(i % 2)), taken.blokkerend(werk)));
    (void)uit;
  }
  const auto tot = std::chrono::steady_clock::now() + 30s;
  while (klaar < begonnen && std::chrono::steady_clock::now() < tot) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(klaar, begonnen);
}

// Notes its number once it runs; the first few keep their thread a moment, so that any task
// behind them that could overtake them would.
Taak<void> noteer_beurt(int nr, std::mutex& slot, std::vector<int>& volgorde, std::atomic<int>& bezig,
                        std::atomic<bool>& samen) {
  if (++bezig > 1) samen = true;
  if (nr < 4) std::this_thread::sleep_for(5ms);
  {
    std::lock_guard vast(slot);
    volgorde.push_back(nr);
  }
  --bezig;
  co_return;
}

TEST(Taken, NaElkaarLooptInDeVolgordeVanStartenEnNooitTegelijk) {
  Taken taken({2, 4});
  std::mutex slot;
  std::vector<int> volgorde;
  std::atomic<int> bezig = 0;
  std::atomic<bool> samen = false;
  std::vector<int> verwacht;
  // Started from several threads after one another, as the page host hands calls over.
  for (int nr = 0; nr < 60; ++nr) {
    std::thread([&, nr] { taken.na_elkaar("beurt", noteer_beurt(nr, slot, volgorde, bezig, samen)); }).join();
    verwacht.push_back(nr);
  }
  // Work on the blocking pool goes on beside them.
  EXPECT_EQ(taken.wacht_op(taken.blokkerend([] { return 3; })), 3);
  ASSERT_TRUE(wacht_tot([&] {
    std::lock_guard vast(slot);
    return volgorde.size() == verwacht.size();
  }));
  EXPECT_EQ(volgorde, verwacht);
  EXPECT_FALSE(samen);
}

Taak<void> traag_en_meld(Taken& taken, std::shared_future<void> los, std::promise<int>& klaar) {
  auto werk = [los] {
    los.wait();
    return 1;
  };
  klaar.set_value(co_await taken.traag(werk));
}

TEST(Taken, TraagWerkHoudtDeBlokkerendePoolVrij) {
  Taken taken({1, 1, 1});
  std::promise<void> los;
  const std::shared_future<void> vast = los.get_future().share();
  // Slow reads hold the slow pool's one thread and queue behind it.
  std::promise<int> klaar[3];
  for (auto& k : klaar) taken.start("traag", traag_en_meld(taken, vast, k));
  EXPECT_EQ(taken.wacht_op(taken.blokkerend([] { return 7; })), 7);
  los.set_value();
  for (auto& k : klaar) EXPECT_EQ(k.get_future().get(), 1);
}

TEST(Taken, EenWachtendeTaakOverleeftHetEindVanDeRuntimeNiet) {
  Melder melder;  // outlives the runtime
  std::atomic<bool> afgebroken = false;
  {
    Taken taken;
    taken.start("wachter", wacht_en_noteer(melder, afgebroken));
    std::this_thread::sleep_for(5ms);
  }
  // The dropped waiter took itself out of the queue: the permit is kept, nothing is touched.
  melder.meld();
  Taken nieuw;
  EXPECT_TRUE(nieuw.wacht_op(heeft_vergunning(melder)));
}

}  // namespace
}  // namespace torvel::schil
