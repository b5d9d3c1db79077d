#pragma once

// Windows paths in the simulated desktop: a drive letter and components, compared without regard
// to case as the Windows file system and registry do.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::nep {

// The components of a path separated by '\' or '/', without empty and "." components, ".."
// taking one back.
std::vector<std::string> padstukken(std::string_view pad);

// A local absolute path "X:\..." as its upper-case drive letter and its components below the
// root; none for anything else (relative, drive-relative, UNC or device paths).
struct LokaalPad {
  char schijf = 'C';
  std::vector<std::string> stukken;
};
std::optional<LokaalPad> lokaal_pad(std::string_view pad);

// The key under which a name is compared: its full lower-case form.
std::string vouw(std::string_view naam);

}  // namespace torvel::nep
