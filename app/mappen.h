#pragma once

// The program's folders on this platform, each named with the application identifier:
// - data folder (state file, the application's log): $XDG_DATA_HOME/<id>, else ~/.local/share/<id>.
//   It is private, and also holds the single-instance lock and socket (see exemplaar.h) and, beside
//   them, "<id>.paginas", the addresses of the windows' pages (see schil::kondig_adressen_aan)
// - local folder: $XDG_STATE_HOME/<id>, else ~/.local/state/<id>; the log folder is its "logs"
// A variable that is unset, empty or not an absolute path is passed over, as the XDG rules say.
// None when even the home folder is unknown. Nothing is created here.

#include <filesystem>
#include <optional>

namespace torvel {

std::optional<std::filesystem::path> data_map();
std::optional<std::filesystem::path> lokale_map();
std::optional<std::filesystem::path> log_map();
std::optional<std::filesystem::path> paginas_bestand();

}  // namespace torvel
