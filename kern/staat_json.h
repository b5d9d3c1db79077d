#pragma once

// The JSON forms of the core records that the state file, the snapshot, the sync sections and the
// configuration command share: one reader per record (strict, on the JSON foundation) and one
// writer that fills either a key-ordered document (the state file) or a sorted one (the
// snapshot). Stored JSON holds every key; an absent optional value is null.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/bureaublad.h"
#include "kern/json.h"
#include "kern/json_vorm.h"
#include "kern/staat.h"

namespace torvel {

// Enumerated values. Phase, lock mode and way out are read leniently: anything that is not one of
// their texts gives atHearth, verdienen and sommen. The lock scope is strict.
std::string_view fase_tekst(Fase fase);
std::string_view slotmodus_tekst(SlotModus modus);
std::string_view uitweg_tekst(Uitweg uitweg);
std::string_view bereik_tekst(Bereik bereik);
const EnumVorm<Fase>& fase_vorm();
const EnumVorm<SlotModus>& slotmodus_vorm();
const EnumVorm<Uitweg>& uitweg_vorm();
const EnumVorm<Bereik>& bereik_vorm();

// Readers. Keys compare exactly; unknown keys are skipped; a missing key takes the default, except
// in an opening time, where all four fields are required.
const RecordVorm<Tijdvak>& tijdvak_vorm();
const RecordVorm<Config>& config_vorm();
const RecordVorm<DagStats>& dagstats_vorm();
const RecordVorm<Staat>& staat_vorm();
const RecordVorm<AppRef>& appref_vorm();
const RecordVorm<Bureaublad>& bureaublad_vorm();

// Writers, members in field order; J is nlohmann::ordered_json or the sorted Json.
template <typename J>
J tijdvak_json(const Tijdvak& t);
template <typename J>
J config_json(const Config& c);
template <typename J>
J dagstats_json(const DagStats& d);
// With `met_stats` false the member `stats` holds null, in its place, for a writer that puts the
// kept text of the figures there (DagenTekst, json_tekst_met).
template <typename J>
J staat_json(const Staat& s, bool met_stats = true);
template <typename J>
J appref_json(const AppRef& a);
template <typename J>
J bureaublad_json(const Bureaublad& b);

// The text of a map of day figures, byte for byte as `json_tekst` writes the object that
// `object_uit_map(dagen, dagstats_json<J>)` makes, kept between writes. The figures of past days
// seldom change, so the entries before the last one are kept with their text, and a later write
// writes only what follows them. Every kept entry is compared with the map on every write: any
// change among them (a merge, a wipe, a day removed) is found, and the whole text written again.
template <typename J>
class DagenTekst {
 public:
  std::string schrijf(const std::map<std::string, DagStats>& dagen);

 private:
  std::vector<std::pair<std::string, DagStats>> bewaard_;  // the entries written in leden_
  std::string leden_;  // their members' text, comma-separated, without the braces
};

}  // namespace torvel
