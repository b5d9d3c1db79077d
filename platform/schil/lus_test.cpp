/*
 * Tests the event loop through verwerk on the test thread or draai on a thread of its own. They
 * cover the order of work, exit requests the handler prevents or lets through, restart, failing
 * work and handlers, and which thread counts as the loop's.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/testhulp.h"

namespace torvel::schil {
namespace {

// Writes down every run event the way a test wants to read it back.
std::string beschrijf(const LusGebeurtenis& g) {
  std::string s = g.soort == LusGebeurtenis::Soort::afsluitverzoek ? "verzoek" : "afsluiten";
  s += g.code ? " code " + std::to_string(*g.code) : " zonder code";
  if (g.herstart) s += " herstart";
  return s;
}

TEST(Lus, WerkLooptOpVolgordeVanInRijZetten) {
  GebeurtenisLus lus;
  std::vector<int> volgorde;
  lus.op_hoofddraad([&] { volgorde.push_back(1); });
  lus.op_hoofddraad([&] {
    volgorde.push_back(2);
    // Queued from the loop itself: never inline, after what was already queued.
    lus.op_hoofddraad([&] { volgorde.push_back(4); });
    volgorde.push_back(21);
  });
  lus.op_hoofddraad([&] { volgorde.push_back(3); });
  EXPECT_EQ(lus.verwerk({}), std::nullopt);
  // Item 2 queues 4 behind 3, so 4 runs after 21 and 3, within the same verwerk call.
  EXPECT_EQ(volgorde, (std::vector<int>{1, 2, 21, 3, 4}));
}

TEST(Lus, ElkeProducentHoudtZijnVolgorde) {
  GebeurtenisLus lus;
  std::vector<std::pair<int, int>> gezien;
  std::vector<std::thread> producenten;
  for (int p = 0; p < 4; ++p) {
    producenten.emplace_back([&, p] {
      for (int i = 0; i < 200; ++i) lus.op_hoofddraad([&, p, i] { gezien.emplace_back(p, i); });
    });
  }
  std::promise<LusEinde> einde;
  std::thread hoofd([&] { einde.set_value(lus.draai({})); });
  for (auto& t : producenten) t.join();
  // Queued only after every producer joined, so all 800 items precede the exit request and run
  // before the loop ends.
  lus.sluit_af(0);
  EXPECT_EQ(einde.get_future().get(), (LusEinde{0, false}));
  hoofd.join();

  ASSERT_EQ(gezien.size(), 800u);
  std::vector<int> volgende(4, 0);
  // Only each producer's own order is checked; how the four interleave depends on scheduling.
  for (auto [p, i] : gezien) EXPECT_EQ(i, volgende[p]++) << "producent " << p;
}

TEST(Lus, AfsluitverzoekenVanBuitenWordenVoorkomen) {
  GebeurtenisLus lus;
  std::vector<std::string> gebeurtenissen;
  // The program's rule: prevent every exit request it did not make itself.
  auto handler = [&](LusGebeurtenis& g) {
    gebeurtenissen.push_back(beschrijf(g));
    if (g.soort == LusGebeurtenis::Soort::afsluitverzoek && !g.code) g.voorkom();
  };
  bool na_verzoek = false;
  // The exit request is queued ahead of the work, so the work only runs because the handler
  // prevented the request.
  lus.vraag_afsluiten();
  lus.op_hoofddraad([&] { na_verzoek = true; });
  EXPECT_EQ(lus.verwerk(handler), std::nullopt);
  EXPECT_TRUE(na_verzoek);
  EXPECT_FALSE(lus.is_geeindigd());

  bool na_afsluiten = false;
  lus.sluit_af(3);
  lus.op_hoofddraad([&] { na_afsluiten = true; });
  // The handler lets this request through since it has a code, and the end takes that code.
  EXPECT_EQ(lus.verwerk(handler), (LusEinde{3, false}));
  EXPECT_FALSE(na_afsluiten);  // dropped with the loop
  EXPECT_TRUE(lus.is_geeindigd());
  EXPECT_FALSE(lus.op_hoofddraad([] {}));
  EXPECT_EQ(gebeurtenissen, (std::vector<std::string>{"verzoek zonder code", "verzoek code 3",
                                                      "afsluiten code 3"}));
  // An ended loop stays ended.
  EXPECT_EQ(lus.draai(handler), (LusEinde{3, false}));
}

TEST(Lus, HerstartEindigtDeLusMetDeVraagOmOpnieuwTeStarten) {
  GebeurtenisLus lus;
  std::vector<std::string> gebeurtenissen;
  lus.herstart();
  // herstart queues code 0, so both events show "code 0" rather than "zonder code".
  EXPECT_EQ(lus.verwerk([&](LusGebeurtenis& g) { gebeurtenissen.push_back(beschrijf(g)); }),
            (LusEinde{0, true}));
  EXPECT_EQ(gebeurtenissen,
            (std::vector<std::string>{"verzoek code 0 herstart", "afsluiten code 0 herstart"}));
}

TEST(Lus, FalendWerkWordtGelogdEnDeLusLooptDoor) {
  Logvanger log;
  GebeurtenisLus lus;
  bool daarna = false;
  lus.op_hoofddraad([] { throw std::runtime_error("stuk"); });
  lus.op_hoofddraad([&] { daarna = true; });
  lus.sluit_af(0);
  // The handler throws at both events. That is logged twice and, since it never called voorkom,
  // the exit goes through.
  EXPECT_EQ(lus.verwerk([](LusGebeurtenis&) { throw 1; }), (LusEinde{0, false}));
  EXPECT_TRUE(daarna);
  EXPECT_EQ(log.regels(), (std::vector<std::string>{"werk op de hoofddraad faalde: stuk",
                                                    "de afsluithandler faalde: onbekende fout",
                                                    "de afsluithandler faalde: onbekende fout"}));
}

TEST(Lus, KentZijnEigenDraad) {
  GebeurtenisLus lus;
  std::promise<bool> op_lus;
  lus.op_hoofddraad([&] { op_lus.set_value(lus.is_hoofddraad()); });
  lus.sluit_af(0);
  // The work is queued before draai starts, and draai records its thread first, so the work sees
  // itself on the loop thread.
  std::thread hoofd([&] { (void)lus.draai({}); });
  EXPECT_TRUE(op_lus.get_future().get());
  hoofd.join();
  // The test thread never ran the loop, so it is not the loop thread, even after that thread has
  // ended.
  EXPECT_FALSE(lus.is_hoofddraad());
}

}  // namespace
}  // namespace torvel::schil
