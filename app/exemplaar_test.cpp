#include "app/exemplaar.h"

#include <sys/stat.h>
#include <unistd.h>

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

// A first start in `map` that hands later starts to `ontvanger`; null when it could not start.
std::unique_ptr<Exemplaar> luisterend(const std::filesystem::path& map, const std::string& id, Ontvanger& ontvanger) {
  auto eerste = neem_exemplaar(map, map, id, {{"torvel"}, "/"});
  auto* exemplaar = std::get_if<std::unique_ptr<Exemplaar>>(&eerste);
  if (!exemplaar) return nullptr;
  (*exemplaar)->luister(ontvanger.handler());
  return std::move(*exemplaar);
}

TEST(Exemplaar, TweedeStartGeeftDoorAanDeEerste) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / "run";
  const std::string id = "proef.torvel";
  auto eerste = neem_exemplaar(map, map, id, {{"torvel"}, "/"});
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
    const auto uitkomst = neem_exemplaar(map, map, id, tweede);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_TRUE(std::get<Doorgegeven>(uitkomst).afgeleverd);
  });
  exemplaar.luister(ontvanger.handler());
  later.join();
  const auto derde = neem_exemplaar(map, map, id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(derde));
  ASSERT_TRUE(ontvanger.wacht_op(2));
  EXPECT_EQ(ontvanger.ontvangen[0], tweede);
  EXPECT_EQ(ontvanger.ontvangen[1], (TweedeStart{{"torvel"}, "/"}));
}

TEST(Exemplaar, NaHetEindeIsDeVolgendeWeerDeEerste) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  {
    Ontvanger ontvanger;
    ASSERT_TRUE(luisterend(basis.pad(), id, ontvanger));
  }
  EXPECT_FALSE(std::filesystem::exists(basis.pad() / (id + ".sock")));
  EXPECT_EQ(proef::lees_bestand(basis.pad() / (id + ".lock")), "");
  auto opnieuw = neem_exemplaar(basis.pad(), basis.pad(), id, {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(opnieuw));
}

TEST(Exemplaar, TeLangSocketpadHoudtWelHetSlot) {
  proef::TijdelijkeMap basis;
  const auto map = basis.pad() / std::string(120, 'm');
  auto eerste = neem_exemplaar(map, map, "proef.torvel", {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
  EXPECT_NE(std::get<std::unique_ptr<Exemplaar>>(eerste)->probleem(), "");
  // A later start still finds the lock taken; it cannot hand over and ends all the same.
  const auto tweede = neem_exemplaar(map, map, "proef.torvel", {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(tweede));
  EXPECT_FALSE(std::get<Doorgegeven>(tweede).afgeleverd);
}

TEST(Exemplaar, OnbruikbareMapGeeftGeenExemplaar) {
  proef::TijdelijkeMap basis;
  proef::schrijf_bestand(basis.pad() / "bestand", "geen map");
  const auto uitkomst = neem_exemplaar(basis.pad() / "bestand", basis.pad() / "bestand", "proef.torvel", {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(uitkomst));
}

// Puts the peer-uid reading back when a test is done with it.
class AndereGebruiker {
 public:
  explicit AndereGebruiker(PeerGebruiker nep) : oud_(peer_gebruiker()) { peer_gebruiker() = std::move(nep); }
  ~AndereGebruiker() { peer_gebruiker() = oud_; }

 private:
  PeerGebruiker oud_;
};

TEST(Exemplaar, GeeftNietsDoorAanEenAndereGebruiker) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  Ontvanger ontvanger;
  const auto eerste = luisterend(basis.pad(), id, ontvanger);
  ASSERT_TRUE(eerste);
  const TweedeStart geheim{{"torvel", "--geheim"}, "/home/an/prive"};

  {
    // The process listening on the socket runs as someone else. The first start's own check
    // reads the same seam, so it too sees another user and drops the start: nothing arrives.
    AndereGebruiker ander([](int) -> std::optional<uid_t> { return ::geteuid() + 1; });
    const auto uitkomst = neem_exemplaar(basis.pad(), basis.pad(), id, geheim);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_FALSE(std::get<Doorgegeven>(uitkomst).afgeleverd);
    EXPECT_NE(std::get<Doorgegeven>(uitkomst).weigering.find("niet van deze gebruiker"), std::string::npos);
  }
  {
    AndereGebruiker onbekend([](int) -> std::optional<uid_t> { return std::nullopt; });
    const auto uitkomst = neem_exemplaar(basis.pad(), basis.pad(), id, geheim);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_NE(std::get<Doorgegeven>(uitkomst).weigering, "");
  }
  // Our own peer still gets it, and it is the first start that arrives.
  const auto eigen = neem_exemplaar(basis.pad(), basis.pad(), id, {{"torvel"}, "/"});
  ASSERT_TRUE(std::holds_alternative<Doorgegeven>(eigen));
  EXPECT_TRUE(std::get<Doorgegeven>(eigen).afgeleverd);
  EXPECT_EQ(std::get<Doorgegeven>(eigen).weigering, "");
  ASSERT_TRUE(ontvanger.wacht_op(1));
  EXPECT_EQ(ontvanger.ontvangen.front(), (TweedeStart{{"torvel"}, "/"}));
}

// Ownership needs a second uid on the files: only root can give them away.
TEST(Exemplaar, MapSlotEnSocketMoetenVanDezeGebruikerZijn) {
  if (::geteuid() != 0) GTEST_SKIP() << "alleen root kan een bestand aan een ander geven";
  constexpr uid_t kNiemand = 65534;
  const std::string id = "proef.torvel";
  {
    proef::TijdelijkeMap basis;
    ASSERT_EQ(::chown(basis.pad().c_str(), kNiemand, kNiemand), 0);
    EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(neem_exemplaar(basis.pad(), basis.pad(), id, {{"torvel"}, "/"})));
  }
  {
    proef::TijdelijkeMap basis;
    proef::schrijf_bestand(basis.pad() / (id + ".lock"), "");
    ASSERT_EQ(::chown((basis.pad() / (id + ".lock")).c_str(), kNiemand, kNiemand), 0);
    EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(neem_exemplaar(basis.pad(), basis.pad(), id, {{"torvel"}, "/"})));
  }
  {
    proef::TijdelijkeMap basis;
    Ontvanger ontvanger;
    const auto eerste = luisterend(basis.pad(), id, ontvanger);
    ASSERT_TRUE(eerste);
    ASSERT_EQ(::lchown((basis.pad() / (id + ".sock")).c_str(), kNiemand, kNiemand), 0);
    const auto uitkomst = neem_exemplaar(basis.pad(), basis.pad(), id, {{"torvel", "--geheim"}, "/prive"});
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_FALSE(std::get<Doorgegeven>(uitkomst).afgeleverd);
    EXPECT_NE(std::get<Doorgegeven>(uitkomst).weigering, "");
  }
}

// The lock is the data folder's, so whatever lies in the runtime folder, two starts of one user
// never both run: the second hands over to the first, through a socket beside the lock when the
// runtime folder is not private.
TEST(Exemplaar, EenGedeeldeOfVreemdeRuntimemapLaatNooitTweeDraaien) {
  if (::geteuid() != 0) GTEST_SKIP() << "alleen root kan een map aan een ander geven";
  constexpr uid_t kNiemand = 65534;
  const std::string id = "proef.torvel";
  struct Geval {
    const char* naam;
    mode_t rechten;
    uid_t eigenaar;
    bool geplant;  // another user's lock file and socket name wait in the runtime folder
    bool socket_in_run;
  };
  const Geval gevallen[] = {
      {"gedeeld (1777, van root)", 01777, 0, false, false},
      {"gedeeld (1777, van een ander)", 01777, kNiemand, false, false},
      {"gedeeld, met een geplant slot", 01777, kNiemand, true, false},
      {"van een ander", 0700, kNiemand, false, false},
      {"voor iedereen te schrijven", 0777, 0, true, false},
      {"eigen en prive", 0700, 0, false, true},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    proef::TijdelijkeMap basis;
    const auto data = basis.pad() / "data";
    const auto run = basis.pad() / "run";
    std::filesystem::create_directory(run);
    if (g.geplant) {
      for (const char* naam : {".lock", ".sock"}) {
        proef::schrijf_bestand(run / (id + naam), "");
        ASSERT_EQ(::chown((run / (id + naam)).c_str(), kNiemand, kNiemand), 0);
      }
    }
    ASSERT_EQ(::chmod(run.c_str(), g.rechten), 0);
    ASSERT_EQ(::chown(run.c_str(), g.eigenaar, g.eigenaar), 0);

    auto eerste = neem_exemplaar(data, run, id, {{"torvel"}, "/"});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(eerste));
    auto& exemplaar = *std::get<std::unique_ptr<Exemplaar>>(eerste);
    EXPECT_EQ(exemplaar.probleem(), "");
    Ontvanger ontvanger;
    exemplaar.luister(ontvanger.handler());
    EXPECT_EQ(std::filesystem::is_socket(run / (id + ".sock")), g.socket_in_run);
    EXPECT_EQ(std::filesystem::is_socket(data / (id + ".sock")), !g.socket_in_run);

    const TweedeStart tweede{{"torvel", "--iets"}, "/werk"};
    const auto uitkomst = neem_exemplaar(data, run, id, tweede);
    ASSERT_TRUE(std::holds_alternative<Doorgegeven>(uitkomst));
    EXPECT_TRUE(std::get<Doorgegeven>(uitkomst).afgeleverd);
    ASSERT_TRUE(ontvanger.wacht_op(1));
    EXPECT_EQ(ontvanger.ontvangen.front(), tweede);
    if (g.geplant) EXPECT_EQ(proef::lees_bestand(run / (id + ".lock")), "");
  }
}

// In a data folder that others may write in, someone could swap the lock file for one of their
// own: the folder is closed to their writing before the lock is taken.
TEST(Exemplaar, EenDatamapWaarAnderenInSchrijvenWordtEerstGesloten) {
  const std::string id = "proef.torvel";
  for (const auto& [rechten, na] : {std::pair<mode_t, mode_t>{0700, 0700}, {0770, 0750}, {0707, 0705}, {01777, 01755}}) {
    SCOPED_TRACE(rechten);
    proef::TijdelijkeMap basis;
    ASSERT_EQ(::chmod(basis.pad().c_str(), rechten), 0);
    const auto uitkomst = neem_exemplaar(basis.pad(), basis.pad(), id, {{"torvel"}, "/"});
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(uitkomst));
    struct stat info {};
    ASSERT_EQ(::stat(basis.pad().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, na);
  }
}

TEST(Exemplaar, SlotbestandVolgtGeenKoppeling) {
  proef::TijdelijkeMap basis;
  const std::string id = "proef.torvel";
  const auto doelwit = basis.pad() / "ander-bestand";
  proef::schrijf_bestand(doelwit, "niet van jou");
  std::filesystem::create_symlink(doelwit, basis.pad() / (id + ".lock"));
  const auto uitkomst = neem_exemplaar(basis.pad(), basis.pad(), id, {{"torvel"}, "/"});
  EXPECT_TRUE(std::holds_alternative<ZonderExemplaar>(uitkomst));
  EXPECT_EQ(proef::lees_bestand(doelwit), "niet van jou");
}

TEST(Exemplaar, NieuweMappenZijnPriveOokZonderUmask) {
  proef::TijdelijkeMap basis;
  const mode_t oud = ::umask(0);
  auto uitkomst = neem_exemplaar(basis.pad() / "a" / "b" / "run", basis.pad() / "a" / "b" / "run", "proef.torvel", {{"torvel"}, "/"});
  ::umask(oud);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Exemplaar>>(uitkomst));
  for (const auto& map : {basis.pad() / "a", basis.pad() / "a" / "b", basis.pad() / "a" / "b" / "run"}) {
    struct stat info {};
    ASSERT_EQ(::stat(map.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << map;
  }
}

}  // namespace
}  // namespace torvel
