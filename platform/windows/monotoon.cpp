/*
 * Implements the clock on std::chrono::steady_clock, which never goes back, in whole milliseconds
 * since its epoch, and sleeps the current thread for real.
 */
#include "platform/windows/monotoon.h"

#include <chrono>
#include <thread>

namespace torvel::windows {

std::uint64_t SysteemMonotoon::ms() {
  const auto nu = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(nu).count());
}

void SysteemMonotoon::slaap(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace torvel::windows
