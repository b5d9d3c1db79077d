/*
 * Gives the guard a monotonic millisecond clock, a process-wide atomic liveness stamp starting at
 * 0, and a starter that starts nothing.
 */
#include "app/wachter.h"

#include <chrono>

namespace torvel {

std::uint64_t monotone_ms() {
  // The first call sets this epoch, which is why that call returns 0.
  static const auto begin = std::chrono::steady_clock::now();
  const auto verstreken = std::chrono::steady_clock::now() - begin;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(verstreken).count());
}

std::atomic<std::uint64_t>& wachter_levensteken() {
  static std::atomic<std::uint64_t> stempel{0};
  return stempel;
}

void start_wachter(const std::shared_ptr<schil::App>&) {}

}  // namespace torvel
