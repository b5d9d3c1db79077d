#pragma once

// The core's outbox: what an operation wants the publish step to tell the user or the group.

#include <cstdint>
#include <string>
#include <variant>

#include "kern/staat.h"

namespace torvel {

// An in-app message, sent to the windows as the event "bericht".
struct Bericht {
  std::string tekst;
  Stijl stijl = Stijl::info;
  friend bool operator==(const Bericht&, const Bericht&) = default;
};

// A celebration of a counted round, sent as the event "viering".
struct Viering {
  std::int64_t rondesVandaag = 0;
  std::int64_t doel = 0;
  std::int64_t verdiendeMinuten = 0;
  bool doelGehaald = false;
  bool langePauze = false;
  friend bool operator==(const Viering&, const Viering&) = default;
};

// An operating-system notification; soort is "ronde", "scroll" or "pauze".
struct Melding {
  std::string titel;
  std::string tekst;
  std::string soort;
  friend bool operator==(const Melding&, const Melding&) = default;
};

// The clean-slate marker: while in a group, empty the sync queue and plan a wipe of the group.
struct Wis {
  friend bool operator==(const Wis&, const Wis&) = default;
};

using Uitgaand = std::variant<Bericht, Viering, Melding, Wis>;

}  // namespace torvel
