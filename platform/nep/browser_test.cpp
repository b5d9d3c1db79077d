#include "platform/nep/browser.h"

#include <gtest/gtest.h>

#include "platform/nep/bureau.h"

namespace torvel::nep {
namespace {

using windows::InvoerGebeurtenis;

InvoerGebeurtenis neer(std::uint16_t toets) { return {InvoerGebeurtenis::Soort::toets, toets, 0, false, false}; }
InvoerGebeurtenis op(std::uint16_t toets) { return {InvoerGebeurtenis::Soort::toets, toets, 0, true, false}; }
std::vector<InvoerGebeurtenis> tekst(std::string_view t) {
  std::vector<InvoerGebeurtenis> uit;
  for (const char c : t) uit.push_back({InvoerGebeurtenis::Soort::toets, 0, static_cast<std::uint16_t>(c), false, true});
  return uit;
}
std::vector<InvoerGebeurtenis> ctrl(std::uint16_t toets) { return {neer(0x11), neer(toets), op(toets), op(0x11)}; }

TEST(NepBrowser, ToetsenVoorHetVensterVooraan) {
  Bureau b;
  const auto v = b.start_browser("C:\\chrome.exe", "Pagina", BrowserFamilie::chromium, "https://nos.nl/");
  const auto stuur = [&](const std::vector<InvoerGebeurtenis>& g) { b.invoer->stuur(g); };
  EXPECT_EQ(b.uia->stand(v)->balk, "nos.nl/");

  stuur(tekst("x"));  // the bar has no focus: nothing happens
  EXPECT_EQ(b.uia->stand(v)->balk, "nos.nl/");
  stuur(ctrl(0x4C));
  stuur(tekst("nu.nl"));  // replaces the whole selection
  EXPECT_EQ(b.uia->stand(v)->balk, "nu.nl");
  EXPECT_TRUE(b.uia->stand(v)->bewerkt);
  stuur({neer(0x0D)});
  EXPECT_EQ(b.uia->stand(v)->pagina, "https://nu.nl");
  EXPECT_EQ(b.uia->stand(v)->balk, "nu.nl");
  EXPECT_FALSE(b.uia->stand(v)->balkFocus);

  // Completion: the offered rest is selected and goes with Delete.
  b.uia->zet_gedrag(v, BrowserGedrag{.aanvulling = "/sport"});
  stuur(ctrl(0x4C));
  stuur(tekst("ad.nl"));
  EXPECT_EQ(b.uia->stand(v)->balk, "ad.nl/sport");
  stuur({neer(0x2E)});
  EXPECT_EQ(b.uia->stand(v)->balk, "ad.nl");
  stuur(ctrl(0x41));
  stuur({neer(0x2E)});
  EXPECT_EQ(b.uia->stand(v)->balk, "");

  // Full screen: F11 goes in and out, Escape out; a slow browser shows it later.
  stuur({neer(0x7A)});
  EXPECT_TRUE(b.uia->stand(v)->volledigScherm);
  stuur({neer(0x1B)});
  EXPECT_FALSE(b.uia->stand(v)->volledigScherm);
  b.uia->zet_gedrag(v, BrowserGedrag{.traagVolledigScherm = 300, .escapeVerlaat = false});
  b.uia->zet_volledig_scherm(v, true);
  stuur({neer(0x1B)});
  EXPECT_TRUE(b.uia->stand(v)->volledigScherm);
  stuur({neer(0x7A)});
  EXPECT_TRUE(b.uia->stand(v)->volledigScherm);
  b.monotoon->verder(300);
  EXPECT_FALSE(b.uia->stand(v)->volledigScherm);

  // Keys for another window in front never reach the browser.
  b.vensters->open(NepVenster{1, "Kladblok"});
  stuur(tekst("abc"));
  EXPECT_EQ(b.uia->toetsen_elders(), 3u);
}

}  // namespace
}  // namespace torvel::nep
