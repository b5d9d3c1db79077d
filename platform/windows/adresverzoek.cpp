#include "platform/windows/adresverzoek.h"

#include <exception>
#include <thread>

#include <pthread.h>

#include "platform/schil/log.h"

namespace torvel::windows {

void Antwoordplek::stuur(std::optional<std::string> antwoord) {
  {
    std::lock_guard slot(mutex_);
    if (antwoord_) return;
    antwoord_.emplace(std::move(antwoord));
  }
  cv_.notify_all();
}

std::optional<std::optional<std::string>> Antwoordplek::wacht(std::chrono::milliseconds duur) {
  std::unique_lock slot(mutex_);
  cv_.wait_for(slot, duur, [this] { return antwoord_.has_value(); });
  return antwoord_;
}

// The worker's request channel: unbounded, many senders, one receiver. It closes for the worker
// when the slot drops it, and for senders when the worker's thread has ended.
struct UiaVerzoeker::Kanaal {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<UiaVerzoek> rij;     // guarded by mutex
  bool zendersWeg = false;        // guarded by mutex
  bool ontvangerWeg = false;      // guarded by mutex

  // The request back when nobody receives any more.
  std::optional<UiaVerzoek> stuur(UiaVerzoek verzoek) {
    {
      std::lock_guard slot(mutex);
      if (ontvangerWeg) return verzoek;
      rij.push_back(std::move(verzoek));
    }
    cv.notify_one();
    return std::nullopt;
  }
  std::optional<UiaVerzoek> ontvang() {
    std::unique_lock slot(mutex);
    cv.wait(slot, [this] { return !rij.empty() || zendersWeg; });
    if (rij.empty()) return std::nullopt;
    UiaVerzoek verzoek = std::move(rij.front());
    rij.pop_front();
    return verzoek;
  }
  void sluit_zenders() {
    {
      std::lock_guard slot(mutex);
      zendersWeg = true;
    }
    cv.notify_all();
  }
  void sluit_ontvanger() {
    std::lock_guard slot(mutex);
    ontvangerWeg = true;
    rij.clear();
  }
};

std::optional<std::string> uia_behandel(const UiaVerzoek& verzoek) {
  // The address bar is not driven yet: a read finds no address, a redirect does not arrive.
  if (std::holds_alternative<Lees>(verzoek)) return std::nullopt;
  return std::string("de browser reageert niet");
}

UiaVerzoeker::UiaVerzoeker(UiaBehandelaar behandelaar)
    : fabriek_{[behandelaar = std::move(behandelaar)] { return behandelaar; }} {}

UiaVerzoeker::UiaVerzoeker(UiaWerkerFabriek fabriek) : fabriek_(std::move(fabriek)) {}

UiaVerzoeker::~UiaVerzoeker() {
  std::lock_guard slot(plekMutex_);
  if (plek_) plek_->kanaal->sluit_zenders();
}

std::optional<UiaVerzoeker::Werker> UiaVerzoeker::start_werker() {
  Werker werker{std::make_shared<Kanaal>(), std::make_shared<std::atomic<bool>>(false)};
  try {
    std::thread draad([kanaal = werker.kanaal, klaar = werker.klaar, bezig = bezig_, fabriek = fabriek_] {
      pthread_setname_np(pthread_self(), "torvel-uia");
      try {
        const UiaBehandelaar behandel = fabriek.maak();
        while (auto verzoek = kanaal->ontvang()) {
          auto antwoord = behandel(*verzoek);
          bezig->store(false, std::memory_order_release);
          std::visit([&](const auto& v) { v.antwoord->stuur(std::move(antwoord)); }, *verzoek);
        }
      } catch (...) {
        // A failing request ends this worker (its state goes with it); the next request starts a
        // new one. The reason never holds an address.
        schil::log(schil::LogNiveau::fout, "torvel_platform::windows::uia",
                   "de adreswerker stopte: " + schil::uitleg(std::current_exception()));
      }
      kanaal->sluit_ontvanger();
      klaar->store(true, std::memory_order_release);
    });
    draad.detach();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  ++gestart_;
  return werker;
}

std::optional<std::optional<std::string>> UiaVerzoeker::stuur(UiaVerzoek verzoek,
                                                             const std::shared_ptr<Antwoordplek>& antwoord,
                                                             std::chrono::milliseconds wachttijd) {
  std::lock_guard slot(plekMutex_);
  if (plek_ && plek_->klaar->load(std::memory_order_acquire)) {
    plek_->kanaal->sluit_zenders();
    plek_.reset();
    bezig_->store(false);
  }
  if (bezig_->exchange(true)) return std::nullopt;
  std::optional<UiaVerzoek> over = std::move(verzoek);
  for (int poging = 0; poging < 2 && over; ++poging) {
    if (!plek_) {
      plek_ = start_werker();
      if (!plek_) break;
    }
    over = plek_->kanaal->stuur(std::move(*over));
    if (over) {
      plek_->kanaal->sluit_zenders();
      plek_.reset();
    }
  }
  if (over || !plek_) {
    bezig_->store(false);
    return std::nullopt;
  }
  return antwoord->wacht(wachttijd);
}

AdresLezing UiaVerzoeker::adres_van_venster(std::string_view exe, Hwnd venster, std::uint32_t pid,
                                            std::uint8_t browser) {
  if (browser != static_cast<std::uint8_t>(BrowserSoort::chromium) &&
      browser != static_cast<std::uint8_t>(BrowserSoort::firefox)) {
    return NietTeBedienen{};
  }
  const BekendeBrowser* rij = bekende_browser(exe);
  if (rij != nullptr && !rij->adresbalk) return NietTeBedienen{};
  auto antwoord = std::make_shared<Antwoordplek>();
  const auto gelezen = stuur(Lees{antwoord, venster, pid, static_cast<BrowserSoort>(browser)}, antwoord,
                             std::chrono::seconds(1));
  if (gelezen && *gelezen) return Adres{**gelezen};
  return GeenAntwoord{};
}

UiaVerzoeker& uia_verzoeker() {
  // Never destroyed: its worker thread may outlive every static destructor.
  static auto* verzoeker = new UiaVerzoeker();
  return *verzoeker;
}

}  // namespace torvel::windows
