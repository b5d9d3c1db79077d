#pragma once

// The state file on disk: atomic replacement, reading one file, and setting an unreadable file
// aside. The publish step is the only writer; the load at start is the only reader. Every
// function here is safe to call from any thread, but callers serialise writes to one path (the
// publish step does so under the state lock).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace torvel {

// Replaces the file at `doel` with exactly `bytes`: the bytes go to a temporary file beside it
// (the target's extension replaced by "tmp"), which is flushed to disk and renamed over the
// target; the folder is flushed too, so the rename itself survives a power loss. Missing parent
// folders are made. The file is private to the user (0600): it holds protected secrets. On failure
// the target keeps its previous content.
std::error_code schrijf_atomair(const std::filesystem::path& doel, std::string_view bytes);

// The result of reading the bytes of one file.
struct Ontbreekt {};
struct Leesfout {
  std::string tekst;
  // True when the content is at fault (not UTF-8, not a state file); false for an error of the
  // system (permissions, I/O), where the file itself may be fine and must not be replaced.
  bool inhoud = true;
};
using Bytes = std::variant<std::string, Ontbreekt, Leesfout>;

Bytes lees_bytes(const std::filesystem::path& pad);

// The set-aside name of an unreadable file: its extension replaced by "kapot-{seconds}.json".
std::filesystem::path opzij_naam(const std::filesystem::path& pad, std::int64_t unix_seconden);

// Renames `pad` to its set-aside name, never replacing an existing file: on a collision a suffix
// "-2", "-3", ... is added before ".json". Returns the new path or the error.
std::variant<std::filesystem::path, std::error_code> zet_opzij(const std::filesystem::path& pad,
                                                               std::int64_t unix_seconden);

}  // namespace torvel
