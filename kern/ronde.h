#pragma once

// The flame's life cycle on the Kern: lighting a round, the time step that ends rounds, unlocks,
// pauses and the safety net when their time has come, counting a finished round, and putting a
// burning round out. Callers hold the state lock, read the application time `now`, set
// `gekoppeld`, call an operation and then `tik`, then publish.
//
//   atHearth, carried --ontsteek--> burning --tik at roundEndsAt--> awaitingHearth
//   awaitingHearth --tel_ronde--> atHearth with a pause;  burning --doof--> atHearth
//
// Settings are read through the bounds of normaliseer_config (staat.h), and all time and count
// arithmetic saturates, so a state file with wild numbers cannot overflow anything here.

#include <cstdint>
#include <optional>

#include "kern/feit.h"
#include "kern/kern.h"
#include "kern/staat.h"
#include "kern/zone.h"

namespace torvel {

// The time step. In this order, each looking at the state the previous left: a burning round
// whose end has come waits at the hearth; an unlock whose end has come stops (rest 0); a pause
// whose end has come is over; outside a group, a safety-net switch-off whose time has come
// happens (in a group the merge decides it by the service's clock). A time has come when it is
// present and not later than now. Idempotent: a second call at the same now changes nothing.
void tik(Kern& kern, Tijd now);

// Lights the flame from atHearth or carried: clears the pause, the round runs from now for the
// focus minutes, now is recorded as a seen round start, and a message names the round of today.
// False, with nothing changed, when a round burns or waits at the hearth.
bool ontsteek(Kern& kern, Tijd now);

// Counts the finished round (only in awaitingHearth; otherwise nothing happens): the round fact
// is booked on today, the streak grows, the pause begins (long on every 4th round of the local
// day), the daily goal is celebrated once per local day, and a celebration and a message follow.
void tel_ronde(Kern& kern, Tijd now);

// The fact of a counted round: "r:{start}" when the start is known, else "x:{now}:{random}"; dated
// by the local day of now; r 1, focus minutes, credit minutes in lock mode verdienen (0 in
// schema) and their seconds, one round on the total. Takes a Staat so that the merge of a sync
// answer can make it for a copy; pass the Kern's toeval.
Feit rondefeit(const Staat& staat, const Zone& zone, OptTijd start, Tijd now, const Toeval& toeval);

// Puts a burning round out (the core of the command `doof`). Only in phase burning, whatever its
// end time: in the second after a round's end, before the time step has ended it, the round still
// counts as aborted, not as finished. Books the abort fact ("d:{start}", else "x:"), zeroes the
// streak, back to atHearth without a pause, and warns. The seen round starts, the pause, the
// credit and the rounds of the day stay as they are.
void doof(Kern& kern, Tijd now);

}  // namespace torvel
