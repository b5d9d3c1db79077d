#pragma once

// What a snapshot is built from besides the state itself: the values it derives from the time
// alone, and the clock offset. Kept apart from the snapshot so that the shared state can remember
// the mark of the last snapshot it sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kern/kalender.h"
#include "kern/slot.h"
#include "kern/tegoed.h"

namespace torvel {

struct SlotBeeld {
  std::optional<SlotReden> reden;
  std::optional<SlotReden> hier;
  bool kluisDicht = false;
  std::optional<SleutelBlokkade> sleutelBlokkade;
  std::int64_t sommenVoorSleutel = 0;  // from today's figures, not from the time
  OptTijd lopendTijdvakEinde;
  OptTijd volgendTijdvakStart;
  bool vangnetActief = false;
  friend bool operator==(const SlotBeeld&, const SlotBeeld&) = default;
};

// Every value of the snapshot that depends on the time `nu` for a given state. Only `beeld_tijd`
// (app/beeld.h) reads the time; the rest of the snapshot is built from the state and `vandaag`.
// So one state with an equal BeeldTijd and clock offset gives the same snapshot text.
struct BeeldTijd {
  Datum vandaag;  // the local day of nu in the core's zone
  std::string statusRegel;
  bool scrollActief = false;
  bool pauzeActief = false;
  SlotBeeld slot;
  std::optional<std::string> meestartenVast;
  std::optional<std::string> bijwerkenVast;
  friend bool operator==(const BeeldTijd&, const BeeldTijd&) = default;
};

// What the last sent snapshot text was built from: the state's change count, the clock offset
// and the time-derived values.
struct BeeldMerk {
  std::uint64_t wijzigingen = 0;
  std::int64_t klokVerschil = 0;
  BeeldTijd tijd;
  friend bool operator==(const BeeldMerk&, const BeeldMerk&) = default;
};

}  // namespace torvel
