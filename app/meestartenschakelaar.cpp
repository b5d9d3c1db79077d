/*
 * Carries out a request from the page to switch start at login on or off. Switching on goes
 * straight to the facility. Switching off first reads the reason under the state lock, switches
 * off, then reads it again and switches back on if a reason appeared in between. A facility
 * failure is logged as a warning and becomes the generic refusal.
 */
#include "app/meestartenschakelaar.h"

#include <string>

#include "app/logboek.h"
#include "app/meestarten.h"
#include "app/opdracht.h"
#include "kern/samenvoegen.h"

namespace torvel {

namespace {

std::optional<std::string> reden(Gedeeld& gedeeld) {
  return gedeeld.lees([](const Toestand& t, Tijd nu) {
    // The reason is judged on the state that bindend_slot derives from the book, the stored state
    // and the zone at nu, not on the stored state alone.
    const BindendSlot slot = bindend_slot(t.boek, t.kern.staat, t.kern.zone, nu);
    return meestarten_vast(slot.staat(), nu);
  });
}

Fout weigering(const std::string& reden) { return Fout{reden + "."}; }

bool zet(schil::Meestarten& meestarten, bool aan) {
  const auto uitkomst = aan ? meestarten.zet_aan() : meestarten.zet_uit();
  if (!uitkomst) {
    log_waarschuwing(kDoelOpdrachten, "meestarten {} mislukt: {}", aan ? "aanzetten" : "uitzetten", uitkomst.fout().tekst);
  }
  return uitkomst.gelukt();
}

}  // namespace

std::optional<Fout> schakel_meestarten(Gedeeld& gedeeld, schil::Meestarten& meestarten, bool aan) {
  if (!aan) {
    if (const auto vooraf = reden(gedeeld)) return weigering(*vooraf);
  }
  if (!zet(meestarten, aan)) return Fout{std::string(kMeestartenMislukt)};
  if (!aan) {
    if (const auto achteraf = reden(gedeeld)) {
      // Switched back on before refusing, so the appointment that appeared in between keeps start
      // at login.
      zet(meestarten, true);
      return weigering(*achteraf);
    }
  }
  return std::nullopt;
}

bool meestarten_is_aan(const schil::Meestarten& meestarten) {
  const auto aan = meestarten.is_aan();
  return aan && aan.waarde();
}

}  // namespace torvel
