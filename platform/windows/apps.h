#pragma once

// The programs the user can choose to lock: those the Start-menu shortcuts lead to and those with
// an app window open now. Shortcuts are resolved, names cleaned, helpers, installers, documents
// and system programs left out, duplicates merged, the list sorted by name, and the commonly
// distracting programs marked as suggestions.
//
// Blocking (disk, shortcuts, windows, processes): run apps_zoeken on the blocking pool. The
// shortcuts are read on a thread of its own with its own COM apartment. No shared state; nothing
// is reported or logged: whatever cannot be read is left out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/systeem.h"

namespace torvel::windows {

struct GevondenApp {
  std::string id;    // lower-case executable file name, unique within one answer
  std::string naam;  // never empty
  std::string pad;   // the executable (for an unresolved updater shortcut: the shortcut file)
  bool voorgesteld = false;
  friend bool operator==(const GevondenApp&, const GevondenApp&) = default;
};

struct AppKandidaat {
  std::string id;
  std::string naam;
  std::string pad;
  bool heeftArgumenten = false;
  bool uitStartmenu = false;
  friend bool operator==(const AppKandidaat&, const AppKandidaat&) = default;
};

inline constexpr std::size_t kMaxSnelkoppelingen = 3000;
inline constexpr int kMaxDiepte = 6;
inline constexpr std::size_t kDoelBuffer = 1024;        // wide characters of a shortcut target
inline constexpr std::size_t kArgumentenBuffer = 2048;  // wide characters of its arguments
inline constexpr std::string_view kEigenId = "com.ovrand.torvel.desktop";

std::vector<GevondenApp> apps_zoeken(const Systeem& systeem);

// The candidates of the Start-menu shortcuts. Runs COM on the calling thread.
std::vector<AppKandidaat> startmenu_apps(const Systeem& systeem);

// Appends the shortcut files below `map` (folders down to kMaxDiepte below a root of depth 0) to
// `lijst`, until it holds kMaxSnelkoppelingen.
void zoek_snelkoppelingen(const Systeem& systeem, const std::string& map, int diepte, std::vector<std::string>& lijst);

// The candidate of one shortcut file, or none.
std::optional<AppKandidaat> lees_snelkoppeling(const Systeem& systeem, const std::string& pad);

bool is_voorgesteld(std::string_view id);

// Filter, merge, sort and the own program left out, over candidates in discovery order.
// `systeemmap` is the lower-case Windows folder without a trailing separator; `eigen_exe` the own
// program's lower-case file name, when known.
std::vector<GevondenApp> kies_apps(const std::vector<AppKandidaat>& kandidaten, std::string_view systeemmap,
                                   const std::optional<std::string>& eigen_exe);

}  // namespace torvel::windows
