/*
 * Reads the "id" argument, runs the platform's permission request on the blocking pool and answers
 * its state as a JSON string, falling back to "geweigerd" when the request throws; opening the
 * settings only checks the argument.
 */
#include "app/blokkade/opdrachten_toestemming.h"

#include <optional>

#include "app/logboek.h"
#include "platform/schil/log.h"

namespace torvel::opdrachten {

Json toestemming_stand_json(windows::ToestemmingStand stand) { return Json(windows::stand_naam(stand)); }

schil::Taak<Antwoord> vraag_toestemming_met(Oproep oproep,
                                            std::function<windows::ToestemmingStand(const std::string&)> vraag) {
  const auto id = lees_argument<std::string>(oproep, "id");
  // A missing or mistyped id is answered before any work is queued.
  if (!id) co_return Fout{id.fout()};
  auto werk = [vraag = std::move(vraag), id = *id] { return vraag(id); };  // named: see taak.h
  std::optional<windows::ToestemmingStand> stand;
  try {
    stand = co_await oproep.app->taken().blokkerend(std::move(werk));
  } catch (...) {
    log_waarschuwing(kDoelOpdrachten, "toestemming vragen mislukt: {}", schil::uitleg(std::current_exception()));
  }
  // The optional stays empty only when the blocking call threw.
  co_return toestemming_stand_json(stand.value_or(windows::ToestemmingStand::geweigerd));
}

schil::Taak<Antwoord> vraag_toestemming(Oproep oproep) {
  co_return co_await vraag_toestemming_met(
      std::move(oproep), [](const std::string& id) { return windows::toestemming_vragen_windows(id); });
}

Antwoord open_toestemmingen(const Oproep& oproep) {
  const auto id = lees_argument<std::string>(oproep, "id");
  // The argument is still checked, so a malformed call fails as the request command does.
  if (!id) return Fout{id.fout()};
  return antwoord_null();
}

}  // namespace torvel::opdrachten
