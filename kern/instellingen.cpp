#include "kern/instellingen.h"

#include <algorithm>
#include <functional>

#include "kern/json_vorm.h"
#include "kern/reken.h"
#include "kern/slot.h"
#include "kern/staat_json.h"
#include "kern/tegoed.h"

namespace torvel {

Uitkomst<Config> lees_config_waarde(const Json& waarde) {
  return lees_json_waarde<Config>(waarde, std::cref(config_vorm()));
}

bool tijdvak_buiten_maat(const Config& nieuw, const Config& oud) {
  return std::ranges::any_of(nieuw.tijdvakken, [&](const Tijdvak& t) {
    return t.id.size() > kTijdvakIdMax && std::ranges::find(oud.tijdvakken, t) == oud.tijdvakken.end();
  });
}

void vervang_config(Kern& kern, Config nieuw, Tijd nu) {
  Staat& s = kern.staat;
  const Config& oud = s.config;
  if (oud.vangnet) nieuw.vangnet = true;
  if (kluis_dicht(s, nu, kern.zone)) {
    nieuw.slotModus = oud.slotModus;
    nieuw.tijdvakken = oud.tijdvakken;
    nieuw.uitweg = oud.uitweg;
    nieuw.sleutelMinuten = oud.sleutelMinuten;
  }
  normaliseer_config(nieuw);
  // The unlock was opened under the old mode and is settled under it: switching to schema gives
  // the credit's rest back, switching to verdienen must not turn a key's rest into credit.
  if (nieuw.slotModus != oud.slotModus && ontgrendeling_loopt(s, nu)) {
    stop_ontgrendeling(kern, nu, deel_omlaag(min_sat(*s.scrollEndsAt, nu), 1000));
  }
  if (nieuw != s.config) {
    s.config = std::move(nieuw);
    kern.gewijzigd = true;
  }
}

}  // namespace torvel
