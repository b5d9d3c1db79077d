#pragma once

// How programs are named: the id of a program (the lower-case file name of its executable) and
// the cleaned name shown to the user. Pure; used by the app and browser searches and by the
// process records.

#include <optional>
#include <string>
#include <string_view>

namespace torvel::windows {

// The lower-case last component of a program path: trimmed, trailing '\' and '/' removed, the
// part after the last separator, trimmed again; none when that is empty.
std::optional<std::string> exe_naam(std::string_view pad);

// The part of a file name before its last '.', when there is a '.' that is not the first
// character; otherwise the whole name.
std::string bestandsstam(std::string_view naam);

// A display name without control characters, trademark signs, doubled white space and the
// suffixes that shortcuts and executables add, at most 64 characters. May be empty.
std::string schoon_app_naam(std::string_view naam);

// The cleaned description, else the cleaned stem of the executable, else the executable itself.
std::string weergavenaam(const std::optional<std::string>& beschrijving, std::string_view exe);

}  // namespace torvel::windows
