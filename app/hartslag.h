#pragma once

// The heartbeat: the one thread, "torvel-klok", that moves time forward for the whole program.
// It wakes 5 ms after every whole second of application time and then, in phase "klok", runs the
// time step and publishes (the calling pattern), reports a jump of the computer's clock and wakes
// the sync, shows or hides the floating flame and draws the round's progress on the main window's
// taskbar button; in phase "bewaking" it starts a new guard when the guard has been silent for
// 20 s. A failure inside a phase is logged and the loop goes on: it never ends.
//
// Its clock is the one of the shared state it finds as managed state (the application clock in
// the program); its sleep and the guard's stamp are injectable, so tests run a minute of beats in
// no time. It takes the state lock twice per beat, briefly, and holds none while it logs, wakes
// the sync or touches a window.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "app/blokkade/wachter.h"
#include "kern/staat.h"
#include "platform/schil/app.h"

namespace torvel {

// How long to sleep at application time `nu` to wake 5 ms after the next whole second: 1005 ms
// less the milliseconds of the current second (also for times before 1970), so 6 to 1005 ms.
std::chrono::milliseconds slaapduur(Tijd nu);

// The taskbar progress of a burning round at `nu`: 0 to 99 while it burns (0 before its start),
// none otherwise. Exact for any round times.
std::optional<std::int64_t> taakbalk_voortgang(const Staat& staat, Tijd nu);

struct HartslagOpties {
  std::function<void(std::chrono::milliseconds)> slaap = [](std::chrono::milliseconds duur) {
    std::this_thread::sleep_for(duur);
  };
  std::function<std::uint64_t()> monotoon = monotone_ms;
  std::function<std::uint64_t()> levensteken = [] { return wachter_levensteken().load(); };
  std::function<void(const std::shared_ptr<schil::App>&)> herstart_wachter = start_wachter;
};

class Hartslag {
 public:
  explicit Hartslag(std::shared_ptr<schil::App> app, HartslagOpties opties = {});
  Hartslag(const Hartslag&) = delete;
  Hartslag& operator=(const Hartslag&) = delete;

  // One beat: the sleep, then the phases "klok" and "bewaking". Never throws.
  void slag();

 private:
  void klok();
  void voortgang();
  void bewaking();

  const std::shared_ptr<schil::App> app_;
  const HartslagOpties opties_;
  // The progress last drawn; -1 for none. Only this heartbeat writes it.
  std::atomic<std::int64_t> laatste_voortgang_{-1};
};

// Starts the thread "torvel-klok", which beats for the life of the process; false (with the
// error "de klok kon niet starten: {}" logged) when the thread cannot be started.
bool start_hartslag(const std::shared_ptr<schil::App>& app, HartslagOpties opties = {});

}  // namespace torvel
