/*
 * Checks the JSON description, the user commands and the window report against the simulated
 * desktop. Every test starts from its own Bureau, and each error case gets a fresh one, so no
 * failure carries state into the next case. The tests compare Dutch error sentences exactly. They
 * check the report text by prefix or substring, which relies on the JSON keys coming out sorted.
 */
#include "platform/nep/beschrijving.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>


namespace torvel::nep {
namespace {

// The description covers two programs, one with an icon, and two processes. The second process is
// started with "openbaar": false and has a single window.
TEST(Beschrijving, VultHetBureaublad) {
  Bureau b;
  const auto uit = vul_bureau(b, R"({
    "programmas": [{"pad": "C:\\Program Files\\Mozilla Firefox\\firefox.exe", "naam": "Firefox"},
                   {"pad": "C:\\Spellen\\Spel.exe", "naam": "Het Spel", "icoon": "#102030"}],
    "processen": [{"pad": "C:\\Spellen\\Spel.exe",
                   "vensters": [{"titel": "Spel", "minimaliseren": "nooit"}, {"titel": "Opties", "hangt": true}]},
                  {"pad": "C:\\Apps\\tekst.exe", "openbaar": false, "vensters": [{"titel": "Tekst"}]}],
    "voorgrond": "Spel",
    "verslag": "/tmp/verslag.json"
  })");
  ASSERT_TRUE(uit) << uit.fout();
  EXPECT_EQ(uit->verslag, "/tmp/verslag.json");
  const auto spel = b.bestanden->inhoud(u"C:\\Spellen\\Spel.exe");
  ASSERT_TRUE(spel && spel->icoon);
  // "#102030" should land as blue 0x30, green 0x20, red 0x10, showing that the red-first colour is
  // stored blue first.
  EXPECT_EQ(std::vector<std::uint8_t>(spel->icoon->bgra.begin(), spel->icoon->bgra.begin() + 4),
            (std::vector<std::uint8_t>{0x30, 0x20, 0x10, 0xFF}));  // blue, green, red, alpha
  // The Firefox program has no "icoon", so its file carries no icon resource.
  EXPECT_FALSE(b.bestanden->inhoud(u"C:\\Program Files\\Mozilla Firefox\\firefox.exe")->icoon);
  // "Opties" is opened after "Spel", yet "voorgrond" must put "Spel" in front.
  const auto voor = b.vensters->stand(b.vensters->voorgrond());
  ASSERT_TRUE(voor);
  EXPECT_EQ(voor->titel, "Spel");
  EXPECT_EQ(voor->minimaliseren, Minimaliseren::nooit);
  EXPECT_EQ(b.processen->momentopname()->size(), 3u);  // with this program's own
  EXPECT_FALSE(b.processen->open(b.processen->momentopname()->back().pid));  // the one that cannot be opened
  // rfind with position 0 is a starts-with check. The first entry is the front window "Spel", and
  // its keys appear in sorted order.
  EXPECT_EQ(vensters_verslag(b).rfind(R"([{"exe":"spel.exe","geminimaliseerd":false,"titel":"Spel","voorgrond":true},)", 0),
            0u);
}

// Firefox is opened last and no "voorgrond" is given, so it is expected in front. Both browser
// windows must show their address in the report.
TEST(Beschrijving, BrowsersMetEenPagina) {
  Bureau b;
  const auto uit = vul_bureau(b, R"({
    "processen": [{"pad": "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
                   "vensters": [{"titel": "YouTube", "browser": {"soort": "chromium", "adres": "https://www.youtube.com/"}}]},
                  {"pad": "C:\\Program Files\\Mozilla Firefox\\firefox.exe",
                   "vensters": [{"titel": "Nieuws", "browser": {"soort": "firefox", "adres": "https://nos.nl/",
                                                                "volledigScherm": true}}]}]
  })");
  ASSERT_TRUE(uit) << uit.fout();
  const auto firefox = b.uia->stand(b.vensters->voorgrond());
  ASSERT_TRUE(firefox);
  EXPECT_EQ(firefox->balk, "nos.nl/");
  EXPECT_TRUE(firefox->volledigScherm);
  const std::string verslag = vensters_verslag(b);
  // In the report "adres" sorts before "exe", which is why both browser entries begin with it.
  EXPECT_NE(verslag.find(R"({"adres":"https://nos.nl/","exe":"firefox.exe")"), std::string::npos) << verslag;
  EXPECT_NE(verslag.find(R"({"adres":"https://www.youtube.com/","exe":"chrome.exe")"), std::string::npos) << verslag;
}

// Each description fails at a different reader or check. The expected text is the whole sentence,
// including its closing full stop.
TEST(Beschrijving, FoutenInEenZin) {
  const struct {
    const char* json;
    const char* fout;
  } gevallen[] = {
      {"[]", "De beschrijving van het bureaublad moet een JSON-object zijn."},
      {R"({"programmas": [{"naam": "x"}]})", "Een programma zonder \"pad\"."},
      {R"({"processen": {}})", "\"processen\" moet een lijst zijn."},
      {R"({"processen": [{"pad": "C:\\a.exe", "vensters": [{"minimaliseren": "soms"}]}]})",
       "Onbekende waarde voor \"minimaliseren\": soms."},
      {R"({"voorgrond": "Weg"})", "Er is geen venster met de titel \"Weg\"."},
      {R"({"processen": [{"pad": "C:\\a.exe", "openbaar": "ja"}]})", "\"openbaar\" moet true of false zijn."},
      {R"({"processen": [{"pad": "C:\\a.exe", "vensters": [{"browser": {"soort": "safari", "adres": "x"}}]}]})",
       "Onbekende waarde voor \"soort\": safari."},
      {R"({"processen": [{"pad": "C:\\a.exe", "vensters": [{"browser": {"soort": "firefox"}}]}]})",
       "Een browser zonder \"adres\"."},
      {R"({"programmas": [{"pad": "C:\\a.exe", "icoon": "rood"}]})", "\"icoon\" moet een kleur als #rrggbb zijn, niet rood."},
      {R"({"programmas": [{"pad": "C:\\a.exe", "icoon": "#12345g"}]})", "\"icoon\" moet een kleur als #rrggbb zijn, niet #12345g."},
  };
  // A fresh Bureau for each case keeps windows opened by an earlier case from meeting the
  // "voorgrond" check.
  for (const auto& g : gevallen) {
    Bureau b;
    EXPECT_EQ(vul_bureau(b, g.json).fout(), g.fout) << g.json;
  }
  Bureau b;
  // An unclosed "{" fails in the JSON parser. Only the fixed prefix is compared, because the
  // parser's own message follows it.
  EXPECT_EQ(vul_bureau(b, "{").fout().rfind("De beschrijving van het bureaublad is geen geldige JSON", 0), 0u);
}

// Opens a page in a browser window, then restores a minimised window by clicking it. Afterwards a
// set of bad commands must leave both results in place.
TEST(Beschrijving, DeGebruikerKliktEnOpentEenPagina) {
  Bureau b;
  ASSERT_TRUE(vul_bureau(b, R"({
    "processen": [{"pad": "C:\\Spellen\\Spel.exe", "vensters": [{"titel": "Spel"}]},
                  {"pad": "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe",
                   "vensters": [{"titel": "Web", "browser": {"soort": "chromium", "adres": "https://nos.nl/"}}]}],
    "besturing": "/tmp/besturing.json"
  })").fout().empty());
  // "Web" is opened last, so it is in front without any "voorgrond".
  const windows::Hwnd web = b.vensters->voorgrond();
  ASSERT_TRUE(bedien_bureau(b, R"({"ganaar": "https://www.youtube.com/", "venster": "Web"})"));
  EXPECT_EQ(b.uia->stand(web)->pagina, "https://www.youtube.com/");

  // A minimised window that is clicked comes back in front.
  windows::Hwnd spel{};
  for (const windows::Hwnd hwnd : b.vensters->volgorde()) {
    if (b.vensters->stand(hwnd)->titel == "Spel") spel = hwnd;
  }
  ASSERT_NE(spel, windows::Hwnd{});
  // The window is minimised directly through the window system, bypassing bedien_bureau, so that
  // the click alone has to restore it.
  b.vensters->toon_async(spel, windows::Tonen::minimaliseer);
  ASSERT_TRUE(b.vensters->stand(spel)->geminimaliseerd);
  ASSERT_TRUE(bedien_bureau(b, R"({"klik": "Spel"})"));
  EXPECT_EQ(b.vensters->voorgrond(), spel);
  EXPECT_FALSE(b.vensters->stand(spel)->geminimaliseerd);

  const struct {
    const char* json;
    const char* fout;
  } gevallen[] = {
      {R"({"klik": "Weg"})", "Er is geen venster met de titel \"Weg\"."},
      {R"({"ganaar": "https://x.com/", "venster": "Spel"})", "Er is geen browser met de titel \"Spel\"."},
      {R"({"ganaar": "https://x.com/"})", "Een pagina openen zonder \"venster\"."},
      {R"({"typ": "x"})", "Wat de gebruiker doet is \"klik\" of \"ganaar\"."},
      {"[]", "Wat de gebruiker doet moet een JSON-object zijn."},
  };
  for (const auto& g : gevallen) EXPECT_EQ(bedien_bureau(b, g.json).fout(), g.fout) << g.json;
  // After all the failed commands, the front window and the browser page must still be what the
  // successful commands left.
  EXPECT_EQ(b.vensters->voorgrond(), spel);
  EXPECT_EQ(b.uia->stand(web)->pagina, "https://www.youtube.com/");
}

}  // namespace
}  // namespace torvel::nep
