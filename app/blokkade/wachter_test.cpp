#include "app/blokkade/wachter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <span>
#include <thread>

#include "app/blokkade/site_oordeel.h"
#include "app/blokkade/slotadres.h"
#include "app/blokkade/verwijzing.h"
#include "app/hartslag.h"
#include "app/opdrachten_lijsten.h"
#include "app/opstarten.h"
#include "app/opstelling.h"
#include "app/terughalen.h"
#include "app/vensters.h"
#include "platform/nep/bureau.h"
#include "platform/windows/adresverzoek.h"
#include "platform/windows/uia.h"

namespace torvel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using nep::NepVenster;
using proef::Opstelling;
using windows::Hwnd;

constexpr Tijd kWachterRonde = 25 * 60'000;

std::size_t tel_regels(const std::string& log, const std::string& tekst) {
  std::size_t n = 0;
  for (auto p = log.find(tekst); p != std::string::npos; p = log.find(tekst, p + 1)) ++n;
  return n;
}

// Looks until the log holds `tekst` at least `keer` times; gives up after about 20 s.
bool wacht_op_regel(const Opstelling& o, const std::string& tekst, std::size_t keer = 1) {
  for (int i = 0; i < 20'000; ++i) {
    if (tel_regels(o.log(), tekst) >= keer) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class Wachter : public ::testing::Test {
 protected:
  Wachter() {
    o.app->beheer(std::make_shared<windows::Systeem>(b.systeem()));
    // Browsers answer no address unless a test says otherwise; a redirect is recorded and answered
    // with `verleg_antwoord`. When `werker` is set, the real worker over the simulated desktop
    // answers everything.
    o.app->beheer(std::make_shared<windows::UiaVerzoeker>([this](const windows::UiaVerzoek& v) {
      if (const auto* verleg = std::get_if<windows::Verleg>(&v)) {
        std::lock_guard slot(verleg_mutex);
        verlegd.push_back(*verleg);
        if (!werker) return verleg_antwoord;
      }
      if (!werker) return adres;
      auto antwoord = werker(v);
      if (!std::holds_alternative<windows::Verleg>(v)) beantwoord.push_back(antwoord);
      return antwoord;
    }));
    open_lock();
  }

  void slag() { wachter_slag(*o.app, geheugen); }

  // The lock open: only a burning round shuts it on this computer, and none burns.
  void open_lock() {
    o.schrijf([](Toestand& t, Tijd) { t.voorkeuren.bereik = Bereik::ronde; });
  }
  void sluit_lock() {
    o.schrijf([](Toestand& t, Tijd nu) { proef::laat_branden(t, nu, kWachterRonde); });
  }
  void zet_vangnet(bool aan) {
    o.schrijf([aan](Toestand& t, Tijd) { t.kern.staat.config.vangnet = aan; });
  }
  void blokkeer_app(std::string id) {
    o.schrijf([&id](Toestand& t, Tijd) { t.bureaublad.appsWindows.push_back(AppRef{id, id}); });
  }
  void blokkeer_site(std::string site) {
    o.schrijf([&site](Toestand& t, Tijd) { t.bureaublad.sites.push_back(site); });
  }
  // Starts the program at `pad` with a window in front.
  std::pair<std::uint32_t, Hwnd> start(const std::string& pad, NepVenster venster = {}) {
    const std::uint32_t pid = b.processen->start(pad);
    venster.pid = pid;
    if (venster.titel.empty()) venster.titel = "Venster";
    return {pid, b.vensters->open(std::move(venster))};
  }
  // The lock shut and a locked app in front whose window will not minimise.
  void start_koppige_app() {
    sluit_lock();
    blokkeer_app("spel.exe");
    NepVenster koppig;
    koppig.minimaliseren = nep::Minimaliseren::nooit;
    start("C:\\Apps\\spel.exe", koppig);
  }
  std::optional<SchildDoel> doel() {
    return o.gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel; });
  }
  bool schild_zichtbaar() {
    const auto stand = o.venster(kSchild);
    return stand && stand->zichtbaar;
  }
  bool minimaal(Hwnd v) { return b.vensters->stand(v)->geminimaliseerd; }
  // A browser of that family in front, showing `pagina`.
  void start_browser(nep::BrowserFamilie familie, const std::string& pagina) {
    b.start_browser(familie == nep::BrowserFamilie::chromium
                        ? "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"
                        : "C:\\Program Files\\Mozilla Firefox\\firefox.exe",
                    "Pagina", familie, pagina);
  }

  // A page each kind of browser shows, and the rule the lock page then names; none: the page stays
  // open.
  struct Bezoek {
    nep::BrowserFamilie familie;
    const char* pagina;
    const char* naam;
  };
  // Each page in front in turn, one pass each, the lock page on port 47113.
  void bezoek_elk(std::span<const Bezoek> bezoeken) {
    const std::string geheim = slotgeheim().value_or("");
    std::size_t n = 0;
    for (const Bezoek& g : bezoeken) {
      start_browser(g.familie, g.pagina);
      slag();
      const auto naar = redirects();
      if (g.naam == nullptr) {
        EXPECT_EQ(naar.size(), n) << g.pagina;
        continue;
      }
      ASSERT_EQ(naar.size(), ++n) << g.pagina;
      EXPECT_EQ(naar.back().adres, slot_adres(47113, SiteOordeel{g.naam, g.pagina, false}, geheim)) << g.pagina;
    }
    EXPECT_EQ(beantwoord.size(), bezoeken.size());  // every browser was read
    EXPECT_FALSE(doel());
  }

  Opstelling o;
  nep::Bureau b;
  std::vector<windows::Verleg> redirects() {
    std::lock_guard slot(verleg_mutex);
    return verlegd;
  }

  WachterGeheugen geheugen;
  std::optional<std::string> adres;
  // When set, the browsers are asked by the real worker over the simulated desktop; the addresses
  // it read.
  windows::UiaBehandelaar werker;
  std::vector<std::optional<std::string>> beantwoord;
  std::optional<std::string> verleg_antwoord;  // none: the address arrived
  std::mutex verleg_mutex;
  std::vector<windows::Verleg> verlegd;  // guarded by verleg_mutex
};

TEST_F(Wachter, OpenSlotZonderVangnetRaaktGeenVensterEnLogtNiets) {
  blokkeer_app("spel.exe");
  blokkeer_site("youtube.com");
  start("C:\\Apps\\spel.exe");
  const auto oproepen = b.vensters->oproepen();
  const std::string log = o.log();
  slag();
  slag();
  EXPECT_EQ(b.vensters->oproepen(), oproepen);
  EXPECT_EQ(o.log(), log);
  EXPECT_FALSE(doel());
}

TEST_F(Wachter, EenGeblokkeerdeAppGaatAchterHetSchild) {
  sluit_lock();
  blokkeer_app("Spel.EXE");
  b.installeer("C:\\Apps\\spel.exe", "Het Spel");
  const auto [pid, venster] = start("C:\\Apps\\spel.exe");
  slag();
  EXPECT_TRUE(minimaal(venster));
  EXPECT_TRUE(schild_zichtbaar());
  const VensterInfo info{"spel.exe", "Het Spel", venster, pid, 255};
  EXPECT_EQ(doel(), (SchildDoel{"Het Spel", info, o.nu(), false, false, SchildSoort::app}));
  EXPECT_THAT(o.log(), HasSubstr("Het Spel staat op slot; het schild staat ervoor"));
}

// The guard keeps its copy of the lists between passes: a change in between must still count.
TEST_F(Wachter, EenLijstWijzigingTeltBijDeVolgendePassage) {
  sluit_lock();
  b.installeer("C:\\Apps\\spel.exe", "Het Spel");
  const auto [pid, venster] = start("C:\\Apps\\spel.exe");
  slag();
  EXPECT_FALSE(minimaal(venster));
  blokkeer_app("spel.exe");
  slag();
  EXPECT_TRUE(minimaal(venster));
  haal_terug(*o.app, false);
  o.schrijf([](Toestand& t, Tijd) { t.bureaublad.appsWindows.clear(); });
  const auto [pid2, venster2] = start("C:\\Apps\\spel.exe");
  slag();
  EXPECT_FALSE(minimaal(venster2));
}

// The guard prepares only the rules a change brought: after every kind of change (appended,
// removed, reordered, another spelling, emptied) it locks exactly the sites on the list.
TEST_F(Wachter, ElkeSitelijstWijzigingTeltBijDeVolgendePassage) {
  sluit_lock();
  o.gedeeld->zet_stil([](Toestand& t) { t.slotPoort = 47113; });
  start("C:\\Apps\\chrome.exe");
  const std::vector<std::string> bezoeken = {"https://a.nl/", "https://b.nl/x", "https://c.nl/", "https://münchen.de/"};
  const struct {
    std::vector<std::string> sites;
    std::vector<bool> dicht;  // per visit
  } stappen[] = {
      {{"a.nl", "b.nl"}, {true, true, false, false}},
      {{"a.nl", "b.nl", "c.nl"}, {true, true, true, false}},
      {{"a.nl", "c.nl"}, {true, false, true, false}},
      {{"c.nl", "a.nl"}, {true, false, true, false}},
      {{"c.nl", "xn--mnchen-3ya.de", "B.NL/x"}, {false, true, true, true}},
      {{"c.nl", "b.nl/y"}, {false, false, true, false}},
      {{}, {false, false, false, false}},
  };
  for (const auto& stap : stappen) {
    o.schrijf([&](Toestand& t, Tijd) { t.bureaublad.sites = stap.sites; });
    for (std::size_t i = 0; i < bezoeken.size(); ++i) {
      adres = "https://www.wikipedia.org/";  // a free address first: the next locked one goes at once
      slag();
      const std::size_t voor = redirects().size();
      adres = bezoeken[i];
      slag();
      EXPECT_EQ(redirects().size() > voor, stap.dicht[i]) << bezoeken[i] << " bij " << stap.sites.size() << " sites";
    }
  }
}

TEST_F(Wachter, AppIdsAlleenGelijkOpHoofdlettersNa) {
  sluit_lock();
  blokkeer_app("spel.exe");
  struct Geval {
    const char* pad;
    bool geblokkeerd;
  };
  const Geval gevallen[] = {
      {"C:\\Apps\\SPEL.exe", true},
      {"C:\\Apps\\spel.exe.exe", false},  // longer, starting with the id
      {"C:\\Apps\\xspel.exe", false},
      {"C:\\Apps\\spe.exe", false},
  };
  for (const Geval& g : gevallen) {
    const auto [pid, venster] = start(g.pad);
    slag();
    EXPECT_EQ(minimaal(venster), g.geblokkeerd) << g.pad;
    EXPECT_EQ(doel().has_value(), g.geblokkeerd) << g.pad;
    haal_terug(*o.app, false);
  }
}

TEST_F(Wachter, WatDePassageBeeindigt) {
  sluit_lock();
  blokkeer_app("torvel.exe");
  blokkeer_app("spel.exe");
  blokkeer_app("explorer.exe");
  struct Geval {
    const char* naam;
    std::function<Hwnd()> maak;
    bool schild;
  };
  const Geval gevallen[] = {
      {"eigen venster",
       [&] {
         Hwnd eigen = 0;
         b.vensters->som_op([&](Hwnd v) {
           if (b.vensters->proces_id(v) == b.processen->eigen_pid()) eigen = v;
           return eigen == 0;
         });
         b.vensters->klik(eigen);
         return eigen;
       },
       false},
      {"dialoog van een geminimaliseerde app",
       [&] {
         NepVenster hoofd;
         hoofd.geminimaliseerd = true;
         const auto [pid, wortel] = start("C:\\Apps\\spel.exe", hoofd);
         const Hwnd dialoog = b.vensters->open({pid, "Opslaan", true, wortel});
         b.vensters->klik(dialoog);
         return dialoog;
       },
       false},
      {"taakbalk",
       [&] { return start("C:\\Windows\\explorer.exe", NepVenster{0, "", true, 0, 0, 0, 0, "Shell_TrayWnd"}).second; },
       false},
      {"bureaublad",
       [&] { return start("C:\\Windows\\explorer.exe", NepVenster{0, "", true, 0, 0, 0, 0, "WorkerW"}).second; },
       false},
      {"verkenner", [&] { return start("C:\\Windows\\explorer.exe", NepVenster{0, "", true, 0, 0, 0, 0, "CabinetWClass"}).second; },
       true},
  };
  for (const Geval& g : gevallen) {
    g.maak();
    slag();
    EXPECT_EQ(doel().has_value(), g.schild) << g.naam;
    haal_terug(*o.app, false);
  }
}

TEST_F(Wachter, EenOudAppSchildSluitZonderTerughalen) {
  sluit_lock();
  blokkeer_app("spel.exe");
  const auto [pid, spel] = start("C:\\Apps\\spel.exe");
  slag();
  ASSERT_TRUE(doel());
  // The shield stays while the lock is shut, also with nothing in front.
  o.tijd->verder(1000);
  slag();
  EXPECT_TRUE(doel());
  start("C:\\Apps\\tekst.exe");
  o.tijd->verder(2000);
  slag();
  EXPECT_TRUE(doel());
  o.tijd->verder(1);
  slag();
  EXPECT_FALSE(doel());
  EXPECT_FALSE(schild_zichtbaar());
  EXPECT_TRUE(minimaal(spel));  // not brought back
}

TEST_F(Wachter, AppSchildSluitMetTerughalenAlsHetSlotOpengaat) {
  o.schrijf([](Toestand& t, Tijd) { t.voorkeuren.bereik = Bereik::altijd; });
  sluit_lock();
  blokkeer_app("spel.exe");
  const auto [pid, spel] = start("C:\\Apps\\spel.exe");
  slag();
  ASSERT_TRUE(minimaal(spel));
  o.schrijf([](Toestand& t, Tijd) {
    t.kern.staat.phase = Fase::atHearth;
    t.voorkeuren.bereik = Bereik::ronde;
  });
  slag();
  EXPECT_FALSE(doel());
  EXPECT_FALSE(minimaal(spel));
  EXPECT_EQ(b.vensters->voorgrond(), spel);
}

TEST_F(Wachter, EenBrowserZonderBedienbareBalk) {
  zet_vangnet(true);
  const auto [pid, vivaldi] = start("C:\\Apps\\Vivaldi\\vivaldi.exe");
  b.installeer("C:\\Apps\\Vivaldi\\vivaldi.exe", "Vivaldi");
  slag();
  EXPECT_TRUE(minimaal(vivaldi));
  ASSERT_TRUE(doel());
  EXPECT_EQ(doel()->soort, SchildSoort::nietTeBedienen);
  EXPECT_TRUE(doel()->vangnet);  // the safety net alone: no lock, no sites
  EXPECT_EQ(doel()->venster->browser, 0);

  // With the lock shut and sites listed the reason is the lock.
  haal_terug(*o.app, true);
  sluit_lock();
  blokkeer_site("youtube.com");
  b.vensters->klik(vivaldi);
  slag();
  ASSERT_TRUE(doel());
  EXPECT_FALSE(doel()->vangnet);

  // The reason goes: the shield closes and the browser comes back.
  zet_vangnet(false);
  o.schrijf([](Toestand& t, Tijd) { t.bureaublad.sites.clear(); });
  slag();
  EXPECT_FALSE(doel());
  EXPECT_FALSE(minimaal(vivaldi));
}

TEST_F(Wachter, EenBrowserZonderAntwoordBlijftMetRust) {
  zet_vangnet(true);
  const auto [pid, chrome] = start("C:\\Apps\\chrome.exe");
  slag();
  EXPECT_FALSE(minimaal(chrome));
  EXPECT_FALSE(doel());
  EXPECT_TRUE(redirects().empty());
}

TEST_F(Wachter, EenVergrendeldeSiteGaatNaarDeSlotpagina) {
  sluit_lock();
  blokkeer_site("youtube.com");
  o.gedeeld->zet_vensterstand([](Gedeeld::Vensterstand& v) { v.slotPoort = 47113; });
  const auto [pid, chrome] = start("C:\\Apps\\chrome.exe");
  adres = "https://www.youtube.com/watch?v=1";
  const std::uint64_t begin = b.monotoon->ms();
  slag();
  const auto verzoeken = redirects();
  ASSERT_EQ(verzoeken.size(), 1u);
  EXPECT_EQ(verzoeken[0].adres,
            slot_adres(47113, SiteOordeel{"YouTube", "https://www.youtube.com/watch?v=1", false},
                       slotgeheim().value_or("")));
  EXPECT_EQ(verzoeken[0].termijn, begin + 1'500);
  EXPECT_EQ(verzoeken[0].venster, chrome);
  EXPECT_EQ(verzoeken[0].pid, pid);
  EXPECT_FALSE(minimaal(chrome));
  EXPECT_FALSE(doel());

  // A free address forgets the count: the next locked one is sent at once.
  adres = "https://www.wikipedia.org/";
  slag();
  adres = "https://www.youtube.com/";
  slag();
  EXPECT_EQ(redirects().size(), 2u);
}

// The guard's passes are 700 ms apart: a browser that keeps the site is sent at 0, 2.1 and 4.2 s,
// then minimised behind the shield at 6.3 s.
TEST_F(Wachter, EenBrowserDieBlijftStaanGaatAchterHetSchild) {
  zet_vangnet(true);
  const auto [pid, chrome] = start("C:\\Apps\\chrome.exe");
  b.installeer("C:\\Apps\\chrome.exe", "Google Chrome");
  adres = "https://www.pornhub.com/";
  verleg_antwoord = "de adresbalk nam het adres niet over";
  std::vector<std::size_t> na_slag;
  for (int i = 0; i < 10 && !doel(); ++i) {
    slag();
    na_slag.push_back(redirects().size());
    b.monotoon->verder(kWachterPauze);
  }
  EXPECT_EQ(na_slag, (std::vector<std::size_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
  ASSERT_TRUE(doel());
  EXPECT_EQ(doel()->soort, SchildSoort::blijftStaan);
  EXPECT_EQ(doel()->naam, "pornhub.com");
  EXPECT_TRUE(doel()->vangnet);
  EXPECT_TRUE(minimaal(chrome));
  EXPECT_THAT(o.log(), HasSubstr("Google Chrome naar de slotpagina sturen mislukt: de adresbalk nam het adres niet "
                                 "over"));
  EXPECT_THAT(o.log(), HasSubstr("Google Chrome laat pornhub.com staan terwijl die dicht hoort; de browser gaat van "
                                 "het scherm"));
  // The warning about the failed redirect was logged once, not per redirect.
  EXPECT_EQ(tel_regels(o.log(), "naar de slotpagina sturen mislukt"), 1u);
}

TEST(Verwijzing, TweeBrowsersTellenElkApart) {
  std::optional<Verwijzing> laatste;
  struct Stap {
    std::uint32_t pid;
    std::uint64_t nu;
    VerwijsStap stap;
    std::uint32_t aantal;
  };
  const Stap stappen[] = {
      {7, 0, VerwijsStap::verwijs, 1},
      {7, 1'499, VerwijsStap::wacht, 1},
      {7, 1'500, VerwijsStap::verwijs, 2},
      {8, 1'600, VerwijsStap::verwijs, 1},  // another browser resets the count
      {7, 1'700, VerwijsStap::verwijs, 1},
      {7, 3'200, VerwijsStap::verwijs, 2},
      {7, 4'700, VerwijsStap::verwijs, 3},
      {7, 6'200, VerwijsStap::schild, 2},  // three redirects did not help
      {7, 7'700, VerwijsStap::verwijs, 3},
      {7, 9'200, VerwijsStap::schild, 2},
  };
  for (const Stap& s : stappen) {
    EXPECT_EQ(volgende_verwijzing(laatste, s.pid, s.nu), s.stap) << s.pid << " op " << s.nu;
    ASSERT_TRUE(laatste);
    EXPECT_EQ(laatste->aantal, s.aantal) << s.pid << " op " << s.nu;
    EXPECT_EQ(laatste->pid, s.pid);
  }
}

TEST(Verwijzing, VerlegAdresWeigertVoorafEnGeeftHetAntwoordDoor) {
  std::optional<std::string> antwoord;
  std::vector<std::string> ontvangen;
  windows::UiaVerzoeker verzoeker([&](const windows::UiaVerzoek& v) {
    ontvangen.push_back(std::get<windows::Verleg>(v).adres);
    return antwoord;
  });
  nep::NepMonotoon klok;
  const VensterInfo chrome{"chrome.exe", "Google Chrome", 1, 2, 0};
  const std::string kNietTeBedienen = "van deze browser kunnen we de adresbalk niet bedienen";
  struct Geval {
    VensterInfo info;
    std::string adres;
    std::optional<std::string> fout;
  };
  const Geval gevallen[] = {
      {chrome, "http://127.0.0.1:1/slot", std::nullopt},
      {chrome, "HTTPS://voorbeeld.nl/", std::nullopt},
      {chrome, "ftp://voorbeeld.nl/", "alleen http- en https-adressen"},
      {chrome, "javascript:alert(1)", "alleen http- en https-adressen"},
      {chrome, "http://a/\x01", "het adres bevat stuurtekens"},
      {chrome, "http://a/\x7f", "het adres bevat stuurtekens"},
      {chrome, "http://a/\u0085", "het adres bevat stuurtekens"},
      {chrome, "http://a/\u00a0", std::nullopt},
      {VensterInfo{"vivaldi.exe", "Vivaldi", 1, 2, 0}, "http://a/", kNietTeBedienen},
      {VensterInfo{"safari.exe", "Safari", 1, 2, 1}, "http://a/", kNietTeBedienen},
      {VensterInfo{"spel.exe", "Spel", 1, 2, 255}, "http://a/", kNietTeBedienen},
  };
  for (const Geval& g : gevallen) {
    ontvangen.clear();
    EXPECT_EQ(verleg_adres(verzoeker, klok, g.info, g.adres), g.fout) << g.adres;
    // A refusal sends nothing.
    EXPECT_EQ(ontvangen.size(), g.fout ? 0u : 1u) << g.adres;
  }
  antwoord = "de browser ging niet naar het adres";
  EXPECT_EQ(verleg_adres(verzoeker, klok, chrome, "http://a/"), antwoord);
}

TEST(Verwijzing, WachttijdVolgtDeLengteVanHetAdres) {
  EXPECT_EQ(verleg_wachttijd("http://a/"), 90u + 1'900);
  EXPECT_EQ(verleg_wachttijd("  http://a/\n"), 90u + 1'900);  // trimmed
  EXPECT_EQ(verleg_wachttijd("http://a/" + std::string(200, 'x')), 2'090u + 1'900);
  EXPECT_EQ(verleg_wachttijd("http://a/" + std::string(1'000, 'x')), 4'000u + 1'900);
  EXPECT_EQ(verleg_wachttijd("http://a/ééé"), 120u + 1'900);  // characters, not bytes
}

TEST_F(Wachter, DeWerkerLeestDeGeslotenSiteInBeideSoortenBrowsers) {
  werker = windows::uia_werker(b.systeem()).maak();
  sluit_lock();
  blokkeer_site("youtube.com");
  b.start_browser("C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", "YouTube",
                  nep::BrowserFamilie::chromium, "https://www.youtube.com/watch?v=1");
  slag();
  b.start_browser("C:\\Program Files\\Mozilla Firefox\\firefox.exe", "YouTube - Firefox",
                  nep::BrowserFamilie::firefox, "https://m.youtube.com/shorts/2");
  slag();
  ASSERT_EQ(beantwoord, (std::vector<std::optional<std::string>>{"www.youtube.com/watch?v=1", "m.youtube.com/shorts/2"}));
  const std::vector<SiteRegel> sites{bereid_regel("youtube.com")};
  for (const auto& gelezen : beantwoord) {
    EXPECT_TRUE(std::holds_alternative<SiteOordeel>(site_oordeel(*gelezen, 4100, false, true, sites))) << *gelezen;
  }
  EXPECT_FALSE(doel());  // a browser goes to the lock page, never behind the shield
  const auto naar = redirects();
  ASSERT_EQ(naar.size(), 2u);
  for (const auto& v : naar) EXPECT_TRUE(v.adres.find("/slot?") != std::string::npos) << v.adres;
}

// An international name shown in either form, and a source view, go to the lock page in both
// kinds of browser, with the page itself as the return address.
TEST_F(Wachter, InternationaleNamenEnBronweergaveGaanNaarDeSlotpagina) {
  werker = windows::uia_werker(b.systeem()).maak();
  sluit_lock();
  zet_vangnet(true);
  blokkeer_site("xn--mnchen-3ya.de");
  blokkeer_site("bücher.de");
  blokkeer_site("example.org");
  o.gedeeld->zet_stil([](Toestand& t) { t.slotPoort = 47113; });
  struct Geval {
    nep::BrowserFamilie familie;
    const char* pagina;
    SiteOordeel oordeel;
  };
  const Geval gevallen[] = {
      {nep::BrowserFamilie::chromium, "https://münchen.de/",
       SiteOordeel{"xn--mnchen-3ya.de", "https://münchen.de/", false}},
      {nep::BrowserFamilie::firefox, "https://xn--bcher-kva.de/",
       SiteOordeel{"bücher.de", "https://xn--bcher-kva.de/", false}},
      {nep::BrowserFamilie::chromium, "view-source:https://example.org/",
       SiteOordeel{"example.org", "https://example.org/", false}},
      {nep::BrowserFamilie::firefox, "view-source:https://www.pornhub.com/",
       SiteOordeel{"pornhub.com", std::nullopt, true}},
  };
  const std::string geheim = slotgeheim().value_or("");
  std::size_t n = 0;
  for (const Geval& g : gevallen) {
    start_browser(g.familie, g.pagina);
    slag();
    const auto naar = redirects();
    ASSERT_EQ(naar.size(), ++n) << g.pagina;
    EXPECT_EQ(naar.back().adres, slot_adres(47113, g.oordeel, geheim)) << g.pagina;
  }
  EXPECT_FALSE(doel());
}

// What sites_erbij accepts locks its site in both kinds of browser: a full stop or a "www." of any
// width, in the typed rule or in the shown address, is the ASCII one.
TEST_F(Wachter, EenPuntOfWwwVanElkeBreedteSluitDeSite) {
  werker = windows::uia_werker(b.systeem()).maak();
  sluit_lock();
  o.gedeeld->zet_stil([](Toestand& t) { t.slotPoort = 47113; });
  const auto erbij = opdrachten::sites_erbij(
      Oproep{o.app, "sites_erbij", R"({"invoer":["example.org。","ｗｗｗ.example.net","münchen.de．"]})"});
  ASSERT_TRUE(erbij);
  EXPECT_EQ(*erbij, AntwoordJson({"example.org", "example.net", "münchen.de"}));
  const Bezoek gevallen[] = {
      {nep::BrowserFamilie::chromium, "https://example.org/", "example.org"},
      {nep::BrowserFamilie::firefox, "https://example.org｡/x", "example.org"},
      {nep::BrowserFamilie::chromium, "https://www.example.net/", "example.net"},
      {nep::BrowserFamilie::firefox, "https://example.net/", "example.net"},
      {nep::BrowserFamilie::chromium, "https://ｗｗｗ．example．net/", "example.net"},
      {nep::BrowserFamilie::firefox, "https://xn--mnchen-3ya.de/", "münchen.de"},
      {nep::BrowserFamilie::chromium, "https://example.org.evil.net/", nullptr},
      {nep::BrowserFamilie::firefox, "https://notexample.org/", nullptr},
  };
  bezoek_elk(gevallen);
}

// Browsers load names whose label our mapping refuses: Chromium takes an "xn--" label it cannot
// decode as it stands, and its Unicode tables are newer than ours. Such a subdomain of a locked or
// adult site goes to the lock page in both kinds of browser, by a rule and by the safety net.
TEST_F(Wachter, EenLabelDatDeVertalingWeigertOpentDeSiteNiet) {
  werker = windows::uia_werker(b.systeem()).maak();
  sluit_lock();
  zet_vangnet(true);
  o.gedeeld->zet_stil([](Toestand& t) { t.slotPoort = 47113; });
  const auto erbij = opdrachten::sites_erbij(Oproep{o.app, "sites_erbij", R"({"invoer":["example.org"]})"});
  ASSERT_TRUE(erbij);
  struct Geval {
    nep::BrowserFamilie familie;
    const char* pagina;
    std::optional<SiteOordeel> oordeel;  // none: the site stays open
  };
  const auto regel = [](const char* pagina) { return SiteOordeel{"example.org", pagina, false}; };
  const auto vangnet = [](const char* host) { return SiteOordeel{host, std::nullopt, true}; };
  const Geval gevallen[] = {
      {nep::BrowserFamilie::chromium, "https://xn--zz.example.org/", regel("https://xn--zz.example.org/")},
      {nep::BrowserFamilie::firefox, "https://xn--b39h.example.org/", regel("https://xn--b39h.example.org/")},
      {nep::BrowserFamilie::chromium, "https://\U0001FAE9.example.org/", regel("https://\U0001FAE9.example.org/")},
      {nep::BrowserFamilie::firefox, "https://xn--dh0d.example.org/a", regel("https://xn--dh0d.example.org/a")},
      {nep::BrowserFamilie::firefox, "https://xn--zz.pornhub.com/", vangnet("xn--zz.pornhub.com")},
      {nep::BrowserFamilie::chromium, "https://xn--g57s.pornhub.com/", vangnet("xn--g57s.pornhub.com")},
      {nep::BrowserFamilie::firefox, "https://\U00040000.pornhub.com/", vangnet("xn--g57s.pornhub.com")},
      {nep::BrowserFamilie::chromium, "https://xn--zz.freeporn.net/", vangnet("xn--zz.freeporn.net")},
      {nep::BrowserFamilie::firefox, "https://xn--zz.example.org.evil.net/", std::nullopt},
      {nep::BrowserFamilie::chromium, "https://xn--zz.milford.com/", std::nullopt},
  };
  const std::string geheim = slotgeheim().value_or("");
  std::size_t n = 0;
  for (const Geval& g : gevallen) {
    start_browser(g.familie, g.pagina);
    slag();
    const auto naar = redirects();
    if (!g.oordeel) {
      EXPECT_EQ(naar.size(), n) << g.pagina;
      continue;
    }
    ASSERT_EQ(naar.size(), ++n) << g.pagina;
    EXPECT_EQ(naar.back().adres, slot_adres(47113, *g.oordeel, geheim)) << g.pagina;
  }
  EXPECT_EQ(beantwoord.size(), std::size(gevallen));  // every browser was read
  EXPECT_FALSE(doel());
}

// An IPv4 rule in any spelling holds the IPv4-mapped IPv6 form of its address, through which a
// browser reaches the same computer; a rule with a label our tables refuse holds the name a
// browser with newer tables makes of it. Both kinds of browser, as sites_erbij stores the rules.
TEST_F(Wachter, EenIpv6VormEnEenGeweigerdLabelGaanNaarDeSlotpagina) {
  werker = windows::uia_werker(b.systeem()).maak();
  sluit_lock();
  o.gedeeld->zet_stil([](Toestand& t) { t.slotPoort = 47113; });
  const auto erbij = opdrachten::sites_erbij(Oproep{
      o.app, "sites_erbij",
      R"({"invoer":["0300.0250.0.1","3232235521","10.1","\ud83e\udee9\uff21.example.org","\ud83e\udee9e\u0301.ws"]})"});
  ASSERT_TRUE(erbij);
  EXPECT_EQ(*erbij, AntwoordJson({"192.168.0.1", "192.168.0.1", "10.0.0.1", "xn--a-cx5s.example.org", "xn--9ca5810x.ws"}));
  const Bezoek gevallen[] = {
      {nep::BrowserFamilie::chromium, "http://[::ffff:c0a8:1]/", "192.168.0.1"},
      {nep::BrowserFamilie::firefox, "http://[::ffff:192.168.0.1]/x", "192.168.0.1"},
      {nep::BrowserFamilie::chromium, "http://[::ffff:a00:1]:8080/", "10.0.0.1"},
      {nep::BrowserFamilie::firefox, "http://[0:0:0:0:0:ffff:10.0.0.1]/", "10.0.0.1"},
      {nep::BrowserFamilie::chromium, "https://xn--a-cx5s.example.org/", "xn--a-cx5s.example.org"},
      {nep::BrowserFamilie::firefox, "https://\U0001FAE9a.example.org/", "xn--a-cx5s.example.org"},
      {nep::BrowserFamilie::chromium, "https://xn--9ca5810x.ws/", "xn--9ca5810x.ws"},
      {nep::BrowserFamilie::firefox, "https://\U0001FAE9\u00E9.ws/", "xn--9ca5810x.ws"},
      {nep::BrowserFamilie::chromium, "http://[::ffff:c0a8:2]/", nullptr},
      {nep::BrowserFamilie::firefox, "http://[::1]/", nullptr},
      {nep::BrowserFamilie::chromium, "http://[2001:db8::ffff:c0a8:1]/", nullptr},
      {nep::BrowserFamilie::firefox, "https://xn--a-cx5s.example.org.evil.net/", nullptr},
  };
  bezoek_elk(gevallen);
}

// A host in brackets reaches its computer in any width or escape, and the newer tables' capitals
// name the site a browser loads; each rule is what sites_erbij answers, and typed again the same.
TEST_F(Wachter, HaakjesEnNieuwereHoofdlettersGaanNaarDeSlotpagina) {
  werker = windows::uia_werker(b.systeem()).maak();
  sluit_lock();
  o.gedeeld->zet_stil([](Toestand& t) { t.slotPoort = 47113; });
  const std::vector<std::string> antwoord = {"127.0.0.1", "fa\u00DF.de", "xn--zca5020x.example.org",
                                             "\u0264.example.org", "xn--zz.xn--bcher-kva.de", "xn--.xn--p1ai"};
  const auto erbij = opdrachten::sites_erbij(Oproep{
      o.app, "sites_erbij",
      R"({"invoer":["http://\uff3b::ffff:7f00:1\uff3d:8999/","fa\u1e9e.de","\ud83e\udee9\u1e9e.example.org",
                    "\ua7cb.example.org","xn--zz.xn--bcher-kva.de","xn--.xn--p1ai"]})"});
  ASSERT_TRUE(erbij);
  EXPECT_EQ(*erbij, AntwoordJson(antwoord));
  nlohmann::json terug = {{"invoer", antwoord}};
  const auto nogmaals = opdrachten::sites_erbij(Oproep{o.app, "sites_erbij", terug.dump()});
  ASSERT_TRUE(nogmaals);
  EXPECT_EQ(*nogmaals, AntwoordJson(antwoord));
  const Bezoek gevallen[] = {
      {nep::BrowserFamilie::chromium, "http://\uFF3B::ffff:7f00:1\uFF3D:8999/", "127.0.0.1"},
      {nep::BrowserFamilie::firefox, "http://[%3A%3Affff:7f00:1]:8999/", "127.0.0.1"},
      {nep::BrowserFamilie::chromium, "http://[::ffff:7f00:%31]/", "127.0.0.1"},
      {nep::BrowserFamilie::firefox, "http://[::ffff:7f00:1]\u200B:8999/", "127.0.0.1"},
      {nep::BrowserFamilie::chromium, "https://xn--fa-hia.de/", "fa\u00DF.de"},
      {nep::BrowserFamilie::firefox, "https://xn--zca5020x.example.org/", "xn--zca5020x.example.org"},
      {nep::BrowserFamilie::chromium, "https://xn--3na.example.org/", "\u0264.example.org"},
      {nep::BrowserFamilie::firefox, "https://xn--zz.xn--bcher-kva.de/", "xn--zz.xn--bcher-kva.de"},
      {nep::BrowserFamilie::chromium, "https://xn--.xn--p1ai/", "xn--.xn--p1ai"},
      {nep::BrowserFamilie::firefox, "https://fass.de/", nullptr},
      {nep::BrowserFamilie::chromium, "http://[::ffff:7f00:2]/", nullptr},
  };
  bezoek_elk(gevallen);
}

// Each time the lock opens the redirects start counting afresh, also when a pass never saw it
// open: a browser sent once per round never goes behind the shield.
TEST_F(Wachter, EenOpenSlotVergeetDeVerwijzingen) {
  blokkeer_site("example.org");
  const auto [pid, chrome] = start("C:\\Apps\\chrome.exe");
  adres = "https://example.org/";
  for (std::size_t ronde = 1; ronde <= 5; ++ronde) {
    o.tijd->verder(1'000);
    sluit_lock();  // a new round: put out and lit again since the last pass
    slag();
    EXPECT_EQ(redirects().size(), ronde) << "ronde " << ronde;
    b.monotoon->verder(kVerwijsPauze);
    if (ronde % 2 == 1) {
      o.schrijf([](Toestand& t, Tijd) { t.kern.staat.phase = Fase::atHearth; });
      slag();
    }
  }
  EXPECT_FALSE(doel());
  EXPECT_FALSE(minimaal(chrome));
}

TEST_F(Wachter, SchildRegelsVanBlijftStaan) {
  const auto [pid, chrome] = start("C:\\Apps\\chrome.exe");
  const VensterInfo info{"chrome.exe", "chrome", chrome, pid, 0};
  struct Geval {
    const char* naam;
    bool doel_vangnet;
    bool vangnet;
    bool dicht;
    bool sites;
    bool blijft;
  };
  const Geval gevallen[] = {
      {"vangnet uit", true, false, true, true, false},
      {"vangnet aan", true, true, false, false, true},
      {"regel, slot dicht, sites", false, false, true, true, true},
      {"regel, slot dicht, geen sites", false, true, true, false, false},
      {"regel, slot open", false, true, false, true, false},
  };
  for (const Geval& g : gevallen) {
    o.schrijf([&](Toestand& t, Tijd nu) {
      t.kern.staat.config.vangnet = g.vangnet;
      t.kern.staat.phase = Fase::atHearth;
      if (g.dicht) proef::laat_branden(t, nu, kWachterRonde);
      t.bureaublad.sites = g.sites ? std::vector<std::string>{"voorbeeld.nl"} : std::vector<std::string>{};
    });
    b.vensters->toon_async(chrome, windows::Tonen::minimaliseer);
    toon_schildvenster(*o.app, SchildDoel{"voorbeeld.nl", info, o.nu(), g.doel_vangnet, false, SchildSoort::blijftStaan});
    slag();
    EXPECT_EQ(doel().has_value(), g.blijft) << g.naam;
    EXPECT_EQ(minimaal(chrome), g.blijft) << g.naam;  // a closed shield brings the browser back
    haal_terug(*o.app, false);
  }
}

TEST_F(Wachter, EenVoorbeeldTeltNietMee) {
  sluit_lock();
  toon_schildvenster(*o.app, SchildDoel{"Instagram", std::nullopt, o.nu() - 60'000, false, true, SchildSoort::app});
  start("C:\\Apps\\tekst.exe");
  slag();
  EXPECT_TRUE(doel());
  open_lock();
  o.schrijf([](Toestand& t, Tijd) { t.kern.staat.phase = Fase::atHearth; });
  slag();
  EXPECT_TRUE(doel());
}

TEST_F(Wachter, MislukkendMinimaliserenWaarschuwtEenKeerPerMinuut) {
  start_koppige_app();
  slag();
  slag();
  EXPECT_TRUE(doel());
  const std::string regel = "spel verbergen mislukt: het venster liet zich niet minimaliseren";
  const auto tel = [&] { return tel_regels(o.log(), regel); };
  EXPECT_EQ(tel(), 1u);
  EXPECT_EQ(tel_regels(o.log(), "spel staat op slot; het schild staat ervoor"), 1u);
  b.monotoon->verder(60'000);
  slag();
  EXPECT_EQ(tel(), 2u);
}

// A window that will not go gets the shield again on every pass. Nothing a page or the state file
// shows changes with that, so the beats in between have nothing to build again.
TEST_F(Wachter, EenSchildDatElkeSlagTerugkomtTeltGeenWijziging) {
  start_koppige_app();
  slag();
  o.gedeeld->tijdstap();  // a heartbeat after the first shield
  struct Stand {
    std::uint64_t wijzigingen;
    std::optional<std::uint64_t> bewaardBij;
    std::optional<BeeldMerk> beeldMerk;
  };
  const auto stand = [&] {
    return o.gedeeld->lees([](const Toestand& t, Tijd) { return Stand{t.wijzigingen, t.bewaardBij, t.beeldMerk}; });
  };
  const Stand voor = stand();
  ASSERT_EQ(voor.bewaardBij, voor.wijzigingen);
  const std::uint64_t klok = b.monotoon->ms();
  for (int i = 0; i < 3; ++i) {
    slag();
    o.gedeeld->tijdstap();
  }
  // Nor is the window asked again to minimise, half a second of looking each time.
  EXPECT_EQ(b.monotoon->ms(), klok);
  const Stand na = stand();
  EXPECT_EQ(na.wijzigingen, voor.wijzigingen);
  EXPECT_EQ(na.bewaardBij, voor.bewaardBij);  // the file text was not built again
  EXPECT_EQ(na.beeldMerk, voor.beeldMerk);    // nor the snapshot text
  EXPECT_TRUE(schild_zichtbaar());
  EXPECT_TRUE(doel());
}

TEST(WaarschuwEens, VergeetNaEenMinuut) {
  Opstelling o;
  WachterGeheugen g;
  waarschuw_eens(g, "a", 1000);
  waarschuw_eens(g, "a", 60'999);
  waarschuw_eens(g, "b", 60'999);
  EXPECT_EQ(g.gewaarschuwd.size(), 2u);
  waarschuw_eens(g, "a", 61'000);
  EXPECT_EQ(g.gewaarschuwd.at("a"), 61'000u);
  EXPECT_EQ(g.gewaarschuwd.at("b"), 60'999u);
}

// Real guard threads on a desktop with a real clock (so they pause between passes), the lock shut
// and one app blocked.
class WachterDraad : public ::testing::Test {
 protected:
  WachterDraad() {
    windows::Systeem systeem = b.systeem();
    systeem.monotoon = std::make_shared<windows::SysteemMonotoon>();
    o.app->beheer(std::make_shared<windows::Systeem>(systeem));
    o.schrijf([](Toestand& t, Tijd nu) {
      proef::laat_branden(t, nu, kWachterRonde);
      t.bureaublad.appsWindows.push_back(AppRef{"spel.exe", "Spel"});
    });
  }
  Opstelling o;
  nep::Bureau b;
};

TEST_F(WachterDraad, EenHangendeWachterWordtVervangen) {
  // Every guard hangs in its first window call until the test lets go.
  std::promise<void> binnen;
  std::promise<void> los;
  auto los_toekomst = los.get_future().share();
  std::atomic<int> wachtend{0};
  b.vensters->zet_rem([&, los_toekomst] {
    if (wachtend++ == 0) binnen.set_value();
    los_toekomst.wait();
  });

  start_wachter(o.app);
  const auto eerste = wachter_generatie().load();
  binnen.get_future().wait();

  const auto stempel = wachter_levensteken().load();
  HartslagOpties opties;
  opties.slaap = [](std::chrono::milliseconds) {};
  opties.monotoon = [stempel] { return stempel + 20'001; };
  Hartslag(o.app, opties).slag();
  EXPECT_THAT(o.log(), HasSubstr("de wachter gaf geen teken van leven meer; er start een nieuwe"));
  EXPECT_EQ(wachter_generatie().load(), eerste + 1);

  los.set_value();
  EXPECT_TRUE(wacht_op_regel(o, "een oudere wachter maakt plaats voor de nieuwe", 1));
  // The new guard runs on; outdating it too ends it before the test's App goes.
  ++wachter_generatie();
  EXPECT_TRUE(wacht_op_regel(o, "een oudere wachter maakt plaats voor de nieuwe", 2));
  b.vensters->zet_rem({});
}

TEST_F(WachterDraad, EenFoutInEenSlagStoptDeLusNiet) {
  std::atomic<int> keer{0};
  b.vensters->zet_rem([&] {
    if (keer++ == 0) throw std::runtime_error("kapot");
  });
  b.vensters->open({b.processen->start("C:\\Apps\\spel.exe"), "Spel"});
  start_wachter(o.app);
  EXPECT_TRUE(wacht_op_regel(o, "wachter: deze slag is afgebroken; de lus loopt door"));
  EXPECT_TRUE(wacht_op_regel(o, "spel staat op slot; het schild staat ervoor"));
  ++wachter_generatie();
  EXPECT_TRUE(wacht_op_regel(o, "een oudere wachter maakt plaats voor de nieuwe"));
  b.vensters->zet_rem({});
}

}  // namespace
}  // namespace torvel
