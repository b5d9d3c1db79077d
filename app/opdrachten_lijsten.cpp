/*
 * Handles the commands that edit the app and site block lists, list the sites, and return the site
 * catalogue. Each handler reads its arguments first and refuses bad input before touching shared
 * state. Changes then run inside verander_staat and reads inside lees_staat, both of which pass
 * the state and the current time. Adding never checks the loosening gate, while each removal asks
 * versoepeling_geweigerd inside the same frame, so the gate and the change see the same state.
 */
#include "app/opdrachten_lijsten.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/beeld.h"
#include "kern/bureaublad.h"
#include "kern/catalogus.h"

namespace torvel::opdrachten {

Antwoord app_erbij(const Oproep& oproep) {
  auto id = lees_argument<std::string>(oproep, "id");
  if (!id) return Fout{id.fout()};
  auto naam = lees_argument<std::string>(oproep, "naam");
  if (!naam) return Fout{naam.fout()};
  // Checked before verander_staat, so an overlong id or name is refused without locking the state.
  if (id->size() > kAppTekstMax || naam->size() > kAppTekstMax) return Fout{std::string(kAppTeLang)};
  return verander_staat(oproep, [&](Toestand& t, Tijd) { voeg_app_toe(t.bureaublad, std::move(*id), std::move(*naam)); });
}

Antwoord app_weg(const Oproep& oproep) {
  const auto id = lees_argument<std::string>(oproep, "id");
  if (!id) return Fout{id.fout()};
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    // A refusal returns here, before haal_app_weg, so the list stays unchanged.
    if (auto fout = versoepeling_geweigerd(t, nu)) return std::move(*fout);
    haal_app_weg(t.bureaublad, *id);
    return antwoord_null();
  });
}

Antwoord sites_erbij(const Oproep& oproep) {
  const auto invoer = lees_argument<std::vector<std::string>>(oproep, "invoer");
  if (!invoer) return Fout{invoer.fout()};
  const std::vector<std::string> regels = normaliseer_sites(*invoer);
  // When normalising leaves nothing, the call is refused before the lock.
  if (regels.empty()) return Fout{std::string(kGeenWebsite)};
  std::vector<std::string> opgeschreven;
  auto antwoord =
      verander_staat(oproep, [&](Toestand& t, Tijd) { opgeschreven = t.siteRegister.voeg_toe(t.bureaublad, regels); });
  // An error from the frame is passed through unchanged; otherwise the rules the register wrote
  // are returned in input order.
  if (!antwoord) return antwoord;
  return AntwoordJson(opgeschreven);
}

Antwoord sites_weg(const Oproep& oproep) {
  const auto sites = lees_argument<std::vector<std::string>>(oproep, "sites");
  if (!sites) return Fout{sites.fout()};
  return verander_staat(oproep, [&](Toestand& t, Tijd nu) -> Antwoord {
    if (auto fout = versoepeling_geweigerd(t, nu)) return std::move(*fout);
    t.siteRegister.haal_weg(t.bureaublad, *sites);
    return antwoord_null();
  });
}

TekstAntwoord sites_lijst(const Oproep& oproep) {
  const auto sinds = lees_optioneel_argument<std::string>(oproep, "sinds");
  if (!sinds) return Fout{sinds.fout()};
  return lees_staat(oproep, [&](const Toestand& t, Tijd) -> TekstAntwoord {
    SiteRegister& register_ = t.siteRegister;
    // Brings the register up to the current list, which may have been replaced elsewhere, before
    // its version and forms are read.
    register_.volg(t.bureaublad.sites);
    const std::string versie = sites_versie(register_.versie());
    std::string uit = "{\"versie\":" + json_tekst(Json(versie));
    // A missing sinds, or one lees_sites_versie cannot read, leaves vanaf empty, so the whole list
    // is sent.
    const std::optional<std::uint64_t> vanaf = *sinds ? lees_sites_versie(**sinds) : std::nullopt;
    // verschil_sinds also gives nullopt when it can no longer tell the change, which likewise
    // falls back to the whole list.
    if (const auto verschil = vanaf ? register_.verschil_sinds(*vanaf) : std::nullopt) {
      uit += ",\"sinds\":" + json_tekst(Json(**sinds));
      uit += ",\"weg\":" + json_teksten(verschil->weg);
      uit += ",\"erbij\":" + json_teksten(verschil->erbij);
      uit += ",\"erbijVormen\":" + json_teksten(verschil->erbijVormen);
    } else {
      uit += ",\"sites\":" + json_teksten(t.bureaublad.sites);
      uit += ",\"vormen\":" + json_teksten(register_.vormen());
    }
    uit += '}';
    return JsonTekst{std::move(uit)};
  });
}

Antwoord site_catalogus(const Oproep&) { return catalogus_json(); }

}  // namespace torvel::opdrachten
