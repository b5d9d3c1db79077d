#pragma once

// Two ways for one part of the program to wake a task: the one-permit notifier Melder (the
// sync-now signal) and the watch Wacht<T> (a value with change notification, such as the current
// group token).
//
// Thread-safe. meld, zet and zet_als_anders never block and never resume a task inside the call:
// the woken task resumes later on a runtime thread. So they may be called with the state lock
// held. Their mutexes are leaves: nothing outside is called while they are held.

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/schil/taak.h"

namespace torvel::schil {

class Melder {
 public:
  Melder();
  Melder(const Melder&) = delete;
  Melder& operator=(const Melder&) = delete;

  // Gives one permit: one waiting task wakes, or else the next wacht ends at once. Permits do not
  // add up: several meld before a wait count as one.
  void meld();

  // Waits for the permit and uses it up. A cancelled wait uses up nothing.
  Taak<void> wacht();

 private:
  struct Binnen;
  std::shared_ptr<Binnen> binnen_;
};

namespace detail {

// The version count of a watch and the tasks waiting for it to move.
class Versieteller {
 public:
  Versieteller();
  std::uint64_t versie() const;
  // Counts one change and wakes every waiting task.
  void verhoog();
  // Ends as soon as the version differs from `gezien` (at once when it already does).
  Taak<void> wacht_na(std::uint64_t gezien);

 private:
  struct Binnen;
  std::shared_ptr<Binnen> binnen_;
};

}  // namespace detail

// A watched value. Readers remember the version they have seen and wait for a newer one; every
// waiter wakes on each change. A Wacht must outlive the tasks that wait on it.
template <typename T>
class Wacht {
 public:
  struct Stand {
    T waarde;
    std::uint64_t versie = 0;
  };

  explicit Wacht(T begin = T{}) : waarde_(std::move(begin)) {}
  Wacht(const Wacht&) = delete;
  Wacht& operator=(const Wacht&) = delete;

  Stand lees() const {
    std::lock_guard lock(mutex_);
    return Stand{waarde_, teller_.versie()};
  }

  // Sets the value; always counts as a change.
  void zet(T waarde) {
    std::lock_guard lock(mutex_);
    waarde_ = std::move(waarde);
    teller_.verhoog();
  }

  // Sets the value only when it differs; returns whether it did.
  bool zet_als_anders(T waarde) {
    std::lock_guard lock(mutex_);
    if (waarde_ == waarde) return false;
    waarde_ = std::move(waarde);
    teller_.verhoog();
    return true;
  }

  // Waits until the version differs from `gezien`, then gives the value with its version.
  Taak<Stand> volgende(std::uint64_t gezien) {
    co_await teller_.wacht_na(gezien);
    co_return lees();
  }

 private:
  mutable std::mutex mutex_;
  T waarde_;                     // guarded by mutex_
  detail::Versieteller teller_;  // changed under mutex_, so value and version go together
};

}  // namespace torvel::schil
