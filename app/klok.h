#pragma once

// The application clock: the wall clock plus an offset learned from the sync service, with jumps
// of the wall clock cancelled while the device belongs to a group. Every rule of the core gets its
// "now" from here. Thread-safe, and read without the state lock: the previous reading has a small
// lock of its own, the offset and the flags are atomics.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace torvel {

class Klok {
 public:
  // Sources in milliseconds: the wall clock since the Unix epoch, and a monotonic tick that keeps
  // counting while the computer sleeps. Injectable so tests can move the wall clock.
  using Bron = std::function<std::int64_t()>;
  Klok();
  Klok(Bron wand, Bron tik);
  Klok(const Klok&) = delete;
  Klok& operator=(const Klok&) = delete;

  // The application time in ms since the Unix epoch.
  std::int64_t nu();

  std::int64_t verschil() const { return verschil_.load(); }
  void zet_verschil(std::int64_t ms) { verschil_.store(ms); }

  // On exactly while the device is in a group; switching it off also drops the offset.
  void zet_gekoppeld(bool gekoppeld);

  // Reads and clears the flag that a jump was cancelled (the heartbeat asks the service for the
  // time then).
  bool neem_sprong() { return sprong_.exchange(false); }

 private:
  Bron wand_;
  Bron tik_;
  std::mutex mutex_;
  std::optional<std::pair<std::int64_t, std::int64_t>> vorige_;  // guarded by mutex_
  std::atomic<std::int64_t> verschil_{0};
  std::atomic<bool> correctie_{false};
  std::atomic<bool> sprong_{false};
};

// The process's one clock, and its reading.
Klok& app_klok();
std::int64_t tijd_nu();

// The offset after a time measurement against the service: `verzonden` and `ontvangen` are plain
// wall-clock readings around the request, `dienst_nu` the service's time, `opgeslagen` the offset
// kept so far. None when the measurement is unusable (round trip negative or over 4000 ms, or no
// service time); the caller then keeps the offset it has.
std::optional<std::int64_t> nieuw_klokverschil(std::int64_t verzonden, std::int64_t ontvangen, std::int64_t dienst_nu,
                                               std::int64_t opgeslagen);

}  // namespace torvel
