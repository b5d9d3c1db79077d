#pragma once

// The two helper roles of the executable. Both read their standard input to the end, act on its
// last line and end; they open no window, take no single-instance lock and write their few log
// lines only to `torvel.log` in the folder given by `--logboek=` (no such argument: no log).
//
// - The watchdog (`--waakhond`) is started by the running program with a pipe on its standard
//   input. When that input ends without the last line "stop", the program is gone, and the
//   watchdog brings it back once, after a back-off that grows when it keeps disappearing.
// - The update hand-over (`--aflossing`) starts the program again when the last line is "ga".

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "app/proces.h"

namespace torvel {

// What the helper roles need from the world, injectable for tests.
struct HulpOmgeving {
  std::function<std::int64_t()> nu;  // wall clock, ms since the epoch
  std::function<void(std::chrono::milliseconds)> slaap;
  std::function<std::error_code(const Argumenten&)> start;  // start the program with these arguments
};
HulpOmgeving echte_hulp_omgeving();

// The last line of `invoer` until it ends, with white space trimmed at both ends. A line ends at a
// line feed (one carriage return before it is dropped); text after the last line feed counts as a line.
// Reading stops at a read error, at a line that is not valid UTF-8 or at a line longer than
// 64 KiB: the last line is then the one before it. Empty when there was no line.
std::string lees_laatste_regel(int invoer);

// The attempt number of the next restart after `vorige`, at wall-clock time `nu`: 1 unless the
// previous restart was less than 600,001 ms ago (a time in the future counts as just now).
std::uint32_t volgende_poging(Herstart vorige, std::int64_t nu);

// Appends one INFO line to `torvel.log` in `map` (the current directory when `map` is empty).
// A file that cannot be written is ignored.
void schrijf_vroege_logregel(const std::string& map, std::string_view bericht);

void waakhond_rol(const Argumenten& argumenten, int invoer, const HulpOmgeving& omgeving);
void aflossing_rol(const Argumenten& argumenten, int invoer, const HulpOmgeving& omgeving);

}  // namespace torvel
