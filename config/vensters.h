#pragma once

#include <array>
#include <string_view>

namespace torvel {

// The labels of the program's three windows: the main window, the floating flame and the shield.
inline constexpr std::array<std::string_view, 3> kVensters = {"hoofd", "mini", "schild"};

}  // namespace torvel
