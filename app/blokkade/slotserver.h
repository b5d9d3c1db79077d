#pragma once

// The lock-page server: a small HTTP server on 127.0.0.1 that serves the lock page a redirected
// browser tab shows, its font, and two JSON calls: GET /api/slot tells the page what to show, and
// POST /api/actie carries the user's choice. Logs under "torvel_lib::slotserver".
//
// Threads: one accept thread "torvel-slotpagina" runs every connection's input and output and
// answers every GET itself; four workers "torvel-slotpagina-werker-{0..3}" take the actions from
// a queue of 16. The accept thread never waits for a worker: a full queue answers 503.
//
// Every connection has one read deadline for its whole request and a cap on its head and body,
// and is closed after its one answer: a client that only trickles holds neither the page nor a
// worker, and a body left unread is never taken for a request. An action whose body has not all
// come by the deadline is answered 400 {"fout":"lichaam"}. At most Opties::verbindingen are open
// at once: a new one beyond closes the oldest, so a flood of connections holds few descriptors. The query strings and bodies
// carry the lock secret and are never logged.
//
// The lock page embeds the lock secret so that it can call the API; any process on this computer
// that fetches the page can read it. The secret only lets the caller do what the page's buttons do.
//
// Rules for callers: the server holds the App weakly; it takes the state lock itself, briefly,
// and never while it waits for the network.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/schil/app.h"

namespace torvel {

inline constexpr std::uint16_t kSlotPoort = 47113;

class SlotServer {
 public:
  struct Opties {
    std::uint16_t poort = kSlotPoort;  // another free port when this one cannot be had; 0: free
    std::chrono::milliseconds leestijd{2'000};     // to read one whole request
    std::chrono::milliseconds schrijftijd{5'000};  // to send one answer
    std::size_t werkers = 4;
    std::size_t rij = 16;  // actions waiting for a worker
    // Connections open at once: for each one beyond, the oldest is closed. The descriptors of a
    // flood stay few, so the program's own files can always be opened.
    std::size_t verbindingen = 64;
    // Tests: runs on the worker before it handles each action, so a test can hold the workers.
    std::function<void()> voor_actie;
    // Tests: runs on the accept thread after an action was queued, with the number waiting.
    std::function<void(std::size_t)> in_rij;
  };

  // Binds and starts the threads. `geheim` is the lock secret (empty while unset: the API then
  // refuses every call). Null, with the error logged, when the server cannot start.
  static std::shared_ptr<SlotServer> start(std::weak_ptr<schil::App> app, std::string geheim, Opties opties);

  // Stops serving and ends the threads.
  ~SlotServer();
  SlotServer(const SlotServer&) = delete;
  SlotServer& operator=(const SlotServer&) = delete;

  std::uint16_t poort() const;

  struct Binnen;

 private:
  explicit SlotServer(std::shared_ptr<Binnen> binnen);

  std::shared_ptr<Binnen> binnen_;
  std::vector<std::thread> draden_;
};

// The set-up step: starts the server with the lock secret of this run and keeps it as managed
// state of the App. The port, or 0 when the server did not start.
std::uint16_t start_slotpagina(const std::shared_ptr<schil::App>& app);

// The lock page as served: the secret in place of its placeholder.
std::string slotpagina_html(std::string_view geheim);

}  // namespace torvel
