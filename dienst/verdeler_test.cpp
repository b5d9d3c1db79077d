#include "dienst/verdeler.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dienst/begrenzer.h"

namespace torvel::dienst {
namespace {

struct Vraag {
  std::string bron;
  std::int64_t kosten;
};
std::vector<std::size_t> bouwvolgorde(const Vraag& bezig, const std::vector<Vraag>& vragen) {
  Bouwbeurten beurten;
  EXPECT_TRUE(beurten.vraag(0, bezig.bron));
  std::vector<std::int64_t> kosten{bezig.kosten};
  for (std::size_t i = 0; i < vragen.size(); ++i) {
    EXPECT_FALSE(beurten.vraag(i + 1, vragen[i].bron));
    kosten.push_back(vragen[i].kosten);
  }
  EXPECT_EQ(beurten.wachtend(), vragen.size());
  std::vector<std::size_t> volgorde;
  std::int64_t nu = kosten[0];
  while (const auto volgende = beurten.klaar(nu)) {
    volgorde.push_back(*volgende - 1);
    nu = kosten[*volgende];
  }
  EXPECT_EQ(beurten.wachtend(), 0u);
  return volgorde;
}

TEST(Bouwbeurten, EenBronKrijgtNietMeerDanZijnDeelEnEenKantoorMetKleineAntwoordenGaatMeteen) {
  // One address's twenty groups at their bounds (cost 60 each) ask their full syncs; then another
  // device's small sync (cost 1). It is built next, after the one going on.
  std::vector<Vraag> vloed(20, {"127.0.0.2", 60});
  vloed.push_back({"127.0.0.1", 1});
  EXPECT_EQ(bouwvolgorde({"127.0.0.2", 60}, vloed).front(), 20u);

  // An office of 80 small syncs behind one address, asked after the flood's: all built while the
  // flood gets its share, one build of 60.
  std::vector<Vraag> met_kantoor(20, {"127.0.0.2", 60});
  for (int i = 0; i < 80; ++i) met_kantoor.push_back({"127.0.0.3", 1});
  const auto volgorde = bouwvolgorde({"127.0.0.2", 60}, met_kantoor);
  const auto laatste_kantoor = std::find(volgorde.begin(), volgorde.end(), 99u);
  EXPECT_EQ(std::count_if(volgorde.begin(), laatste_kantoor, [](std::size_t i) { return i < 20; }), 1);

  // Two sources of equal builds take turns; one whose builds cost three times as much gets a
  // third as many; a source's own requests keep their order. Both new, they share the newcomers'
  // turn until each has built once.
  std::vector<Vraag> twee;
  for (int i = 0; i < 6; ++i) twee.push_back({"a", 30});
  for (int i = 0; i < 6; ++i) twee.push_back({"b", 10});
  EXPECT_EQ(bouwvolgorde({"c", 10}, twee), (std::vector<std::size_t>{0, 6, 1, 7, 8, 2, 9, 10, 11, 3, 4, 5}));
  EXPECT_EQ(bouwvolgorde({"c", 10}, {{"a", 5}, {"a", 5}, {"b", 5}, {"b", 5}}), (std::vector<std::size_t>{0, 2, 1, 3}));
}

TEST(Bouwbeurten, EenBronAlleenBouwtMeteenEnWieWachtGaatVoorWieNetKlaarWas) {
  Bouwbeurten beurten;
  // Alone, every request builds at once, whatever it cost before.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(beurten.vraag(i, "a"));
    EXPECT_EQ(beurten.klaar(1'000), std::nullopt);
  }
  // A source whose long build just ended comes after one that waited meanwhile, but a request of
  // a source that was idle while others built is no further behind than the clock.
  EXPECT_TRUE(beurten.vraag(10, "a"));
  EXPECT_FALSE(beurten.vraag(11, "b"));
  EXPECT_EQ(beurten.klaar(1'000), 11u);
  EXPECT_FALSE(beurten.vraag(12, "a"));
  EXPECT_FALSE(beurten.vraag(13, "c"));
  EXPECT_FALSE(beurten.vraag(14, "b"));
  EXPECT_EQ(beurten.klaar(1), 13u) << "c is at the clock, a at the end of its long build";
  EXPECT_EQ(beurten.klaar(1), 14u);
  EXPECT_EQ(beurten.klaar(1), 12u);
  EXPECT_EQ(beurten.klaar(1), std::nullopt);
}

TEST(Bouwbeurten, VeleBronnenNaElkaarHoudenHunTellingBegrensd) {
  // 10,000 sources, each one request, two waiting at any time: newcomers build in their order,
  // and the counts kept (of networks and of sources, each at most 100 at rest) stay within their
  // bound.
  Bouwbeurten beurten(100);
  ASSERT_TRUE(beurten.vraag(0, "bron 0"));
  std::size_t meeste = 0;
  for (std::uint64_t i = 1; i < 10'000; ++i) {
    EXPECT_FALSE(beurten.vraag(i, fmt::format("bron {}", i)));
    if (i >= 2) {
      EXPECT_EQ(beurten.klaar(static_cast<std::int64_t>(i % 7)), i - 1);
    }
    meeste = std::max(meeste, beurten.bronnen());
  }
  EXPECT_LE(meeste, 2 * (100u + 3));
  EXPECT_EQ(beurten.klaar(1), 9'999u);
  EXPECT_EQ(beurten.klaar(1), std::nullopt);
  EXPECT_LE(beurten.bronnen(), 2 * 100u);
}

// Clients as the service meets them: a stream keeps `tegelijk` requests asked and not yet built,
// its n-th from `bron(n)` (a source key as the server gives it), each costing `kosten`, and asks
// the next as soon as one is built, until it has asked `aantal` (0: for as long as a stream with
// an end goes on). The first stream's first request builds alone, so that stream has built
// before.
struct Stroom {
  std::string naam;
  std::function<std::string(int)> bron;
  std::int64_t kosten;
  int tegelijk;
  int aantal;
};
struct Uitkomst {
  std::vector<int> gebouwd;
  // Per stream, the most builds begun between one of its requests asking and its own build.
  std::vector<std::size_t> langsteWacht;
  std::size_t meesteBronnen = 0;
  std::size_t bronnenNa = 0;  // kept once all is built
};
Uitkomst draai(const std::vector<Stroom>& stromen, std::size_t maxRustend) {
  Bouwbeurten beurten(maxRustend);
  Uitkomst uit;
  uit.gebouwd.assign(stromen.size(), 0);
  uit.langsteWacht.assign(stromen.size(), 0);
  std::vector<int> gevraagd(stromen.size(), 0);
  struct Open {
    std::size_t stroom;
    std::size_t begonnenBijVraag;
  };
  std::map<std::uint64_t, Open> open;
  std::uint64_t volgende = 0;
  std::size_t begonnen = 0;
  std::optional<std::uint64_t> bezig;
  const auto begin = [&](std::uint64_t verzoek) {
    const Open& o = open.at(verzoek);
    uit.langsteWacht[o.stroom] = std::max(uit.langsteWacht[o.stroom], begonnen - o.begonnenBijVraag);
    ++begonnen;
    bezig = verzoek;
  };
  const auto mag_vragen = [&](std::size_t s) {
    if (stromen[s].aantal > 0) return gevraagd[s] < stromen[s].aantal;
    for (std::size_t t = 0; t < stromen.size(); ++t) {
      if (stromen[t].aantal > 0 && gevraagd[t] < stromen[t].aantal) return true;
    }
    return false;
  };
  const auto vraag = [&](std::size_t s) {
    const std::uint64_t verzoek = volgende++;
    open.emplace(verzoek, Open{s, begonnen});
    if (beurten.vraag(verzoek, stromen[s].bron(gevraagd[s]++))) begin(verzoek);
  };
  for (std::size_t s = 0; s < stromen.size(); ++s) {
    for (int i = 0; i < stromen[s].tegelijk && mag_vragen(s); ++i) vraag(s);
  }
  while (bezig) {
    const std::size_t s = open.at(*bezig).stroom;
    open.erase(*bezig);
    ++uit.gebouwd[s];
    bezig.reset();
    if (const auto v = beurten.klaar(stromen[s].kosten)) begin(*v);
    if (mag_vragen(s)) vraag(s);
    uit.meesteBronnen = std::max(uit.meesteBronnen, beurten.bronnen());
  }
  EXPECT_TRUE(open.empty());
  EXPECT_EQ(beurten.wachtend(), 0u);
  uit.bronnenNa = beurten.bronnen();
  return uit;
}

std::string v6(const std::string& adres) { return bron_sleutel(adres); }

TEST(Bouwbeurten, EenApparaatWachtOpHoogstEenBouwVanElkAnderNetHoeveelBronnenErOokKomen) {
  // A device (192.0.2.10, small syncs) keeps syncing beside floods of full answers at their bounds
  // (six times its cost). Whatever the flood's sources, the device waits for at most one build of
  // each other network that asks, newcomers together counting as one, also when the table that
  // keeps the standing of those at rest is small and forgets many of the flood's.
  const Stroom apparaat{"device", [](int) { return std::string("192.0.2.10"); }, 10, 1, 0};
  const Stroom vers48{"20,000 fresh /64s of one /48, each once",
                      [](int n) { return v6(fmt::format("2001:db8:7:{:x}::1", n)); }, 60, 200, 20'000};
  const Stroom rond24{"the 250 addresses of one /24 in turn",
                      [](int n) { return fmt::format("198.51.100.{}", 1 + n % 250); }, 60, 250, 20'000};
  const Stroom rond48{"250 /64s of one /48 in turn",
                      [](int n) { return v6(fmt::format("2001:db8:9:{:x}::1", n % 250)); }, 60, 250, 20'000};
  const Stroom versNet{"20,000 fresh networks, each once",
                       [](int n) { return fmt::format("10.{}.{}.1", n / 256, n % 256); }, 60, 200, 20'000};
  const Stroom groepen{"20 groups behind one address",
                       [](int) { return std::string("203.0.113.5"); }, 60, 80, 2'000};
  struct Geval {
    const char* naam;
    std::vector<Stroom> stromen;
    std::size_t langsteWacht;  // of the device
  };
  Stroom apparaatIn48 = apparaat;
  apparaatIn48.bron = [](int) { return v6("2001:db8:7:ffff::1"); };
  const std::vector<Geval> gevallen = {
      {"fresh /64s of one /48", {apparaat, vers48}, 1},
      {"addresses of one /24 in turn", {apparaat, rond24}, 1},
      {"/64s of one /48 in turn", {apparaat, rond48}, 1},
      {"fresh networks", {apparaat, versNet}, 1},
      {"all of them, and one address's groups", {apparaat, vers48, rond24, rond48, versNet, groepen}, 5},
      {"fresh /64s of the device's own /48", {apparaatIn48, vers48}, 1},
  };
  for (const Geval& geval : gevallen) {
    for (const std::size_t maxRustend : {std::size_t{10'000}, std::size_t{100}}) {
      SCOPED_TRACE(fmt::format("{}, {} kept at rest", geval.naam, maxRustend));
      const Uitkomst uit = draai(geval.stromen, maxRustend);
      EXPECT_LE(uit.langsteWacht[0], geval.langsteWacht);
      std::size_t tegelijk = 0;
      for (const Stroom& s : geval.stromen) tegelijk += static_cast<std::size_t>(s.tegelijk);
      EXPECT_LE(uit.meesteBronnen, 2 * (maxRustend + tegelijk + 1));
      EXPECT_LE(uit.bronnenNa, 2 * maxRustend);
    }
  }
}

TEST(Bouwbeurten, EenKantoorEnVreemdenDelenHetBouwen) {
  // An office of many small syncs behind one address beside strangers, each from an address and
  // network never seen: one stranger at a time waits for at most one of the office's builds;
  // twenty at a time share one turn between the office's, so the office waits for at most one of
  // theirs per request it has waiting, however many keep coming.
  const Stroom kantoor{"office", [](int) { return std::string("198.51.100.7"); }, 1, 80, 4'000};
  const auto vreemden = [](int tegelijk) {
    return Stroom{"strangers", [](int n) { return fmt::format("10.{}.{}.1", n / 256, n % 256); }, 1, tegelijk, 0};
  };
  const Uitkomst een = draai({kantoor, vreemden(1)}, 10'000);
  EXPECT_LE(een.langsteWacht[1], 1u);
  EXPECT_GT(een.gebouwd[1], 1'000);
  const Uitkomst twintig = draai({kantoor, vreemden(20)}, 10'000);
  EXPECT_LE(twintig.langsteWacht[0], 2 * 80u);
  EXPECT_GT(twintig.gebouwd[1], 1'000);
}

TEST(Bouwbeurten, WieVergetenWordtKomtNietEerderTerugDanAlsHijBekendWas) {
  // d keeps building (cost 10) beside x, whose one build cost 1,000 on the newcomers' turn. When
  // x comes back, d builds up to where x's build ended first, whether a full table forgot x
  // meanwhile (x then being a newcomer) or not.
  const auto bouwt_ervoor = [](bool vergeten) {
    Beurtenrij rij;
    rij.wacht("d");
    EXPECT_EQ(rij.kies(), "d");
    rij.wacht("x");
    rij.klaar(10, true);
    EXPECT_EQ(rij.kies(), "x") << "a newcomer goes before one that built";
    rij.klaar(1'000, false);
    EXPECT_EQ(rij.kies(), "d");
    rij.klaar(10, true);
    if (vergeten) {
      EXPECT_EQ(rij.vergeet(), "x");
    }
    rij.wacht("x");
    int ervoor = 0;
    while (rij.kies() == "d") {
      ++ervoor;
      rij.klaar(10, true);
    }
    return ervoor;
  };
  EXPECT_EQ(bouwt_ervoor(false), 98);
  EXPECT_EQ(bouwt_ervoor(true), 98);
}

TEST(Bouwbeurten, BronnenTellenPerNetwerkZoalsDeServerZeGeeft) {
  // Sources as the server names them (bron_sleutel) and as plain addresses: those of one /24 or
  // /48 share one network's turns, and a text that is no address is a network of its own.
  struct Geval {
    std::string eerste, tweede, ander;
    bool tweedeIsZelfdeNet;
  };
  const std::vector<Geval> gevallen = {
      {"192.0.2.1", "192.0.2.200", "192.0.3.1", true},
      {v6("2001:db8:1:1::1"), v6("2001:db8:1:2::1"), v6("2001:db8:2:1::1"), true},
      {"2001:db8:1:1::1", "2001:db8:1:2::7", "2001:db8:2:1::1", true},
      {"::ffff:192.0.2.1", "192.0.2.9", "192.0.3.1", true},
      {"192.0.2.1", "192.0.3.1", "192.0.4.1", false},
      {"x", "x/1", "y", false},
  };
  for (const Geval& geval : gevallen) {
    SCOPED_TRACE(geval.eerste + " " + geval.tweede);
    Bouwbeurten beurten;
    ASSERT_TRUE(beurten.vraag(0, geval.ander));
    EXPECT_FALSE(beurten.vraag(1, geval.eerste));
    EXPECT_EQ(beurten.klaar(10), 1u);
    // While the first builds, its second source asks, then the other network again: only a
    // newcomer network goes before the other.
    EXPECT_FALSE(beurten.vraag(2, geval.tweede));
    EXPECT_FALSE(beurten.vraag(3, geval.ander));
    const auto volgende = beurten.klaar(10);
    EXPECT_EQ(volgende, geval.tweedeIsZelfdeNet ? 3u : 2u);
  }
}

}  // namespace
}  // namespace torvel::dienst
