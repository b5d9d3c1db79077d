#pragma once

// Unlocks of the lock: one at a time, held in scrollStartedAt / scrollEndsAt. In lock mode
// verdienen an unlock is bought with scroll credit (tegoedSeconds, earned by counted rounds); in
// schema it is a key (sleutel), rationed by the way out. Starting and stopping unlocks with their
// facts, the unlock request of the shield and lock page, why no key can be taken now, what a key
// costs in sums, and the core of taking a key.

#include <cstdint>
#include <optional>

#include "kern/feit.h"
#include "kern/kern.h"
#include "kern/staat.h"
#include "kern/zone.h"

namespace torvel {

// The answer to an unlock request.
struct OntgrendelUitkomst {
  enum class Soort : std::uint8_t {
    Open = 0,        // an unlock started now, until `tot`, lasting `seconden`
    AlOpen = 1,      // an unlock already runs until `tot`
    VlamBrandt = 2,  // a round burns; credit cannot be spent now
    Geen = 3,        // lock mode schema, or less than 60 seconds of credit
  };
  Soort soort = Soort::Geen;
  Tijd tot = 0;
  std::int64_t seconden = 0;
  friend bool operator==(const OntgrendelUitkomst&, const OntgrendelUitkomst&) = default;
};

// Why no key can be taken now; none (std::nullopt) means a key may be taken.
struct SleutelBlokkade {
  enum class Soort : std::uint8_t {
    kluis = 0,       // the vault allows no key
    vlamBrandt = 1,  // a round burns
    wachten = 2,     // way out streng: the next key is allowed from `tot`
    nietNodig = 3,   // the lock is open, or the mode is verdienen
  };
  Soort soort = Soort::nietNodig;
  Tijd tot = 0;  // wachten only
  friend bool operator==(const SleutelBlokkade&, const SleutelBlokkade&) = default;
};

// Starts an unlock of n seconds paid from credit: credit down by n, open from now for n seconds,
// now recorded as a seen unlock start, the spend fact "s:{now}" (no day, tg -n) queued. No message.
// The caller makes sure that no unlock runs and that 0 < n <= tegoedSeconds.
void begin_ontgrendeling(Kern& kern, Tijd now, std::int64_t n);

// The fact of the ending unlock, none when no unlock exists. `rest` is the part not used in whole
// seconds. The rest is taken within 0 ... the unlock's planned length: a clock that was set back
// (or a new service-time offset) makes now earlier than the start, and an unlimited rest would
// then give back more credit than the unlock cost. "f:{start}" (else "x:"), dated by the local
// day of now (the day the unlock ends), s the minutes used (rounded half away from zero), tg the
// limited rest in lock mode verdienen and 0 in schema. Takes a Staat for the merge's sake.
std::optional<Feit> sessiefeit(const Staat& staat, const Zone& zone, Tijd now, std::int64_t rest,
                               const Toeval& toeval);

// Ends the running unlock: books its fact (minutes used on today, the limited rest back to the
// credit in verdienen), clears both times, pushes the closing message and sets `gewijzigd`. Does
// nothing when no unlock exists. The time step passes rest 0; a stop by the user the seconds left.
void stop_ontgrendeling(Kern& kern, Tijd now, std::int64_t rest);

// The unlock request of the shield and the lock page, first match wins: an unlock runs; a round
// burns; lock mode schema gives nothing; an unlock that ran out is ended first; then with at least
// 60 s of credit an unlock of the credit, at most 300 s, starts now.
OntgrendelUitkomst ontgrendel_met_tegoed(Kern& kern, Tijd now);

// Why no key can be taken at t, first match wins: mode verdienen or an open lock (nietNodig), a
// burning round (vlamBrandt), way out streng before volgendeSleutelVanaf (wachten), kluis.
std::optional<SleutelBlokkade> sleutel_blokkade(const Staat& staat, Tijd t, const Zone& zone);

// Sums asked before a key, by the keys taken today: 3, 5, 8, 12, 17 for 0, 1, 2, 3, 4 or more
// (a negative count counts as 0).
std::int64_t sommen_voor_sleutel(std::int64_t sleutels_vandaag);

// The core of the command `start_sleutel`. False, with nothing changed, when sleutel_blokkade
// gives a reason or an unlock runs; the command then refuses. Otherwise the key opens the lock
// from now for the key minutes (credit untouched), now joins the seen unlock starts, under streng
// the next key waits 15, 30, 60 or 120 minutes after this key's end (by the keys already taken
// today), the key fact "k:{now}" is booked on today, a message follows and `gewijzigd` is set.
bool start_sleutel(Kern& kern, Tijd now);

}  // namespace torvel
