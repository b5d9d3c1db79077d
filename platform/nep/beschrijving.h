#pragma once

// A simulated desktop filled from a JSON description, so the Linux program can be shown a
// desktop with programs, browsers and windows of one's choosing. The description:
//
//   {
//     "programmas": [{"pad": "C:\\Spellen\\Spel.exe", "naam": "Het Spel", "icoon": "#e04020"}],
//     "snelkoppelingen": [{"pad": "C:\\ProgramData\\...\\Spel.lnk", "doel": "C:\\Spellen\\Spel.exe"}],
//     "processen": [{"pad": "C:\\Spellen\\Spel.exe", "openbaar": true,
//                    "vensters": [{"titel": "Spel", "klasse": "SpelVenster", "zichtbaar": true,
//                                  "minimaliseren": "gewoon" | "alleenGedwongen" | "nooit",
//                                  "hangt": false,
//                                  "browser": {"soort": "chromium" | "firefox",
//                                              "adres": "https://www.youtube.com/",
//                                              "volledigScherm": false}}]}],
//     "voorgrond": "Spel",
//     "verslag": "/tmp/bureau.json",
//     "besturing": "/tmp/bureau-besturing.json"
//   }
//
// Every member is optional. "programmas" are installed executables ("naam" the display name in
// their version resource); a browser of the known-browser table counts as installed when it lies
// in its usual folder. "snelkoppelingen" are shortcut files (in a Start-menu folder they make an
// app). "processen" run, each with its windows opened in order; the last window opened is in
// front unless "voorgrond" names the title of another. A window with "browser" is a browser of that
// family showing "adres", its address bar readable and steerable through UI Automation. "verslag" and
// "besturing" are handed back for the caller.

#include <optional>
#include <string>
#include <string_view>

#include "kern/uitkomst.h"
#include "platform/nep/bureau.h"

namespace torvel::nep {

struct Beschrijving {
  std::optional<std::string> verslag;    // where the caller may report the desktop's state
  std::optional<std::string> besturing;  // where the caller may look for the user's next act
};

// Fills `bureau` (a fresh one) from the description; on failure one Dutch sentence and the
// desktop as far as it was filled.
Uitkomst<Beschrijving> vul_bureau(Bureau& bureau, std::string_view json);

// The user acts on the desktop, as a test outside the program asks:
//   {"klik": "Spel"}                                   clicks the window with that title (it comes
//                                                      to the front, restored when minimised);
//   {"ganaar": "https://x.com/", "venster": "YouTube"} opens that page in the browser window.
// On failure one Dutch sentence; the desktop is then unchanged.
Uitkomst<bool> bedien_bureau(Bureau& bureau, std::string_view json);

// The desktop's top-level windows, top first, as JSON text: title, lower-case executable name,
// whether minimised and whether in front; a browser also the page it shows ("adres").
std::string vensters_verslag(Bureau& bureau);

}  // namespace torvel::nep
