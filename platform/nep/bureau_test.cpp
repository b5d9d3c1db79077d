/*
 * Tests the parts of the simulated desktop one by one. They cover path parsing, file lookup
 * without regard to case that keeps insertion order, unreadable folders, drive kinds, and the
 * registry's 32- and 64-bit views and buffer sizes. They also cover the state of a fresh desktop,
 * and shortcuts that need COM started on the calling thread. Each test builds its own Bureau or
 * Registersysteem, so no state carries over between tests.
 */
#include "platform/nep/bureau.h"

#include <gtest/gtest.h>

#include "kern/unicode.h"
#include "platform/nep/pad.h"

namespace torvel::nep {
namespace {

using windows::Soort;
using windows::Weergave;
using windows::Wortel;

TEST(NepPad, AlleenLokaleAbsolutePaden) {
  struct Geval {
    std::string_view pad;
    std::optional<std::vector<std::string>> stukken;
  };
  // "c:/x//y/./z/../w" mixes both separators, skips the empty and "." parts and lets ".." drop
  // "z", giving x, y, w. "C:a.exe" has no separator after the colon, and "1:\a" has no letter, so
  // both yield none.
  const Geval gevallen[] = {
      {"C:\\Program Files\\a.exe", std::vector<std::string>{"Program Files", "a.exe"}},
      {"c:/x//y/./z/../w", std::vector<std::string>{"x", "y", "w"}},
      {"C:\\", std::vector<std::string>{}},
      {"C:a.exe", std::nullopt},
      {"\\\\server\\share\\a.exe", std::nullopt},
      {"\\a.exe", std::nullopt},
      {"a.exe", std::nullopt},
      {"1:\\a", std::nullopt},
  };
  for (const auto& g : gevallen) {
    const auto p = lokaal_pad(g.pad);
    // Asserting first means *g.stukken is only read when both sides hold a value.
    ASSERT_EQ(p.has_value(), g.stukken.has_value()) << g.pad;
    if (p) {
      EXPECT_EQ(p->stukken, *g.stukken) << g.pad;
    }
  }
}

TEST(NepBestanden, VergelijktZonderCaseEnHoudtDeVolgorde) {
  Bureau b;
  b.installeer("C:\\Apps\\Zoë\\Zoë.EXE");
  b.installeer("C:\\Apps\\Zoë\\a.dll");
  EXPECT_EQ(b.bestanden->soort(u"c:/apps/ZOË/zoë.exe"), Soort::bestand);
  EXPECT_EQ(b.bestanden->soort(u"C:\\APPS"), Soort::map);
  EXPECT_EQ(b.bestanden->soort(u"C:\\Apps\\niets"), std::nullopt);
  EXPECT_EQ(b.bestanden->soort(u"\\\\server\\Apps"), std::nullopt);
  // The listing keeps creation order, "Zoë.EXE" before "a.dll", and returns names as first written
  // rather than as asked.
  const auto lijst = b.bestanden->lijst(u"C:\\apps\\zoë");
  ASSERT_TRUE(lijst);
  ASSERT_EQ(lijst->size(), 2u);
  EXPECT_EQ((*lijst)[0].naam, u"Zoë.EXE");
  EXPECT_EQ((*lijst)[1].naam, u"a.dll");

  // An unreadable folder still counts as a folder; only listing it fails.
  b.bestanden->maak_onleesbaar("C:\\Dicht");
  EXPECT_EQ(b.bestanden->lijst(u"C:\\Dicht"), std::nullopt);
  EXPECT_EQ(b.bestanden->soort(u"C:\\Dicht"), Soort::map);
  // Deleting with a different case and separators still removes the file.
  b.bestanden->verwijder("c:\\apps\\zoë\\ZOË.exe");
  EXPECT_EQ(b.bestanden->soort(u"C:\\Apps\\Zoë\\Zoë.exe"), std::nullopt);

  b.bestanden->zet_schijfsoort('Z', windows::Schijfsoort::netwerk);
  EXPECT_EQ(b.bestanden->schijfsoort(u"C:\\"), windows::Schijfsoort::vast);
  EXPECT_EQ(b.bestanden->schijfsoort(u"Z:\\"), windows::Schijfsoort::netwerk);
  // A letter with no drive set reports no root, while C: is fixed without any setup.
  EXPECT_EQ(b.bestanden->schijfsoort(u"Q:\\"), windows::Schijfsoort::geenWortel);
}

TEST(NepRegister, WeergavenVanDeMachineGedeeldeGebruiker) {
  Registersysteem reg;
  reg.zet_tekst(Wortel::lokale_machine, Weergave::bits32, "SOFTWARE\\A", "x");
  reg.zet_tekst(Wortel::huidige_gebruiker, Weergave::bits64, "Software\\B", "y");
  EXPECT_EQ(reg.lees_tekst(Wortel::lokale_machine, u"software\\a", Weergave::bits32, 16), u"x");
  // Machine keys are kept per view: a value written under the 32-bit view is absent from the
  // 64-bit one.
  EXPECT_EQ(reg.lees_tekst(Wortel::lokale_machine, u"SOFTWARE\\A", Weergave::bits64, 16), std::nullopt);
  // A user key written under the 64-bit view is found through the 32-bit view, so both views share
  // it.
  EXPECT_EQ(reg.lees_tekst(Wortel::huidige_gebruiker, u"SOFTWARE\\B", Weergave::bits32, 16), u"y");
  // The value and its terminating zero must fit the buffer.
  EXPECT_EQ(reg.lees_tekst(Wortel::lokale_machine, u"SOFTWARE\\A", Weergave::bits32, 1), std::nullopt);
  reg.zet_getal(Wortel::lokale_machine, Weergave::bits64, "SOFTWARE\\N");
  // A numeric value is not returned as text.
  EXPECT_EQ(reg.lees_tekst(Wortel::lokale_machine, u"SOFTWARE\\N", Weergave::bits64, 16), std::nullopt);

  const auto s = reg.open(Wortel::lokale_machine, u"SOFTWARE", Weergave::bits64);
  ASSERT_TRUE(s);
  std::u16string naam;
  EXPECT_EQ(reg.subsleutel(*s, 0, 256, naam), windows::Opsomming::gevonden);
  EXPECT_EQ(naam, u"N");
  // The name "N" plus its terminating zero needs two units, so a buffer of one fails; index 1 is
  // past the only subkey, giving einde.
  EXPECT_EQ(reg.subsleutel(*s, 0, 1, naam), windows::Opsomming::fout);
  EXPECT_EQ(reg.subsleutel(*s, 1, 256, naam), windows::Opsomming::einde);
  // open counts as one open key until sluit releases it.
  EXPECT_EQ(reg.open_sleutels(), 1u);
  reg.sluit(*s);
  EXPECT_EQ(reg.open_sleutels(), 0u);
  reg.maak_onleesbaar(Wortel::lokale_machine, Weergave::bits64, "SOFTWARE\\Dicht");
  EXPECT_EQ(reg.open(Wortel::lokale_machine, u"SOFTWARE\\Dicht", Weergave::bits64), std::nullopt);
}

TEST(NepBureau, BegintAlsEenVerseInstallatie) {
  Bureau b;
  // Variable names are matched without regard to case.
  EXPECT_EQ(b.omgeving->variabele(u"systemroot"), u"C:\\Windows");
  EXPECT_EQ(b.omgeving->eigen_programma(), naar_utf16(kEigenProgramma));
  EXPECT_EQ(b.shell->bekende_map(windows::BekendeMap::programmas), naar_utf16(kEigenStartmenu));
  const auto processen = b.processen->momentopname();
  ASSERT_TRUE(processen);
  ASSERT_EQ(processen->size(), 1u);
  EXPECT_EQ((*processen)[0].naam, u"torvel.exe");
  int vensters = 0;
  // Every window found must belong to the single running process.
  b.vensters->som_op([&](windows::Hwnd v) {
    ++vensters;
    EXPECT_EQ(b.vensters->proces_id(v), (*processen)[0].pid);
    return true;
  });
  EXPECT_EQ(vensters, 1);
}

TEST(NepShell, SnelkoppelingenVragenComOpDeDraad) {
  Bureau b;
  b.snelkoppeling("C:\\a.lnk", "C:\\a.exe", "--x");
  // Before com_start, loading a shortcut yields nullptr.
  EXPECT_EQ(b.shell->laad_snelkoppeling(u"C:\\a.lnk"), nullptr);
  ASSERT_TRUE(b.shell->com_start());
  {
    auto link = b.shell->laad_snelkoppeling(u"C:\\A.LNK");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->doel(1024), u"C:\\a.exe");
    // "--x" plus its terminating zero needs four units, so a buffer of three gives none.
    EXPECT_EQ(link->argumenten(3), std::nullopt);
    EXPECT_EQ(b.shell->levende_objecten(), 1u);
  }
  // Leaving the block destroys the link, so no object is alive before com_stop.
  EXPECT_EQ(b.shell->levende_objecten(), 0u);
  b.shell->com_stop();
  EXPECT_EQ(b.shell->com_draden(), 0u);
}

}  // namespace
}  // namespace torvel::nep
