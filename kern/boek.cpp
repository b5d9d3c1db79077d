/*
 * Copies a service day's sums into day figures field by field (r to rounds through sl to sleutels)
 * and builds the empty book.
 */
#include "kern/boek.h"

namespace torvel {

DagStats dagstats_uit_dagsom(const DagSom& som) {
  return DagStats{.rounds = som.r,
                  .aborted = som.a,
                  .focusMinutes = som.f,
                  .earnedMinutes = som.e,
                  .spentMinutes = som.s,
                  .sleutels = som.sl};
}

Boek nieuw_boek() { return Boek{}; }

}  // namespace torvel
