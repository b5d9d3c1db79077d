#pragma once

// Sending a browser that shows a locked site to the lock page: how often that is tried for one
// browser process, and the request that has the UI Automation worker put the signed lock-page
// address into the window's address bar. Runs on the guard thread.
//
// The worker's side of a redirect is the seam windows::UiaBehandelaar for a windows::Verleg
// request: it answers none when the address was put in and Enter pressed, else a Dutch sentence.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/blokkade/wachter.h"
#include "app/gedeeld.h"
#include "platform/windows/adresverzoek.h"
#include "platform/windows/monotoon.h"

namespace torvel {

inline constexpr std::uint64_t kVerwijsPauze = 1'500;   // ms between two redirects of one process
inline constexpr std::uint32_t kVerwijzingen = 3;       // redirects before the browser goes
inline constexpr std::uint64_t kVerlegTermijn = 1'500;  // ms the worker has for a redirect

// What to do with a browser process whose address is locked, seen at `nu` (monotonic ms).
enum class VerwijsStap : std::uint8_t {
  wacht,    // it was sent less than 1.5 s ago
  verwijs,  // send it to the lock page
  schild,   // it was sent three times and still shows the site: minimise it behind the shield
};

// Updates `laatste` for `pid` as the step requires. After three redirects the shield comes; from
// then on every second sighting redirects and every other one minimises.
VerwijsStap volgende_verwijzing(std::optional<Verwijzing>& laatste, std::uint32_t pid, std::uint64_t nu);

// How long the requester waits for the worker's answer to a redirect to `adres`: the typing
// time (10 ms a character of the trimmed address, at most 4 s) plus 1.9 s.
std::uint64_t verleg_wachttijd(std::string_view adres);

// Has the worker put `adres` into the bar of the window `info`. None when done, else why not.
std::optional<std::string> verleg_adres(windows::UiaVerzoeker& verzoeker, windows::Monotoon& klok,
                                        const VensterInfo& info, std::string_view adres);

}  // namespace torvel
