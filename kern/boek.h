#pragma once

// The sync book: what this device keeps of its device group beside the Staat. It lives in the
// shared application state and is read and changed only under the state lock; the core itself
// holds no lock. Every record owns its texts, lists, maps and JSON values; copies are deep.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kern/feit.h"
#include "kern/json.h"
#include "kern/registerstand.h"
#include "kern/staat.h"

namespace torvel {

// The device-group link; absent while the device is in no group.
struct Koppeling {
  std::string vuur;      // the group's id
  std::string apparaat;  // this device's id within the group
  std::string token;     // the bearer credential for the service; never logged or shown
  friend bool operator==(const Koppeling&, const Koppeling&) = default;
};

// The last known group value of one register.
struct Basis {
  Json w;              // the register's value in this program's section form
  std::int64_t v = 0;  // its version at the service
  friend bool operator==(const Basis& a, const Basis& b) { return a.v == b.v && zelfde_inhoud(a.w, b.w); }
};

// The group figures kept from the last answers.
struct ServerStand {
  Totalen totalen;
  std::map<std::string, DagStats> dagen;  // by day key
  friend bool operator==(const ServerStand&, const ServerStand&) = default;
};

// A day of the service's figures as this program keeps it.
DagStats dagstats_uit_dagsom(const DagSom& som);

// What one sync request carried, kept until its answer is merged.
struct SyncPakket {
  std::vector<std::string> feiten;        // ids of the facts sent, in the order sent
  std::map<std::string, Json> registers;  // each register sent: its section value when the request was built
  std::int64_t tijdperk = 0;              // the book's epoch then
  bool wis = false;                       // the request asked the service to wipe the group's progress
  friend bool operator==(const SyncPakket& a, const SyncPakket& b) {
    return a.feiten == b.feiten && a.tijdperk == b.tijdperk && a.wis == b.wis &&
           zelfde_inhoud(a.registers, b.registers);
  }
};

struct Boek {
  std::optional<Koppeling> koppeling;
  std::int64_t versie = 0;    // of the last merged answer; sent with every request
  std::int64_t tijdperk = 0;  // of the last merged answer; sent with every request
  std::map<std::string, Basis> basis;  // per register the last known group value
  std::map<std::string, Json> ruw;     // per register the value exactly as last received
  std::vector<Feit> wachtrij;          // facts the service has not yet taken, oldest first
  ServerStand server;
  bool inheems = false;           // keep this computer's progress when it meets the group
  bool wisGepland = false;        // a wipe of the group's progress waits to be sent
  bool eersteSyncGedaan = false;  // stored; no decision reads it
  std::vector<Apparaat> apparaten;
  OptTijd laatsteSync;      // application time of the last merged answer
  std::int64_t klok = 0;    // clock offset learned from the service, ms
  // Per section that stays on this computer because it is past what the group keeps: its value here
  // when it began to stay, which tells the changes made here since from what it held before. Kept as
  // written, members this program does not read included.
  std::map<std::string, Json> hierGebleven;

  friend bool operator==(const Boek& a, const Boek& b) {
    return a.koppeling == b.koppeling && a.versie == b.versie && a.tijdperk == b.tijdperk && a.basis == b.basis &&
           zelfde_inhoud(a.ruw, b.ruw) && a.wachtrij == b.wachtrij && a.server == b.server &&
           a.inheems == b.inheems && a.wisGepland == b.wisGepland && a.eersteSyncGedaan == b.eersteSyncGedaan &&
           a.apparaten == b.apparaten && a.laatsteSync == b.laatsteSync && a.klok == b.klok &&
           zelfde_inhoud(a.hierGebleven, b.hierGebleven);
  }
};

// The book of a device in no group: no link, versions 0, nothing known, nothing queued, zero
// totals, no days, flags off, no devices, no last sync, no clock offset. Replacing a book with it
// drops the queued facts, the group figures and the device list.
Boek nieuw_boek();

}  // namespace torvel
