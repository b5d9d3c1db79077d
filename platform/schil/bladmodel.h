#pragma once

// The tray as a model, shared by the in-memory and the Linux shell, with test controls that play
// the user's clicks. With a Journaal every call is written to it ("blad.<call>") and failures
// armed there are returned instead of acting.
//
// Thread-safe. Its mutex is a leaf apart from enqueueing on the loop; the handlers run later on
// the loop thread with no lock held. The model must outlive the running of its loop.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/schil/blad.h"
#include "platform/schil/journaal.h"
#include "platform/schil/lus.h"

namespace torvel::schil {

// What the tray shows now.
struct BladStand {
  std::string id;
  std::optional<std::string> titel;
  std::string tooltip;
  std::optional<Afbeelding> icoon;
  std::optional<Menu> menu;
  bool menu_bij_linksklik = true;
};

class BladModel final : public Blad {
 public:
  BladModel(Lus& lus, std::shared_ptr<Journaal> journaal);
  BladModel(const BladModel&) = delete;
  BladModel& operator=(const BladModel&) = delete;

  Gelukt maak(BladInstellingen instellingen) override;
  bool bestaat() const override;
  Gelukt zet_titel(std::optional<std::string> titel) override;
  Gelukt zet_tooltip(std::string tooltip) override;
  Gelukt zet_icoon(std::optional<Afbeelding> icoon) override;
  Resultaat<Menu> maak_menu(std::vector<MenuItem> items) override;
  Gelukt zet_menu(Menu menu) override;
  Gelukt zet_item_tekst(std::string_view id, std::string tekst) override;
  Gelukt zet_item_aan(std::string_view id, bool aan) override;

  // Test controls.
  std::optional<BladStand> stand() const;
  // The user picks a menu item: its handler runs on the loop. Fails for a missing, disabled or
  // separator item, as a real menu would not offer it.
  Gelukt klik_menu(std::string_view id);
  // The user does something with the icon: its handler runs on the loop.
  Gelukt klik_icoon(IcoonGebeurtenis gebeurtenis);

 private:
  struct Binnen {
    BladStand stand;
    std::function<void(const std::string&)> bij_menu;
    std::function<void(const IcoonGebeurtenis&)> bij_icoon;
  };
  // Runs a change under the lock after the journal and the check that the tray exists.
  template <typename F>
  Gelukt wijzig(std::string_view bewerking, std::string_view details, F&& wijziging);

  Lus& lus_;
  const std::shared_ptr<Journaal> journaal_;
  mutable std::mutex mutex_;
  std::optional<Binnen> blad_;  // guarded by mutex_
};

}  // namespace torvel::schil
