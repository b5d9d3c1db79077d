#pragma once

// A fact: one change of day figures, scroll credit or round total, made once on one device and
// added up by the sync service for the whole group. Ids made from the time of the event they
// record are the same on every device; the "x:" form is unique per fact.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kern/staat.h"

namespace torvel {

struct Feit {
  std::string k;                   // id
  std::optional<std::string> dag;  // day key, absent for facts that change no day
  std::int64_t r = 0;              // rounds
  std::int64_t a = 0;              // aborted
  std::int64_t f = 0;              // focus minutes
  std::int64_t e = 0;              // earned minutes
  std::int64_t s = 0;              // spent minutes
  std::int64_t sl = 0;             // keys
  std::int64_t tg = 0;             // credit seconds
  std::int64_t tt = 0;             // total rounds

  friend bool operator==(const Feit&, const Feit&) = default;
};

// Ids. Times and device ids are written as they are; the random part in lower-case hexadecimal.
std::string feit_id_ronde(Tijd start);                     // "r:{start}"
std::string feit_id_uniek(Tijd now, std::uint64_t toeval);  // "x:{now}:{hex}"
std::string feit_id_besteed(Tijd now);                     // "s:{now}"
std::string feit_id_sessie(Tijd start);                    // "f:{start}"
std::string feit_id_sleutel(Tijd now);                     // "k:{now}"
std::string feit_id_doof(Tijd start);                      // "d:{start}"
std::string feit_id_bagage(std::string_view apparaat);     // "b:{device}"
std::string feit_id_bagage_dag(std::string_view apparaat, std::string_view dag);  // "b:{device}:{day}"

// Adds the fact's day deltas (r a f e s sl) to one day's figures, saturating.
void tel_feit_bij(DagStats& dag, const Feit& feit);

// The JSON form shared by the sync request and the state file: members in field order, dag null
// when absent.
nlohmann::ordered_json feit_naar_json(const Feit& feit);
// An array of facts in the given order: the `feiten` of the sync request and the state file's queue.
nlohmann::ordered_json feiten_naar_json(std::span<const Feit> feiten);

}  // namespace torvel
