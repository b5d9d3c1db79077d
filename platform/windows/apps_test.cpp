/*
 * Runs app discovery against the fake desktop from nep::Bureau, which supplies files, shortcuts,
 * processes, windows, environment and known folders. Leeg closes every window at construction,
 * this program's own included, so each test sees only what it adds. The tests cover merging a
 * shortcut with a window, the preference between duplicates, each filter, the window rules and
 * updater shortcuts. They also cover the Opera rename, leaving out the program itself, missing or
 * unreadable Start-menu folders, the depth and link limits, the sort order and the shortcut cap.
 */
#include "platform/windows/apps.h"

#include <gtest/gtest.h>

#include "platform/nep/bureau.h"

namespace torvel::windows {
namespace {

using nep::kEigenStartmenu;
using nep::kGedeeldStartmenu;

// A desktop without this program's own window, so only what a test adds is found.
struct Leeg : nep::Bureau {
  Leeg() {
    // Closes every window the fake desktop lists.
    vensters->som_op([this](Hwnd v) {
      vensters->sluit(v);
      return true;
    });
  }
  // A path inside the shared Start-menu folder; names may hold subfolders.
  std::string menu(const std::string& naam) const { return std::string(kGedeeldStartmenu) + "\\" + naam; }
  std::vector<GevondenApp> zoek() const { return apps_zoeken(systeem()); }
};

std::vector<std::string> ids(const std::vector<GevondenApp>& apps) {
  std::vector<std::string> uit;
  for (const auto& a : apps) uit.push_back(a.id);
  return uit;
}

// A shortcut and a running window for the same exe give one entry. The shortcut's cleaned file
// name wins, and true marks discord.exe as a suggestion.
TEST(Apps, SnelkoppelingEnVensterWordenEen) {
  Leeg b;
  b.installeer("C:\\Apps\\Discord\\Discord.exe", "Discord Desktop");
  b.snelkoppeling(b.menu("Discord Inc\\Discord - Snelkoppeling.lnk"), "C:\\Apps\\Discord\\Discord.exe");
  b.start_met_venster("C:\\Apps\\Discord\\Discord.exe", "Discord");
  const auto apps = b.zoek();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0], (GevondenApp{"discord.exe", "Discord", "C:\\Apps\\Discord\\Discord.exe", true}));
  // Nothing is left open: no shell objects, no COM threads, no process handles.
  EXPECT_EQ(b.shell->levende_objecten(), 0u);
  EXPECT_EQ(b.shell->com_draden(), 0u);
  EXPECT_EQ(b.processen->open_handvatten(), 0u);
}

TEST(Apps, WelkeVanTweeSnelkoppelingenBlijft) {
  struct Geval {
    std::string eerste, eersteArg, tweede, tweedeArg, verwacht;
  };
  // Each case has one program with two shortcuts, so only the preference key decides which name
  // survives.
  const Geval gevallen[] = {
      {"Spel Starten", "--launch", "Spel", "", "Spel"},  // without arguments wins
      {"Spel", "", "Spel Starten", "--x", "Spel"},
      {"Spel Lang", "", "Spel", "", "Spel"},            // the shorter name
      {"spel", "", "Spel", "", "spel"},                 // equal lower-case names: the first stays
      {"Spel", "", "spel", "", "Spel"},
      {"Bspel", "", "Aspel", "", "Aspel"},
  };
  for (const auto& g : gevallen) {
    // A fresh desktop for each case, so cases cannot see each other's shortcuts.
    Leeg b;
    b.installeer("C:\\Apps\\spel.exe");
    b.snelkoppeling(b.menu(g.eerste + ".lnk"), "C:\\Apps\\spel.exe", g.eersteArg);
    b.snelkoppeling(b.menu("Sub\\" + g.tweede + ".lnk"), "C:\\Apps\\spel.exe", g.tweedeArg);
    const auto apps = b.zoek();
    ASSERT_EQ(apps.size(), 1u) << g.eerste;
    EXPECT_EQ(apps[0].naam, g.verwacht) << g.eerste << " / " << g.tweede;
  }
}

TEST(Apps, FiltersLatenHulpprogrammasWeg) {
  Leeg b;
  const auto programma = [&](const std::string& pad, const std::string& lnk, const std::string& arg = "") {
    b.installeer(pad);
    b.snelkoppeling(b.menu(lnk), pad, arg);
  };
  // Dropped by the installer prefixes on the stem ("setup", "unins"); Update.exe is dropped by
  // "updat" because its arguments name no program.
  programma("C:\\Apps\\Foo\\setup.exe", "Foo instellen.lnk");
  programma("C:\\Apps\\Foo\\unins000.exe", "Foo weg.lnk");
  programma("C:\\Apps\\Foo\\Update.exe", "Foo bijwerken.lnk", "--niets");
  // Dropped by the "_proxy" stem, the skip list, and the system folder.
  programma("C:\\Apps\\Chrome\\chrome_proxy.exe", "Chrome App.lnk");
  programma("C:\\Windows\\System32\\cmd.exe", "Opdracht.lnk");
  programma("C:\\Windows\\notepad.exe", "Kladblok.lnk");
  // Dropped by the name rules: the "uninst" prefix, the whole word "help", the phrase "release
  // notes", and the "documentat" prefix.
  programma("C:\\Apps\\Foo\\foo.exe", "Uninstall Foo.lnk");
  programma("C:\\Apps\\Bar\\bar.exe", "Bar Help.lnk");
  programma("C:\\Apps\\Baz\\baz.exe", "Release Notes.lnk");
  programma("C:\\Apps\\Doc\\doc.exe", "Documentation.lnk");
  programma("C:\\Apps\\Leeg\\leeg.exe", "(R).lnk");
  // Dropped because the target is not an exe, the target is missing, the target is blank, or the
  // file does not load as a shortcut.
  b.snelkoppeling(b.menu("Geen exe.lnk"), "C:\\Apps\\Foo\\readme.txt");
  b.snelkoppeling(b.menu("Weg.lnk"), "C:\\Apps\\Weg\\weg.exe");
  b.snelkoppeling(b.menu("Leeg doel.lnk"), "   ");
  b.bestanden->zet_bestand(b.menu("Kapot.lnk"));  // does not load as a shortcut
  programma("C:\\Apps\\Goed\\goed.exe", "Goed.LNK");
  // A running program keeps a display name that a shortcut would lose.
  b.installeer("C:\\Apps\\Help\\helper.exe", "Help Center");
  b.start_met_venster("C:\\Apps\\Help\\helper.exe", "Help");
  // The stem rules also apply to windows, so this running update.exe is dropped.
  b.installeer("C:\\Apps\\Foo\\update.exe");
  b.start_met_venster("C:\\Apps\\Foo\\update.exe", "Bijwerken");
  EXPECT_EQ(ids(b.zoek()), (std::vector<std::string>{"goed.exe", "helper.exe"}));
}

// Each program opens one window that differs only in the fields given here. Only goed.exe and the
// window whose last field is nullopt instead of 1u pass is_appvenster.
TEST(Apps, VenstersMoetenAppvenstersZijn) {
  Leeg b;
  const auto start = [&](const std::string& exe, nep::NepVenster v) {
    const std::string pad = "C:\\Apps\\" + exe;
    b.installeer(pad);
    v.pid = b.processen->start(pad);
    b.vensters->open(v);
  };
  start("onzichtbaar.exe", {0, "x", false});
  start("naamloos.exe", {0, ""});
  start("gereedschap.exe", {0, "x", true, 0, kToolvenster});
  start("verhuld.exe", {0, "x", true, 0, 0, 1u});
  start("onbekend_verhuld.exe", {0, "x", true, 0, 0, std::nullopt});
  start("goed.exe", {0, "x"});
  const Hwnd eigenaar = b.vensters->open({0, "eigenaar"});
  start("dialoog.exe", {0, "x", true, eigenaar});
  // A window whose process cannot be opened has no path and gives no entry.
  b.vensters->open({b.processen->start("C:\\Apps\\dicht.exe", false), "x"});
  EXPECT_EQ(ids(b.zoek()), (std::vector<std::string>{"goed.exe", "onbekend_verhuld.exe"}));
}

// Updater shortcuts. The "packages" folder does not start with "app-" and is ignored, and without
// any app folder the path falls back to the shortcut file. heeftArgumenten is cleared, so it does
// not show in the result.
TEST(Apps, SnelkoppelingVanDeBijwerker) {
  struct Geval {
    std::string argumenten;
    std::vector<std::string> mappen;
    std::string pad;
  };
  const std::string map = std::string(nep::kLokaleAppData) + "\\Foo";
  const std::string lnk = std::string(kEigenStartmenu) + "\\Foo.lnk";
  const Geval gevallen[] = {
      {"--processStart \"Foo.exe\"", {"app-1.10.0", "app-1.9.0", "packages"}, map + "\\app-1.9.0\\foo.exe"},
      {"--PROCESSSTART=Foo.exe --process-start-args x", {"App-2.0.0"}, map + "\\App-2.0.0\\foo.exe"},
      {"--processStart \"Foo.exe", {"app-1.0.0"}, map + "\\app-1.0.0\\foo.exe"},  // no closing quote
      {"--processStart Foo.exe", {}, lnk},
  };
  for (const auto& g : gevallen) {
    Leeg b;
    b.installeer(map + "\\Update.exe");
    b.bestanden->maak_map(map + "\\packages");
    for (const auto& m : g.mappen) b.installeer(map + "\\" + m + "\\Foo.exe");
    b.snelkoppeling(lnk, map + "\\Update.exe", g.argumenten);
    const auto apps = b.zoek();
    ASSERT_EQ(apps.size(), 1u) << g.argumenten;
    EXPECT_EQ(apps[0], (GevondenApp{"foo.exe", "Foo", g.pad, false})) << g.argumenten;
  }
}

// Only the launcher under an Opera folder becomes opera.exe. The ids follow the names, "Ander"
// before "Opera-browser".
TEST(Apps, OperaStarterHeetOpera) {
  Leeg b;
  b.installeer(std::string(nep::kLokaleAppData) + "\\Programs\\Opera\\launcher.exe");
  b.snelkoppeling(b.menu("Opera-browser.lnk"), std::string(nep::kLokaleAppData) + "\\Programs\\Opera\\launcher.exe");
  b.installeer("C:\\Apps\\Ander\\launcher.exe");
  b.snelkoppeling(b.menu("Ander.lnk"), "C:\\Apps\\Ander\\launcher.exe");
  EXPECT_EQ(ids(b.zoek()), (std::vector<std::string>{"launcher.exe", "opera.exe"}));
}

TEST(Apps, EigenProgrammaNooitInDeLijst) {
  nep::Bureau b;  // this program runs with a window
  b.snelkoppeling(std::string(kGedeeldStartmenu) + "\\Torvel.lnk", nep::kEigenProgramma);
  b.omgeving->zet_eigen_programma("C:\\Elders\\Focus.exe");
  b.installeer("C:\\Apps\\focus.exe");
  b.snelkoppeling(std::string(kGedeeldStartmenu) + "\\Focus.lnk", "C:\\Apps\\focus.exe");
  EXPECT_TRUE(apps_zoeken(b.systeem()).empty());  // torvel.exe is always left out, focus.exe is "us" now
}

// Both known folders are unusable here, one unset and one empty, and their variables are removed,
// so there are no shortcut roots and only the running program is found.
TEST(Apps, ZonderStartmenuAlleenLopendeApps) {
  Leeg b;
  b.installeer("C:\\Apps\\spel.exe");
  b.snelkoppeling(b.menu("Spel.lnk"), "C:\\Apps\\spel.exe");
  b.start_met_venster("C:\\Apps\\Lopend.exe", "Lopend");
  b.shell->zet_bekende_map(BekendeMap::gedeeldeProgrammas, std::nullopt);
  b.shell->zet_bekende_map(BekendeMap::programmas, "");
  b.omgeving->wis("ProgramData");
  b.omgeving->wis("APPDATA");
  EXPECT_EQ(ids(b.zoek()), (std::vector<std::string>{"lopend.exe"}));
  // A known folder that cannot be read falls back to its variable.
  b.omgeving->zet("ProgramData", "C:\\ProgramData");
  EXPECT_EQ(ids(b.zoek()), (std::vector<std::string>{"lopend.exe", "spel.exe"}));
  b.vensters->som_op([&](Hwnd v) {
    b.vensters->sluit(v);
    return true;
  });
  // With the windows closed and the shared folder unreadable, nothing is found and no error is
  // raised.
  b.bestanden->maak_onleesbaar(kGedeeldStartmenu);
  EXPECT_TRUE(b.zoek().empty());
}

// Diep.lnk lies in a folder at depth 6 and is found; one level deeper is not. A folder link is
// never entered, so binnen.exe is not found.
TEST(Apps, HoogstensZesMappenDiepEnNooitDoorEenKoppeling) {
  Leeg b;
  b.installeer("C:\\Apps\\diep.exe");
  b.installeer("C:\\Apps\\te_diep.exe");
  b.snelkoppeling(b.menu("1\\2\\3\\4\\5\\6\\Diep.lnk"), "C:\\Apps\\diep.exe");
  b.snelkoppeling(b.menu("1\\2\\3\\4\\5\\6\\7\\Te diep.lnk"), "C:\\Apps\\te_diep.exe");
  b.installeer("C:\\Apps\\binnen.exe");
  b.bestanden->maak_koppeling(b.menu("Koppeling"));
  b.snelkoppeling(b.menu("Koppeling\\Binnen.lnk"), "C:\\Apps\\binnen.exe");
  const auto apps = b.zoek();
  EXPECT_EQ(ids(apps), (std::vector<std::string>{"diep.exe"}));
}

// Sorted by lower-case name and then by id: "alpha", then "beta" twice (a.exe before b.exe), then
// "éclair", whose first byte sorts after ASCII.
TEST(Apps, GesorteerdOpNaamDanOpId) {
  Leeg b;
  const auto programma = [&](const std::string& exe, const std::string& naam) {
    b.installeer("C:\\Apps\\" + exe);
    b.start_met_venster("C:\\Apps\\" + exe, naam);
    b.installeer("C:\\Apps\\" + exe, naam);  // the description is the display name
  };
  programma("b.exe", "beta");
  programma("z.exe", "Alpha");
  programma("a.exe", "Beta");
  programma("c.exe", "Éclair");
  EXPECT_EQ(ids(b.zoek()), (std::vector<std::string>{"z.exe", "a.exe", "b.exe", "c.exe"}));
}

// The list arrives with one place left, so a.lnk fills it and b.lnk is never added. This relies on
// the fake listing a.lnk first.
TEST(Apps, HoogstensDrieduizendSnelkoppelingen) {
  Leeg b;
  std::vector<std::string> lijst(kMaxSnelkoppelingen - 1, "x");
  b.bestanden->zet_bestand(b.menu("a.lnk"));
  b.bestanden->zet_bestand(b.menu("b.lnk"));
  zoek_snelkoppelingen(b.systeem(), kGedeeldStartmenu, 0, lijst);
  ASSERT_EQ(lijst.size(), kMaxSnelkoppelingen);
  EXPECT_EQ(lijst.back(), b.menu("a.lnk"));
}

}  // namespace
}  // namespace torvel::windows
