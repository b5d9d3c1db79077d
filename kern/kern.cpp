/*
 * Implements the Kern operations that only push onto its outbox or fact list, plus fact booking
 * and the clean slate, which also rewrite the Staat.
 */
#include "kern/kern.h"

#include <sodium.h>

#include "kern/reken.h"

namespace torvel {

std::uint64_t willekeurig_u64() {
  std::uint64_t waarde = 0;
  // libsodium fills all eight bytes of the value.
  randombytes_buf(&waarde, sizeof waarde);
  return waarde;
}

void bericht_met_stijl(Kern& kern, std::string_view tekst, Stijl stijl) {
  kern.uitgaand.emplace_back(Bericht{std::string(tekst), stijl});
}

void bericht_succes(Kern& kern, std::string tekst) {
  kern.uitgaand.emplace_back(Bericht{std::move(tekst), Stijl::succes});
}

void meld(Kern& kern, Tijd due, Tijd now, std::string_view soort, std::string_view titel, std::string_view tekst) {
  // min_sat keeps now - due from overflowing for extreme times. A due time in the future gives a
  // negative difference and passes.
  if (min_sat(now, due) > 120'000) return;
  kern.uitgaand.emplace_back(Melding{std::string(titel), std::string(tekst), std::string(soort)});
}

void boek_feit(Kern& kern, Feit feit) {
  Staat& s = kern.staat;
  // operator[] creates the day's entry when the fact's day has none yet.
  if (feit.dag) tel_feit_bij(s.stats[*feit.dag], feit);
  s.tegoedSeconds = plus_sat(s.tegoedSeconds, feit.tg);
  s.totalRounds = plus_sat(s.totalRounds, feit.tt);
  kern.nieuweFeiten.push_back(std::move(feit));
}

void schone_lei(Kern& kern) {
  Staat schoon;
  // The settings and roles are moved out before the fresh Staat replaces the old one, which would
  // otherwise destroy them.
  schoon.config = std::move(kern.staat.config);
  schoon.knownRoles = std::move(kern.staat.knownRoles);
  kern.staat = std::move(schoon);
  kern.nieuweFeiten.clear();
  // Earlier outbox entries stay in front; the wipe marker comes before the message.
  kern.uitgaand.emplace_back(Wis{});
  bericht_met_stijl(kern, "Schone lei. De vlam wacht op je eerste ronde.", Stijl::info);
  kern.gewijzigd = true;
}

}  // namespace torvel
