#pragma once

// The supervisor of the device sync's long-lived tasks: it starts the inner task, and when that
// ends by an exception (or is cancelled) it logs one error line and starts a fresh inner task after
// a pause, without end. A task that ends normally ends its supervisor too.
//
// The supervisor touches no shared state; each inner task is made anew from the App handle, so a
// restart begins from nothing.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/schil/app.h"
#include "platform/schil/taak.h"

namespace torvel {

using InnerTaak = std::function<schil::Taak<void>(std::shared_ptr<schil::App>)>;

inline constexpr std::chrono::milliseconds kHerstartPauze{10'000};

schil::Taak<void> bewaak_taak(std::string naam, std::shared_ptr<schil::App> app, InnerTaak maak,
                              std::chrono::milliseconds pauze = kHerstartPauze);

// Starts bewaak_taak as a detached task on the App's runtime.
void start_bewaakt(const std::shared_ptr<schil::App>& app, std::string naam, InnerTaak maak,
                   std::chrono::milliseconds pauze = kHerstartPauze);

}  // namespace torvel
