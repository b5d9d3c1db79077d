#pragma once

// The strict JSON reader that every typed reader of this program (the state file, the sync
// service's answer, command arguments) is built on.
//
// Contract:
// - The constructor runs nlohmann's SAX parser once over the whole text and keeps the tokens it
//   reports, each with the position where it ends. The typed readers then pull those tokens in
//   text order, so the first rule broken in the text is the error reported, whether it is a
//   syntax error, a nesting deeper than `kMaxDiepte` (counted in skipped and raw values too), a
//   value of the wrong type or a duplicate member.
// - Every read either consumes exactly one value and returns true, or records an error and
//   returns false. After the first error every read returns false and the error stays as it was.
// - Error texts are the message followed by " at line {} column {}": lines count from 1, columns
//   count bytes from 1, and the position is the last byte of the token at which the reading
//   stopped (for syntax errors the last byte the parser read).
// - Integers are exact: a number written without fraction or exponent is an integer, read only
//   within the signed 64-bit range; a number with a fraction or exponent is never an integer.
// - Not thread-safe; a reader reads one text once. The text must outlive the reader.
// - A value that was parsed before (a command argument) is read through its compact text, with
//   `Bron::waarde`. Such a value has no lines, so its messages carry no place, and the record and
//   enumeration forms word the mismatches that only a value shows (surplus elements, an enum
//   object of several members) as a reader of values does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.h"

namespace torvel {

class JsonLezer {
 public:
  static constexpr int kMaxDiepte = 127;

  // What the next token is.
  enum class Soort : std::uint8_t {
    null,
    vlag,
    geheel,        // an integer within the signed 64-bit range
    groot_geheel,  // an integer beyond that range
    fractie,       // a number with a fraction or exponent
    tekst,
    object,  // '{'
    lijst,   // '['
    sleutel,
    einde_object,
    einde_lijst,
    fout,   // the text breaks JSON's syntax here, or nests too deep
    einde,  // the text is done
  };

  // Where the text comes from: as it came in (a file, an answer of the service), or written from
  // a value parsed before.
  enum class Bron : std::uint8_t { tekst, waarde };

  explicit JsonLezer(std::string_view tekst, Bron bron = Bron::tekst);
  JsonLezer(const JsonLezer&) = delete;
  JsonLezer& operator=(const JsonLezer&) = delete;

  Soort volgende() const;

  // Scalars. Each consumes one value of the named kind or records "invalid type" / "invalid
  // value" naming `verwacht`.
  bool lees_i64(std::int64_t& doel);
  bool lees_geheel(std::int64_t& doel, std::int64_t laag, std::int64_t hoog, std::string_view verwacht);
  bool lees_vlag(bool& doel);
  bool lees_tekst(std::string& doel);
  // Any value, kept as it is. A member given twice in any object inside it is "duplicate field
  // `{}`", at every depth. Integers beyond the unsigned 64-bit range are held as fractions, as
  // nlohmann holds them.
  bool lees_waarde(Json& doel);
  // Consumes one value of any kind; its syntax and depth are still checked.
  bool sla_over();
  // Consumes the next value when it is null and says so; anything else is left unread.
  bool neem_null();

  // An object: per_lid(const std::string& naam) -> bool is called for every member, in text
  // order, with the member's value unread; it must consume that value (or fail). A value that
  // is no object is "invalid type: {}, expected {verwacht}".
  template <typename PerLid>
  bool lees_object(std::string_view verwacht, PerLid&& per_lid);
  // An array: per_element(std::size_t index) -> bool is called for every element, with the
  // element unread; it must consume it (or fail).
  template <typename PerElement>
  bool lees_lijst(std::string_view verwacht, PerElement&& per_element);

  // Records an error at the last token read, or at the next token for the second form.
  bool fout(std::string_view bericht);
  bool fout_bij_volgende(std::string_view bericht);
  // "invalid type: {the next value}, expected {verwacht}", at the next token.
  bool verkeerd_type(std::string_view verwacht);
  // A description of the next value as the error texts give it: "integer `5`", "map", ...
  std::string beschrijf_volgende() const;
  // The text of the next string or key token; empty for other tokens.
  const std::string& volgende_tekst() const;

  // After the top-level value: the text must end here (only whitespace may follow).
  bool afsluiten();

  bool uit_waarde() const { return bron_ == Bron::waarde; }
  bool mislukt() const { return !fout_.empty(); }
  const std::string& foutmelding() const { return fout_; }

 private:
  struct Teken {
    Soort soort = Soort::einde;
    bool vlag = false;        // the boolean; for groot_geheel: fits in unsigned 64 bits
    std::int64_t geheel = 0;
    std::uint64_t ongetekend = 0;  // groot_geheel within unsigned 64 bits
    double fractie = 0;
    std::string tekst;  // text, key, the number as written, or the syntax error message
    std::size_t eind = 0;  // bytes read up to and including this token
  };
  class Opnemer;

  const Teken& kijk() const;
  const Teken& neem();
  bool mag_lezen();  // false after an error, or (recording it) at a syntax error token
  bool fout_op(std::size_t eind, std::string_view bericht);
  bool bouw_waarde(Json& doel);

  std::string_view tekst_;
  Bron bron_;
  std::vector<Teken> tekens_;
  std::size_t volgende_ = 0;
  std::size_t laatste_eind_ = 0;
  std::string fout_;
};

template <typename PerLid>
bool JsonLezer::lees_object(std::string_view verwacht, PerLid&& per_lid) {
  if (!mag_lezen()) return false;
  if (volgende() != Soort::object) return verkeerd_type(verwacht);
  neem();
  while (mag_lezen()) {
    if (volgende() == Soort::einde_object) {
      neem();
      return true;
    }
    const Teken& sleutel = neem();
    if (!per_lid(sleutel.tekst)) return false;
  }
  return false;
}

template <typename PerElement>
bool JsonLezer::lees_lijst(std::string_view verwacht, PerElement&& per_element) {
  if (!mag_lezen()) return false;
  if (volgende() != Soort::lijst) return verkeerd_type(verwacht);
  neem();
  for (std::size_t i = 0; mag_lezen(); ++i) {
    if (volgende() == Soort::einde_lijst) {
      neem();
      return true;
    }
    if (!per_element(i)) return false;
  }
  return false;
}

}  // namespace torvel
