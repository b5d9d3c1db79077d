#pragma once

// The body of one sync request and the SyncPakket that the merge of its answer needs, built from
// the book and the local state in one go (the sync task builds both under one hold of the state
// lock, so they describe the same moment).

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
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
  // Changed sections left out because the group would not keep their value (vuur_bewaart), in the
  // order of kSecties.
  std::vector<std::string_view> voorbijGrens;
};

// ---- What a group keeps (kern/vuurgrenzen.h)

// The bytes the service counts of a register's value: its compact JSON, with invalid UTF-8
// replaced as the request's writer replaces it.
std::size_t bewaarde_grootte(const Json& waarde);

// The same for the block lists' section value of `b`, counted off the lists without making it.
std::size_t blad_grootte(const Bureaublad& b);

// Whether a group keeps `w` as the value of the register `naam`: a register it keeps, no larger
// than its size.
bool vuur_bewaart(std::string_view naam, const Json& w);

// Where a section stands against the group: as the group last agreed (`gelijk`), changed here and
// to be sent (`teSturen`), or changed here past what the group keeps, so it stays on this computer
// (`blijftHier`) while the rest syncs.
enum class SectieStand : std::uint8_t { gelijk, teSturen, blijftHier };
SectieStand sectie_stand(const Boek& boek, std::string_view naam, const Staat& staat, const Bureaublad& bureaublad,
                         Tijd now);

// Whether the section must go to the group: it changed (sectie_gewijzigd) and the group keeps its
// value to send.
bool sectie_te_sturen(const Boek& boek, std::string_view naam, const Staat& staat, const Bureaublad& bureaublad,
                      Tijd now);

// Whether a change of the settings from `voor` to `na` adds opening times past what a group keeps:
// `na` holds more opening times than `voor`, and the group would not keep the settings `na` as they
// would be sent. Nothing else counts: an opening time moved, widened, swapped for another or given
// other days adds none, whatever its digits take, nor does any other setting, so settings an older
// version took past the size still change in place. Asked also while the device is in no group, so
// that it can always join one.
bool voegt_openingstijden_toe_voorbij_grens(const Boek& boek, const Config& voor, const Config& na, Tijd now);

// The refusal of such a change, naming the list that is full.
std::string lijst_vol_tekst(std::string_view naam);

// What a device whose section is past its size is told (once): the list, or the settings, that stay here.
std::string lijst_te_groot_tekst(std::string_view naam);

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

// The request: the oldest facts of the queue, every changed section the group keeps with the
// version its change starts from (`b`, 0 without a base), the book's versions and wipe flag, and
// the program's version. The SyncPakket keeps the section values without the raw overlay. A
// section past what the group keeps stays out, so the rest of the device's state still syncs;
// `blijftHier` names sections already found so on this very state (sectie_stand), which are left
// out without being measured again.
SyncVerzoek bouw_syncverzoek(const Boek& boek, const Staat& staat, const Bureaublad& bureaublad, Tijd now,
                             std::string_view appVersie, std::span<const std::string_view> blijftHier = {});

}  // namespace torvel
