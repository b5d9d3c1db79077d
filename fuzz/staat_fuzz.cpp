// libFuzzer target for the state file as the program takes it at start: the bytes of torvel.json
// checked as a text file, read by the strict reader of every record it holds, its secrets opened,
// opening times that can never open dropped, a lock secret made when it has none it can use, and
// the first time step. What loads is written again and must load to the same state, written to
// the same text; the time step must change nothing when it runs twice at one moment.
// Built and run by fuzz/draai.sh, under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/bestand.h"
#include "fuzz/bescherming.h"
#include "fuzz/fuzzhulp.h"
#include "kern/ronde.h"
#include "kern/staat.h"
#include "kern/syncverzoek.h"
#include "kern/tekst.h"

using namespace torvel;
using fuzz::eis;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)fuzz::run_bescherming();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t grootte) {
  const std::string_view invoer = fuzz::als_tekst(data, grootte);
  // lees_bytes: a state file that is not UTF-8 is unreadable as it is.
  if (!is_geldig_utf8(invoer)) return 0;
  auto gelezen = bestand_uit_json(invoer, fuzz::run_bescherming());
  if (!gelezen) {
    eis(!gelezen.fout().empty());
    return 0;
  }
  Bestand bestand = std::move(*gelezen);
  // lees_opslag: a file without a lock secret is not this program's.
  if (bestand.voorkeuren.slotToken.empty() && bestand.ongeopend.slotToken.empty()) return 0;
  // laad_opslag, then the start-up's own repairs.
  (void)kluis_zonder_tijdvak_terug(bestand.staat.config);
  if (bestand.voorkeuren.slotToken.size() < 32) {
    bestand.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
    bestand.ongeopend.slotToken.clear();
  }

  // Written and read again: the same state, and the same text once more.
  const auto tekst = bestand_naar_json(bestand, fuzz::run_bescherming());
  eis(tekst.gelukt());
  const auto terug = bestand_uit_json(*tekst, fuzz::run_bescherming());
  eis(terug.gelukt());
  eis(*terug == bestand);
  const auto nogmaals = bestand_naar_json(*terug, fuzz::run_bescherming());
  eis(nogmaals.gelukt() && *nogmaals == *tekst);

  // The first time step, as the start-up's first publish runs it; a second at the same moment
  // changes nothing.
  Kern kern;
  kern.staat = bestand.staat;
  kern.zone = fuzz::vaste_zone();
  kern.gekoppeld = bestand.boek.koppeling.has_value();
  kern.toeval = fuzz::vast_toeval();
  tik(kern, fuzz::kNu);
  const Staat na_eerste = kern.staat;
  tik(kern, fuzz::kNu);
  eis(kern.staat == na_eerste);
  // In a group, the first sync request is built from what was loaded.
  if (bestand.boek.koppeling) {
    (void)bouw_syncverzoek(bestand.boek, kern.staat, bestand.bureaublad, fuzz::kNu, "1.0.0");
  }
  return 0;
}
