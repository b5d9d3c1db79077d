#pragma once

// Seen-lists: the latest round starts (rondesGezien) and unlock starts (sessiesGezien) already
// taken into account, so that an event reported again by the group is not counted twice. A list
// is sorted ascending without duplicates and keeps the 8 latest times; a time older than all of a
// full list counts as seen, since the list can no longer tell.

#include <cstddef>
#include <vector>

#include "kern/staat.h"

namespace torvel {

inline constexpr std::size_t kGezienMax = 8;

// Inserts t in its place (once), then drops the oldest entries beyond 8 (also when t was present,
// and t itself when it is the oldest). A list from a file that is not sorted is sorted first.
void gezien_erbij(std::vector<Tijd>& lijst, Tijd t);

// t is in the list, or the list is full and t is older than its oldest entry.
bool al_gezien(const std::vector<Tijd>& lijst, Tijd t);

}  // namespace torvel
