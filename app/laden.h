#pragma once

// The load at start: the main state file, else its reserve copy, else the defaults; the reserve
// copy first when the last run marked it as holding newer changes than the main file could take.
// An unreadable main file is set aside under a new name, also when the system would not let it be
// read; so is an unreadable reserve copy before the defaults replace it, so that the last copy that
// could be repaired by hand is never overwritten. A main file that the system would not let be read
// and that cannot be set aside is not written during this run. Opening times that can never open
// are dropped from the state taken, with a warning; so is a warning logged for each protected
// secret that cannot be opened.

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
  // Files this run must not write, because they could not be read for a reason of the system (and
  // the main file could not be set aside either).
  bool hoofdOnaantastbaar = false;
  bool reserveOnaantastbaar = false;
  // The reserve copy was marked as holding newer changes than the main file (nieuwer_merk).
  bool reserveNieuwer = false;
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
