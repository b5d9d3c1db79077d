#pragma once

// What one group keeps on the sync service: one definition for the service, which refuses what
// lies beyond it, and for the program, which tells the user where a list meets it. Changing a
// bound here changes both sides at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <date/date.h>

namespace torvel::vuurgrens {

// The registers: the six sections the program writes and `rollen`, which other devices of the
// group write. The small ones hold a few hundred bytes. The block lists and the settings grow with
// the user's sites, apps and opening times, and are sized for a heavy user with room to spare: the
// block lists of 10,000 sites of the catalogue's length and 500 apps named by their Windows paths
// are about 230 KB, the settings with 200 opening times about 19 KB. The program refuses a
// change that would take a list past its register's size, and leaves a register that is past it
// (an older version made it) out of its syncs, so a device never sends what the group refuses.
// A full request (every register at its size and a batch of 500 facts, under 0.8 MB) stays within
// the 1 MB body the service reads.
struct RegisterGrens {
  std::string_view naam;
  std::size_t grootte;    // bytes of its value as compact JSON
  std::string_view lijst;  // what fills it, as the user knows it: "Je {lijst} is vol"
};
inline constexpr std::size_t kKleinRegister = 16 * 1024;
inline constexpr std::array<RegisterGrens, 7> kRegisters = {{
    {"bureaublad", 512 * 1024, "lijst met websites en apps"},
    {"config", 64 * 1024, "lijst met openingstijden"},
    {"rollen", kKleinRegister, "lijst met chiprollen"},
    {"scroll", kKleinRegister, "scrolltijd"},
    {"sessie", kKleinRegister, "ronde"},
    {"sleutel", kKleinRegister, "sleutel"},
    {"vangnet", kKleinRegister, "vangnet"},
}};

// The bound of the register `naam`; none for a name a group does not keep.
constexpr const RegisterGrens* register_grens(std::string_view naam) {
  for (const RegisterGrens& g : kRegisters) {
    if (g.naam == naam) return &g;
  }
  return nullptr;
}

// Day keys: real dates from the Unix epoch, where a clock that was never set stands, to a year
// after the service's today, so that a device whose clock ran ahead before it joined still brings
// its days in. About 21,000 days in all.
inline constexpr date::sys_days kEersteDag{date::year{1970} / date::January / 1};
inline constexpr std::int64_t kDagenVooruit = 366;

// Fact ids: the program's are under 40 characters.
inline constexpr std::size_t kMaxFeitId = 100;

// The fact ids an epoch remembers to recognise a repeat: years of a busy group (some 50 a day).
// Beyond it the oldest are forgotten rather than new facts refused: a fact is only ever sent again
// soon after its first sending (an answer lost on the way, or a round that several devices saw),
// so an id forgotten after years of newer ones never comes back, and no rightful fact is lost.
inline constexpr std::int64_t kMaxFeitIds = 100'000;

}  // namespace torvel::vuurgrens
