#pragma once

// The load at start: the main state file, else its reserve copy, else the defaults. An unreadable
// main file is set aside under a new name; so is an unreadable reserve copy before the defaults
// replace it, so that the last copy that could be repaired by hand is never overwritten. Opening
// times that can never open are dropped from the state taken, with a warning. A file that cannot be
// read for a reason of the system (rights, I/O) is not taken for damaged: it is left alone and not
// written during this run.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/bestand.h"
#include "app/geheim.h"
#include "app/opslag.h"

namespace torvel {

struct Gelezen {
  Bestand bestand;
};
using Leesuitkomst = std::variant<Gelezen, Ontbreekt, Leesfout>;

// Reads and checks one state file. A file without a lock secret is not this program's state.
Leesuitkomst lees_opslag(const std::filesystem::path& pad, Bescherming& bescherming);

struct LogRegel {
  bool fout = true;  // error; otherwise a warning
  std::string tekst;
  friend bool operator==(const LogRegel&, const LogRegel&) = default;
};

enum class Bron : std::uint8_t { hoofd, reserve, standaard };

struct Geladen {
  Bestand bestand;
  Bron bron = Bron::standaard;
  bool hersteld = false;  // the state came from the reserve copy
  // Files this run must not write, because they could not be read for a reason of the system.
  bool hoofdOnaantastbaar = false;
  bool reserveOnaantastbaar = false;
  std::vector<LogRegel> regels;  // for the log, target torvel_lib::opslag, in order
};

// `unix_seconden` names the set-aside copies.
Geladen laad_opslag(const std::filesystem::path& hoofd, const std::optional<std::filesystem::path>& reserve,
                    Bescherming& bescherming, std::int64_t unix_seconden);

// The paths of the state files: the main file in the data folder, the reserve copy in the log
// folder (torvel.reserve.json), absent without a log folder.
std::filesystem::path hoofdpad(const std::filesystem::path& datamap);
std::optional<std::filesystem::path> reservepad(const std::optional<std::filesystem::path>& logmap);

}  // namespace torvel
