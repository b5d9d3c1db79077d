#pragma once

// Semantic versions (major.minor.patch with an optional pre-release part after "-" and optional
// build metadata after "+"), read strictly: no leading zeros in numbers, no empty identifiers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvel {

struct SemVersie {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string voorversie;  // empty: none
  std::string bouw;        // empty: none

  friend bool operator==(const SemVersie&, const SemVersie&) = default;
};

// None when the text is not a semantic version.
std::optional<SemVersie> lees_semver(std::string_view tekst);

}  // namespace torvel
