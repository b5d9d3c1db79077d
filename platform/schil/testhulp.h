#pragma once

// Small helpers for tests of code that runs on the shell's threads. Header-only; tests only.

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/schil/log.h"

namespace torvel::schil {

// Polls until `klaar` holds, at most a minute. Only a guard against a hang: a test never depends
// on how fast something happens.
template <typename F>
bool wacht_tot(F klaar) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 60'000; ++i) {
    if (klaar()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return klaar();
}

// Catches the shell's log lines (their messages) while it lives.
class Logvanger {
 public:
  Logvanger() {
    zet_loghaak([this](LogNiveau, std::string_view, std::string_view bericht) {
      std::lock_guard lock(mutex_);
      regels_.emplace_back(bericht);
    });
  }
  ~Logvanger() { zet_loghaak({}); }
  Logvanger(const Logvanger&) = delete;
  Logvanger& operator=(const Logvanger&) = delete;

  std::vector<std::string> regels() const {
    std::lock_guard lock(mutex_);
    return regels_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> regels_;
};

}  // namespace torvel::schil
