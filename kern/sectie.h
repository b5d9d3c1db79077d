#pragma once

// The sections: the six registers that the devices of a group share beside facts (sessie, scroll,
// config, sleutel, vangnet, bureaublad), and rollen, which other devices write and this program
// only receives. A section's value is read off the local state in the group's own JSON form;
// a received value is applied to a state leniently.
//
// Writing is strict, reading is lenient: a section value is always complete and well-typed, while
// a received value may miss members or carry members of other types, and each member is taken only
// when it has the expected form. Members this program does not know are ignored here; the book
// keeps them in `ruw`. Section values are sorted `Json` objects and compare with zelfde_inhoud.
//
// Pure functions of their arguments; `now` is the application time.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/boek.h"
#include "kern/bureaublad.h"
#include "kern/json.h"
#include "kern/staat.h"

namespace torvel {

// The sections this program writes, in the order the sync task and the publish step test them.
inline constexpr std::array<std::string_view, 6> kSecties = {"sessie",  "scroll",  "config",
                                                             "sleutel", "vangnet", "bureaublad"};

// ---- Lenient readers

// A JSON number as i64: an integer within range unchanged, a larger one the largest i64, a number
// with a fraction rounded half away from zero and limited to the i64 range. Anything else (text,
// boolean, null, array, object) gives none; so does a missing member (pass a null Json).
std::optional<std::int64_t> geheel_getal(const Json& waarde);

// The member `sleutel` of an object, or null when the value is no object or lacks it.
const Json& lid_van(const Json& waarde, std::string_view sleutel);

// A seen-list from the array member `sleutel` of an object: its elements that read as integers,
// plus `extra` when present, sorted ascending without duplicates, the 8 latest. Without such an
// array: only `extra`, or nothing.
std::vector<Tijd> tijden_uit_json(const Json& waarde, std::string_view sleutel, OptTijd extra);

// An opening time {id, dagen, start, einde}: none unless `id` is a text, `dagen` an array and
// `start` and `einde` read as integers. Days are the elements that are integers 1 to 7 (others
// skipped; the set may end up empty). The minutes are taken as they are, also outside the day:
// whether the opening time counts is tijdvak_geldig's to say, and another device may mean it.
std::optional<Tijdvak> tijdvak_uit_json(const Json& waarde);
// Every element read with tijdvak_uit_json, those giving none skipped, order kept.
std::vector<Tijdvak> tijdvakken_uit_json(const Json& lijst);

// The app list apps.{sleutel} ("macos" or "windows"): none unless the value is an object whose
// `apps` object holds that member. The member must be an array of entries, each an object with
// the optional text members `id` and `naam` (others ignored), or an array of exactly those two
// texts; one entry that breaks this makes the whole result none, so the list stays as it was.
std::optional<std::vector<AppRef>> apps_uit_json(const Json& waarde, std::string_view sleutel);

// ---- Sections

// The value of the named section; none for any other name, rollen included.
std::optional<Json> sectie_waarde(std::string_view naam, const Staat& staat, const Bureaublad& bureaublad, Tijd now);

// Whether the named section must be sent: false when sectie_waarde gives none; true when `basis`
// holds no entry for it; otherwise whether its value differs from the entry's `w`.
bool sectie_gewijzigd(const std::map<std::string, Basis>& basis, std::string_view naam, const Staat& staat,
                      const Bureaublad& bureaublad, Tijd now);
// The same for a section value already made: whether `basis` holds no entry for `naam`, or one whose
// `w` differs from `waarde`.
bool wijkt_af_van_basis(const std::map<std::string, Basis>& basis, std::string_view naam, const Json& waarde);

// Applies a received value. The members of sessie, scroll, sleutel and vangnet are always set (a
// missing member clears its field); those of config, bureaublad and rollen change a field only when
// present in the right form. The config is normalised afterwards, whatever the value was. Other
// names change nothing.
void pas_sectie_toe(std::string_view naam, const Json& waarde, Staat& staat, Bureaublad& bureaublad);

// The local state becomes the copy on which a received value was applied. For sessie, unless a new
// epoch of the group's progress began, the later goal-celebration day of the two stays, so a day
// whose goal either side already celebrated is not celebrated again.
void neem_staat_over(std::string_view naam, Staat& staat, Bureaublad& bureaublad, const Staat& kopie,
                     const Bureaublad& kopieBureaublad, bool tijdperkNieuw);

// The seen-list of rounds as the sessie section gives it (rondesGezien with the running and the
// waiting round's start), and of unlocks as the scroll section gives it (sessiesGezien with the
// running unlock's start).
std::vector<Tijd> rondes_gezien(const Staat& staat);
std::vector<Tijd> sessies_gezien(const Staat& staat);

// Two seen-lists joined: sorted, without duplicates, the 8 latest.
std::vector<Tijd> gezien_samen(const std::vector<Tijd>& a, const std::vector<Tijd>& b);

// The later of two day keys, compared byte by byte; an absent day is earlier than any day.
std::optional<std::string> latere_dag(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace torvel
