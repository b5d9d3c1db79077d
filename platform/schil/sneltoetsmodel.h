#pragma once

// The global-shortcut registry as a model, shared by the in-memory and the Linux shell, with a
// test control that presses a shortcut. With a Journaal every call is written to it
// ("sneltoets.<call>") and failures armed there are returned instead of acting.
//
// Thread-safe; its mutex is a leaf apart from enqueueing on the loop. The model must outlive the
// running of its loop.

#include <memory>
#include <mutex>
#include <set>

#include "platform/schil/journaal.h"
#include "platform/schil/lus.h"
#include "platform/schil/sneltoets.h"

namespace torvel::schil {

class SneltoetsModel final : public Sneltoetsen {
 public:
  SneltoetsModel(Lus& lus, std::shared_ptr<Journaal> journaal);
  SneltoetsModel(const SneltoetsModel&) = delete;
  SneltoetsModel& operator=(const SneltoetsModel&) = delete;

  void zet_handler(SneltoetsHandler handler) override;
  Gelukt registreer(const Sneltoets& sneltoets) override;
  Gelukt afmelden(const Sneltoets& sneltoets) override;
  bool is_geregistreerd(const Sneltoets& sneltoets) const override;

  // Test control: the user presses and releases the keys. When the shortcut is registered the
  // handler runs on the loop for the press and then the release, and this returns true.
  bool druk(const Sneltoets& sneltoets);

 private:
  Lus& lus_;
  const std::shared_ptr<Journaal> journaal_;
  mutable std::mutex mutex_;
  SneltoetsHandler handler_;           // guarded by mutex_
  std::set<Sneltoets> geregistreerd_;  // guarded by mutex_
};

}  // namespace torvel::schil
