/*
 * Starts and ends unlocks of the lock and answers whether one may start. begin_ontgrendeling and
 * start_sleutel set scrollStartedAt/scrollEndsAt, record the start as seen, book a fact and set
 * `gewijzigd`; stop_ontgrendeling books the end's fact from sessiefeit and clears both times.
 * ontgrendel_met_tegoed first ends an unlock that ran out, then spends credit. start_sleutel
 * starts a key only when sleutel_blokkade gives no reason.
 */
#include "kern/tegoed.h"

#include <algorithm>

#include "kern/gezien.h"
#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/slot.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

// The unlock's planned length in whole seconds, at least 0; 0 when its start is unknown.
std::int64_t geplande_seconden(const Staat& s) {
  if (!s.scrollStartedAt || !s.scrollEndsAt) return 0;
  // End minus start in milliseconds, brought to seconds by deel_afgerond. For example, a 300,000
  // ms unlock gives 300.
  return std::max<std::int64_t>(0, deel_afgerond(min_sat(*s.scrollEndsAt, *s.scrollStartedAt), 1000));
}

// For example, a rest of 400 on a 300 s unlock gives 300, and a negative rest gives 0.
std::int64_t begrensde_rest(const Staat& s, std::int64_t rest) { return klem(rest, 0, geplande_seconden(s)); }

void sluitbericht(Kern& kern, std::int64_t rest) {
  // Only a rest of a whole minute or more is reported as stopped early. For example, rest 150
  // reports 2 minutes back (integer division).
  const bool veel = rest >= 60;
  if (kern.staat.config.slotModus == SlotModus::schema) {
    bericht_met_stijl(kern, veel ? "Gestopt. Het slot is weer dicht." : "Sleutel verlopen. Het slot is weer dicht.",
                      Stijl::info);
  } else if (veel) {
    bericht_succes(kern, tekst("Gestopt: {} min terug in je tegoed. Het slot is weer dicht.", rest / 60));
  } else {
    bericht_met_stijl(kern, "Scroll-tijd voorbij. Het slot is weer dicht.", Stijl::info);
  }
}

}  // namespace

void begin_ontgrendeling(Kern& kern, Tijd now, std::int64_t n) {
  Staat& s = kern.staat;
  s.scrollStartedAt = now;
  s.scrollEndsAt = plus_sat(now, seconden_ms(n));
  gezien_erbij(s.sessiesGezien, now);
  // min_sat(0, n) gives the negative spend in tg, -n, as the header states.
  boek_feit(kern, Feit{.k = feit_id_besteed(now), .tg = min_sat(0, n)});
  kern.gewijzigd = true;
}

std::optional<Feit> sessiefeit(const Staat& staat, const Zone& zone, Tijd now, std::int64_t rest,
                               const Toeval& toeval) {
  if (!staat.scrollEndsAt) return std::nullopt;
  const std::int64_t gepland = geplande_seconden(staat);
  const std::int64_t terug = begrensde_rest(staat, rest);
  return Feit{
      .k = staat.scrollStartedAt ? feit_id_sessie(*staat.scrollStartedAt) : feit_id_uniek(now, toeval()),
      .dag = dag_sleutel_van(zone, now),
      .s = deel_afgerond(gepland - terug, 60),
      .tg = staat.config.slotModus == SlotModus::verdienen ? terug : 0,
  };
}

void stop_ontgrendeling(Kern& kern, Tijd now, std::int64_t rest) {
  auto feit = sessiefeit(kern.staat, kern.zone, now, rest, kern.toeval);
  if (!feit) return;
  // Taken before the reset below, because begrensde_rest reads the start and end times that are
  // cleared next.
  const std::int64_t terug = begrensde_rest(kern.staat, rest);
  boek_feit(kern, std::move(*feit));
  kern.staat.scrollStartedAt.reset();
  kern.staat.scrollEndsAt.reset();
  sluitbericht(kern, terug);
  kern.gewijzigd = true;
}

OntgrendelUitkomst ontgrendel_met_tegoed(Kern& kern, Tijd now) {
  using Soort = OntgrendelUitkomst::Soort;
  Staat& s = kern.staat;
  if (ontgrendeling_loopt(s, now)) return {Soort::AlOpen, *s.scrollEndsAt, 0};
  if (ronde_brandt(s, now)) return {Soort::VlamBrandt, 0, 0};
  if (s.config.slotModus == SlotModus::schema) return {Soort::Geen, 0, 0};
  // An unlock whose end passed is ended here with rest 0, so its fact is booked before credit is
  // spent again.
  if (s.scrollEndsAt) stop_ontgrendeling(kern, now, 0);
  if (s.tegoedSeconds < 60) return {Soort::Geen, 0, 0};
  // For example, 1000 s of credit gives a 300 s unlock, and 90 s gives 90.
  const std::int64_t n = std::min<std::int64_t>(s.tegoedSeconds, 300);
  begin_ontgrendeling(kern, now, n);
  return {Soort::Open, *s.scrollEndsAt, n};
}

std::optional<SleutelBlokkade> sleutel_blokkade(const Staat& staat, Tijd t, const Zone& zone) {
  using Soort = SleutelBlokkade::Soort;
  if (staat.config.slotModus == SlotModus::verdienen) return SleutelBlokkade{Soort::nietNodig, 0};
  const auto reden = slot_reden(staat, t, zone);
  if (!reden) return SleutelBlokkade{Soort::nietNodig, 0};
  if (reden->soort == SlotReden::Soort::ronde) return SleutelBlokkade{Soort::vlamBrandt, 0};
  switch (staat.config.uitweg) {
    case Uitweg::streng:
      // A key is refused only before volgendeSleutelVanaf. From that time on, streng allows it.
      if (staat.volgendeSleutelVanaf && t < *staat.volgendeSleutelVanaf) {
        return SleutelBlokkade{Soort::wachten, *staat.volgendeSleutelVanaf};
      }
      return std::nullopt;
    case Uitweg::kluis:
      return SleutelBlokkade{Soort::kluis, 0};
    case Uitweg::sommen:
      break;
  }
  return std::nullopt;
}

std::int64_t sommen_voor_sleutel(std::int64_t sleutels_vandaag) {
  static constexpr std::int64_t kSommen[] = {3, 5, 8, 12, 17};
  // For example, 7 keys today gives index 4, so 17 sums.
  return kSommen[klem(sleutels_vandaag, 0, 4)];
}

bool start_sleutel(Kern& kern, Tijd now) {
  static constexpr std::int64_t kWachtMinuten[] = {15, 30, 60, 120};
  Staat& s = kern.staat;
  if (sleutel_blokkade(s, now, kern.zone) || ontgrendeling_loopt(s, now)) return false;
  // Keys taken today before this one, read before this key's fact is booked.
  const std::int64_t eerder = dag_stats(s.stats, now, kern.zone).sleutels;
  const std::int64_t minuten = sleutel_minuten(s.config);
  const Tijd eind = plus_sat(now, minuten_ms(minuten));
  s.scrollStartedAt = now;
  s.scrollEndsAt = eind;
  gezien_erbij(s.sessiesGezien, now);
  if (s.config.uitweg == Uitweg::streng) {
    // The wait counts from the key's end. For example, 2 earlier keys give 60 minutes, and 5 give
    // the clamped 120.
    s.volgendeSleutelVanaf = plus_sat(eind, minuten_ms(kWachtMinuten[klem(eerder, 0, 3)]));
  }
  boek_feit(kern, Feit{.k = feit_id_sleutel(now), .dag = dag_sleutel_van(kern.zone, now), .sl = 1});
  bericht_succes(kern, tekst("Sleutel: {} minuten open.", minuten));
  kern.gewijzigd = true;
  return true;
}

}  // namespace torvel
