#pragma once

// The situations in which the loosening gate and the vault's protections answer differently, as
// a Toestand for the command tests. The times are around proef::kNu, a Sunday at 12:30. Tests only.

#include "app/gedeeld.h"
#include "app/opdracht_testhulp.h"

namespace torvel::proef {

enum class Lage {
  vrij,
  ronde,                // a round burns for another 15 minutes
  ronde_voorbij,        // still burning, but its end has come: the next time step ends it
  kluis_dicht,          // lock mode schema, way out kluis, open on Sundays 20:00 to 21:40
  kluis_open,           // the same, open on Sundays 12:00 to 13:00
  ronde_in_open_kluis,  // that open vault with a round burning
};

inline Toestand in_lage(Lage lage) {
  Toestand t;
  Staat& s = t.kern.staat;
  if (lage == Lage::ronde || lage == Lage::ronde_voorbij || lage == Lage::ronde_in_open_kluis) {
    s.phase = Fase::burning;
    s.roundStartedAt = kNu - 10 * kMinuut;
    s.roundEndsAt = lage == Lage::ronde_voorbij ? kNu - 1 : kNu + 15 * kMinuut;
  }
  if (lage == Lage::kluis_dicht || lage == Lage::kluis_open || lage == Lage::ronde_in_open_kluis) {
    s.config.slotModus = SlotModus::schema;
    s.config.uitweg = Uitweg::kluis;
    // Sundays 20:00 to 21:40, or 12:00 to 13:00.
    s.config.tijdvakken = {lage == Lage::kluis_dicht ? Tijdvak{"avond", {1}, 1200, 1300} : Tijdvak{"middag", {1}, 720, 780}};
  }
  return t;
}

}  // namespace torvel::proef
