/*
 * Holds the fixed table of the fourteen known browsers and answers three questions from it: the
 * whole table as a span in its declared order, one row found by exact executable name, and the
 * text name of an engine family. Each row points at its own array of install sub-paths, so a row
 * can list one path or several.
 */
#include "platform/windows/bekende_browsers.h"

namespace torvel::windows {

namespace {

constexpr std::string_view kChrome[] = {"Google\\Chrome\\Application\\chrome.exe"};
constexpr std::string_view kEdge[] = {"Microsoft\\Edge\\Application\\msedge.exe"};
constexpr std::string_view kFirefox[] = {"Mozilla Firefox\\firefox.exe"};
constexpr std::string_view kBrave[] = {"BraveSoftware\\Brave-Browser\\Application\\brave.exe"};
// Three sub-paths, which in_programmamap tries in this order under each program folder; the test
// expects exactly three for this row.
constexpr std::string_view kOpera[] = {"Programs\\Opera\\opera.exe", "Programs\\Opera GX\\opera.exe", "Opera\\opera.exe"};
constexpr std::string_view kVivaldi[] = {"Vivaldi\\Application\\vivaldi.exe"};
constexpr std::string_view kArc[] = {"Microsoft\\WindowsApps\\Arc.exe"};
constexpr std::string_view kChromium[] = {"Chromium\\Application\\chromium.exe"};
constexpr std::string_view kThorium[] = {"Thorium\\Application\\thorium.exe"};
constexpr std::string_view kLibrewolf[] = {"LibreWolf\\librewolf.exe"};
constexpr std::string_view kWaterfox[] = {"Waterfox\\waterfox.exe"};
constexpr std::string_view kZen[] = {"Zen Browser\\zen.exe"};
constexpr std::string_view kFloorp[] = {"Ablaze Floorp\\floorp.exe"};
constexpr std::string_view kMullvad[] = {"Mullvad Browser\\mullvadbrowser.exe"};

constexpr auto C = BrowserSoort::chromium;
constexpr auto F = BrowserSoort::firefox;

// Row order is what bekende_browsers returns and so the order browsers_zoeken reports in. The last
// field is the address-bar flag, false only for Vivaldi and Arc.
constexpr std::array<BekendeBrowser, 14> kTabel{{
    {"chrome.exe", "Google Chrome", kChrome, C, true},
    {"msedge.exe", "Microsoft Edge", kEdge, C, true},
    {"firefox.exe", "Firefox", kFirefox, F, true},
    {"brave.exe", "Brave", kBrave, C, true},
    {"opera.exe", "Opera", kOpera, C, true},
    {"vivaldi.exe", "Vivaldi", kVivaldi, C, false},
    {"arc.exe", "Arc", kArc, C, false},
    {"chromium.exe", "Chromium", kChromium, C, true},
    {"thorium.exe", "Thorium", kThorium, C, true},
    {"librewolf.exe", "LibreWolf", kLibrewolf, F, true},
    {"waterfox.exe", "Waterfox", kWaterfox, F, true},
    {"zen.exe", "Zen", kZen, F, true},
    {"floorp.exe", "Floorp", kFloorp, F, true},
    {"mullvadbrowser.exe", "Mullvad Browser", kMullvad, F, true},
}};

}  // namespace

std::span<const BekendeBrowser> bekende_browsers() { return kTabel; }

// A linear scan with exact, case-sensitive comparison: "opera.exe" finds the Opera row, while
// "Opera.exe" and "opera" give null.
const BekendeBrowser* bekende_browser(std::string_view exe) {
  for (const auto& rij : kTabel) {
    if (rij.exe == exe) return &rij;
  }
  return nullptr;
}

std::string_view soort_naam(BrowserSoort soort) {
  switch (soort) {
    case BrowserSoort::chromium:
      return "chromium";
    case BrowserSoort::safari:
      return "safari";
    case BrowserSoort::firefox:
      return "firefox";
  }
  // Reached only for a value outside the three enumerators; it falls back to "chromium".
  return "chromium";
}

}  // namespace torvel::windows
