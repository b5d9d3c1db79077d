#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/schil/geheugen.h"
#include "platform/schil/melder.h"
#include "platform/schil/testhulp.h"

namespace torvel::schil {
namespace {

using namespace std::chrono_literals;

struct Net {
  int n = 0;
};
struct Werk {
  std::string naam;
};

TEST(App, BeheerdeStaatOpType) {
  auto schil = maak_geheugen_schil();
  App& app = *schil.app;
  EXPECT_EQ(app.zoek<Net>(), nullptr);
  auto net = std::make_shared<Net>();
  EXPECT_TRUE(app.beheer(net));
  EXPECT_TRUE(app.beheer(std::make_shared<Werk>(Werk{"eerste"})));
  // A second value of a type is dropped; the first stays.
  EXPECT_FALSE(app.beheer(std::make_shared<Werk>(Werk{"tweede"})));
  EXPECT_FALSE(app.beheer(std::shared_ptr<Net>()));
  EXPECT_EQ(app.zoek<Net>(), net);
  EXPECT_EQ(app.zoek<Werk>()->naam, "eerste");
}

TEST(App, GeheugenschilSluitAlleenAfAlsHetProgrammaHetVraagt) {
  auto schil = maak_geheugen_schil();
  App& app = *schil.app;
  std::vector<std::optional<int>> verzoeken;
  auto handler = [&](LusGebeurtenis& g) {
    if (g.soort != LusGebeurtenis::Soort::afsluitverzoek) return;
    verzoeken.push_back(g.code);
    if (!g.code) g.voorkom();
  };
  VensterInstellingen in;
  in.zichtbaar = false;
  ASSERT_TRUE(app.vensters().maak("schild", in).gelukt());
  ASSERT_TRUE(app.vensters().sluit("schild").gelukt());
  EXPECT_EQ(schil.lus.verwerk(handler), std::nullopt);  // the last window went: prevented

  app.lus().sluit_af(0);
  EXPECT_EQ(schil.lus.verwerk(handler), (LusEinde{0, false}));
  EXPECT_EQ(verzoeken, (std::vector<std::optional<int>>{std::nullopt, 0}));
  EXPECT_EQ(schil.journaal->regels_van("lus.vraag_afsluiten").size(), 1u);
  EXPECT_EQ(schil.journaal->regels_van("lus.sluit_af"), std::vector<std::string>{"lus.sluit_af 0"});
}

TEST(App, GeheugenschilNoteertMeldingenEnMeestarten) {
  auto schil = maak_geheugen_schil({.meestarten_aan = false});
  App& app = *schil.app;
  ASSERT_TRUE(app.meldingen().toon("Ronde klaar", "Haal je beloning op").gelukt());
  schil.journaal->faal_bij("melding.toon", "geen meldingen");
  EXPECT_EQ(app.meldingen().toon("a", "b").fout().tekst, "geen meldingen");
  EXPECT_EQ(schil.meldingen.getoond(),
            (std::vector<GetoondeMelding>{{"Ronde klaar", "Haal je beloning op"}}));

  EXPECT_FALSE(app.meestarten().is_aan().waarde());
  ASSERT_TRUE(app.meestarten().zet_aan().gelukt());
  EXPECT_TRUE(app.meestarten().is_aan().waarde());
  schil.journaal->faal_bij("meestarten.zet_uit", "geweigerd");
  EXPECT_FALSE(app.meestarten().zet_uit().gelukt());
  EXPECT_TRUE(app.meestarten().is_aan().waarde());
  EXPECT_EQ(schil.journaal->regels_van("melding.toon"),
            (std::vector<std::string>{"melding.toon Ronde klaar|Haal je beloning op",
                                      "melding.toon a|b"}));
}

struct Merker {
  std::atomic<bool>* weg;
  ~Merker() { *weg = true; }
};

Taak<void> houd_vast([[maybe_unused]] std::shared_ptr<App> app) {
  co_await slaap(std::chrono::milliseconds(1));
}

TEST(App, EenTaakMagDeLaatsteVerwijzingNaarDeAppHouden) {
  std::atomic<bool> weg = false;
  {
    auto schil = maak_geheugen_schil();
    schil.app->beheer(std::make_shared<Merker>(&weg));
    schil.app->taken().start("laatste", houd_vast(schil.app));
  }
  // The App ends on a runtime thread, when that task's frame goes.
  EXPECT_TRUE(wacht_tot([&] { return weg.load(); }));
}

Taak<void> wacht_en_neem(Melder& melder, std::mutex& staat, std::atomic<int>& teller) {
  co_await melder.wacht();
  std::lock_guard lock(staat);
  ++teller;
}

// `gezien` is read by the caller before the task starts: a task that read it itself could miss a
// change made before it first ran.
Taak<void> volg_en_neem(Wacht<int>& wacht, std::uint64_t gezien, std::mutex& staat, std::atomic<int>& teller) {
  co_await wacht.volgende(gezien);
  std::lock_guard lock(staat);
  ++teller;
}

// The publish step calls the shell while it holds the state lock, and the loop thread may want
// that same lock at the same moment (a tray refresh, a window handler). Every such call must only
// enqueue; a call that waited for the loop, or ran a callback in place, would hang here.
TEST(App, SchilAanroepenOnderHetStaatslotWachtenNooitOpDeLus) {
  auto schil = maak_geheugen_schil({.taken = {2, 1}});
  App& app = *schil.app;
  std::mutex staat;
  std::atomic<int> afgehandeld = 0;
  auto neem_staat = [&] {
    std::lock_guard lock(staat);
    ++afgehandeld;
  };

  VensterInstellingen in;
  in.zichtbaar = false;
  ASSERT_TRUE(app.vensters().maak("hoofd", in).gelukt());
  ASSERT_TRUE(app.vensters().maak("mini", in).gelukt());
  app.vensters().abonneer([&](const Uitzending&) { neem_staat(); });
  app.vensters().voeg_handler_toe([&](VensterGebeurtenis& g) {
    neem_staat();
    g.voorkom();
  });
  BladInstellingen blad;
  blad.bij_menu = [&](const std::string&) { neem_staat(); };
  blad.bij_icoon = [&](const IcoonGebeurtenis&) { neem_staat(); };
  ASSERT_TRUE(app.blad().maak(std::move(blad)).gelukt());
  ASSERT_TRUE(app.blad().zet_menu(Menu{{{"open", "Open Torvel"}}}).gelukt());
  const Sneltoets toets{true, true, false, false, 'F'};
  app.sneltoetsen().zet_handler([&](const Sneltoets&, ToetsStand) { neem_staat(); });
  ASSERT_TRUE(app.sneltoetsen().registreer(toets).gelukt());
  Melder melder;
  Wacht<int> wacht(0);
  std::atomic<int> taken_klaar = 0;
  app.taken().start("sync", wacht_en_neem(melder, staat, taken_klaar));
  app.taken().start("live", volg_en_neem(wacht, wacht.lees().versie, staat, taken_klaar));

  std::promise<LusEinde> einde;
  std::thread hoofd([&] { einde.set_value(schil.lus.draai({})); });

  std::atomic<bool> lus_wil_slot = false;
  std::unique_lock slot(staat);
  ASSERT_TRUE(app.lus().op_hoofddraad([&] {
    lus_wil_slot = true;
    neem_staat();
  }));
  while (!lus_wil_slot) std::this_thread::sleep_for(1ms);

  // With the state lock held, while the loop thread waits for it.
  auto aanroepen = std::async(std::launch::async, [&] {
    (void)app.vensters().stuur_alle("beeld", "{}");
    (void)app.vensters().stuur("hoofd", "open", "null");
    (void)app.vensters().sluit("hoofd");
    (void)app.vensters().toon("mini");
    (void)app.vensters().is_zichtbaar("mini");
    (void)app.vensters().zet_taakbalk_voortgang("hoofd", {VoortgangStatus::normaal, 3});
    (void)app.blad().zet_tooltip("Torvel · nog 24 min");
    (void)schil.blad.klik_menu("open");
    (void)schil.blad.klik_icoon({});
    (void)schil.sneltoetsen.druk(toets);
    (void)app.meldingen().toon("titel", "tekst");
    (void)app.lus().op_hoofddraad(neem_staat);
    (void)app.zoek<Net>();
    melder.meld();
    wacht.zet(1);
  });
  if (aanroepen.wait_for(60s) != std::future_status::ready) {
    std::fprintf(stderr, "een schilaanroep wacht op de lus: vastgelopen\n");
    std::abort();
  }
  aanroepen.get();
  // Nothing ran in place: everything waits for the lock.
  EXPECT_EQ(afgehandeld.load(), 0);
  EXPECT_EQ(taken_klaar.load(), 0);
  slot.unlock();

  // loop work, 2 events, close request, menu, icon, shortcut press and release, queued work
  EXPECT_TRUE(wacht_tot([&] { return afgehandeld.load() >= 9 && taken_klaar.load() == 2; }));
  app.lus().sluit_af(0);
  EXPECT_EQ(einde.get_future().get(), (LusEinde{0, false}));
  hoofd.join();
  EXPECT_EQ(afgehandeld.load(), 9);
}

}  // namespace
}  // namespace torvel::schil
