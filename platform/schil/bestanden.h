#pragma once

// Files and folders the program makes for itself. Folders are private to the user whatever the
// umask, and a file is created new: a link or a file that someone else placed at its name is
// never followed or written through. Thread-safe (plain system calls).

#include <sys/types.h>

#include <filesystem>
#include <system_error>

namespace torvel::schil {

// Makes `map` with every missing folder above it. Every folder made here is private to the user
// (0700), whatever the umask; folders that exist are left as they are. Fails when `map` is not a
// folder in the end.
std::error_code maak_map(const std::filesystem::path& map);

// Removes whatever lies at `pad` (a stale file, or a link placed there) and creates a new file in
// its place for writing, with `rechten` whatever the umask. Returns the descriptor, or -1 with
// errno set.
int open_nieuw(const std::filesystem::path& pad, mode_t rechten);

}  // namespace torvel::schil
