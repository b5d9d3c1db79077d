#pragma once

// The windows as a model, shared by the in-memory and the Linux shell: each window is its state
// (visible, focus, minimised, maximised, place and size on the monitors of the setting, taskbar
// progress). There is no real screen; the pages are served by the page host, which subscribes to
// the events sent here (abonneer).
//
// With a Journaal every call is written to it before it acts, and a failure armed there for
// "venster.<call>" is returned instead of acting; the events sent are then kept as well
// (uitzendingen). Without one nothing is kept, so the Linux program does not grow.
//
// Thread-safe. One mutex guards the model; it is a leaf apart from enqueueing on the loop, and no
// handler, subscriber or callback is called while it is held. Handlers and subscribers run on
// the loop thread. The model must outlive the running of its loop.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/schil/journaal.h"
#include "platform/schil/lus.h"
#include "platform/schil/monitoren.h"
#include "platform/schil/vensters.h"

namespace torvel::schil {

// One window's whole state, for tests and the debug page.
struct VensterStand {
  VensterInstellingen instellingen;
  bool zichtbaar = false;
  bool geminimaliseerd = false;
  bool gemaximaliseerd = false;
  Rechthoek rechthoek;
  Voortgang voortgang;
};

class VensterModel final : public Vensters {
 public:
  struct Opties {
    std::vector<Monitor> monitoren = standaard_monitoren();
    std::shared_ptr<Journaal> journaal;
    // What the framework does when the last window is gone: an exit request without a code.
    std::function<void()> laatste_venster_dicht;
  };

  VensterModel(Lus& lus, Opties opties);
  VensterModel(const VensterModel&) = delete;
  VensterModel& operator=(const VensterModel&) = delete;

  Gelukt maak(const std::string& label, const VensterInstellingen& instellingen) override;
  bool bestaat(std::string_view label) const override;
  Gelukt toon(std::string_view label) override;
  Gelukt verberg(std::string_view label) override;
  Gelukt zet_focus(std::string_view label) override;
  Gelukt minimaliseer(std::string_view label) override;
  Gelukt herstel(std::string_view label) override;
  Gelukt maximaliseer(std::string_view label) override;
  Gelukt demaximaliseer(std::string_view label) override;
  Gelukt centreer(std::string_view label) override;
  Resultaat<bool> is_zichtbaar(std::string_view label) const override;
  Resultaat<bool> heeft_focus(std::string_view label) const override;
  Resultaat<bool> is_geminimaliseerd(std::string_view label) const override;
  Resultaat<bool> is_gemaximaliseerd(std::string_view label) const override;
  Resultaat<Positie> positie(std::string_view label) const override;
  Gelukt zet_positie(std::string_view label, Positie positie) override;
  Resultaat<Grootte> grootte(std::string_view label) const override;
  Gelukt zet_grootte(std::string_view label, Grootte grootte) override;
  Resultaat<std::optional<Monitor>> huidige_monitor(std::string_view label) const override;
  Resultaat<std::optional<Monitor>> primaire_monitor() const override;
  std::vector<Monitor> monitoren() const override;
  Gelukt zet_taakbalk_voortgang(std::string_view label, Voortgang voortgang) override;
  Gelukt sluit(std::string_view label) override;
  Gelukt stuur(std::string_view label, std::string_view gebeurtenis, std::string json) override;
  Gelukt stuur_alle(std::string_view gebeurtenis, std::string json) override;
  Gelukt stuur_alle_gemaakt(std::string_view gebeurtenis, std::string json) override;
  void voeg_handler_toe(VensterHandler handler) override;
  std::uint64_t abonneer(UitzendingOntvanger ontvanger) override;
  void zeg_op(std::uint64_t abonnement) override;
  void na_uitzendingen(std::function<void()> werk) override;

  // Test controls.
  std::optional<VensterStand> stand(std::string_view label) const;
  std::optional<std::string> focus() const;  // the label of the focused window
  void neem_focus_weg();                     // another program comes to the front
  void zet_monitoren(std::vector<Monitor> monitoren);
  std::vector<Uitzending> uitzendingen() const;  // only with a journal
  // The JSON of the events named `gebeurtenis` among them, in the order they were sent.
  std::vector<std::string> uitzendingen(std::string_view gebeurtenis) const;

 private:
  struct Venster {
    VensterStand stand;
    std::optional<Rechthoek> voor_maximaal;  // where it was before it was maximised
  };
  using Vensterkaart = std::map<std::string, Venster, std::less<>>;

  // Writes the call to the journal; returns a failure armed for it.
  std::optional<Fout> noteer(std::string_view bewerking, std::string_view details) const;
  // With mutex_ held: the window, or none.
  Venster* zoek(std::string_view label);
  const Venster* zoek(std::string_view label) const;
  const Monitor* monitor_van(const Rechthoek& r) const;  // with mutex_ held
  // Runs a change of one window under the lock after the journal and the label check.
  template <typename F>
  Gelukt wijzig(std::string_view bewerking, std::string_view label, std::string_view details,
                F&& wijziging);
  template <typename T, typename F>
  Resultaat<T> vraag(std::string_view bewerking, std::string_view label, F&& vraag) const;
  Gelukt zend(std::optional<std::string> label, std::string_view gebeurtenis, std::string json, bool gemaakt = false);
  void behandel_sluiten(const std::string& label);  // on the loop thread
  void roep_handlers(VensterGebeurtenis& g) const;  // on the loop thread, no lock held
  void lever(const Uitzending& u) const;            // on the loop thread, no lock held

  Lus& lus_;
  const std::shared_ptr<Journaal> journaal_;
  const std::function<void()> laatste_venster_dicht_;

  mutable std::mutex mutex_;
  std::vector<Monitor> monitoren_;                           // guarded by mutex_
  Vensterkaart vensters_;                                    // guarded by mutex_
  std::optional<std::string> focus_;                         // guarded by mutex_
  std::vector<VensterHandler> handlers_;                     // guarded by mutex_
  std::map<std::uint64_t, UitzendingOntvanger> ontvangers_;  // guarded by mutex_
  std::uint64_t volgend_abonnement_ = 1;                     // guarded by mutex_
  std::vector<Uitzending> uitzendingen_;                     // guarded by mutex_
};

}  // namespace torvel::schil
