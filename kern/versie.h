#pragma once

// Semantic versions (major.minor.patch, an optional pre-release part after "-" and optional build
// metadata after "+"), read strictly, and their precedence: the order that decides whether an
// announced version is newer than the running one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvel {

struct Versie {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string voorversie;  // dot-separated identifiers; empty: none
  std::string bouw;        // dot-separated identifiers; empty: none
};

// None when the text is not a semantic version: no leading zeros in numbers, no empty
// identifiers, only ASCII letters, digits and "-" in identifiers, numbers within 64 bits. No "v"
// prefix and no white space.
std::optional<Versie> lees_versie(std::string_view tekst);

// Precedence: negative, zero or positive as a comes before, ranks with or comes after b. A
// pre-release ranks before its release; build metadata is ignored.
int vergelijk_versies(const Versie& a, const Versie& b);

}  // namespace torvel
