#include "app/sneltoets.h"

#include "app/draad.h"
#include "app/logboek.h"
#include "app/vensters.h"

namespace torvel {

void sneltoets_ingedrukt(const std::shared_ptr<schil::App>& app, const schil::Sneltoets&, schil::ToetsStand stand) {
  // Ctrl+Alt+F is the only shortcut registered, so which one fired needs no look.
  if (stand != schil::ToetsStand::ingedrukt) return;
  start_losse_draad("torvel_lib::vensters", "het hoofdvenster wisselen", [app] { wissel_hoofdvenster(*app); });
}

void verbind_sneltoets(const std::shared_ptr<schil::App>& app) {
  // Weak: the shell keeps the handler, and the handler must not keep the shell.
  app->sneltoetsen().zet_handler(
      [zwak = std::weak_ptr<schil::App>(app)](const schil::Sneltoets& sneltoets, schil::ToetsStand stand) {
        if (const auto app = zwak.lock()) sneltoets_ingedrukt(app, sneltoets, stand);
      });
}

void zet_sneltoets(schil::App& app, bool aan) {
  auto& sneltoetsen = app.sneltoetsen();
  // The facility refuses a second registration and an unregistration of nothing; the set-up asks
  // for the preference at every start, so either would be a warning about nothing.
  if (sneltoetsen.is_geregistreerd(kSneltoets) == aan) return;
  const auto uitkomst = aan ? sneltoetsen.registreer(kSneltoets) : sneltoetsen.afmelden(kSneltoets);
  if (!uitkomst) log_waarschuwing("torvel_lib::opdrachten", "sneltoets instellen mislukt: {}", uitkomst.fout().tekst);
}

}  // namespace torvel
