#pragma once

// The protection of secrets for fuzz targets that write and read state files: one key for the
// whole run, made in a folder of its own that is removed again once the key is in memory.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "app/geheim.h"

namespace torvel::fuzz {

inline Bescherming& run_bescherming() {
  static Bescherming* bescherming = [] {
    std::string sjabloon = "/tmp/torvel-fuzz-XXXXXX";
    if (mkdtemp(sjabloon.data()) == nullptr) std::abort();
    auto* b = new Bescherming(std::filesystem::path(sjabloon) / "beschermsleutel");
    b->laad();
    std::error_code genegeerd;
    std::filesystem::remove_all(sjabloon, genegeerd);
    return b;
  }();
  return *bescherming;
}

}  // namespace torvel::fuzz
