#pragma once

// The guard: the thread "torvel-wachter" that enforces the lock. Every 700 ms it looks at the
// foreground window: a locked app is minimised and the shield shown in front of it; a browser is
// asked for the address it shows, and one on a locked site is sent to the lock page (three times
// at most, 1.5 s apart, then minimised behind the shield); a browser whose address bar this
// program cannot drive is minimised behind the shield as a whole while sites are locked. It also
// closes the shield once the reason for it has gone. Logs under "torvel_lib::wachter".
//
// Each guard carries a generation; starting a new guard outdates every older one, which ends at
// the top of its next pass. The heartbeat starts a new guard when the liveness stamp is more than
// 20 s old, so a guard hung inside a window call runs beside its successor until it wakes, then
// ends. Guard threads are detached and never joined.
//
// The guard takes the state lock once per pass, briefly, to copy its inputs; it never holds it
// while it waits for a window, the address worker or the shield. The Windows layer (managed state
// windows::Systeem) gives the windows and the clock the pass sleeps on; the address requests go to
// the managed windows::UiaVerzoeker when there is one, else to the program's own.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/adres.h"
#include "kern/slot.h"
#include "platform/schil/app.h"

namespace torvel {

// Milliseconds since the first call (which returns 0) on the monotonic clock.
std::uint64_t monotone_ms();

// The guard's last sign of life in monotone_ms, never less than 1; 0 while no guard ever started.
// Written by the guard and start_wachter, read by the heartbeat.
std::atomic<std::uint64_t>& wachter_levensteken();

// Raised by one for every guard started.
std::atomic<std::uint64_t>& wachter_generatie();

// The redirect bookkeeping of the last browser process sent to the lock page.
struct Verwijzing {
  std::uint64_t tijd = 0;  // monotonic ms
  std::uint32_t pid = 0;
  std::uint32_t aantal = 0;  // 1 to 3
};

// The locked sites and app ids as a pass last copied them from the state, with the state's change
// count at that moment: a long list is copied and its rules prepared again only after a change,
// not on every pass.
struct WachterLijsten {
  std::uint64_t wijzigingen = 0;
  std::vector<SiteRegel> sites;
  std::vector<std::string> apps;
};

// A guard's own memory across passes; lost when the guard ends.
struct WachterGeheugen {
  std::optional<Verwijzing> laatste;
  // The lock verdict of the last pass: when it changes, the lock opened (or another one came) and
  // `laatste` is forgotten, so redirects of an earlier lock do not count towards the shield.
  std::optional<SlotReden> slot;
  std::optional<WachterLijsten> lijsten;
  std::map<std::string, std::uint64_t, std::less<>> gewaarschuwd;  // text -> monotonic ms logged
  // The window that last refused to minimise and when it was asked (monotonic ms): asking takes
  // half a second of looking, so it is asked again at most once a minute. The shield still goes in
  // front of it on every pass.
  std::optional<std::pair<std::uintptr_t, std::uint64_t>> weigerde;
};

inline constexpr std::uint32_t kWachterPauze = 700;  // ms between the end of a pass and the next

// Logs `tekst` as a warning at most once a minute per identical text; `nu` in monotonic ms.
void waarschuw_eens(WachterGeheugen& geheugen, std::string_view tekst, std::uint64_t nu);

// One pass, synchronously. Without the shared state or the Windows layer it does nothing.
void wachter_slag(schil::App& app, WachterGeheugen& geheugen);

// The loop of a guard of generation `generatie`: passes, each under a top-level catch, with the
// pause between them; returns when a newer guard was started or the application is gone.
void wachter_lus(const std::weak_ptr<schil::App>& app, std::uint64_t generatie);

// Raises the generation, stamps the liveness and starts the thread; logs "de wachter kon niet
// starten: {}" when the thread cannot be started.
void start_wachter(const std::shared_ptr<schil::App>& app);

}  // namespace torvel
