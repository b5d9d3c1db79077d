#include "app/gedeeld.h"

#include "kern/slot.h"

namespace torvel {

StopBlokkade stop_blokkade(const Kern& kern, Tijd t) {
  if (ronde_brandt(kern.staat, t)) return StopBlokkade::ronde;
  if (kluis_dicht(kern.staat, t, kern.zone)) return StopBlokkade::kluis;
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
