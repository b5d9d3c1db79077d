#pragma once

// Notifications on Linux: every notification is recorded, and shown with notify-send when the
// session has a message bus (DBUS_SESSION_BUS_ADDRESS set); without one it is only logged.
//
// toon only enqueues: one worker thread "torvel-melding" starts notify-send from an argv array
// (posix_spawnp, never a shell) and waits for it, so no zombie stays behind and a slow desktop
// never holds up the caller. At most a few notifications wait; more are refused.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/schil/meldingen.h"

namespace torvel::schil {

// Starts a program from argv (argv[0] looked up in PATH), with standard input, output and error
// on /dev/null and no other file of this process, and waits for it. Gives its exit status (128 +
// the signal when a signal ended it), or the failure to start it.
using Starter = std::function<Resultaat<int>(const std::vector<std::string>& argv)>;

Resultaat<int> start_en_wacht(const std::vector<std::string>& argv);

// DBUS_SESSION_BUS_ADDRESS is set and not empty.
bool heeft_sessiebus();

// The argv that shows one notification. Everything after "--" is text, so a title that starts
// with '-' is no option; an empty title becomes "Torvel", as notify-send needs one.
std::vector<std::string> notify_send_argv(std::string_view titel, std::string_view tekst);

class NotifyMeldingen final : public Meldingen {
 public:
  struct Opties {
    bool sessiebus = heeft_sessiebus();
    Starter starter = start_en_wacht;
    std::size_t max_wachtend = 16;
  };

  explicit NotifyMeldingen(Opties opties);
  // Waits for the notification being shown, drops those still waiting.
  ~NotifyMeldingen();
  NotifyMeldingen(const NotifyMeldingen&) = delete;
  NotifyMeldingen& operator=(const NotifyMeldingen&) = delete;

  Gelukt toon(const std::string& titel, const std::string& tekst) override;

  // The last notifications asked for (at most 100), shown or not.
  std::vector<GetoondeMelding> getoond() const;

 private:
  void werk();

  const Opties opties_;
  mutable std::mutex mutex_;
  std::condition_variable wakker_;
  std::deque<std::vector<std::string>> wachtend_;  // guarded by mutex_
  std::deque<GetoondeMelding> getoond_;            // guarded by mutex_
  bool stoppen_ = false;                           // guarded by mutex_
  std::thread werker_;                             // last: starts after the rest is built
};

}  // namespace torvel::schil
