/*
 * Declares the JSON readers for the sync answer as field tables, one per record type. Each table
 * lists a record's member names in field order, and that order is also the order of the array
 * form. Nested records reuse their own table through map_van or lijst_van. Each table is a
 * function-local static, built once on the first call. registerstand_uit_json hands the text and
 * the top table to lees_json.
 */
#include "kern/registerstand.h"

#include "kern/json_vorm.h"

namespace torvel {

namespace {

// The register value's table; it is reached only through the registers map of registerstand_vorm.
const RecordVorm<RegisterWaarde>& register_vorm() {
  static const RecordVorm<RegisterWaarde> vorm("RegisterWaarde", {
                                                                     veld("w", &RegisterWaarde::w),
                                                                     veld("v", &RegisterWaarde::v),
                                                                     veld("door", &RegisterWaarde::door),
                                                                 });
  return vorm;
}

const RecordVorm<DagSom>& dagsom_vorm() {
  static const RecordVorm<DagSom> vorm("DagSom", {
                                                     veld("r", &DagSom::r),
                                                     veld("a", &DagSom::a),
                                                     veld("f", &DagSom::f),
                                                     veld("e", &DagSom::e),
                                                     veld("s", &DagSom::s),
                                                     veld("sl", &DagSom::sl),
                                                 });
  return vorm;
}

// Entry order matters: [12, -3, true, ...] fills versie, tijdperk, volledig and so on in this
// sequence.
const RecordVorm<RegisterStand>& registerstand_vorm() {
  static const RecordVorm<RegisterStand> vorm(
      "RegisterStand", {
                           veld("versie", &RegisterStand::versie),
                           veld("tijdperk", &RegisterStand::tijdperk),
                           veld("volledig", &RegisterStand::volledig),
                           veld("registers", &RegisterStand::registers, map_van(register_vorm())),
                           veld("afgewezen", &RegisterStand::afgewezen),
                           veld("totalen", &RegisterStand::totalen, totalen_vorm()),
                           veld("dagen", &RegisterStand::dagen, map_van(dagsom_vorm())),
                           veld("apparaten", &RegisterStand::apparaten, lijst_van(apparaat_vorm())),
                           veld("nu", &RegisterStand::nu),
                       });
  return vorm;
}

}  // namespace

// These two live outside the anonymous namespace so the state-file reader can reuse them.
const RecordVorm<Totalen>& totalen_vorm() {
  static const RecordVorm<Totalen> vorm("Totalen", {veld("tegoed", &Totalen::tegoed), veld("rondes", &Totalen::rondes)});
  return vorm;
}

const RecordVorm<Apparaat>& apparaat_vorm() {
  static const RecordVorm<Apparaat> vorm("Apparaat", {
                                                         veld("id", &Apparaat::id),
                                                         veld("naam", &Apparaat::naam),
                                                         veld("platform", &Apparaat::platform),
                                                         veld("gezien", &Apparaat::gezien),
                                                         veld("live", &Apparaat::live),
                                                         veld("ik", &Apparaat::ik),
                                                     });
  return vorm;
}

// Parsing and error positions come from lees_json with the top-level table.
Uitkomst<RegisterStand> registerstand_uit_json(std::string_view tekst) {
  return lees_json<RegisterStand>(tekst, registerstand_vorm());
}

}  // namespace torvel
