#pragma once

// A state as a long-time user has it: many days of figures, both their own and the group's, and
// many blocked sites. Shared by the benchmarks and by the program that writes such a state file
// for bench/stil.sh.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/gedeeld.h"

namespace torvel {

// `dagen` days of figures ending on the local day of `nu`, every day with rounds (so the current
// day streak is as long as the history), the same days in the group's sums, `sites` blocked sites,
// opening times in lock mode schema, `apps` locked apps (at least the two first), and a plain lock
// secret.
Toestand grote_toestand(int dagen, int sites, Tijd nu, int apps = 2);

// Writes that state as the program's state file: `data/torvel.json`, its lock secret protected
// with the key in `lokaal`, where the program looks for it. A Dutch sentence on failure.
std::optional<std::string> schrijf_grote_staat(const std::filesystem::path& data, const std::filesystem::path& lokaal,
                                               int dagen, int sites, int apps = 2);

}  // namespace torvel
