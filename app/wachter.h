#pragma once

// What the heartbeat needs of the guard: its liveness stamp and the way to start a new one.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/schil/app.h"

namespace torvel {

// Milliseconds since the first call (which returns 0) on the monotonic clock.
std::uint64_t monotone_ms();

// The guard's last sign of life in monotone_ms, never less than 1; 0 while no guard ever started.
// Written by the guard and start_wachter, read by the heartbeat.
std::atomic<std::uint64_t>& wachter_levensteken();

// Starts a new guard thread. The guard is not built yet, so this starts nothing.
void start_wachter(const std::shared_ptr<schil::App>& app);

}  // namespace torvel
