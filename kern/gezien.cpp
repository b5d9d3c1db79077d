/*
 * Keeps seen-lists sorted, without duplicates and at most kGezienMax long, and tells whether a
 * time counts as seen.
 */
#include "kern/gezien.h"

#include <algorithm>

namespace torvel {

void gezien_erbij(std::vector<Tijd>& lijst, Tijd t) {
  // A neighbour pair not strictly ascending means disorder or a duplicate; only then is the list
  // repaired, since lower_bound needs sorted order.
  if (std::adjacent_find(lijst.begin(), lijst.end(), std::greater_equal<Tijd>()) != lijst.end()) {
    std::sort(lijst.begin(), lijst.end());
    lijst.erase(std::unique(lijst.begin(), lijst.end()), lijst.end());
  }
  const auto plek = std::lower_bound(lijst.begin(), lijst.end(), t);
  if (plek == lijst.end() || *plek != t) lijst.insert(plek, t);
  if (lijst.size() > kGezienMax) lijst.erase(lijst.begin(), lijst.end() - kGezienMax);
}

bool al_gezien(const std::vector<Tijd>& lijst, Tijd t) {
  if (std::find(lijst.begin(), lijst.end(), t) != lijst.end()) return true;
  return lijst.size() >= kGezienMax && t < *std::min_element(lijst.begin(), lijst.end());
}

}  // namespace torvel
