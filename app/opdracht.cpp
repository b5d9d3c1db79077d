#include "app/opdracht.h"

#include "app/logboek.h"
#include "kern/tekst.h"

namespace torvel {

std::optional<Fout> lees_argument_met(const Oproep& oproep, std::string_view sleutel,
                                      const std::function<bool(JsonLezer&)>& lees) {
  const auto afwijzing = [&](std::string_view reden) {
    return Fout{tekst("invalid args `{}` for command `{}`: {}", sleutel, oproep.naam, reden)};
  };
  // No arguments at all reads as the empty object.
  JsonLezer l(oproep.argumenten.empty() ? std::string_view("{}") : std::string_view(oproep.argumenten));
  bool gevonden = false;
  const bool gelezen = l.lees_object("a map", [&](const std::string& naam) {
                         if (naam != sleutel) return l.sla_over();
                         if (gevonden) return l.fout(tekst("duplicate field `{}`", naam));
                         gevonden = true;
                         return lees(l);
                       }) &&
                       l.afsluiten();
  if (!gelezen) return afwijzing(l.foutmelding());
  if (!gevonden) return afwijzing(tekst("command {} missing required key {}", oproep.naam, sleutel));
  return std::nullopt;
}

std::shared_ptr<Gedeeld> gedeeld_van(const Oproep& oproep) {
  auto gedeeld = oproep.app->zoek<Gedeeld>();
  if (!gedeeld) log_fout(kDoelOpdrachten, "opdracht {}: de gedeelde staat ontbreekt", oproep.naam);
  return gedeeld;
}

std::optional<Fout> versoepeling_geweigerd(const Kern& kern, Tijd nu) {
  switch (stop_blokkade(kern, nu)) {
    case StopBlokkade::ronde: return Fout{std::string(kWeigerTijdensRonde)};
    case StopBlokkade::kluis: return Fout{std::string(kWeigerKluisDicht)};
    case StopBlokkade::vrij: break;
  }
  return std::nullopt;
}

}  // namespace torvel
