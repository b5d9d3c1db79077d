/*
 * Drives the flame's transitions on the Kern's Staat. Each transition writes its messages and
 * notifications into the Kern's outgoing queue and sets kern.gewijzigd when it changed something.
 * Facts go through boek_feit, which the tests show also updating the day figures, the round total
 * and the credit. The end handlers in the anonymous namespace are reached only through tik once
 * their time has come. Each reads its due time before clearing it and passes it to meld together
 * with now.
 */
#include "kern/ronde.h"

#include <utility>

#include "kern/gezien.h"
#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/tegoed.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

bool gekomen(const OptTijd& tijd, Tijd now) { return tijd && *tijd <= now; }

// Keeps laatsteRondeStart, because tel_ronde needs it for the round fact's start-based id. Needs
// roundEndsAt present, which tik checks first.
void ronde_einde(Kern& kern, Tijd now) {
  Staat& s = kern.staat;
  // Read before the reset below. meld compares this due time with now and, per the tests, drops
  // the notification once it is more than 120000 ms late, while the message above still goes out.
  const Tijd due = *s.roundEndsAt;
  s.phase = Fase::awaitingHearth;
  s.roundStartedAt.reset();
  s.roundEndsAt.reset();
  const bool haard = s.knownRoles.contains("haard");
  bericht_succes(kern, haard ? "Ronde klaar! Breng de vlam naar de haard." : "Ronde klaar! Haal je beloning op.");
  kern.gewijzigd = true;
  meld(kern, due, now, "ronde", "Ronde klaar 🔥",
       haard ? "Breng de vlam naar de haard voor je pauze." : "Haal je beloning op in Torvel.");
}

void ontgrendeling_einde(Kern& kern, Tijd now) {
  const Tijd due = *kern.staat.scrollEndsAt;
  const bool schema = kern.staat.config.slotModus == SlotModus::schema;
  // Rest 0 gives no unused seconds back to the credit. The slot mode only chooses the notice text.
  stop_ontgrendeling(kern, now, 0);
  if (schema) {
    meld(kern, due, now, "scroll", "Sleutel verlopen", "Het slot is weer dicht.");
  } else {
    meld(kern, due, now, "scroll", "Scroll-tijd is op", "Het slot is weer dicht. Verdien meer met een focusronde.");
  }
}

void pauze_einde(Kern& kern, Tijd now) {
  // A pause ends with a notification only; no in-app message is posted.
  const Tijd due = *kern.staat.pauseEndsAt;
  kern.staat.pauseEndsAt.reset();
  meld(kern, due, now, "pauze", "De vlam is uitgerust", "Pak de vlam voor je volgende ronde.");
  kern.gewijzigd = true;
}

}  // namespace

void tik(Kern& kern, Tijd now) {
  Staat& s = kern.staat;
  // The phase check stops a stale roundEndsAt outside a burning round from ending anything. Each
  // handler clears the time it fired on, so a repeat call finds nothing due.
  if (s.phase == Fase::burning && gekomen(s.roundEndsAt, now)) ronde_einde(kern, now);
  if (gekomen(s.scrollEndsAt, now)) ontgrendeling_einde(kern, now);
  if (gekomen(s.pauseEndsAt, now)) pauze_einde(kern, now);
  if (!kern.gekoppeld && gekomen(s.vangnetUitVanaf, now)) {
    s.config.vangnet = false;
    s.vangnetUitVanaf.reset();
    kern.gewijzigd = true;
  }
}

bool ontsteek(Kern& kern, Tijd now) {
  Staat& s = kern.staat;
  if (s.phase == Fase::burning || s.phase == Fase::awaitingHearth) return false;
  // focus_minuten bounds the setting: the tests show 0 or -5 giving 1 minute and i64 max giving
  // 240.
  const std::int64_t minuten = focus_minuten(s.config);
  s.pauseEndsAt.reset();
  s.phase = Fase::burning;
  s.roundStartedAt = now;
  // Saturates: lit at kI64Max - 1, the round ends at kI64Max.
  s.roundEndsAt = plus_sat(now, minuten_ms(minuten));
  s.laatsteRondeStart = now;
  gezien_erbij(s.rondesGezien, now);
  // Today's count before this round plus one: with 2 rounds on today's key, the message says Ronde
  // 3.
  const std::int64_t ronde = plus_sat(dag_stats(s.stats, now, kern.zone).rounds, 1);
  bericht_succes(kern, tekst("De vlam brandt. Ronde {}: {} minuten focus.", ronde, minuten));
  kern.gewijzigd = true;
  return true;
}

Feit rondefeit(const Staat& staat, const Zone& zone, OptTijd start, Tijd now, const Toeval& toeval) {
  const std::int64_t verdiend =
      staat.config.slotModus == SlotModus::verdienen ? verdien_minuten(staat.config) : 0;
  return Feit{
      .k = start ? feit_id_ronde(*start) : feit_id_uniek(now, toeval()),
      .dag = dag_sleutel_van(zone, now),
      .r = 1,
      .f = focus_minuten(staat.config),
      .e = verdiend,
      .tg = verdiend * 60,
      .tt = 1,
  };
}

void tel_ronde(Kern& kern, Tijd now) {
  Staat& s = kern.staat;
  if (s.phase != Fase::awaitingHearth) return;
  // std::exchange consumes the start, so the same start cannot be booked twice.
  const OptTijd start = std::exchange(s.laatsteRondeStart, std::nullopt);
  Feit feit = rondefeit(s, kern.zone, start, now, kern.toeval);
  // Copied before feit is moved into boek_feit.
  const std::string dag = *feit.dag;
  const std::int64_t verdiend = feit.e;
  boek_feit(kern, std::move(feit));
  s.streak = plus_sat(s.streak, 1);

  const std::int64_t vandaag = s.stats[dag].rounds;
  // The count is read after booking, so it includes this round: rounds 4, 8 and 12 of a day get
  // the long pause. Since 0 % 4 is 0, the > 0 test keeps an empty count from getting one.
  const bool lang = vandaag > 0 && vandaag % 4 == 0;
  const std::int64_t pauze = lang ? lange_pauze_minuten(s.config) : korte_pauze_minuten(s.config);
  s.pauseEndsAt = plus_sat(now, minuten_ms(pauze));
  s.phase = Fase::atHearth;

  const std::int64_t doel = dagdoel(s.config);
  bool gehaald = false;
  // Comparing the day key makes the celebration happen once per local day: a later round that day
  // finds the key already set.
  if (vandaag >= doel && s.lastGoalCelebrationDay != dag) {
    s.lastGoalCelebrationDay = dag;
    gehaald = true;
  }
  kern.uitgaand.emplace_back(Viering{vandaag, doel, verdiend, gehaald, lang});
  bericht_succes(kern, lang ? tekst("Vier rondes! Lange pauze: {} minuten.", pauze)
                            : tekst("Ronde geteld. Pauze: {} minuten.", pauze));
  kern.gewijzigd = true;
}

void doof(Kern& kern, Tijd now) {
  Staat& s = kern.staat;
  if (s.phase != Fase::burning) return;
  boek_feit(kern, Feit{
                      .k = s.roundStartedAt ? feit_id_doof(*s.roundStartedAt) : feit_id_uniek(now, kern.toeval()),
                      .dag = dag_sleutel_van(kern.zone, now),
                      .a = 1,
                  });
  s.streak = 0;
  s.phase = Fase::atHearth;
  s.roundEndsAt.reset();
  s.roundStartedAt.reset();
  // Clearing the start leaves a later count no start to book as a finished round. pauseEndsAt is
  // left as it was.
  s.laatsteRondeStart.reset();
  bericht_met_stijl(kern, "Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.", Stijl::waarschuwing);
  kern.gewijzigd = true;
}

}  // namespace torvel
