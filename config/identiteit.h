#pragma once

// The program's identity, fixed at build time. The identifier names the program's folders and its
// single-instance objects on the user's machine, so it never changes between versions.

#include <string_view>

#include "torvel/versie.h"

namespace torvel {

inline constexpr std::string_view kProductnaam = "Torvel";
inline constexpr std::string_view kVersie = kPakketVersie;
inline constexpr std::string_view kIdentificatie = "com.ovrand.torvel.desktop";

}  // namespace torvel
