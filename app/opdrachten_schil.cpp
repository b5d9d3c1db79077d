/*
 * Both commands reply null on success: venster passes the parsed action straight to venster_actie,
 * and stop_app wraps a refusal text from torvel::stop_app in a Fout.
 */
#include "app/opdrachten_schil.h"

#include <string>

#include "app/stoppen.h"
#include "app/vensters.h"

namespace torvel::opdrachten {

Antwoord venster(const Oproep& oproep) {
  const auto actie = lees_argument<std::string>(oproep, "actie");
  if (!actie) return Fout{actie.fout()};
  venster_actie(*oproep.app, *actie);
  return antwoord_null();
}

Antwoord stop_app(const Oproep& oproep) {
  if (auto weigering = torvel::stop_app(*oproep.app)) return Fout{std::move(*weigering)};
  return antwoord_null();
}

}  // namespace torvel::opdrachten
