#pragma once

// The shell's one way out for log lines. The program's logger installs itself here with
// zet_loghaak; until then, and after zet_loghaak({}), lines go to standard error.
//
// Thread-safe. The hook is called on the logging thread with no shell lock held, so it may take
// its own locks, but it must not log through schil::log itself. A hook that throws loses that
// line; the exception never reaches the caller of log.

#include <cstdint>
#include <exception>
#include <functional>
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

// The target of the shell's own lines.
inline constexpr std::string_view kSchilDoel = "torvel::schil";

}  // namespace torvel::schil
