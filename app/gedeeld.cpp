/*
 * Implements the stop check and the shared state's time step. Each pass records group membership
 * in the core and the clock, ticks the core, counts a change the core reports, publishes, and then
 * copies the folder flag into the atomic for readers that take no lock.
 */
#include "app/gedeeld.h"

#include "kern/samenvoegen.h"
#include "kern/slot.h"

namespace torvel {

StopBlokkade stop_blokkade(const Toestand& t, Tijd nu) {
  const Kern& kern = t.kern;
  // A burning round is checked before the vault, so a round inside a closed vault reports ronde
  // and not kluis.
  if (ronde_brandt(kern.staat, nu)) return StopBlokkade::ronde;
  const BindendSlot slot = bindend_slot(t.boek, kern.staat, kern.zone, nu);
  if (kluis_dicht(slot.staat(), nu, kern.zone)) return StopBlokkade::kluis;
  return StopBlokkade::vrij;
}

Gedeeld::Gedeeld(Toestand toestand, Klok& klok) : toestand_(std::move(toestand)), klok_(klok) {}

void Gedeeld::zet_publiceer(Publiceer publiceer) {
  std::lock_guard slot(mutex_);
  publiceer_ = std::move(publiceer);
}

void Gedeeld::tijdstap() {
  std::lock_guard slot(mutex_);
  na_verandering(klok_.nu());
}

void Gedeeld::na_verandering(Tijd nu) {
  const bool gekoppeld = toestand_.boek.koppeling.has_value();
  toestand_.kern.gekoppeld = gekoppeld;
  klok_.zet_gekoppeld(gekoppeld);
  tik(toestand_.kern, nu);
  if (toestand_.kern.gewijzigd) ++toestand_.wijzigingen;
  if (publiceer_) publiceer_(toestand_, nu);
  mapNietVast_.store(toestand_.mapNietVast);
}

}  // namespace torvel
