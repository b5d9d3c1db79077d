#pragma once

// The body of one sync request and the SyncPakket that the merge of its answer needs, built from
// the book and the local state in one go (the sync task builds both under one hold of the state
// lock, so they describe the same moment).

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "kern/boek.h"
#include "kern/bureaublad.h"
#include "kern/json.h"
#include "kern/staat.h"

namespace torvel {

// At most this many facts go in one request, the oldest first; the rest follow in the next ones.
inline constexpr std::size_t kFeitenPerVerzoek = 500;

struct SyncVerzoek {
  // {versie, tijdperk, feiten, registers: {name: {w, b}}, wis, appVersie}, keys in that order,
  // registers in ascending byte order of their names.
  nlohmann::ordered_json lichaam;
  SyncPakket pakket;
};

// The sections whose value differs from what the group last agreed on, in the order of kSecties.
std::vector<std::string_view> gewijzigde_secties(const Boek& boek, const Staat& staat, const Bureaublad& bureaublad,
                                                 Tijd now);

// What is sent for a register: when the raw value last received and the section value are both
// objects, the raw value with every member of the section value laid over it, so that members
// written by newer programs on other devices survive; otherwise the section value itself. The
// opening times of `config` are laid over one by one, by id, and received ones that cannot be
// read go back unchanged after this program's.
//
// A member that the user here left as it came goes back as it came: where this program reads a
// received member its own way (a vault without an opening time it can read falls back to sums, a
// number is clamped, an unknown text or an unreadable list leaves the local value), that reading
// stays on this device. `sectie` is the section value of `staat` and `bureaublad` at `now`.
Json te_sturen_waarde(const Boek& boek, std::string_view naam, const Json& sectie, const Staat& staat,
                      const Bureaublad& bureaublad, Tijd now);

// The request: the oldest facts of the queue, every changed section with the version its change
// starts from (`b`, 0 without a base), the book's versions and wipe flag, and the program's
// version. The SyncPakket keeps the section values without the raw overlay.
SyncVerzoek bouw_syncverzoek(const Boek& boek, const Staat& staat, const Bureaublad& bureaublad, Tijd now,
                             std::string_view appVersie);

}  // namespace torvel
