#pragma once

// The browsers this program knows: which executables count as browsers, of which engine family,
// where they are usually installed and whether the lock drives their address bar. One constant
// table; its order is also the order of the installed-browser list.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace torvel::windows {

enum class BrowserSoort : std::uint8_t { chromium = 0, safari = 1, firefox = 2 };

struct BekendeBrowser {
  std::string_view exe;  // lower case, compared exactly
  std::string_view naam;
  std::span<const std::string_view> paden;  // install sub-paths below a program folder, in order
  BrowserSoort soort;
  bool adresbalk;  // this program reads and rewrites its address bar
};

std::span<const BekendeBrowser> bekende_browsers();

// The row whose `exe` equals the argument byte for byte; callers pass the lower-case name.
const BekendeBrowser* bekende_browser(std::string_view exe);

// "chromium", "safari", "firefox".
std::string_view soort_naam(BrowserSoort soort);

}  // namespace torvel::windows
