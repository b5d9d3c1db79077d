#include "platform/windows/venster.h"

#include <gtest/gtest.h>

#include "platform/nep/bureau.h"
#include "platform/windows/proces.h"

namespace torvel::windows {
namespace {

using nep::Minimaliseren;
using nep::NepVenster;

struct Bureau : ::testing::Test {
  nep::Bureau b;
  Systeem systeem = b.systeem();
  std::uint32_t pid = b.processen->start("C:\\Apps\\Spel\\Spel.exe");
  Hwnd venster = b.vensters->open({pid, "Spel"});
};

TEST_F(Bureau, ProcesCacheHoudtEenRecordZolangDeStarttijdKlopt) {
  b.installeer("C:\\Apps\\Spel\\Spel.exe", "Het Spel");
  ASSERT_EQ(proces_info(systeem, pid)->naam, "Het Spel");
  // The description is not read again for the same process...
  b.installeer("C:\\Apps\\Spel\\Spel.exe", "Ander");
  EXPECT_EQ(proces_info(systeem, pid)->naam, "Het Spel");
  // ...but a new process under the same pid gets a fresh record.
  b.processen->hergebruik(pid, "C:\\Apps\\Spel\\Spel.exe");
  EXPECT_EQ(proces_info(systeem, pid)->naam, "Ander");
  EXPECT_EQ(b.processen->open_handvatten(), 0u);
}

TEST(ProcesCache, EenVolleCacheBegintOpnieuw) {
  ProcesCache cache;
  for (std::uint32_t pid = 1; pid <= ProcesCache::kMax; ++pid) cache.zet(pid, {{"a.exe", "a", ""}, pid, std::nullopt});
  EXPECT_EQ(cache.grootte(), 256u);
  cache.zet(7, {{"b.exe", "b", ""}, 1, std::nullopt});  // also when the pid is among them
  EXPECT_EQ(cache.grootte(), 1u);
  EXPECT_EQ(cache.zoek(7)->procesInfo.exe, "b.exe");
  cache.zet(7, {{"c.exe", "c", ""}, 2, std::nullopt});
  EXPECT_EQ(cache.grootte(), 1u);
  EXPECT_EQ(cache.zoek(7)->procesInfo.exe, "c.exe");
}

TEST_F(Bureau, ProcessenVanVenstersAlleenMetPad) {
  const auto verborgen = b.processen->start("C:\\Apps\\Dicht\\dicht.exe", false);
  const Hwnd dicht = b.vensters->open({verborgen, "Dicht"});
  const std::vector<Hwnd> lijst{dicht, venster, 0xdead};
  const auto gevonden = processen_van_vensters(systeem, lijst);
  ASSERT_EQ(gevonden.size(), 1u);
  EXPECT_EQ(gevonden[0].first, pid);
  EXPECT_EQ(gevonden[0].second.exe, "spel.exe");
}

TEST_F(Bureau, KlasseEnEigendom) {
  NepVenster balk{pid, "", true, 0, 0, 0, 0, std::string(200, 'K')};
  const Hwnd lang = b.vensters->open(balk);
  EXPECT_EQ(vensterklasse(*systeem.vensters, lang), std::string(127, 'K'));
  EXPECT_EQ(vensterklasse(*systeem.vensters, 0xdead), "");

  const Hwnd dialoog = b.vensters->open({pid, "Opslaan", true, venster});
  EXPECT_EQ(hoort_bij_proces(*systeem.vensters, dialoog, pid), std::pair(true, venster));
  EXPECT_EQ(hoort_bij_proces(*systeem.vensters, dialoog, pid + 4), std::pair(false, venster));
  EXPECT_EQ(hoort_bij_proces(*systeem.vensters, 0xdead, pid), std::pair(false, Hwnd{0}));
}

TEST_F(Bureau, VensterVanApp) {
  EXPECT_EQ(*venster_van_app(systeem, venster, pid), venster);
  EXPECT_EQ(venster_van_app(systeem, venster, pid + 4).fout(), kVensterVanAnder);
  EXPECT_EQ(venster_van_app(systeem, 0, pid).fout(), kVensterWeg);
  // A window of the store apps' host counts, even when the app's pid no longer matches.
  const auto gastheer = b.processen->start("C:\\Windows\\System32\\ApplicationFrameHost.exe");
  const Hwnd kader = b.vensters->open({gastheer, "Rekenmachine"});
  EXPECT_EQ(*venster_van_app(systeem, kader, 12345), kader);
  b.vensters->sluit(venster);
  EXPECT_EQ(venster_van_app(systeem, venster, pid).fout(), kVensterWeg);
}

TEST_F(Bureau, Minimaliseren) {
  struct Geval {
    const char* naam;
    Minimaliseren hoe;
    bool hangt;
    std::optional<std::string> fout;
    std::uint64_t duur;  // virtual ms the polling took
  };
  const Geval gevallen[] = {
      {"gewoon", Minimaliseren::gewoon, false, std::nullopt, 0},
      {"alleen gedwongen", Minimaliseren::alleenGedwongen, false, std::nullopt, 304},
      {"nooit", Minimaliseren::nooit, false, kNietTeMinimaliseren, 304 + 200},
      {"hangt", Minimaliseren::gewoon, true, kNietTeMinimaliseren, 304 + 200},
  };
  for (const Geval& g : gevallen) {
    NepVenster nv{pid, g.naam};
    nv.minimaliseren = g.hoe;
    nv.hangt = g.hangt;
    const Hwnd v = b.vensters->open(nv);
    const std::uint64_t begin = b.monotoon->ms();
    EXPECT_EQ(minimaliseer_venster(systeem, v, pid), g.fout) << g.naam;
    EXPECT_EQ(b.monotoon->ms() - begin, g.duur) << g.naam;
    EXPECT_EQ(b.vensters->stand(v)->geminimaliseerd, !g.fout) << g.naam;
  }

  // An owned window minimises its root owner; a minimised root is done at once.
  const Hwnd dialoog = b.vensters->open({pid, "Opslaan", true, venster});
  const auto oproepen = b.vensters->oproepen();
  EXPECT_EQ(minimaliseer_venster(systeem, dialoog, pid), std::nullopt);
  EXPECT_TRUE(b.vensters->stand(venster)->geminimaliseerd);
  EXPECT_EQ(minimaliseer_venster(systeem, dialoog, pid), std::nullopt);
  EXPECT_GT(b.vensters->oproepen(), oproepen);

  EXPECT_EQ(minimaliseer_venster(systeem, dialoog, pid + 4), kVensterVanAnder);
  EXPECT_EQ(minimaliseer_venster(systeem, 0xdead, pid), kVensterWeg);

  // A window that disappears while it is asked.
  NepVenster weg{pid, "Weg"};
  weg.minimaliseren = Minimaliseren::nooit;
  const Hwnd verdwijnt = b.vensters->open(weg);
  int tel = 0;
  b.vensters->zet_rem([&] {
    if (++tel == 12) b.vensters->sluit(verdwijnt);
  });
  EXPECT_EQ(minimaliseer_venster(systeem, verdwijnt, pid), kVensterWeg);
  b.vensters->zet_rem({});
}

TEST_F(Bureau, VooraanEnNaarVoren) {
  const Hwnd dialoog = b.vensters->open({pid, "Opslaan", true, venster});
  b.vensters->klik(dialoog);
  EXPECT_TRUE(staat_vooraan(*systeem.vensters, venster));  // through its root owner
  EXPECT_FALSE(staat_vooraan(*systeem.vensters, dialoog));

  const auto ander = b.processen->start("C:\\Apps\\Ander.exe");
  const Hwnd anders = b.vensters->open({ander, "Ander"});
  const std::uint64_t begin = b.monotoon->ms();
  EXPECT_FALSE(wacht_tot_vooraan(systeem, venster, 100));
  EXPECT_GE(b.monotoon->ms() - begin, 100u);
  EXPECT_TRUE(wacht_tot_vooraan(systeem, anders, 100));

  EXPECT_EQ(breng_naar_voren(*systeem.vensters, venster), std::nullopt);
  EXPECT_EQ(breng_naar_voren(*systeem.vensters, 0xdead), static_cast<std::int32_t>(0x80070578));
}

}  // namespace
}  // namespace torvel::windows
