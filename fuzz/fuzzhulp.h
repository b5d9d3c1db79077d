#pragma once

// What the fuzz targets share: the check that stops a run, and fixed surroundings (a zone, a
// moment, a source of chance) so that one input always runs the same way.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kern/kern.h"
#include "kern/zone.h"

namespace torvel::fuzz {

// A broken expectation is a finding: abort, so libFuzzer keeps the input.
inline void eis(bool waar) {
  if (!waar) std::abort();
}

inline std::string_view als_tekst(const std::uint8_t* data, std::size_t grootte) {
  return {reinterpret_cast<const char*>(data), grootte};
}

// Monday 14 December 2026, 12:00 UTC.
inline constexpr Tijd kNu = 1'797'249'600'000;

inline const Zone& vaste_zone() {
  static const Zone zone = Zone::genaamd("Europe/Amsterdam").value_or(Zone::vaste_offset(3600));
  return zone;
}

// Chance that repeats: the ids it makes are the same on every run of one input.
inline Toeval vast_toeval() {
  return [n = std::uint64_t{0x9e3779b97f4a7c15}]() mutable { return n += 0x9e3779b97f4a7c15; };
}

}  // namespace torvel::fuzz
