#pragma once

// What one group keeps on the sync service: one definition for the service, which refuses what
// lies beyond it, and for the program, which tells the user where a list meets it. Changing a
// bound here changes both sides at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvel::vuurgrens {

// The registers: the six sections the program writes and `rollen`, which other devices of the
// group write. The small ones hold a few hundred bytes. The block lists and the settings grow with
// the user's sites, apps and opening times, and are sized for a heavy user with room to spare: the
// block lists of 10,000 sites of the catalogue's length and 500 apps named by their Windows paths
// are about 230 KB, the settings with 200 opening times about 19 KB. The program refuses only
// opening times added past the settings' size, never another setting nor a site or app the user
// locks: a register past its size stays out of the device's syncs (it stays on that computer), so
// a device never sends what the group refuses.
// A full request (every register at its size and a batch of 500 facts, under 0.8 MB) stays within
// the 1 MB body the service reads.
struct RegisterGrens {
  std::string_view naam;
  std::size_t grootte;    // bytes of its value as compact JSON
  std::string_view lijst;  // what fills it, as the user knows it: "Je {lijst} is te groot om … te delen"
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

// Days: a figure per day of the program's statistics, kept per epoch: more than fifty years of
// daily use, so that a device that joins with ten years of statistics, or whose clock once ran
// ahead or was never set, brings every day in. Any real date counts as a day, also one far ahead:
// refusing it would stop that device's queue. Past the bound the group keeps the totals of a fact
// on a new day and leaves out only its day figures.
inline constexpr std::int64_t kMaxDagen = 20'000;

// Fact ids: the program's are under 40 characters ("b:{device}:{day}" is 37). A longer id is
// remembered by a digest of it, no longer than this, so that a repeat is still recognised.
inline constexpr std::size_t kMaxFeitId = 40;

// The fact ids an epoch remembers to recognise a repeat: some fifty a day for two and a half years,
// or a dozen devices joining with ten years of statistics each. Beyond it the oldest are forgotten
// rather than new facts refused: a fact is only ever sent again soon after its first sending (an
// answer lost on the way, or a round that several devices saw), so an id forgotten after years of
// newer ones never comes back, and no rightful fact is lost.
inline constexpr std::int64_t kMaxFeitIds = 50'000;

// Devices: one user's computers and phones, a few to tens of them, with room to spare; as many as a
// group may have live sockets open. A device that leaves or is removed takes its row with it, so
// a group that sees devices come and go for years keeps only those it has now; admitting one past
// the bound is refused until one is removed. Only the group's own devices admit others, so no
// stranger can fill a group and lock its user's next device out.
inline constexpr std::int64_t kMaxApparaten = 64;
// A device's row at the longest name and platform the service keeps (725 bytes measured, with its
// indexes).
inline constexpr std::int64_t kApparaatBewaard = 768;

// What a group at all its bounds makes the service's store keep, in bytes of the database file, a
// little over what SQLite takes for it (12.1 MB measured): every remembered fact id with its text
// twice, in its row and in the index that forgets the oldest first (163 bytes for an id of 40);
// every day with its six figures (154 bytes); every register at its size, with a sixteenth for its
// pages and its row; every device. A wipe lets the earlier epochs go, so a group never holds more
// than one epoch's worth; a join request is a few hundred bytes, and lives minutes.
constexpr std::int64_t vuur_bewaard() {
  std::int64_t registers = 0;
  for (const RegisterGrens& g : kRegisters) registers += static_cast<std::int64_t>(g.grootte + g.grootte / 16 + 128);
  return kMaxFeitIds * (96 + 2 * static_cast<std::int64_t>(kMaxFeitId)) + kMaxDagen * 176 + registers +
         kMaxApparaten * kApparaatBewaard;
}
inline constexpr std::int64_t kVuurBewaard = vuur_bewaard();

// What one source (an address, or an IPv6 /64) can make the service keep in a day: the groups it
// may make in a day, each at its bounds. A wider network (an IPv4 /24 or an IPv6 /48) gets ten
// sources' worth. Syncs of a group that exists are never refused for storage: what they can make
// the service keep is the group's bounds, paid for when the group was made. So a stranger behind a
// device's address who fills and empties a group of its own takes nothing from that device.
inline constexpr std::int64_t kBronBewaardPerDag = 2'000'000'000;
inline constexpr std::int64_t kBronVurenPerDag = kBronBewaardPerDag / kVuurBewaard;
static_assert(kBronVurenPerDag >= 100, "a source may make a hundred groups a day");

}  // namespace torvel::vuurgrens
