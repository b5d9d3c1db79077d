/*
 * Builds fact ids, adds a fact's day deltas into one day's figures, and writes facts as JSON. Each
 * id builder puts a one-letter kind before the time or device, so the same event on two devices
 * gives the same id; only the "x:" form adds a random part, in hexadecimal. The other functions
 * only read a Feit.
 */
#include "kern/feit.h"

#include "kern/reken.h"
#include "kern/tekst.h"

namespace torvel {

std::string feit_id_ronde(Tijd start) { return tekst("r:{}", start); }
std::string feit_id_uniek(Tijd now, std::uint64_t toeval) { return tekst("x:{}:{:x}", now, toeval); }
std::string feit_id_besteed(Tijd now) { return tekst("s:{}", now); }
std::string feit_id_sessie(Tijd start) { return tekst("f:{}", start); }
std::string feit_id_sleutel(Tijd now) { return tekst("k:{}", now); }
std::string feit_id_doof(Tijd start) { return tekst("d:{}", start); }
std::string feit_id_bagage(std::string_view apparaat) { return tekst("b:{}", apparaat); }
std::string feit_id_bagage_dag(std::string_view apparaat, std::string_view dag) {
  return tekst("b:{}:{}", apparaat, dag);
}

// Only the six day deltas are added here; the credit seconds tg and total rounds tt are left out.
void tel_feit_bij(DagStats& dag, const Feit& feit) {
  dag.rounds = plus_sat(dag.rounds, feit.r);
  dag.aborted = plus_sat(dag.aborted, feit.a);
  dag.focusMinutes = plus_sat(dag.focusMinutes, feit.f);
  dag.earnedMinutes = plus_sat(dag.earnedMinutes, feit.e);
  dag.spentMinutes = plus_sat(dag.spentMinutes, feit.s);
  dag.sleutels = plus_sat(dag.sleutels, feit.sl);
}

nlohmann::ordered_json feit_naar_json(const Feit& feit) {
  nlohmann::ordered_json j;
  j["k"] = feit.k;
  // An absent day is written as null rather than left out, so every fact object has the same
  // members in the same order.
  j["dag"] = feit.dag ? nlohmann::ordered_json(*feit.dag) : nlohmann::ordered_json(nullptr);
  j["r"] = feit.r;
  j["a"] = feit.a;
  j["f"] = feit.f;
  j["e"] = feit.e;
  j["s"] = feit.s;
  j["sl"] = feit.sl;
  j["tg"] = feit.tg;
  j["tt"] = feit.tt;
  return j;
}

nlohmann::ordered_json feiten_naar_json(std::span<const Feit> feiten) {
  nlohmann::ordered_json lijst = nlohmann::ordered_json::array();
  for (const Feit& feit : feiten) lijst.push_back(feit_naar_json(feit));
  return lijst;
}

}  // namespace torvel
