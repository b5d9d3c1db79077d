#include "platform/windows/proces.h"

#include <gtest/gtest.h>

#include "kern/unicode.h"
#include "platform/nep/bureau.h"

namespace torvel::windows {
namespace {

TEST(Proces, BeschrijvingUitDeEersteNietLegeVertaling) {
  VersieBlok blok;
  blok.vertalingen = {0x04130000, 0x041304E4};
  blok.teksten[u"\\StringFileInfo\\04130000\\FileDescription"] = u"   ";
  blok.teksten[u"\\StringFileInfo\\041304e4\\FileDescription"] = std::u16string(u" Kladblok \0rest", 15);
  EXPECT_EQ(bestandsbeschrijving(blok), " Kladblok ");  // cut at the zero, kept untrimmed

  VersieBlok engels;
  engels.vertalingen = {0x04130000};
  engels.teksten[u"\\StringFileInfo\\040904b0\\FileDescription"] = u"Notepad";
  EXPECT_EQ(bestandsbeschrijving(engels), "Notepad");

  VersieBlok leeg;
  leeg.teksten[u"\\StringFileInfo\\040904b0\\FileDescription"] = u"";
  EXPECT_EQ(bestandsbeschrijving(leeg), std::nullopt);

  // Only the first eight of the file's own translations are asked.
  VersieBlok veel;
  for (std::uint32_t i = 1; i <= 9; ++i) veel.vertalingen.push_back(i);
  veel.teksten[u"\\StringFileInfo\\00000009\\FileDescription"] = u"Negende";
  EXPECT_EQ(bestandsbeschrijving(veel), std::nullopt);
}

TEST(Proces, InfoUitHetProcesOfUitDeLijst) {
  nep::Bureau b;
  b.installeer("C:\\Apps\\Kladblok\\Notepad.EXE", "Kladblok\xE2\x84\xA2");
  const auto open = b.processen->start("C:\\Apps\\Kladblok\\Notepad.EXE");
  const auto dicht = b.processen->start("C:\\Apps\\Geheim\\Beveiligd.exe", false);
  const auto systeem = b.systeem();

  EXPECT_EQ(proces_info(systeem, open), (ProcesInfo{"notepad.exe", "Kladblok", "C:\\Apps\\Kladblok\\Notepad.EXE"}));
  EXPECT_EQ(proces_info(systeem, dicht), (ProcesInfo{"beveiligd.exe", "beveiligd", ""}));
  EXPECT_EQ(proces_info(systeem, 0), std::nullopt);
  EXPECT_EQ(proces_info(systeem, 4242), std::nullopt);
  EXPECT_EQ(b.processen->open_handvatten(), 0u);

  // A record from the process list holds for 5 s without asking the list again.
  b.processen->laat_momentopname_falen(true);
  b.monotoon->verder(4999);
  EXPECT_EQ(proces_info(systeem, dicht), (ProcesInfo{"beveiligd.exe", "beveiligd", ""}));
  b.monotoon->verder(1);
  EXPECT_EQ(proces_info(systeem, dicht), std::nullopt);
  EXPECT_TRUE(proceslijst(*b.processen).empty());
}

TEST(Proces, VensterVanDeUwpGastheerHoortBijDeApp) {
  nep::Bureau b;
  const auto gastheer = b.processen->start("C:\\Windows\\System32\\ApplicationFrameHost.exe");
  const auto onleesbaar = b.processen->start("C:\\Apps\\X\\x.exe", false);
  b.processen->laat_momentopname_falen(true);  // so the unreadable process gives no record at all
  const auto app = b.processen->start("C:\\Apps\\Rekenmachine\\Calc.exe");
  const auto systeem = b.systeem();

  const auto kader = b.vensters->open({gastheer, "Rekenmachine"});
  b.vensters->open({gastheer, "", true, 0, 0, 0, kader});
  b.vensters->open({onleesbaar, "", true, 0, 0, 0, kader});
  b.vensters->open({app, "", true, 0, 0, 0, kader});
  const auto gevonden = proces_van_venster(systeem, kader);
  ASSERT_TRUE(gevonden);
  EXPECT_EQ(gevonden->first, app);
  EXPECT_EQ(gevonden->second.exe, "calc.exe");

  const auto leeg_kader = b.vensters->open({gastheer, "Leeg"});
  const auto zelf = proces_van_venster(systeem, leeg_kader);
  ASSERT_TRUE(zelf);
  EXPECT_EQ(zelf->first, gastheer);
  EXPECT_EQ(zelf->second.exe, "applicationframehost.exe");
}

}  // namespace
}  // namespace torvel::windows
