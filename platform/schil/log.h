#pragma once

// The shell's one way out for log lines. The program's logger installs itself here with
// zet_loghaak; until then, and after zet_loghaak({}), lines go to standard error.
//
// Thread-safe. The hook is called on the logging thread with no shell lock held, so it may take
// its own locks, but it must not log through schil::log itself. A hook that throws loses that
// line; the exception never reaches the caller of log.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace torvel::schil {

enum class LogNiveau : std::uint8_t { fout, waarschuwing, info };

using LogHaak =
    std::function<void(LogNiveau niveau, std::string_view doel, std::string_view bericht)>;

void zet_loghaak(LogHaak haak);

void log(LogNiveau niveau, std::string_view doel, std::string_view bericht);

// The text of a caught exception, for a log line ("onbekende fout" when it is no std::exception).
std::string uitleg(std::exception_ptr e);

// A text from outside the program (a page, the network) as it goes into a line: quoted, with
// control characters and invalid UTF-8 escaped, so that it can never forge a line of its own.
std::string van_buiten(std::string_view tekst);

// Keeps a flood of lines of one kind out of the log, for lines that a request from outside can
// cause (a wrong secret, a refused address): whoever sends the requests cannot fill the disk. The
// first line goes out; the next ones within a minute of it are only counted; the first one after
// that minute goes out again, with the count of those left out since the last one written, and
// opens the next minute. One Logrem per kind of line (a call site); the lines of one kind may
// differ in their details. Thread-safe.
class Logrem {
 public:
  using Klok = std::chrono::steady_clock;
  explicit Logrem(Klok::duration venster = std::chrono::minutes(1)) : venster_(venster) {}

  // The line to write for `bericht` at `nu`, or none while lines of this kind are held back.
  std::optional<std::string> laat_door(std::string_view bericht, Klok::time_point nu);
  // Logs `bericht` when laat_door lets it through now.
  void log(LogNiveau niveau, std::string_view doel, std::string_view bericht);

 private:
  const Klok::duration venster_;
  std::mutex mutex_;
  std::optional<Klok::time_point> laatste_;  // guarded by mutex_: when a line last went out
  std::uint64_t weggelaten_ = 0;              // guarded by mutex_: left out since then
};

// The target of the shell's own lines.
inline constexpr std::string_view kSchilDoel = "torvel::schil";

}  // namespace torvel::schil
