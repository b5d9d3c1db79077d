#pragma once

// The program's folders on this platform, each named with the application identifier:
// - data folder (state file, the application's log): $XDG_DATA_HOME/<id>, else ~/.local/share/<id>
// - local folder: $XDG_STATE_HOME/<id>, else ~/.local/state/<id>; the log folder is its "logs"
// - runtime folder: $XDG_RUNTIME_DIR, else the local folder; it holds the single-instance socket
//   when it is private (the lock itself is in the data folder, see exemplaar.h) and "<id>.paginas",
//   the addresses of the windows' pages (see schil::kondig_adressen_aan)
// A variable that is unset, empty or not an absolute path is passed over, as the XDG rules say.
// None when even the home folder is unknown. Nothing is created here.

#include <filesystem>
#include <optional>

namespace torvel {

std::optional<std::filesystem::path> data_map();
std::optional<std::filesystem::path> lokale_map();
std::optional<std::filesystem::path> log_map();
std::optional<std::filesystem::path> exemplaar_map();
std::optional<std::filesystem::path> paginas_bestand();

}  // namespace torvel
