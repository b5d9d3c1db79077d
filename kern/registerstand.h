#pragma once

// The sync service's answer to a sync request, as this program reads it. The answer's own
// records are read strictly: a value of the wrong type anywhere makes the whole answer unreadable
// (the registers' values `w` are the exception: any JSON value, kept as received; the sections
// read them leniently when they are applied).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.h"
#include "kern/uitkomst.h"

namespace torvel {

template <typename T>
class RecordVorm;

// One register in an answer.
struct RegisterWaarde {
  Json w;                // the value as the service holds it; null when missing
  std::int64_t v = 0;    // its version
  std::string door;      // the device that wrote it last

  friend bool operator==(const RegisterWaarde& a, const RegisterWaarde& b) {
    return a.v == b.v && a.door == b.door && zelfde_inhoud(a.w, b.w);
  }
};

// The group's totals.
struct Totalen {
  std::int64_t tegoed = 0;  // scroll credit, seconds
  std::int64_t rondes = 0;  // counted rounds
  friend bool operator==(const Totalen&, const Totalen&) = default;
};

// One day's figures over the whole group, under the service's one-letter keys.
struct DagSom {
  std::int64_t r = 0;   // rounds
  std::int64_t a = 0;   // aborted
  std::int64_t f = 0;   // focus minutes
  std::int64_t e = 0;   // earned minutes
  std::int64_t s = 0;   // spent minutes
  std::int64_t sl = 0;  // keys
  friend bool operator==(const DagSom&, const DagSom&) = default;
};

// One device of the group.
struct Apparaat {
  std::string id;
  std::string naam;
  std::string platform;     // "windows", "macos", "ios", ...
  std::int64_t gezien = 0;  // when the service last saw it, ms
  bool live = false;        // it has a live connection now
  bool ik = false;          // it is the device that asked
  friend bool operator==(const Apparaat&, const Apparaat&) = default;
};

struct RegisterStand {
  std::int64_t versie = 0;    // the group's data version
  std::int64_t tijdperk = 0;  // the epoch of the group's progress
  bool volledig = false;      // `dagen` holds every day: replace the kept days, do not update them
  std::map<std::string, RegisterWaarde> registers;
  std::vector<std::string> afgewezen;  // registers of the request that the service refused
  Totalen totalen;
  std::map<std::string, DagSom> dagen;  // by day key
  std::vector<Apparaat> apparaten;
  std::int64_t nu = 0;  // the service's time, ms
  friend bool operator==(const RegisterStand&, const RegisterStand&) = default;
};

// Reads the body of the service's answer. Every member is optional; unknown members are skipped;
// a member given twice is "duplicate field `{}`"; integers are exact within i64; null only as a
// register's `w`. Every record may also be given as an array of its values in field order. A key
// given twice in `registers` or `dagen` keeps the later value. The error names the broken rule and
// its position ("... at line {} column {}"); nothing of an unreadable answer is returned.
Uitkomst<RegisterStand> registerstand_uit_json(std::string_view tekst);

// The readers of the records that the state file keeps in the same form (json_vorm.h).
const RecordVorm<Totalen>& totalen_vorm();
const RecordVorm<Apparaat>& apparaat_vorm();

}  // namespace torvel
