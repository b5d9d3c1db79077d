#pragma once

// The event loop both the in-memory and the Linux shell run: a queue of work for the main
// thread, exit requests and restart. draai runs it on the calling thread until an exit request
// is let through; verwerk runs what is queued right now, so tests can step it without a thread.
//
// With a Journaal the exit calls are written to it ("lus.sluit_af 0", "lus.herstart",
// "lus.vraag_afsluiten"); the queued work is not, it shows in what it does.
//
// Thread-safe. The queue mutex is a leaf: nothing is called while it is held. Work and the
// handler run with no lock of the loop held, and an exception from either is logged and the loop
// goes on: none escapes the loop.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/schil/journaal.h"
#include "platform/schil/lus.h"

namespace torvel::schil {

struct LusEinde {
  int code = 0;
  bool herstart = false;
  friend bool operator==(const LusEinde&, const LusEinde&) = default;
};

class GebeurtenisLus final : public Lus {
 public:
  explicit GebeurtenisLus(std::shared_ptr<Journaal> journaal = nullptr);
  GebeurtenisLus(const GebeurtenisLus&) = delete;
  GebeurtenisLus& operator=(const GebeurtenisLus&) = delete;

  bool op_hoofddraad(std::function<void()> werk) override;
  void sluit_af(int code) override;
  void herstart() override;
  bool is_hoofddraad() const override;

  // What the framework does when the user or the system asks the program to quit: an exit
  // request without a code.
  void vraag_afsluiten();

  // Makes the calling thread the loop thread and runs until an exit request is let through.
  // Whatever is still queued then is dropped. On an ended loop it returns the same end at once.
  LusEinde draai(const LusHandler& handler);

  // Runs, on the calling thread, everything queued until the queue is empty (work queued by that
  // work included). Returns the end when an exit request was let through.
  std::optional<LusEinde> verwerk(const LusHandler& handler);

  bool is_geeindigd() const;

 private:
  struct Klus {
    std::function<void()> werk;  // empty for an exit request
    std::optional<int> code;
    bool herstart = false;
  };

  bool zet_in_rij(Klus klus);
  // Runs one item; returns the end when it was an exit request that went through.
  std::optional<LusEinde> voer_uit(Klus& klus, const LusHandler& handler);

  const std::shared_ptr<Journaal> journaal_;
  mutable std::mutex mutex_;
  std::condition_variable wakker_;
  std::deque<Klus> rij_;    // guarded by mutex_
  bool geeindigd_ = false;  // guarded by mutex_
  LusEinde einde_;          // guarded by mutex_; valid once geeindigd_
  std::atomic<std::thread::id> draad_{};
};

}  // namespace torvel::schil
