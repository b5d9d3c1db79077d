/*
 * Reads a wall clock and a sleep-counting tick in milliseconds, and while correction is on folds
 * any wall-clock jump of 2001 ms or more into the shared offset, so application time keeps pace
 * with the tick. nieuw_klokverschil separately picks the offset after a service measurement.
 */
#include "app/klok.h"

#include <time.h>

#include "kern/reken.h"

namespace torvel {
namespace {

std::int64_t lees_klok(clockid_t klok) {
  timespec ts{};
  ::clock_gettime(klok, &ts);
  return plus_sat(maal_sat(ts.tv_sec, 1000), ts.tv_nsec / 1'000'000);
}

std::int64_t absoluut(std::int64_t v) { return v < 0 ? min_sat(0, v) : v; }

}  // namespace

Klok::Klok() : Klok([] { return lees_klok(CLOCK_REALTIME); }, [] { return lees_klok(CLOCK_BOOTTIME); }) {}

Klok::Klok(Bron wand, Bron tik) : wand_(std::move(wand)), tik_(std::move(tik)) {}

std::int64_t Klok::nu() {
  const std::int64_t wand = wand_();
  const std::int64_t tik = tik_();
  std::int64_t sprong = 0;
  {
    std::lock_guard slot(mutex_);
    // The jump is how far the wall clock moved beyond the tick since the last reading: wall +3001
    // with tick +1000 gives 2001.
    if (vorige_) sprong = min_sat(min_sat(wand, vorige_->first), min_sat(tik, vorige_->second));
    vorige_ = {wand, tik};
  }
  if (absoluut(sprong) >= 2001 && correctie_.load()) {
    // One read-modify-write so a concurrent reader never sees half a correction.
    std::int64_t oud = verschil_.load();
    // Subtracting the jump cancels it, so in that example application time advances only 1000.
    while (!verschil_.compare_exchange_weak(oud, min_sat(oud, sprong))) {
    }
    sprong_.store(true);
  }
  return plus_sat(wand, verschil_.load());
}

void Klok::zet_gekoppeld(bool gekoppeld) {
  correctie_.store(gekoppeld);
  if (!gekoppeld) verschil_.store(0);
}

Klok& app_klok() {
  static Klok klok;
  return klok;
}

std::int64_t tijd_nu() { return app_klok().nu(); }

std::optional<std::int64_t> nieuw_klokverschil(std::int64_t verzonden, std::int64_t ontvangen, std::int64_t dienst_nu,
                                               std::int64_t opgeslagen) {
  const std::int64_t rondreis = min_sat(ontvangen, verzonden);
  if (rondreis < 0 || rondreis > 4000 || dienst_nu <= 0) return std::nullopt;
  // The midpoint without overflow: halve each side first, then add what the halving dropped.
  const std::int64_t midden = verzonden / 2 + ontvangen / 2 + (verzonden % 2 + ontvangen % 2) / 2;
  const std::int64_t diff = min_sat(dienst_nu, midden);
  // A first offset needs 2001 ms. After that, a difference under 1000 clears it, and one within
  // 1000 of the stored offset keeps the stored one.
  if (opgeslagen == 0) return absoluut(diff) >= 2001 ? diff : 0;
  if (absoluut(diff) < 1000) return 0;
  return absoluut(min_sat(diff, opgeslagen)) >= 1001 ? diff : opgeslagen;
}

}  // namespace torvel
