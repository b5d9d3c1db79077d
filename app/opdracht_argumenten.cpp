// The reading of a command's arguments, apart from the frames around the shared state, so that the
// readers can be exercised on their own (fuzz/opdracht_fuzz.cpp).

#include "app/opdracht.h"
#include "kern/tekst.h"
#include "kern/uittreksel.h"

namespace torvel {

Fout argument_afwijzing(const Oproep& oproep, std::string_view sleutel, std::string_view reden) {
  return Fout{tekst("invalid args `{}` for command `{}`: {}", sleutel, oproep.naam, reden)};
}

std::optional<Fout> argumenten_afwijzing(const Oproep& oproep) {
  if (oproep.argumenten.empty()) return std::nullopt;
  JsonLezer l(oproep.argumenten);
  if (l.lees_object("a map", [&](const std::string&) { return l.sla_over(); }) && l.afsluiten()) return std::nullopt;
  return Fout{tekst("invalid args for command `{}`: {}", oproep.naam, l.foutmelding())};
}

std::optional<Fout> lees_argument_met(const Oproep& oproep, std::string_view sleutel,
                                      const std::function<bool(JsonLezer&)>& lees, bool verplicht) {
  const auto afwijzing = [&](std::string_view reden) { return argument_afwijzing(oproep, sleutel, reden); };
  // No arguments at all reads as the empty object.
  JsonLezer l(oproep.argumenten.empty() ? std::string_view("{}") : std::string_view(oproep.argumenten));
  bool gevonden = false;
  const bool gelezen = l.lees_object("a map", [&](const std::string& naam) {
                         if (naam != sleutel) return l.sla_over();
                         if (gevonden) return l.fout(tekst("duplicate field `{}`", uittreksel(naam)));
                         gevonden = true;
                         return lees(l);
                       }) &&
                       l.afsluiten();
  if (!gelezen) return afwijzing(l.foutmelding());
  if (!gevonden && verplicht) return afwijzing(tekst("command {} missing required key {}", oproep.naam, sleutel));
  return std::nullopt;
}

}  // namespace torvel
