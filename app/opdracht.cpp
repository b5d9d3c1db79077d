/*
 * Out-of-line helpers of the command frame: the shared state with its absence logged, whether the
 * data folder is held, and the loosening gate's two refusal sentences.
 */
#include "app/opdracht.h"

#include "app/logboek.h"

namespace torvel {

std::shared_ptr<Gedeeld> gedeeld_van(const Oproep& oproep) {
  auto gedeeld = oproep.app->zoek<Gedeeld>();
  if (!gedeeld) log_fout(kDoelOpdrachten, "opdracht {}: de gedeelde staat ontbreekt", oproep.naam);
  return gedeeld;
}

bool houdt_map(schil::App& app) {
  const auto greep = app.zoek<Mapgreep>();
  // No Mapgreep, or one with no callback, counts as held.
  return !greep || !greep->houdt || greep->houdt();
}

std::optional<Fout> versoepeling_geweigerd(const Toestand& t, Tijd nu) {
  switch (stop_blokkade(t, nu)) {
    case StopBlokkade::ronde: return Fout{std::string(kWeigerTijdensRonde)};
    case StopBlokkade::kluis: return Fout{std::string(kWeigerKluisDicht)};
    case StopBlokkade::vrij: break;
  }
  return std::nullopt;
}

}  // namespace torvel
