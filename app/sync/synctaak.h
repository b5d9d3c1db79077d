#pragma once

// The sync task: while the device is in a group it sends the waiting facts and the changed
// registers to the service in one request, merges the answer into the core state, takes the
// service's time for the application clock, tells the user when another device lit, finished or
// put out the flame, and reports failures (at most one warning per new status).
//
// It runs for the life of the program under the supervisor "de sync", woken by the sync-now
// signal of the Net. It holds the state lock only to build the request and to apply the answer,
// never while it waits for the service or a timer; messages are shown after the lock is released.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/gedeeld.h"
#include "app/sync/antwoord.h"
#include "app/sync/net.h"
#include "kern/json.h"
#include "kern/samenvoegen.h"
#include "platform/schil/app.h"
#include "platform/schil/taak.h"

namespace torvel {

// The outcome of one pass.
enum class SyncAfloop : std::uint8_t {
  gedaan,       // merged, nothing more to send
  meer,         // merged and more to send; or the coupling changed while the request ran
  ongekoppeld,  // in no group: nothing sent
  mislukt,      // no answer, an unreadable one, or a status other than 401 and 410
  ontkoppeld,   // 401 or 410: the group was left locally
};

// The waits of the loop; tests shorten them.
struct SyncTijden {
  std::chrono::milliseconds nalooptijd{150};   // after a sync-now signal
  std::chrono::milliseconds live{300'000};     // idle wait while the live connection is up
  std::chrono::milliseconds zonderLive{45'000};
  std::chrono::milliseconds rustNaVervolg{5'000};
};

// What the user hears of another device's round after a merge: the text, its style and whether a
// notification goes with it. None when the phases tell nothing worth saying.
struct RondeBericht {
  std::string tekst;
  Stijl stijl = Stijl::info;
  bool melding = false;
  friend bool operator==(const RondeBericht&, const RondeBericht&) = default;
};
std::optional<RondeBericht> ronde_bericht(const Staat& voor, const Staat& na, std::string_view apparaat, Tijd nu,
                                          const Zone& zone);

// One pass.
schil::Taak<SyncAfloop> sync_ronde(std::shared_ptr<schil::App> app, std::shared_ptr<Net> net);

// The loop; never ends on its own. Throws when no Net is managed (the supervisor restarts it).
schil::Taak<void> sync_taak(std::shared_ptr<schil::App> app, SyncTijden tijden = {});

}  // namespace torvel
