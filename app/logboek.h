#pragma once

// The one process-wide logger.
//
// Every kept line goes whole to standard error and is appended to the log file. Errors and
// warnings are kept from everybody, information lines only when their target begins with
// "torvel"; debug and trace lines are never produced. Until `installeer_logboek` runs nothing is
// kept at all, so lines logged during the earliest start are dropped.
//
// Thread-safe: any thread may log at any time. Only the file append is serialised, so each line
// reaches the file whole.
//
// Rules for callers:
// - Secrets (the group token, the lock secret) are never part of a message.
// - Text that comes from outside the program (the page, the network, another process) goes into a
//   message as `Extern{tekst}`: its control characters are escaped, so one call can never forge a
//   second log line.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kern/zone.h"

namespace torvel {

enum class Niveau : int { fout = 1, waarschuwing = 2, info = 3, debug = 4, spoor = 5 };

inline constexpr std::uintmax_t kLogGrens = 524'288;  // a larger file is emptied at start
// While the program runs, a file that would grow past this starts over, with a line that says so;
// the file before is kept beside it (vorig_logbestand), replacing the one kept before, so the
// two hold at most twice this. Above kLogGrens, so a file kept at start is still appended to.
inline constexpr std::uintmax_t kLogGrensTijdensRun = 2 * kLogGrens;

// Where the file before the last start-over is kept: "torvel.vorig.log" beside "torvel.log".
std::filesystem::path vorig_logbestand(const std::filesystem::path& pad);

// How often the log started over during this run. A failure that goes on, logged once, is logged
// again when this changed since, so the file being written always tells of it.
std::uint64_t logboek_herbegonnen();

// Whether a line of this level and target is kept.
bool logboek_aan(Niveau niveau, std::string_view doel);

// Writes the line when it is kept.
void logboek_schrijf(Niveau niveau, std::string_view doel, std::string_view bericht);

// The whole line as written: stamp, blank, level padded to five, blank, message, line feed.
std::string log_regel(std::string_view stempel, Niveau niveau, std::string_view bericht);

// "%Y-%m-%d HH:MM:SS" in local time, of the computer's wall clock now or of `ms` since the epoch;
// local in the computer's zone (systeemzone.h) unless one is given.
std::string log_tijdstempel();
std::string log_tijdstempel_op(std::int64_t ms);
std::string log_tijdstempel_op(std::int64_t ms, const Zone& zone);

// Opens the log file for appending (emptied first when larger than kLogGrens), creating it and
// its folder when missing. Returns the descriptor, or -1 when the file cannot be opened.
int open_logbestand(const std::filesystem::path& pad);

// Appends one line of `niveau` to the log file at `pad` (created when missing, never through a
// link), apart from the program's own log: for a program that does not start or ends, to tell the
// user why in the log of the data folder, which the program that runs there writes too. Its
// folder is not made; a line that cannot be written is lost.
void voeg_logregel_toe(const std::filesystem::path& pad, Niveau niveau, std::string_view bericht);

// Makes `bestand` (a descriptor from open_logbestand, or -1 for standard error only) the log file
// and switches logging on. The logger owns the descriptor from then on. `pad`, the file's path,
// lets a start-over keep the file before; without it a start-over only empties the file.
void installeer_logboek(int bestand, std::filesystem::path pad = {});

// Installs the handler for uncaught exceptions: it logs the failure at error level and then runs
// the handling that was installed before it.
void installeer_paniek_haak();

// A text from outside the program, escaped when formatted: control characters, backslashes and
// invalid UTF-8 bytes become visible escapes.
struct Extern {
  std::string_view tekst;
};
std::string ontsnap_stuurtekens(std::string_view tekst);

template <typename... Args>
void log(Niveau niveau, std::string_view doel, fmt::format_string<Args...> patroon, Args&&... args) {
  if (!logboek_aan(niveau, doel)) return;
  logboek_schrijf(niveau, doel, fmt::format(patroon, std::forward<Args>(args)...));
}

template <typename... Args>
void log_info(std::string_view doel, fmt::format_string<Args...> patroon, Args&&... args) {
  log(Niveau::info, doel, patroon, std::forward<Args>(args)...);
}
template <typename... Args>
void log_waarschuwing(std::string_view doel, fmt::format_string<Args...> patroon, Args&&... args) {
  log(Niveau::waarschuwing, doel, patroon, std::forward<Args>(args)...);
}
template <typename... Args>
void log_fout(std::string_view doel, fmt::format_string<Args...> patroon, Args&&... args) {
  log(Niveau::fout, doel, patroon, std::forward<Args>(args)...);
}

}  // namespace torvel

template <>
struct fmt::formatter<torvel::Extern> : fmt::formatter<std::string_view> {
  auto format(const torvel::Extern& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(torvel::ontsnap_stuurtekens(e.tekst), ctx);
  }
};
