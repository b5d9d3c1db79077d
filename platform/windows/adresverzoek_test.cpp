/*
 * Tests the requester against stub handlers. The cases cover which executables are never asked,
 * answers relayed by one shared worker, the default handler without automation, an immediate
 * refusal while a timed-out request is still with the worker, late answers that land in their own
 * slot or are dropped, and the replacement of a worker whose thread ended by a throw. Several
 * tests make the handler wait on a shared future, so a request stays with the worker until the
 * test fulfils the promise.
 */
#include "platform/windows/adresverzoek.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace torvel::windows {
namespace {

using namespace std::chrono_literals;

// Values passed as the `browser` argument of adres_van_venster for chrome.exe and firefox.exe.
constexpr std::uint8_t kChromium = 0;
constexpr std::uint8_t kFirefox = 2;

std::shared_ptr<Antwoordplek> plek() { return std::make_shared<Antwoordplek>(); }

// Window 0x10 and pid 7 are arbitrary: none of the handlers here look at them.
Lees lees(const std::shared_ptr<Antwoordplek>& antwoord) { return Lees{antwoord, 0x10, 7, BrowserSoort::chromium}; }

// Every call returns NietTeBedienen before anything is sent, so gestart() stays 0: no worker
// thread was ever started.
TEST(AdresVerzoek, BrowsersZonderBedienbareBalkWordenNietGevraagd) {
  UiaVerzoeker verzoeker([](const UiaVerzoek&) -> std::optional<std::string> { return "nooit"; });
  EXPECT_EQ(verzoeker.adres_van_venster("vivaldi.exe", 1, 2, kChromium), AdresLezing(NietTeBedienen{}));
  EXPECT_EQ(verzoeker.adres_van_venster("arc.exe", 1, 2, kChromium), AdresLezing(NietTeBedienen{}));
  EXPECT_EQ(verzoeker.adres_van_venster("spel.exe", 1, 2, 255), AdresLezing(NietTeBedienen{}));
  EXPECT_EQ(verzoeker.adres_van_venster("safari.exe", 1, 2, 1), AdresLezing(NietTeBedienen{}));
  EXPECT_EQ(verzoeker.gestart(), 0u);
  // The known-browser lookup does not find a capitalised executable name.
  EXPECT_EQ(bekende_browser("Chrome.exe"), nullptr);
}

// The handler tells the two requests apart only by the browser kind that adres_van_venster put
// into the Lees request.
TEST(AdresVerzoek, AntwoordenVanDeWerker) {
  UiaVerzoeker verzoeker([](const UiaVerzoek& v) -> std::optional<std::string> {
    const auto& l = std::get<Lees>(v);
    if (l.soort == BrowserSoort::firefox) return std::nullopt;  // e.g. the bar is being edited
    return "https://voorbeeld.nl/";
  });
  EXPECT_EQ(verzoeker.adres_van_venster("chrome.exe", 1, 2, kChromium), AdresLezing(Adres{"https://voorbeeld.nl/"}));
  EXPECT_EQ(verzoeker.adres_van_venster("firefox.exe", 1, 2, kFirefox), AdresLezing(GeenAntwoord{}));
  EXPECT_EQ(verzoeker.gestart(), 1u);  // one worker serves them all
}

// The default handler is uia_behandel: a read gives no address (GeenAntwoord), and a redirect
// answers with its fixed error text instead of timing out.
TEST(AdresVerzoek, DeWerkerVanNuLeestNogNietsEnVerlegtNiets) {
  UiaVerzoeker verzoeker;
  EXPECT_EQ(verzoeker.adres_van_venster("chrome.exe", 1, 2, kChromium), AdresLezing(GeenAntwoord{}));
  const auto antwoord = plek();
  EXPECT_EQ(verzoeker.stuur(Verleg{antwoord, "http://127.0.0.1:1/", 0, 1, 2, BrowserSoort::chromium}, antwoord, 5s),
            std::optional<std::optional<std::string>>(std::string("de browser reageert niet")));
}

// The first request times out while the handler is still blocked, so the busy flag stays set and
// the second request is refused at once, without waiting its 5 s.
TEST(AdresVerzoek, EenBezigeWerkerGeeftMeteenGeenAntwoord) {
  std::promise<void> los;
  auto wacht = los.get_future().share();
  UiaVerzoeker verzoeker([wacht](const UiaVerzoek&) -> std::optional<std::string> {
    wacht.wait();
    return "laat";
  });
  const auto eerste = plek();
  EXPECT_EQ(verzoeker.stuur(lees(eerste), eerste, 20ms), std::nullopt);  // held up: no answer in time

  const auto tweede = plek();
  EXPECT_EQ(verzoeker.stuur(lees(tweede), tweede, 5s), std::nullopt);  // busy: not sent, not queued
  EXPECT_EQ(verzoeker.gestart(), 1u);

  // The late answer lands in the first request's own slot, which is still alive through its owner.
  los.set_value();
  // Once released, the worker answers into the first slot, which the test still owns, and clears
  // the busy flag.
  EXPECT_EQ(eerste->wacht(10s), std::optional<std::optional<std::string>>(std::string("laat")));
  const auto derde = plek();
  // The future is already fulfilled, so the handler returns "laat" at once for this new request.
  EXPECT_EQ(verzoeker.stuur(lees(derde), derde, 10s), std::optional<std::optional<std::string>>(std::string("laat")));
  // The second slot never got an answer, because its request was never handed to the worker.
  EXPECT_EQ(tweede->wacht(0ms), std::nullopt);
}

// Same blocked handler, but the requester's shared_ptr is gone before the answer comes; only the
// worker's copy of the slot is left to receive it.
TEST(AdresVerzoek, EenLaatAntwoordZonderOntvangerWordtWeggegooid) {
  std::promise<void> los;
  auto wacht = los.get_future().share();
  UiaVerzoeker verzoeker([wacht](const UiaVerzoek&) -> std::optional<std::string> {
    wacht.wait();
    return "laat";
  });
  {
    const auto antwoord = plek();
    EXPECT_EQ(verzoeker.stuur(lees(antwoord), antwoord, 10ms), std::nullopt);
  }  // the requester's end is gone; the worker still holds the slot
  los.set_value();
  const auto volgende = plek();
  std::optional<std::optional<std::string>> uit;
  // Requests are refused while the old request is still being worked on, so the test retries with
  // a 1 ms pause, up to about 5 s in all.
  for (int i = 0; i < 5000 && !uit; ++i) {
    uit = verzoeker.stuur(lees(volgende), volgende, 10s);
    if (!uit) std::this_thread::sleep_for(1ms);  // until the worker has finished the old request
  }
  EXPECT_EQ(uit, std::optional<std::optional<std::string>>(std::string("laat")));
}

// The counter is atomic and captured by reference because the handler runs on worker threads. Call
// 0 throws and ends the first thread; every later call returns "weer".
TEST(AdresVerzoek, EenGestorvenWerkerWordtVervangen) {
  std::atomic<int> keer{0};
  UiaVerzoeker verzoeker([&keer](const UiaVerzoek&) -> std::optional<std::string> {
    if (keer++ == 0) throw std::runtime_error("kapot");
    return "weer";
  });
  const auto eerste = plek();
  EXPECT_EQ(verzoeker.stuur(lees(eerste), eerste, 20ms), std::nullopt);
  std::optional<std::optional<std::string>> uit;
  for (int i = 0; i < 5000 && !uit; ++i) {
    const auto antwoord = plek();
    uit = verzoeker.stuur(lees(antwoord), antwoord, 10s);
    if (!uit) std::this_thread::sleep_for(1ms);  // until the old thread has ended
  }
  EXPECT_EQ(uit, std::optional<std::optional<std::string>>(std::string("weer")));
  // Two threads: the one killed by the throw and its replacement.
  EXPECT_EQ(verzoeker.gestart(), 2u);
}

// The first answer is kept and the second dropped. wacht(0ms) returns at once because an answer is
// already stored.
TEST(Antwoordplek, EenTweedeAntwoordWordtGenegeerd) {
  Antwoordplek p;
  p.stuur("een");
  p.stuur("twee");
  EXPECT_EQ(p.wacht(0ms), std::optional<std::optional<std::string>>(std::string("een")));
}

}  // namespace
}  // namespace torvel::windows
