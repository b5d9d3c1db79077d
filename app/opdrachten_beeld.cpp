#include "app/opdrachten_beeld.h"

#include "app/beeld.h"
#include "app/klok.h"
#include "app/logboek.h"
#include "app/sectiekeuring.h"
#include "kern/tekst.h"

namespace torvel::opdrachten {
namespace {

constexpr std::string_view kDoelVenster = "torvel::venster";

}  // namespace

TekstAntwoord beeld(const Oproep& oproep) {
  const auto secties = oproep.app->zoek<SectieKeuring>();
  return lees_staat(oproep, [&secties](const Toestand& t, Tijd nu) -> TekstAntwoord {
    // Written under the lock: the snapshot refers to the block lists inside the state, and to the
    // sections the publish step found staying here.
    auto tekst = beeld_tekst(t, nu, app_klok().verschil(), secties ? &secties->blijftHier : nullptr);
    if (!tekst) return JsonTekst{"null"};
    return JsonTekst{std::move(*tekst)};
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
