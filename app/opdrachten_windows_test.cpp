/*
 * Tests the Windows commands against a simulated desktop (nep::Bureau) registered as the app's
 * windows::Systeem. They cover list order and JSON shape, empty answers when the system is absent
 * or throws, forgetting unreadable browsers, the icon path filter and cache, and argument errors.
 * Two tests hold searches inside the Windows layer, one with a brake on the window list and one
 * with SluisOmgeving gating environment reads, to show that state commands still answer while
 * searches wait on the slow pool.
 */
#include "app/opdrachten_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "app/opdracht_testhulp.h"
#include "platform/nep/bureau.h"

namespace torvel {
namespace {

using proef::nee;
using proef::ok;
using proef::OpdrachtOpstelling;

// The command set-up with a simulated desktop as this computer.
struct WindowsOpstelling : OpdrachtOpstelling {
  nep::Bureau bureau;
  // Registered in the constructor so every command the test calls finds the simulated system;
  // tests that swap a seam reach it later through app()->zoek.
  WindowsOpstelling() { app()->beheer(std::make_shared<windows::Systeem>(bureau.systeem())); }
};

// A process list that fails the way a crash in the Windows layer would.
class KapotteProcessen final : public windows::Processen {
 public:
  // momentopname and open throw, so any search that lists or opens processes fails with an
  // exception; the other members return empty answers.
  std::optional<std::vector<windows::ProcesRegel>> momentopname() override { throw std::runtime_error("kapot"); }
  std::optional<windows::ProcesHandvat> open(std::uint32_t) override { throw std::runtime_error("kapot"); }
  std::optional<std::u16string> beeldpad(windows::ProcesHandvat, std::size_t) override { return std::nullopt; }
  std::optional<std::uint64_t> starttijd(windows::ProcesHandvat) override { return std::nullopt; }
  void sluit(windows::ProcesHandvat) override {}
  std::uint32_t eigen_pid() override { return 0; }
};

TEST(Browsers, LijstInDeVolgordeVanDeTabelMetVasteLedenvolgorde) {
  WindowsOpstelling o;
  // A desktop with nothing installed or running gives an empty list.
  EXPECT_EQ(o.roep("browsers"), ok("[]"));
  o.bureau.installeer(std::string(nep::kProgrammaMap) + "\\Mozilla Firefox\\firefox.exe");
  o.bureau.processen->start("C:\\Elders\\vivaldi.exe");
  // Firefox is installed but not running, so actief is false; Vivaldi runs from an unlisted
  // folder, so actief is true and it is listed as chromium, unsupported. The browsers come in
  // table order.
  EXPECT_EQ(o.roep("browsers"),
            ok(R"([{"id":"firefox.exe","naam":"Firefox","soort":"firefox","ondersteund":true,"actief":false,)"
               R"("toestemming":"nietNodig","plek":null},)"
               R"({"id":"vivaldi.exe","naam":"Vivaldi","soort":"chromium","ondersteund":false,"actief":true,)"
               R"("toestemming":"nietNodig","plek":null}])"));
}

TEST(Browsers, EenMislukteZoektochtIsEenLegeLijst) {
  WindowsOpstelling kapot;
  // The seam is replaced after construction; the search reads it through the shared system.
  kapot.app()->zoek<windows::Systeem>()->processen = std::make_shared<KapotteProcessen>();
  EXPECT_EQ(kapot.roep("browsers"), ok("[]"));
  EXPECT_EQ(kapot.roep("apps_lijst"), ok("[]"));
  // Without a registered system, zoek_traag logs and returns leeg, and app_icoon answers null for
  // a local path.
  OpdrachtOpstelling zonder;  // no system at all
  EXPECT_EQ(zonder.roep("browsers"), ok("[]"));
  EXPECT_EQ(zonder.roep("apps_lijst"), ok("[]"));
  EXPECT_EQ(zonder.roep("app_icoon", R"({"pad":"C:\\a.exe"})"), ok("null"));
}

TEST(Browsers, VergeetAlleenWatErStaat) {
  WindowsOpstelling o;
  o.zet([](Toestand& t) {
    t.blindeBrowsers = {{"chrome.exe", "Google Chrome"}, {"firefox.exe", "Firefox"}};
  });
  const auto beelden = [&] { return o.uitzendingen("beeld"); };
  const auto voor = beelden().size();
  auto& gedeeld = o.gedeeld();

  // An empty list finds no id, so the write step does not run.
  opdrachten::vergeet_blinde_browsers(gedeeld, {});
  // "Chrome.exe" differs from "chrome.exe" by case, and "edge.exe" is absent, so nothing matches.
  opdrachten::vergeet_blinde_browsers(gedeeld, {"Chrome.exe", "edge.exe"});  // byte for byte: nothing
  EXPECT_EQ(o.toestand().blindeBrowsers.size(), 2u);
  EXPECT_EQ(beelden().size(), voor);  // nothing published

  // One match is enough for one write and exactly one published snapshot; the absent id is
  // ignored.
  opdrachten::vergeet_blinde_browsers(gedeeld, {"edge.exe", "chrome.exe"});
  EXPECT_EQ(o.toestand().blindeBrowsers, (std::map<std::string, std::string>{{"firefox.exe", "Firefox"}}));
  ASSERT_EQ(beelden().size(), voor + 1);
  // The snapshot lists the names still unreadable under toestemmingNodig.
  EXPECT_THAT(beelden().back(), ::testing::HasSubstr(R"("toestemmingNodig":["Firefox"])"));

  // Only the browsers whose permission is given are forgotten, by their lower-case id.
  using windows::ToestemmingStand;
  std::vector<windows::GevondenBrowser> lijst(4);
  // Only entries 0 and 2 have permission given; entry 1 is refused and entry 3 needs none, so both
  // are dropped.
  lijst[0] = {"CHROME.EXE", "", {}, true, true, ToestemmingStand::gegeven};
  lijst[1] = {"firefox.exe", "", {}, true, true, ToestemmingStand::geweigerd};
  lijst[2] = {"ÉDGE.EXE", "", {}, true, true, ToestemmingStand::gegeven};
  lijst[3] = {"arc.exe", "", {}, true, true, ToestemmingStand::nietNodig};
  EXPECT_EQ(opdrachten::gegeven_browsers(lijst), (std::vector<std::string>{"chrome.exe", "édge.exe"}));
  // A browser with a permission place serialises it by name instead of null.
  EXPECT_EQ(json_tekst(opdrachten::browser_json({"safari", "Safari", windows::BrowserSoort::safari, true, false,
                                                 ToestemmingStand::nogNietGevraagd,
                                                 windows::ToestemmingPlek::automatisering})),
            R"({"id":"safari","naam":"Safari","soort":"safari","ondersteund":true,"actief":false,)"
            R"("toestemming":"nogNietGevraagd","plek":"automatisering"})");
}

TEST(Toestemming, AltijdNietNodig) {
  WindowsOpstelling o;
  EXPECT_EQ(o.roep("toestemming", R"({"id":"chrome.exe"})"), ok(R"("nietNodig")"));
  // The value of id does not change the answer, not even when empty or when extra keys are
  // present.
  EXPECT_EQ(o.roep("toestemming", R"({"id":""})"), ok(R"("nietNodig")"));
  EXPECT_EQ(o.roep("toestemming", R"({"id":"nergens.exe","x":1})"), ok(R"("nietNodig")"));
  const std::string pre = "invalid args `id` for command `toestemming`: ";
  // Argument errors come from lees_argument and are returned before the platform is asked.
  EXPECT_EQ(o.roep("toestemming"), nee(pre + "command toestemming missing required key id"));
  EXPECT_EQ(o.roep("toestemming", R"({"id":5})"),
            nee(pre + "invalid type: integer `5`, expected a string at line 1 column 7"));
}

TEST(AppsLijst, DeLijstVanDeZoektochtOngewijzigd) {
  WindowsOpstelling o;
  o.bureau.installeer("C:\\Apps\\Discord\\Discord.exe");
  o.bureau.snelkoppeling(std::string(nep::kGedeeldStartmenu) + "\\Discord.lnk", "C:\\Apps\\Discord\\Discord.exe");
  o.bureau.start_met_venster("C:\\Apps\\Zzz.exe", "Zzz");
  // app_json copies its fields in this key order.
  EXPECT_EQ(json_tekst(opdrachten::app_json({"a.exe", "A", "C:\\a.exe", true})),
            R"({"id":"a.exe","naam":"A","pad":"C:\\a.exe","voorgesteld":true})");
  // Discord has a shortcut in the shared start menu, so it is voorgesteld; Zzz is only a running
  // window, so it is not, and its name is the lower-case file stem.
  EXPECT_EQ(o.roep("apps_lijst"),
            ok(R"([{"id":"discord.exe","naam":"Discord","pad":"C:\\Apps\\Discord\\Discord.exe","voorgesteld":true},)"
               R"({"id":"zzz.exe","naam":"zzz","pad":"C:\\Apps\\Zzz.exe","voorgesteld":false}])"));
}

TEST(AppsLijst, ZoektZonderDeStaatVastTeHouden) {
  WindowsOpstelling o;
  // The first window call waits until the test lets it go.
  std::promise<void> binnen;
  std::promise<void> verder;
  auto los = verder.get_future().share();
  // Only the first window call stops; later calls pass straight through.
  std::atomic<bool> eerste{true};
  o.bureau.start_met_venster("C:\\Apps\\Spel.exe", "Spel");
  // los is a shared_future copied into the brake, so waiting on it does not consume the promise's
  // only future.
  o.bureau.vensters->zet_rem([&, los] {
    if (!eerste.exchange(false)) return;
    binnen.set_value();
    los.wait();
  });
  auto lijst = o.start("apps_lijst");
  // Returns once the search is held inside the Windows layer.
  binnen.get_future().wait();
  // While the search is held inside the Windows layer, a command that changes the state goes through.
  EXPECT_EQ(o.roep("zet_voorkeur", R"({"naam":"ingewerkt","waarde":true})"), ok());
  verder.set_value();
  EXPECT_EQ(OpdrachtOpstelling::wacht(std::move(lijst)),
            ok(R"([{"id":"spel.exe","naam":"spel","pad":"C:\\Apps\\Spel.exe","voorgesteld":false}])"));
  // The brake refers to the local promises, so it is removed before they go out of scope.
  o.bureau.vensters->zet_rem({});
}

// An environment whose every call waits until the test opens the gate: the first thing the app and
// browser searches read, so each search hangs there as a slow Windows would make it hang.
class SluisOmgeving final : public windows::Omgeving {
 public:
  explicit SluisOmgeving(std::shared_ptr<windows::Omgeving> echt) : echt_(std::move(echt)) {}
  std::optional<std::u16string> variabele(std::u16string_view naam) override {
    // Both methods wait at the gate before they forward to the real environment.
    wacht();
    return echt_->variabele(naam);
  }
  std::optional<std::u16string> eigen_programma() override {
    wacht();
    return echt_->eigen_programma();
  }
  // True once `aantal` calls are held at the gate.
  bool houdt_vast(int aantal) {
    std::unique_lock slot(mutex_);
    // The one-minute limit makes a failing test end with false instead of hanging.
    return veranderd_.wait_for(slot, std::chrono::minutes(1), [&] { return binnen_ >= aantal; });
  }
  int binnen() {
    std::lock_guard slot(mutex_);
    return binnen_;
  }
  void open() {
    std::lock_guard slot(mutex_);
    open_ = true;
    veranderd_.notify_all();
  }

 private:
  void wacht() {
    std::unique_lock slot(mutex_);
    // Once open, calls pass without being counted.
    if (open_) return;
    ++binnen_;
    veranderd_.notify_all();
    // Counts the held call and wakes houdt_vast before it blocks until open.
    veranderd_.wait(slot, [&] { return open_; });
  }
  std::shared_ptr<windows::Omgeving> echt_;
  std::mutex mutex_;
  std::condition_variable veranderd_;
  int binnen_ = 0;     // guarded by mutex_
  bool open_ = false;  // guarded by mutex_
};

TEST(TragePlatformlezingen, HoudenDeStaatsopdrachtenNietOp) {
  // Two threads for slow platform reads; the blocking pool keeps its four for the rest.
  OpdrachtOpstelling o({}, {.taken = {2, 4, 2}});
  nep::Bureau bureau;
  auto systeem = std::make_shared<windows::Systeem>(bureau.systeem());
  const auto sluis = std::make_shared<SluisOmgeving>(systeem->omgeving);
  systeem->omgeving = sluis;
  o.app()->beheer(systeem);

  std::vector<std::future<proef::Reactie>> vast;
  // Twenty searches alternate between apps_lijst and browsers.
  for (int i = 0; i < 20; ++i) vast.push_back(o.start(i % 2 == 0 ? "apps_lijst" : "browsers"));
  // Two held calls mean both slow-pool threads are busy.
  ASSERT_TRUE(sluis->houdt_vast(2));

  // Twenty searches hang in the Windows layer; the snapshot and a state change still answer.
  const auto beeld = OpdrachtOpstelling::wacht(o.start("beeld"));
  EXPECT_TRUE(beeld.gelukt) << beeld;
  EXPECT_EQ(OpdrachtOpstelling::wacht(o.start("doof")), ok());
  // Exactly two entered: the other eighteen are queued for the slow pool, not holding threads
  // elsewhere.
  EXPECT_EQ(sluis->binnen(), 2);  // the rest wait their turn on the slow pool

  sluis->open();
  // Opening the gate lets every queued search finish successfully.
  for (auto& v : vast) EXPECT_TRUE(OpdrachtOpstelling::wacht(std::move(v)).gelukt);
}

TEST(AppIcoon, AlleenLokalePadenBuitenHetNetwerk) {
  WindowsOpstelling o;
  o.bureau.bestanden->zet_schijfsoort('Z', windows::Schijfsoort::netwerk);
  // The file exists on each drive, so a null answer comes from the path filter and not from a
  // missing file.
  for (const char* pad : {"C:\\Apps\\app.exe", "Z:\\Apps\\app.exe", "z:/Apps/app.exe"}) {
    o.bureau.bestanden->zet_bestand(pad, {{}, nep::effen_beeld(64, 1, 2, 3, 255)});
  }
  struct Geval {
    std::string pad;
    bool icoon;
  };
  // Each path is escaped twice, once for the C++ literal and once for JSON, so "C:\\\\Apps"
  // arrives as C:\Apps.
  const Geval gevallen[] = {
      {"C:\\\\Apps\\\\app.exe", true},
      {"C:/Apps/app.exe", true},
      {"Z:\\\\Apps\\\\app.exe", false},       // a mapped network drive
      {"\\\\\\\\server\\\\deel\\\\app.exe", false},
      {"\\\\\\\\?\\\\C:\\\\Apps\\\\app.exe", false},
      {"file:///C:/Apps/app.exe", false},
      {"Apps\\\\app.exe", false},
      {"C:Apps\\\\app.exe", false},
      {"", false},
  };
  for (const auto& g : gevallen) {
    const auto antwoord = o.roep("app_icoon", R"({"pad":")" + g.pad + R"("})");
    ASSERT_TRUE(antwoord.gelukt) << g.pad;
    EXPECT_EQ(antwoord.tekst.starts_with(R"("data:image/png;base64,)"), g.icoon) << g.pad << " " << antwoord.tekst;
    if (!g.icoon) {
      EXPECT_EQ(antwoord.tekst, "null") << g.pad;
    }
  }
  // Only what was looked at is kept; refused paths are not.
  EXPECT_EQ(opdrachten::icoon_cache(*o.app())->grootte(), 2u);
  EXPECT_EQ(o.bureau.shell->beeldvragen(), 2u);
}

TEST(AppIcoon, UitDeCacheZonderNieuweZoektocht) {
  WindowsOpstelling o;
  o.bureau.bestanden->zet_bestand("C:\\Apps\\app.exe", {{}, nep::effen_beeld(64, 1, 2, 3, 255)});
  o.bureau.installeer("C:\\Apps\\zonder.exe");
  const auto roep = [&](const std::string& pad) { return o.roep("app_icoon", R"({"pad":")" + pad + R"("})"); };
  const auto vragen = [&] { return o.bureau.shell->beeldvragen(); };

  const auto eerste = roep("C:\\\\Apps\\\\app.exe");
  ASSERT_TRUE(eerste.tekst.starts_with(R"("data:image/png;base64,)")) << eerste;
  // The same text is answered from the cache: the image request count stays at one.
  EXPECT_EQ(roep("C:\\\\Apps\\\\app.exe"), eerste);
  EXPECT_EQ(vragen(), 1u);

  // The same program under another text of its path is another entry.
  EXPECT_EQ(roep("c:/apps/APP.exe"), eerste);
  EXPECT_EQ(vragen(), 2u);

  // No icon is an answer too, and is not looked for again.
  EXPECT_EQ(roep("C:\\\\Apps\\\\zonder.exe"), ok("null"));
  EXPECT_EQ(roep("C:\\\\Apps\\\\zonder.exe"), ok("null"));
  EXPECT_EQ(vragen(), 3u);
  EXPECT_EQ(opdrachten::icoon_cache(*o.app())->grootte(), 3u);
}

TEST(AppIcoon, EenMislukteZoektochtWordtNietBewaard) {
  WindowsOpstelling o;
  o.bureau.bestanden->zet_bestand("C:\\Apps\\app.exe", {{}, nep::effen_beeld(64, 1, 2, 3, 255)});
  // The first image request throws, so the search falls back to a voorlopig null that is not
  // stored.
  o.bureau.shell->laat_beeld_werpen(1);
  EXPECT_EQ(o.roep("app_icoon", R"({"pad":"C:\\Apps\\app.exe"})"), ok("null"));
  EXPECT_EQ(opdrachten::icoon_cache(*o.app())->grootte(), 0u);
  const auto tweede = o.roep("app_icoon", R"({"pad":"C:\\Apps\\app.exe"})");
  // The retry searches again and finds the icon.
  EXPECT_TRUE(tweede.tekst.starts_with(R"("data:image/png;base64,)")) << tweede;
}

TEST(AppIcoon, ArgumentfoutenRakenDeCacheNiet) {
  WindowsOpstelling o;
  const std::string pre = "invalid args `pad` for command `app_icoon`: ";
  EXPECT_EQ(o.roep("app_icoon"), nee(pre + "command app_icoon missing required key pad"));
  EXPECT_EQ(o.roep("app_icoon", R"({"pad":7})"), nee(pre + "invalid type: integer `7`, expected a string at line 1 column 8"));
  // Argument errors return before icoon_cache runs, so no cache is ever registered.
  EXPECT_EQ(o.app()->zoek<IcoonCache>(), nullptr);
}

}  // namespace
}  // namespace torvel
