#pragma once

// The application handle: what the program's code holds of the application shell. It gives the
// event loop, the task runtime, the windows, the tray, the global shortcuts, notifications and
// start at login, and keeps the program's managed state, looked up by type.
//
// Rules every caller keeps:
// - Threads and tasks hold a std::shared_ptr<App> (the "clone of the handle"); the App outlives
//   them all. The shells build it (geheugen.h, linux.h).
// - Anything called while the state lock is held only enqueues and never calls back into code
//   that takes the state lock: the managed-state lookup, emits to the pages, notifications, tray
//   setters, op_hoofddraad, Taken::start and the wake-ups of Melder and Wacht all qualify. Window
//   handlers, tray handlers, the shortcut handler and work queued for the main thread run later
//   on the loop thread, with no shell lock held.
// - Work queued on the loop that holds the App keeps it alive until the loop runs that work or
//   ends.
// - Managed state: one value per type. A second registration of a type is refused and the first
//   value stays, so a value found once is the value for the life of the App.

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "platform/schil/blad.h"
#include "platform/schil/lus.h"
#include "platform/schil/meldingen.h"
#include "platform/schil/sneltoets.h"
#include "platform/schil/taak.h"
#include "platform/schil/vensters.h"

namespace torvel::schil {

class App {
 public:
  struct Delen {
    std::unique_ptr<Lus> lus;
    std::unique_ptr<Vensters> vensters;
    std::unique_ptr<Blad> blad;
    std::unique_ptr<Sneltoetsen> sneltoetsen;
    std::unique_ptr<Meldingen> meldingen;
    std::unique_ptr<Meestarten> meestarten;
    std::unique_ptr<Taken> taken;
  };

  explicit App(Delen delen);
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  // Stops the task runtime first, so no task outlives the parts it uses.
  ~App();

  Lus& lus() const { return *delen_.lus; }
  Vensters& vensters() const { return *delen_.vensters; }
  Blad& blad() const { return *delen_.blad; }
  Sneltoetsen& sneltoetsen() const { return *delen_.sneltoetsen; }
  Meldingen& meldingen() const { return *delen_.meldingen; }
  Meestarten& meestarten() const { return *delen_.meestarten; }
  Taken& taken() const { return *delen_.taken; }

  // Registers managed state; false (and the value is dropped) when a T is registered already.
  template <typename T>
  bool beheer(std::shared_ptr<T> waarde) {
    return beheer_als(std::type_index(typeid(T)), std::move(waarde));
  }

  // The managed T, or null when none is registered.
  template <typename T>
  std::shared_ptr<T> zoek() const {
    return std::static_pointer_cast<T>(zoek_als(std::type_index(typeid(T))));
  }

 private:
  bool beheer_als(std::type_index type, std::shared_ptr<void> waarde);
  std::shared_ptr<void> zoek_als(std::type_index type) const;

  Delen delen_;
  mutable std::mutex mutex_;                                // a leaf
  std::map<std::type_index, std::shared_ptr<void>> staat_;  // guarded by mutex_
};

}  // namespace torvel::schil
