#pragma once

// The state file on disk: atomic replacement, reading one file, and setting an unreadable file
// aside. The publish step is the only writer; the load at start is the only reader. Every
// function here is safe to call from any thread, but callers serialise writes to one path (the
// publish step does so under the state lock).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/schil/bestanden.h"

namespace torvel {

// Replaces the file at `doel` with exactly `bytes`: the bytes go to a temporary file beside it
// (the target's extension replaced by "tmp"), which is flushed to disk and renamed over the
// target; the folder is flushed too, so the rename itself survives a power loss. Missing parent
// folders are made (maak_map). The temporary file is always made new (a stale one is removed
// first, and a link in its place is never followed), so a save cannot be redirected to another
// file. The file is private to the user (0600): it holds protected secrets. On failure the target
// keeps its previous content.
std::error_code schrijf_atomair(const std::filesystem::path& doel, std::string_view bytes);

// Folders are made private to the user (0700) by the shell layer's maker.
using schil::maak_map;

// The system calls of the atomic write, so that tests can watch them or make one fail (with -1
// and errno, as the system does). Abstract only for tests: replace them while no write runs, and
// put the defaults back (Schrijfaanroepen{}) afterwards.
struct Schrijfaanroepen {
  std::function<int(const char* pad, int vlaggen, mode_t rechten)> open;
  std::function<ssize_t(int fd, const void* bytes, std::size_t aantal)> write;
  std::function<int(int fd)> fsync;
  std::function<int(const char* van, const char* naar)> rename;
  // A rename that never replaces an existing file (setting a file aside).
  std::function<int(const char* van, const char* naar)> hernoem_nieuw;
  Schrijfaanroepen();
};
Schrijfaanroepen& schrijfaanroepen();

// The result of reading the bytes of one file.
struct Ontbreekt {};
struct Leesfout {
  std::string tekst;
  // True when the content is at fault (not UTF-8, not a state file); false for an error of the
  // system (permissions, I/O), where the file itself may be fine and must not be replaced.
  bool inhoud = true;
};
using Bytes = std::variant<std::string, Ontbreekt, Leesfout>;

// The bytes of a regular file, as they are. The file is opened without blocking: something other
// than a regular file in its place (a named pipe, a device) is a Leesfout of its content, never
// a wait; a folder is an error of the system.
Bytes lees_inhoud(const std::filesystem::path& pad);

// The same, for a text file: content that is not valid UTF-8 is a Leesfout of its content.
Bytes lees_bytes(const std::filesystem::path& pad);

// The set-aside name of an unreadable file: its extension replaced by "kapot-{seconds}" followed
// by `extensie`.
std::filesystem::path opzij_naam(const std::filesystem::path& pad, std::int64_t unix_seconden,
                                 std::string_view extensie = ".json");

// Renames `pad` to its set-aside name, never replacing an existing file: on a collision a suffix
// "-2", "-3", ... is added before `extensie`. Returns the new path or the error.
std::variant<std::filesystem::path, std::error_code> zet_opzij(const std::filesystem::path& pad,
                                                               std::int64_t unix_seconden,
                                                               std::string_view extensie = ".json");

// The mark that the reserve copy at `reserve` holds newer changes than the main file: set after a
// change reached the reserve copy but not the main file, removed once the main file is written
// again. Both reach the disk before they return.
std::filesystem::path nieuwer_merk(const std::filesystem::path& reserve);
std::error_code zet_merk(const std::filesystem::path& merk);
std::error_code wis_merk(const std::filesystem::path& merk);

}  // namespace torvel
