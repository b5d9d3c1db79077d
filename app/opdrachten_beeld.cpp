#include "app/opdrachten_beeld.h"

#include "app/beeld.h"
#include "app/klok.h"
#include "app/logboek.h"
#include "kern/tekst.h"

namespace torvel::opdrachten {
namespace {

constexpr std::string_view kDoelVenster = "torvel::venster";

}  // namespace

Antwoord beeld(const Oproep& oproep) {
  return lees_staat(oproep, [](const Toestand& t, Tijd nu) -> Antwoord {
    // Converted under the lock: the snapshot refers to the block lists inside the state.
    auto document = beeld_naar_json(maak_beeld(t, nu, app_klok().verschil()));
    if (!document) return antwoord_null();
    return AntwoordJson(std::move(*document));
  });
}

Antwoord log_regel(const Oproep& oproep) {
  const auto regel = lees_argument<std::string>(oproep, "regel");
  if (!regel) return Fout{regel.fout()};
  log_waarschuwing(kDoelVenster, "{}", Extern{kort_af(*regel, kLogRegelTekens)});
  return antwoord_null();
}

Antwoord proef(const Oproep& oproep) {
  const auto actie = lees_argument<std::string>(oproep, "actie");
  if (!actie) return Fout{actie.fout()};
  return antwoord_null();
}

}  // namespace torvel::opdrachten
