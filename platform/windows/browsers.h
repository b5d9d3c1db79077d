#pragma once

// Which of the known browsers are installed on this computer and which of them run now. Evidence
// comes from the running processes, the browser registrations, the App Paths entries and the
// usual program folders; only rows of the known-browser table can appear.
//
// Blocking (registry, disk, process snapshot): run it on the blocking pool. No shared state;
// several searches may run at once. Nothing is reported or logged: a key, value or path that
// cannot be read only removes the evidence it would have given.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/bekende_browsers.h"
#include "platform/windows/systeem.h"

namespace torvel::windows {

// A browser's permission towards the operating system. The order is fixed (JSON and the page).
enum class ToestemmingStand : std::uint8_t { gegeven = 0, geweigerd = 1, nogNietGevraagd = 2, nietActief = 3, nietNodig = 4 };
// Which permission of the operating system governs a browser.
enum class ToestemmingPlek : std::uint8_t { automatisering = 0, toegankelijkheid = 1 };

std::string_view stand_naam(ToestemmingStand stand);
std::string_view plek_naam(ToestemmingPlek plek);

struct GevondenBrowser {
  std::string id;  // executable name, lower case
  std::string naam;
  BrowserSoort soort = BrowserSoort::chromium;
  bool ondersteund = false;  // the lock can drive its address bar
  bool actief = false;       // a process of it runs now
  ToestemmingStand toestemming = ToestemmingStand::nietNodig;
  std::optional<ToestemmingPlek> plek;
  friend bool operator==(const GevondenBrowser&, const GevondenBrowser&) = default;
};

inline constexpr std::uint32_t kMaxRegistraties = 128;  // sub-keys read per root and view
inline constexpr std::size_t kNaamBuffer = 256;         // wide characters of a key name
inline constexpr std::size_t kWaardeBuffer = 1024;      // wide characters of a value

// The installed browsers in table order; on this platform none needs a permission.
std::vector<GevondenBrowser> browsers_zoeken(const Systeem& systeem);

// The default string value of a key, up to its first zero; none when it cannot be read, does not
// fit kWaardeBuffer or is blank.
std::optional<std::string> lees_registertekst(Register& reg, Wortel wortel, std::string_view pad, Weergave weergave);

// The program path of a registered open command: a quoted path, or the text up to and including
// its first ".exe", or the whole command; none for an empty or unclosed quoted path.
std::optional<std::string> programma_uit_opdracht(std::string_view opdracht);

// The executable names of the programs that the browser registrations start (all roots and
// views) and that exist.
std::set<std::string> geregistreerde_browsers(const Systeem& systeem);

// The entry of one known browser when any evidence shows it is installed.
std::optional<GevondenBrowser> browser_paden(const Systeem& systeem, const BekendeBrowser& rij,
                                             const std::set<std::string>& lopend,
                                             const std::set<std::string>& geregistreerd);

// There is nothing to ask on this platform: every browser may be driven.
ToestemmingStand toestemming_vragen_windows(std::string_view id);
// A browser's permission state on this platform: never needed.
ToestemmingStand toestemming_stand_windows(std::string_view id);

}  // namespace torvel::windows
