// The whole way from a locked site in front to the lock page in the browser's bar, on the simulated
// desktop: the real state, lock-page server, guard, address requester and worker, wired as the
// program wires them. Only the clock the guard and the browsers wait on is virtual.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "app/blokkade/slotadres.h"
#include "app/blokkade/slotserver.h"
#include "app/blokkade/wachter.h"
#include "app/opstarten.h"
#include "app/opstelling.h"
#include "app/terughalen.h"
#include "app/vensters.h"
#include "kern/tekst.h"
#include "platform/nep/bureau.h"
#include "platform/windows/adresverzoek.h"
#include "platform/windows/uia.h"

namespace torvel {
namespace {

using ::testing::HasSubstr;
using windows::Hwnd;

constexpr Tijd kRonde = 25 * 60'000;
constexpr const char* kChrome = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
constexpr const char* kFirefoxPad = "C:\\Program Files\\Mozilla Firefox\\firefox.exe";
constexpr const char* kVivaldi = "C:\\Users\\a\\AppData\\Local\\Vivaldi\\Application\\vivaldi.exe";
constexpr const char* kReddit = "https://www.reddit.com/r/x";

// One GET on loopback; the whole answer, or empty when the server cannot be reached.
std::string http_get(std::uint16_t poort, const std::string& doel) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_port = htons(poort);
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wacht{20, 0};  // a hung server fails the test instead of holding it
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wacht, sizeof wacht);
  std::string uit;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0) {
    const std::string verzoek = tekst("GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", doel, poort);
    if (::send(fd, verzoek.data(), verzoek.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(verzoek.size())) {
      char stuk[4096];
      for (ssize_t n; (n = ::recv(fd, stuk, sizeof stuk, 0)) > 0;) uit.append(stuk, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return uit;
}

// The lock secret of this test run: it is set once per process, so whoever came first wins.
std::string test_geheim() {
  zet_slotgeheim("e2e-0123456789abcdef0123456789ab");
  return slotgeheim().value_or("");
}

// A desktop with a burning round, the rule "reddit.com", the lock-page server on a free port and
// the requester over the real worker, set up as the program does it.
class SlotGeheel : public ::testing::Test {
 protected:
  SlotGeheel() {
    o.schrijf([](Toestand& t, Tijd nu) {
      t.voorkeuren.bereik = Bereik::ronde;
      proef::laat_branden(t, nu, kRonde);
      t.bureaublad.sites.push_back("reddit.com");
    });
    SlotServer::Opties opties;
    opties.poort = 0;
    server = SlotServer::start(o.app, geheim, std::move(opties));
    poort = server ? server->poort() : 0;
    o.gedeeld->zet_vensterstand([p = poort](Gedeeld::Vensterstand& v) { v.slotPoort = p; });
    o.app->beheer(std::make_shared<windows::Systeem>(b.systeem()));
    // The program's own worker factory; the wrapper only counts the redirects it carries.
    windows::UiaWerkerFabriek echt = windows::uia_werker(b.systeem());
    // The count is shared: the requester's worker may outlive this fixture.
    o.app->beheer(std::make_shared<windows::UiaVerzoeker>(windows::UiaWerkerFabriek{[echt, teller = verwijzingen] {
      windows::UiaBehandelaar werker = echt.maak();
      return windows::UiaBehandelaar([werker, teller](const windows::UiaVerzoek& v) {
        if (std::holds_alternative<windows::Verleg>(v)) ++*teller;
        return werker(v);
      });
    }}));
  }

  // A pass, then the guard's pause on the virtual clock.
  void slag() {
    wachter_slag(*o.app, geheugen);
    b.monotoon->verder(kWachterPauze);
  }
  std::optional<SchildDoel> doel() {
    return o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel; });
  }
  bool schild_zichtbaar() {
    const auto stand = o.venster(kSchild);
    return stand && stand->zichtbaar;
  }
  std::string pagina(Hwnd venster) { return b.uia->stand(venster).value_or(nep::BrowserStand{}).pagina; }
  bool minimaal(Hwnd venster) { return b.vensters->stand(venster)->geminimaliseerd; }

  // The lock page's own call: its address with /api/slot for /slot and the secret added.
  Json api_slot(const std::string& adres) {
    const std::string begin = tekst("http://127.0.0.1:{}/slot?", poort);
    if (!adres.starts_with(begin)) return {};
    const std::string antwoord =
        http_get(poort, tekst("/api/slot?t={}&{}", procent_codeer(geheim), adres.substr(begin.size())));
    const std::size_t lichaam = antwoord.find("\r\n\r\n");
    if (!antwoord.starts_with("HTTP/1.1 200 ") || lichaam == std::string::npos) return {};
    return Json::parse(antwoord.substr(lichaam + 4));
  }

  const std::string geheim = test_geheim();
  proef::Opstelling o;
  nep::Bureau b;
  std::shared_ptr<SlotServer> server;
  std::uint16_t poort = 0;
  WachterGeheugen geheugen;
  const std::shared_ptr<std::atomic<int>> verwijzingen = std::make_shared<std::atomic<int>>(0);
};

TEST_F(SlotGeheel, EenGeslotenSiteKomtOpDeSlotpagina) {
  ASSERT_TRUE(server);
  struct Geval {
    const char* naam;
    const char* pad;
    nep::BrowserFamilie familie;
  };
  const Geval gevallen[] = {
      {"chromium", kChrome, nep::BrowserFamilie::chromium},
      {"firefox", kFirefoxPad, nep::BrowserFamilie::firefox},
  };
  const std::string verwacht = slot_adres(poort, SiteOordeel{"Reddit", kReddit, false}, geheim);
  for (const Geval& g : gevallen) {
    SCOPED_TRACE(g.naam);
    geheugen = {};
    const Hwnd venster = b.start_browser(g.pad, "Reddit", g.familie, kReddit);

    const std::uint64_t virtueel_begin = b.monotoon->ms();
    const auto echt_begin = std::chrono::steady_clock::now();
    int slagen = 0;
    while (slagen < 2 && pagina(venster) != verwacht) {
      slag();
      ++slagen;
    }
    const auto echt = std::chrono::steady_clock::now() - echt_begin;
    // The pause after the last pass is not part of the way to the bar.
    const std::uint64_t virtueel = b.monotoon->ms() - virtueel_begin - kWachterPauze;
    ASSERT_EQ(pagina(venster), verwacht);
    std::printf("[ tijd     ] %s: gesloten site voor -> slotpagina in de balk: %d slag(en), %llu ms virtueel, "
                "%.2f ms echt\n",
                g.naam, slagen, static_cast<unsigned long long>(virtueel),
                std::chrono::duration<double, std::milli>(echt).count());

    const Json stand = api_slot(verwacht);
    ASSERT_TRUE(stand.is_object());
    EXPECT_EQ(stand["vertrouwd"], true);
    EXPECT_EQ(stand["brandt"], true);
    EXPECT_EQ(stand["tekst"]["titel"], "De vlam brandt");
    EXPECT_THAT(stand["tekst"]["ondertitel"].get<std::string>(), HasSubstr("Reddit wacht wel"));

    // On the lock page the browser is left alone.
    slag();
    EXPECT_EQ(pagina(venster), verwacht);
    EXPECT_EQ(verwijzingen->exchange(0), 1);
    EXPECT_FALSE(doel());
    EXPECT_FALSE(minimaal(venster));
  }
}

TEST_F(SlotGeheel, EenBrowserDieNietMeewerktGaatAchterHetSchild) {
  ASSERT_TRUE(server);
  struct Geval {
    const char* naam;
    const char* pad;
    nep::BrowserGedrag gedrag;
    SchildSoort soort;
    int verwijzingen;
  };
  nep::BrowserGedrag negeert_enter;
  negeert_enter.enterGenegeerd = true;
  const Geval gevallen[] = {
      {"negeert Enter", kChrome, negeert_enter, SchildSoort::blijftStaan, 3},
      {"balk niet te bedienen", kVivaldi, {}, SchildSoort::nietTeBedienen, 0},
  };
  for (const Geval& g : gevallen) {
    SCOPED_TRACE(g.naam);
    geheugen = {};
    *verwijzingen = 0;
    const Hwnd venster = b.start_browser(g.pad, "Reddit", nep::BrowserFamilie::chromium, kReddit);
    b.uia->zet_gedrag(venster, g.gedrag);
    for (int i = 0; i < 12 && !doel(); ++i) slag();
    ASSERT_TRUE(doel());
    EXPECT_EQ(doel()->soort, g.soort);
    EXPECT_FALSE(doel()->vangnet);  // the reason is the lock
    EXPECT_EQ(doel()->venster->venster, venster);
    EXPECT_TRUE(minimaal(venster));
    EXPECT_TRUE(schild_zichtbaar());
    EXPECT_EQ(pagina(venster), kReddit);
    EXPECT_EQ(verwijzingen->load(), g.verwijzingen);
    haal_terug(*o.app, false);
  }
}

TEST_F(SlotGeheel, EenGeslotenAppTotHetSlotOpengaat) {
  o.schrijf([](Toestand& t, Tijd) { t.bureaublad.appsWindows.push_back(AppRef{"spel.exe", "Spel"}); });
  b.installeer("C:\\Apps\\spel.exe", "Het Spel");
  b.start_met_venster("C:\\Apps\\spel.exe", "Spel");
  const Hwnd spel = b.vensters->voorgrond();
  slag();
  EXPECT_TRUE(minimaal(spel));
  ASSERT_TRUE(doel());
  EXPECT_EQ(doel()->soort, SchildSoort::app);
  EXPECT_TRUE(schild_zichtbaar());

  o.schrijf([](Toestand& t, Tijd) { t.kern.staat.phase = Fase::atHearth; });
  slag();
  EXPECT_FALSE(doel());
  EXPECT_FALSE(schild_zichtbaar());
  EXPECT_FALSE(minimaal(spel));
  EXPECT_EQ(b.vensters->voorgrond(), spel);
}

TEST_F(SlotGeheel, HetVangnetBijEenOpenSlot) {
  ASSERT_TRUE(server);
  o.schrijf([](Toestand& t, Tijd) {
    t.kern.staat.phase = Fase::atHearth;
    t.kern.staat.config.vangnet = true;
  });
  const Hwnd reddit = b.start_browser(kChrome, "Reddit", nep::BrowserFamilie::chromium, kReddit);
  slag();
  slag();
  EXPECT_EQ(pagina(reddit), kReddit);  // the lock is open: the rule does not count

  const Hwnd volwassen = b.start_browser(kFirefoxPad, "Site", nep::BrowserFamilie::firefox, "https://www.pornhub.com/");
  slag();
  const std::string verwacht = slot_adres(poort, SiteOordeel{"pornhub.com", std::nullopt, true}, geheim);
  ASSERT_EQ(pagina(volwassen), verwacht);
  const Json stand = api_slot(verwacht);
  ASSERT_TRUE(stand.is_object());
  EXPECT_EQ(stand["vertrouwd"], true);
  EXPECT_EQ(stand["brandt"], false);
  EXPECT_FALSE(stand["tekst"]["titel"].get<std::string>().empty());
  EXPECT_FALSE(doel());
}

}  // namespace
}  // namespace torvel
