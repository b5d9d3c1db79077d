#pragma once

// Threads of the program. No exception ever leaves a thread body: `start_draad` wraps the body in
// a top-level catch that logs the failure at error level and lets the thread end.

#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace torvel {

// Names the calling thread (the system keeps the first 15 bytes).
void noem_draad(std::string_view naam);

// Runs `werk`, logging any exception that leaves it [torvel_lib]; returns whether it ended normally.
bool zonder_uitzondering(std::string_view naam, const std::function<void()>& werk);

// One pass of a long-lived loop under the phase name `fase`: an exception ends only this pass and
// is logged at error level, followed by "{fase}: deze slag is afgebroken; de lus loopt door"
// [torvel_lib::hartslag]; the caller's loop goes on. Returns whether the pass ended normally.
bool vang_paniek(std::string_view fase, const std::function<void()>& werk);

// Starts a named thread that runs `werk` under zonder_uitzondering. When the system cannot create
// the thread, `fout` says why and the returned thread is not joinable.
std::thread start_draad(std::string naam, std::function<void()> werk, std::error_code& fout);

// Starts a short-lived unnamed thread for `werk` and lets it run on its own. When the system cannot
// create it, a warning "{wat} kon niet starten: {reason}" is logged under `doel` and `werk` is
// dropped; returns whether it started.
bool start_losse_draad(std::string_view doel, std::string_view wat, std::function<void()> werk);

}  // namespace torvel
