/*
 * Tests the lock rules with case tables against one Monday opening time in the Amsterdam zone.
 * Helpers build a Staat in a given lock mode and way out, optionally with a round or an unlock
 * that ends at a given time. Each case gives the expected reason for the group and for scope
 * ronde, or whether the vault is shut. Boundary cases end a round or an unlock exactly at t, which
 * checks the strict comparison with the end time.
 */
#include "kern/slot.h"

#include <gtest/gtest.h>

#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::amsterdam;
using test::utc;
using test::vak;

// Monday 2026-03-23, CET. The opening time is Monday 12:00-14:00 local.
const Tijd kOpen = utc(2026, 3, 23, 12);    // 13:00 local, inside
const Tijd kDicht = utc(2026, 3, 23, 15);   // 16:00 local, outside
// Ten o'clock UTC, not eleven, because summer time applies by the next Monday and the offset has
// grown to two hours.
const Tijd kVolgende = utc(2026, 3, 30, 10);  // next Monday 12:00 CEST

Staat staat(SlotModus modus, Uitweg uitweg = Uitweg::sommen) {
  Staat s;
  s.config.slotModus = modus;
  s.config.uitweg = uitweg;
  // Day 2 is Monday and minutes 720 to 840 are 12:00 to 14:00; two hours pass the 15-minute
  // minimum of tijdvak_geldig.
  s.config.tijdvakken = {vak({2}, 720, 840)};
  return s;
}

Staat met_ronde(Staat s, Tijd eind) {
  s.phase = Fase::burning;
  s.roundStartedAt = eind - 25 * test::kMinuut;
  s.roundEndsAt = eind;
  return s;
}

Staat met_ontgrendeling(Staat s, Tijd eind) {
  s.scrollStartedAt = eind - 5 * test::kMinuut;
  s.scrollEndsAt = eind;
  return s;
}

TEST(Slot, RedenEnRedenHier) {
  using R = SlotReden;
  // Ten minutes after kDicht, so a round or unlock that ends then is still running at kDicht.
  const Tijd later = kDicht + 10 * test::kMinuut;
  struct Geval {
    const char* naam;
    Staat staat;
    Tijd t;
    std::optional<R> reden;
    std::optional<R> hier_ronde;  // under lock scope `ronde`
  };
  Staat ongeldig = staat(SlotModus::schema);
  // Ten minutes long, below the 15-minute minimum, so no opening time is valid and the next
  // opening start is absent.
  ongeldig.config.tijdvakken = {vak({2}, 720, 730)};
  const Geval gevallen[] = {
      {"verdienen", staat(SlotModus::verdienen), kDicht, R::altijd(), std::nullopt},
      {"verdienen in een ronde", met_ronde(staat(SlotModus::verdienen), later), kDicht, R::altijd(), R::ronde(later)},
      {"verdienen met ontgrendeling", met_ontgrendeling(staat(SlotModus::verdienen), later), kDicht, std::nullopt,
       std::nullopt},
      {"ontgrendeling na afloop", met_ontgrendeling(staat(SlotModus::verdienen), kDicht), kDicht, R::altijd(),
       std::nullopt},
      {"schema buiten openingstijd", staat(SlotModus::schema), kDicht, R::gesloten(kVolgende), std::nullopt},
      {"schema binnen openingstijd", staat(SlotModus::schema), kOpen, std::nullopt, std::nullopt},
      {"schema, ronde binnen openingstijd", met_ronde(staat(SlotModus::schema), kOpen + 1), kOpen, R::ronde(kOpen + 1),
       R::ronde(kOpen + 1)},
      {"schema, ronde op haar eindtijd", met_ronde(staat(SlotModus::schema), kOpen), kOpen, std::nullopt, std::nullopt},
      {"schema, ronde met ontgrendeling", met_ontgrendeling(met_ronde(staat(SlotModus::schema), later), later), kDicht,
       std::nullopt, R::ronde(later)},
      {"schema met alleen ongeldige tijden", ongeldig, kDicht, R::gesloten(std::nullopt), std::nullopt},
      {"awaitingHearth sluit niet", [] {
         Staat s = staat(SlotModus::schema);
         // A future roundEndsAt without phase burning: only a burning round shuts the lock.
         s.phase = Fase::awaitingHearth;
         s.roundEndsAt = kOpen + test::kMinuut;
         return s;
       }(),
       kOpen, std::nullopt, std::nullopt},
  };
  // Scope altijd must give exactly slot_reden's answer in every case.
  for (const auto& g : gevallen) {
    EXPECT_EQ(slot_reden(g.staat, g.t, amsterdam()), g.reden) << g.naam;
    EXPECT_EQ(slot_reden_hier(g.staat, Bereik::altijd, g.t, amsterdam()), g.reden) << g.naam;
    EXPECT_EQ(slot_reden_hier(g.staat, Bereik::ronde, g.t, amsterdam()), g.hier_ronde) << g.naam;
  }
}

TEST(Slot, KluisDicht) {
  const Tijd later = kDicht + 10 * test::kMinuut;
  struct Geval {
    const char* naam;
    Staat staat;
    Tijd t;
    bool dicht;
  };
  // The verdienen case with kluis stays open because the vault needs lock mode schema.
  const Geval gevallen[] = {
      {"kluis buiten openingstijd", staat(SlotModus::schema, Uitweg::kluis), kDicht, true},
      {"kluis binnen openingstijd", staat(SlotModus::schema, Uitweg::kluis), kOpen, false},
      {"kluis met ontgrendeling", met_ontgrendeling(staat(SlotModus::schema, Uitweg::kluis), later), kDicht, false},
      {"kluis in een ronde binnen openingstijd", met_ronde(staat(SlotModus::schema, Uitweg::kluis), later), kOpen,
       true},
      {"sommen", staat(SlotModus::schema, Uitweg::sommen), kDicht, false},
      {"streng", staat(SlotModus::schema, Uitweg::streng), kDicht, false},
      {"verdienen", staat(SlotModus::verdienen, Uitweg::kluis), kDicht, false},
  };
  for (const auto& g : gevallen) EXPECT_EQ(kluis_dicht(g.staat, g.t, amsterdam()), g.dicht) << g.naam;
}

}  // namespace
}  // namespace torvel
