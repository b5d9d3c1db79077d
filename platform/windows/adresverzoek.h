#pragma once

// Requests to the one UI Automation worker thread "torvel-uia": read the address a browser window
// shows, or put an address into its bar. Calls into another process can hang, so they run on the
// worker and the guard only waits a bounded time for the answer.
//
// Protocol: one requester at a time holds the worker's slot for its whole exchange. A busy flag,
// set by the requester and cleared by the worker when it has finished a request (before it
// answers), keeps at most one request with the worker: while a timed-out request is still being
// worked on, every new request gets no answer at once instead of queueing behind a hung browser.
// A worker whose thread has ended is replaced by the next request. Threads are never joined.
//
// Each request carries a reply slot of capacity one, shared by requester and worker: the worker's
// answer never blocks, and an answer that comes after the requester stopped waiting is dropped
// with the slot, never written into freed memory.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/windows/bekende_browsers.h"
#include "platform/windows/vensterlijst.h"

namespace torvel::windows {

// A reply slot of capacity one.
class Antwoordplek {
 public:
  // Never blocks; a second answer is dropped.
  void stuur(std::optional<std::string> antwoord);
  // Waits until the answer is there or `duur` has passed; none when it did not come.
  std::optional<std::optional<std::string>> wacht(std::chrono::milliseconds duur);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<std::optional<std::string>> antwoord_;  // guarded by mutex_
};

// Read the address: the answer is the address, or none.
struct Lees {
  std::shared_ptr<Antwoordplek> antwoord;
  Hwnd venster = 0;
  std::uint32_t pid = 0;
  BrowserSoort soort = BrowserSoort::chromium;
};

// Put `adres` into the bar by `termijn` (monotonic ms): the answer is none on success, else a
// Dutch error text.
struct Verleg {
  std::shared_ptr<Antwoordplek> antwoord;
  std::string adres;
  std::uint64_t termijn = 0;
  Hwnd venster = 0;
  std::uint32_t pid = 0;
  BrowserSoort soort = BrowserSoort::chromium;
};

using UiaVerzoek = std::variant<Lees, Verleg>;

// What the worker does with one request; its result is sent back on the request's slot. May
// block or throw: a throw ends the worker thread, and the next request starts a new one.
using UiaBehandelaar = std::function<std::optional<std::string>(const UiaVerzoek&)>;

// Makes the handler of one new worker thread, on that thread: the handler may keep state that
// lives exactly as long as its worker (the automation object and the per-window memory).
struct UiaWerkerFabriek {
  std::function<UiaBehandelaar()> maak;
};

// A worker without automation: no address for a read, and a redirect fails with "de browser
// reageert niet".
std::optional<std::string> uia_behandel(const UiaVerzoek& verzoek);

// The answer of a read request.
struct Adres {
  std::string tekst;
  friend bool operator==(const Adres&, const Adres&) = default;
};
struct GeenAntwoord {
  friend bool operator==(const GeenAntwoord&, const GeenAntwoord&) = default;
};
struct NietTeBedienen {
  friend bool operator==(const NietTeBedienen&, const NietTeBedienen&) = default;
};
using AdresLezing = std::variant<Adres, GeenAntwoord, NietTeBedienen>;

class UiaVerzoeker {
 public:
  explicit UiaVerzoeker(UiaBehandelaar behandelaar = uia_behandel);
  explicit UiaVerzoeker(UiaWerkerFabriek fabriek);
  // Lets an idle worker end; one busy with a request ends when it is done.
  ~UiaVerzoeker();
  UiaVerzoeker(const UiaVerzoeker&) = delete;
  UiaVerzoeker& operator=(const UiaVerzoeker&) = delete;

  // Sends the request and waits at most `wachttijd` (from the moment it was sent) on `antwoord`,
  // the request's own slot. None: busy, no worker could be started, sending failed twice, or no
  // answer in time.
  std::optional<std::optional<std::string>> stuur(UiaVerzoek verzoek, const std::shared_ptr<Antwoordplek>& antwoord,
                                                  std::chrono::milliseconds wachttijd);

  // The window's address, waiting at most 1 s. `browser` is the known-browser kind of the window's
  // executable (255: none); only browsers whose bar this program drives are asked.
  AdresLezing adres_van_venster(std::string_view exe, Hwnd venster, std::uint32_t pid, std::uint8_t browser);

  // Worker threads started so far.
  std::uint32_t gestart() const { return gestart_.load(); }

 private:
  struct Kanaal;
  struct Werker {
    std::shared_ptr<Kanaal> kanaal;
    std::shared_ptr<std::atomic<bool>> klaar;  // the thread has ended
  };
  std::optional<Werker> start_werker();

  const UiaWerkerFabriek fabriek_;
  const std::shared_ptr<std::atomic<bool>> bezig_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<std::uint32_t> gestart_{0};
  std::mutex plekMutex_;            // held for a whole exchange
  std::optional<Werker> plek_;      // guarded by plekMutex_
};

// The program's one requester, made at the first use.
UiaVerzoeker& uia_verzoeker();

}  // namespace torvel::windows
