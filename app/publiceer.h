#pragma once

// The publish step: the one place where a change of the shared state leaves the state. It runs at
// the end of every write through Gedeeld::schrijf, with the state lock held, and only enqueues
// work for the shell: events to the windows, toasts, the tray view for the main thread, the
// start-at-login thread and the sync wake-up. Each output is compared with the last one and only
// a difference goes out.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/gedeeld.h"
#include "app/sync/net.h"
#include "platform/schil/app.h"
#include "platform/schil/melder.h"

namespace torvel {

// The tray view computed by every publish.
struct Bladteksten {
  std::string status;
  std::string knop;               // empty while a round burns
  std::uint8_t knopSoort = 0;     // 0 light the flame, 1 collect the reward, 2 nothing (disabled)
  std::optional<std::string> titel;  // "m:ss" left of a burning round, when wanted
  std::string tooltip;
  std::optional<std::string> bijwerken;  // the update item's label
  std::optional<std::string> stop;       // why stopping must wait
  bool brandt = false;
  friend bool operator==(const Bladteksten&, const Bladteksten&) = default;
};

Bladteksten bereken_bladteksten(const Toestand& toestand, Tijd nu);

// The tray record, managed state of the shell. `laatste` (under its own lock, taken only under the
// state lock) is the last view handed to the main thread. `ververs` applies a view on the main
// thread: the tray sets it when it is built.
struct BladRecord {
  using Ververs = std::function<void(const std::shared_ptr<schil::App>&, const Bladteksten& nieuw,
                                     const std::optional<Bladteksten>& vorig)>;
  std::mutex mutex;
  std::optional<Bladteksten> laatste;  // guarded by mutex
  Ververs ververs;                     // set once before the record is registered
};

// Sends the event "bericht" {tekst, stijl} to all windows. Never fails.
void toon_bericht(schil::App& app, std::string_view tekst, Stijl stijl);
// Shows a toast; a failure is logged as a warning.
void toon_melding(schil::App& app, const std::string& titel, const std::string& tekst);
// One notification of the sync-now signal, when the sync client is registered.
void wek_sync(schil::App& app);

// The publish step. The protection of the state file's secrets and the shared state are found as
// managed state of `app`.
void publiceer(const std::shared_ptr<schil::App>& app, Toestand& toestand, Tijd nu);

// Connects the publish step to the shared state: every write through `gedeeld` publishes to `app`.
// Holds the app weakly, so the state does not keep the shell alive.
void verbind_publiceer(Gedeeld& gedeeld, const std::shared_ptr<schil::App>& app);

}  // namespace torvel
