#include "app/exemplaar.h"

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "app/proef.h"

namespace torvel {
namespace {

TEST(ExemplaarBericht, HeenEnTerug) {
  const TweedeStart gevallen[] = {
      {{"/usr/bin/torvel"}, "/home/an"},
      {{"torvel", "--verborgen", "a|b", "met\nregeleinde", ""}, "/map|met streep"},
      {{}, ""},
  };
  for (const auto& start : gevallen) {
    const auto terug = lees_bericht(maak_bericht(start));
    ASSERT_TRUE(terug.has_value()) << start.map;
    EXPECT_EQ(*terug, start);
  }
  EXPECT_FALSE(lees_bericht("").has_value());
  EXPECT_FALSE(lees_bericht(std::string("/map\0torvel", 11)).has_value());
}

// Collects what the first instance receives.
struct Ontvanger {
  std::mutex slot;
  std::condition_variable cv;
  std::vector<TweedeStart> ontvangen;

  Exemplaar::Handler handler() {
    return [this](TweedeStart start) {
      std::lock_guard l(slot);
      ontvangen.push_back(std::move(start));
      cv.notify_all();
    };
  }
  bool wacht_op(std::size_t n) {
    std::unique_lock l(slot);
    return cv.wait_for(l, std::chrono::seconds(60), [&] { return ontvangen.size() >= n; });
  }
};

TEST(Exemplaar, TweedeStartGeeftDoorAanDeEerste) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / "run";
  const std::string id = "proef.torvel";
  auto eerste = neem_exemplaar(map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
  auto& exemplaar = *std::get<std::unique_ptr<Exemplaar>>(eerste);
  EXPECT_EQ(exemplaar.probleem(), "");

  struct stat info {};
  ASSERT_EQ(::stat((map / (id + ".sock")).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(map.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(proef::lees_bestand(map / (id + ".lock")), std::to_string(::getpid()) + "\n");

  // A start that arrives before the first listens waits in the queue.
  Ontvanger ontvanger;
  const TweedeStart tweede{{"torvel", "--verborgen", "x|y"}, "/tmp/werk"};
  std::thread later([&] {
    const auto uitkomst = neem_exemplaar(map, id, tweede);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_TRUE(std::get<Doorgegeven>(uitkomst).afgeleverd);
  });
  exemplaar.luister(ontvanger.handler());
  later.join();
  const auto derde = neem_exemplaar(map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(derde));
  ASSERT_TRUE(ontvanger.wacht_op(2));
  EXPECT_EQ(ontvanger.ontvangen[0], tweede);
  EXPECT_EQ(ontvanger.ontvangen[1], (TweedeStart{{"torvel"}, "/"}));
}

TEST(Exemplaar, NaHetEindeIsDeVolgendeWeerDeEerste) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  {
    auto eerste = neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
    Ontvanger ontvanger;
    std::get<std::unique_ptr<Exemplaar>>(eerste)->luister(ontvanger.handler());
  }
  EXPECT_FALSE(std::filesystem::exists(basis.pad() / (id + ".sock")));
  EXPECT_EQ(proef::lees_bestand(basis.pad() / (id + ".lock")), "");
  auto opnieuw = neem_exemplaar(basis.pad(), id, {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(opnieuw));
}

TEST(Exemplaar, TeLangSocketpadHoudtWelHetSlot) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / std::string(120, 'm');
  auto eerste = neem_exemplaar(map, "proef.torvel", {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
  EXPECT_NE(std::get<std::unique_ptr<Exemplaar>>(eerste)->probleem(), "");
  // A later start still finds the lock taken; it cannot hand over and ends all the same.
  const auto tweede = neem_exemplaar(map, "proef.torvel", {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(tweede));
  EXPECT_FALSE(std::get<Doorgegeven>(tweede).afgeleverd);
}

TEST(Exemplaar, OnbruikbareMapGeeftGeenExemplaar) {
  proef::TijdelijkeMap basis;
  proef::schrijf_bestand(basis.pad() / "bestand", "geen map");
  const auto uitkomst = neem_exemplaar(basis.pad() / "bestand", "proef.torvel", {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(uitkomst));
}

}  // namespace
}  // namespace torvel
