/*
 * Tests the browser search against the simulated desktop nep::Bureau. Each case installs files,
 * writes registry values, starts processes or clears variables, then compares the ids found. The
 * cases cover each source of evidence alone, the malformed commands that programma_uit_opdracht
 * rejects, unreadable keys and overlong names, table order, exact-name lookup and the fixed
 * permission answers. After searching, tests check that no registry key or process handle is left
 * open.
 */
#include "platform/windows/browsers.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/nep/bureau.h"

namespace torvel::windows {
namespace {

constexpr auto HKLM = Wortel::lokale_machine;
constexpr auto HKCU = Wortel::huidige_gebruiker;
constexpr auto V64 = Weergave::bits64;
constexpr auto V32 = Weergave::bits32;

// Writes the default value of shell\open\command under the given sub-key, which is where
// geregistreerde_browsers reads.
void registreer(nep::Bureau& b, Wortel w, Weergave v, const std::string& naam, const std::string& opdracht) {
  b.register_->zet_tekst(w, v, "SOFTWARE\\Clients\\StartMenuInternet\\" + naam + "\\shell\\open\\command", opdracht);
}

// Keeps only the ids, so a case compares which browsers were found and in what order.
std::vector<std::string> ids(const std::vector<GevondenBrowser>& lijst) {
  std::vector<std::string> uit;
  for (const auto& b : lijst) uit.push_back(b.id);
  return uit;
}

TEST(Browsers, ProgrammaUitOpdracht) {
  struct Geval {
    std::string_view opdracht;
    std::optional<std::string> pad;
  };
  // Quoted paths keep their inner spaces but lose surrounding blanks. Unquoted commands are cut
  // after the first ".exe" in any case. A command without ".exe" is kept whole. An empty, blank or
  // unclosed quoted path gives none.
  const Geval gevallen[] = {
      {"\"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\" -- \"%1\"",
       "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"},
      {"  \" C:\\a b\\x.exe \" --flag", "C:\\a b\\x.exe"},
      {"C:\\Apps\\Fire.EXE -osint -url %1", "C:\\Apps\\Fire.EXE"},
      {"C:\\Apps\\zonder-extensie", "C:\\Apps\\zonder-extensie"},
      {"\"\" -x", std::nullopt},
      {"\"   \"", std::nullopt},
      {"\"C:\\open\\einde.exe", std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(programma_uit_opdracht(g.opdracht), g.pad) << g.opdracht;
}

TEST(Browsers, ElkBewijsVindtDeBrowser) {
  struct Geval {
    const char* naam;
    std::function<void(nep::Bureau&)> maak;
    std::vector<std::string> verwacht;
  };
  const std::string chrome = "C:\\Chrome\\chrome.exe";
  // Each case starts from an empty desktop and lists the ids expected in table order.
  const Geval gevallen[] = {
      {"niets", [](nep::Bureau&) {}, {}},
      {"registratie in 64 bits",
       [&](nep::Bureau& b) {
         b.installeer(chrome);
         registreer(b, HKLM, V64, "Google Chrome", "\"" + chrome + "\"");
       },
       {"chrome.exe"}},
      {"registratie alleen in 32 bits",
       [&](nep::Bureau& b) {
         b.installeer(chrome);
         registreer(b, HKLM, V32, "Google Chrome", chrome + " --single-argument %1");
       },
       {"chrome.exe"}},
      {"registratie alleen voor de gebruiker",
       [&](nep::Bureau& b) {
         b.installeer(chrome);
         registreer(b, HKCU, V64, "Google Chrome", chrome);
       },
       {"chrome.exe"}},
      {"registratie van een ontbrekend bestand",
       [&](nep::Bureau& b) { registreer(b, HKLM, V64, "Google Chrome", chrome); },
       {}},
      {"registratie met lege aanhalingstekens",
       [&](nep::Bureau& b) {
         b.installeer(chrome);
         registreer(b, HKLM, V64, "Google Chrome", "\"\" " + chrome);
       },
       {}},
      {"registratie zonder sluitend aanhalingsteken",
       [&](nep::Bureau& b) {
         b.installeer(chrome);
         registreer(b, HKLM, V64, "Google Chrome", "\"" + chrome);
       },
       {}},
      {"onbekende browser geregistreerd",
       [](nep::Bureau& b) {
         b.installeer("C:\\Pale\\palemoon.exe");
         registreer(b, HKLM, V64, "Pale Moon", "C:\\Pale\\palemoon.exe");
       },
       {}},
      {"App Paths met aanhalingstekens",
       [&](nep::Bureau& b) {
         b.installeer(chrome);
         b.register_->zet_tekst(HKCU, V64, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe",
                                " \"" + chrome + "\" ");
       },
       {"chrome.exe"}},
      {"App Paths met argumenten",
       [&](nep::Bureau& b) {
         b.installeer(chrome);
         b.register_->zet_tekst(HKLM, V64, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe",
                                chrome + " --x");
       },
       {}},
      {"programmamap en lokale AppData",
       [](nep::Bureau& b) {
         b.installeer(std::string(nep::kProgrammaMap32) + "\\Mozilla Firefox\\firefox.exe");
         b.installeer(std::string(nep::kLokaleAppData) + "\\Programs\\Opera GX\\opera.exe");
       },
       {"firefox.exe", "opera.exe"}},
      {"programmamap zonder variabele",
       [](nep::Bureau& b) {
         b.installeer(std::string(nep::kProgrammaMap32) + "\\Mozilla Firefox\\firefox.exe");
         b.omgeving->wis("ProgramFiles(x86)");
       },
       {}},
      {"de volgorde van de tabel",
       [](nep::Bureau& b) {
         b.processen->start("C:\\x\\MullvadBrowser.exe");
         b.processen->start("C:\\x\\msedge.exe");
         b.processen->start("C:\\x\\chrome.exe");
       },
       {"chrome.exe", "msedge.exe", "mullvadbrowser.exe"}},
  };
  for (const auto& g : gevallen) {
    // A fresh desktop per case, so no evidence carries over between cases.
    nep::Bureau b;
    g.maak(b);
    EXPECT_EQ(ids(browsers_zoeken(b.systeem())), g.verwacht) << g.naam;
    EXPECT_EQ(b.register_->open_sleutels(), 0u) << g.naam;
  }
}

// VIVALDI.EXE runs from an unusual folder and is found by its process only, so it is the one
// active entry. Chrome is found by its program folder and Arc under LOCALAPPDATA, both inactive.
// The order chrome, vivaldi, arc follows the table, and ondersteund comes from the table's
// address-bar flag.
TEST(Browsers, EenLopendeBrowserIsActiefEnNietNodigOveral) {
  nep::Bureau b;
  b.processen->start("C:\\Elders\\VIVALDI.EXE");
  b.installeer(std::string(nep::kProgrammaMap) + "\\Google\\Chrome\\Application\\chrome.exe");
  b.installeer(std::string(nep::kLokaleAppData) + "\\Microsoft\\WindowsApps\\Arc.exe");
  const auto lijst = browsers_zoeken(b.systeem());
  ASSERT_EQ(lijst.size(), 3u);
  EXPECT_EQ(lijst[0], (GevondenBrowser{"chrome.exe", "Google Chrome", BrowserSoort::chromium, true, false,
                                       ToestemmingStand::nietNodig, std::nullopt}));
  EXPECT_EQ(lijst[1], (GevondenBrowser{"vivaldi.exe", "Vivaldi", BrowserSoort::chromium, false, true,
                                       ToestemmingStand::nietNodig, std::nullopt}));
  EXPECT_EQ(lijst[2].id, "arc.exe");
  EXPECT_FALSE(lijst[2].ondersteund);
  EXPECT_EQ(b.processen->open_handvatten(), 0u);
}

// The first search finds nothing: the 64-bit key is unreadable, the 300-character name exceeds
// kNaamBuffer (256) and is skipped, and the blank command is dropped. The file exists, but not
// under any program folder. Adding one valid user registration, whose sub-key name differs from
// the executable, is then enough.
TEST(Browsers, OnleesbareSleutelsEnTeLangeNamenGevenGeenBewijs) {
  nep::Bureau b;
  const std::string firefox = "C:\\Firefox\\firefox.exe";
  b.installeer(firefox);
  b.register_->maak_onleesbaar(HKLM, V64, "SOFTWARE\\Clients\\StartMenuInternet");
  registreer(b, HKLM, V32, std::string(300, 'x'), firefox);  // does not fit the name buffer
  registreer(b, HKCU, V64, "FIREFOX.EXE", "");                 // a blank command
  EXPECT_TRUE(browsers_zoeken(b.systeem()).empty());
  registreer(b, HKCU, V64, "Firefox-308046B0AF4A39CB", firefox + " -osint -url \"%1\"");
  EXPECT_EQ(ids(browsers_zoeken(b.systeem())), std::vector<std::string>{"firefox.exe"});
  EXPECT_EQ(b.register_->open_sleutels(), 0u);
}

// Only the exact lower-case name matches.
TEST(Browsers, BekendeBrowserOpExacteNaam) {
  ASSERT_EQ(bekende_browsers().size(), 14u);
  const auto* opera = bekende_browser("opera.exe");
  ASSERT_NE(opera, nullptr);
  EXPECT_EQ(opera->paden.size(), 3u);
  EXPECT_EQ(bekende_browser("Opera.exe"), nullptr);
  EXPECT_EQ(bekende_browser("opera"), nullptr);
  EXPECT_EQ(bekende_browser("mullvadbrowser.exe")->soort, BrowserSoort::firefox);
}

// The answer is nietNodig even for an empty or unknown id.
TEST(Browsers, ToestemmingIsNergensNodig) {
  for (std::string_view id : {"chrome.exe", "", "onbekend.exe"}) {
    EXPECT_EQ(toestemming_vragen_windows(id), ToestemmingStand::nietNodig);
  }
  EXPECT_EQ(stand_naam(ToestemmingStand::gegeven), "gegeven");
  EXPECT_EQ(stand_naam(ToestemmingStand::geweigerd), "geweigerd");
  EXPECT_EQ(stand_naam(ToestemmingStand::nogNietGevraagd), "nogNietGevraagd");
  EXPECT_EQ(stand_naam(ToestemmingStand::nietActief), "nietActief");
  EXPECT_EQ(stand_naam(ToestemmingStand::nietNodig), "nietNodig");
}

}  // namespace
}  // namespace torvel::windows
