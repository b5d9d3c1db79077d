/*
 * Builds the shield window's text and answers, and carries out its buttons. Texts come from the
 * lock as it binds on this device (bindend_slot), with fixed texts for browsers that cannot be
 * read and for previews. State steps behind the buttons go through verander_bewaard and return
 * whether they took effect; schild_actie then closes the shield with haal_terug, whose second
 * argument is true only after "verder" or an unlock that left the lock open, or it resends the
 * shield event so the page rereads its text.
 */
#include "app/blokkade/opdrachten_schild.h"

#include "app/beeld.h"
#include "app/terughalen.h"
#include "app/vensters.h"
#include "kern/ronde.h"
#include "kern/samenvoegen.h"
#include "kern/slot.h"
#include "kern/tegoed.h"
#include "kern/tekst.h"

namespace torvel::opdrachten {
namespace {

// A blank or all-space name falls back to "Deze browser" in the title and "deze browser"
// mid-sentence; " Vivaldi " gives "Vivaldi staat op slot". There is no action and open stays
// false.
SchildTekst niet_te_bedienen_tekst(const SchildDoel& doel) {
  const std::string_view naam = trim(doel.naam);
  SchildTekst uit;
  uit.titel = tekst("{} staat op slot", naam.empty() ? "Deze browser" : naam);
  const std::string_view in_zin = naam.empty() ? "deze browser" : naam;
  uit.ondertitel =
      doel.vangnet
          ? tekst("Torvel kan in {} geen websites lezen. Zolang je vangnet aan staat, blijft deze browser daarom "
                      "in zijn geheel dicht.",
                      in_zin)
          : tekst("Torvel kan in {} geen websites lezen. Zolang je websites op slot staan, blijft deze browser "
                      "daarom in zijn geheel dicht.",
                      in_zin);
  uit.primair = "Oké";
  return uit;
}

}  // namespace

// False only with strictChips on and at least one known role.
bool mag_handmatig_ontsteken(const Staat& s) { return !s.config.strictChips || s.knownRoles.empty(); }

SchildTekst schild_tekst_hier(const Toestand& t, std::string_view naam, bool vangnet, Tijd nu) {
  const BindendSlot slot = bindend_slot(t.boek, t.kern.staat, t.kern.zone, nu);
  return schild_tekst(slot.staat(), naam, vangnet, t.voorkeuren.bereik, mag_handmatig_ontsteken(t.kern.staat), nu,
                      t.kern.zone);
}

SchildTekst schild_doel_tekst(const Toestand& t, const SchildDoel& doel, Tijd nu) {
  // Checked before the lock is read, so such a browser's text is the same whether the lock is open
  // or not.
  if (doel.soort == SchildSoort::nietTeBedienen) return niet_te_bedienen_tekst(doel);
  SchildTekst uit = schild_tekst_hier(t, doel.naam, doel.vangnet, nu);
  // Only added while the lock is shut; with no window or a blank window name it names "Je
  // browser".
  if (doel.soort == SchildSoort::blijftStaan && !uit.open) {
    const std::string_view browser = doel.venster ? trim(doel.venster->naam) : std::string_view{};
    uit.ondertitel = tekst("{} {} liet de slotpagina niet zien en is daarom van het scherm.", uit.ondertitel,
                                 browser.empty() ? "Je browser" : browser);
  }
  // An open lock would show nothing to preview, so the text is replaced by a fixed locked one with
  // no action and open false.
  if (doel.voorbeeld && uit.open) {
    uit = SchildTekst{tekst("{} staat op slot", doel.naam), "Zo ziet het eruit als je iets opent dat op slot staat.",
                        "Oké", std::nullopt, false};
  }
  return uit;
}

Antwoord schild_stand(const Oproep& oproep) {
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) return Fout{std::string(kOnverwacht)};
  // Read once, before the state is read, and captured by value into the answer.
  const std::int64_t verschil = gedeeld->klok().verschil();
  return lees_staat(oproep, [verschil](const Toestand& t, Tijd nu) -> Antwoord {
    if (!t.schildDoel) return antwoord_null();
    const SchildDoel& doel = *t.schildDoel;
    const Staat& s = t.kern.staat;
    AntwoordJson uit = AntwoordJson::object();
    uit["doelwit"] = doel.naam;
    uit["soort"] = doel.vangnet ? "vangnet" : "slot";
    uit["tekst"] = schild_tekst_naar_json(schild_doel_tekst(t, doel, nu));
    uit["voorbeeld"] = doel.voorbeeld;
    // A round whose end has already passed still reports false here until its phase moves on.
    uit["brandt"] = s.phase == Fase::burning && s.roundEndsAt && *s.roundEndsAt > nu;
    uit["rondeStart"] = s.roundStartedAt ? AntwoordJson(*s.roundStartedAt) : AntwoordJson(nullptr);
    uit["rondeEinde"] = s.roundEndsAt ? AntwoordJson(*s.roundEndsAt) : AntwoordJson(nullptr);
    uit["vlamSchaal"] = vlam_schaal(s.streak);
    uit["klokVerschil"] = verschil;
    return uit;
  });
}

Uitkomst<bool> schild_ontgrendel(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return false;
  return verander_bewaard(app, *gedeeld, [](Toestand& t, Tijd nu) {
    // No credit opens the group's closed vault where it binds this device.
    if (bindend_slot(t.boek, t.kern.staat, t.kern.zone, nu).groepskluis()) return false;
    const auto uitkomst = ontgrendel_met_tegoed(t.kern, nu);
    // An unlock that is already running counts as open, so the shield closes and the app comes
    // back.
    return uitkomst.soort == OntgrendelUitkomst::Soort::Open || uitkomst.soort == OntgrendelUitkomst::Soort::AlOpen;
  });
}

Uitkomst<bool> schild_ontsteek(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return false;
  return verander_bewaard(app, *gedeeld, [](Toestand& t, Tijd nu) {
    // The checks come first, so ontsteek is never called while lighting by hand is blocked or an
    // update installs.
    return mag_handmatig_ontsteken(t.kern.staat) && t.bijwerken.stand != BijwerkFase::installeren &&
           ontsteek(t.kern, nu);
  });
}

Antwoord schild_actie(const Oproep& oproep) {
  const auto actie = lees_argument<std::string>(oproep, "actie");
  if (!actie) return Fout{actie.fout()};
  schil::App& app = *oproep.app;
  bool voorbeeld = false;
  // Without shared state the action is carried out as if it were no preview.
  if (const auto gedeeld = gedeeld_van(oproep)) {
    voorbeeld = gedeeld->lees([](const Toestand& t, Tijd) { return t.schildDoel && t.schildDoel->voorbeeld; });
  }
  // Checked before the action, so every action on a preview only closes it.
  if (voorbeeld) {
    haal_terug(app, false);
  } else if (*actie == "verder") {
    haal_terug(app, true);
  } else if (*actie == "sleutel") {
    haal_terug(app, false);
    open_scherm(app, "vlam", "sleutel");
  } else if (*actie == "ontsteek") {
    // The shield closes whether or not the flame lit, and only then is a failure to save returned.
    const auto ontstoken = schild_ontsteek(app);
    haal_terug(app, false);
    if (!ontstoken) return Fout{ontstoken.fout()};
  } else if (*actie == "ontgrendel") {
    const auto open = schild_ontgrendel(app);
    if (open && *open) {
      haal_terug(app, true);
    } else {
      stuur_schild(app);  // the page reads its changed text again
    }
    if (!open) return Fout{open.fout()};
  } else if (*actie == "toestemming") {
    haal_terug(app, false);
    open_scherm(app, "slot", "browsers");
  } else {
    // Any other action, such as "oke" or "Sleutel" with a capital, only closes the shield without
    // bringing the app back.
    haal_terug(app, false);
  }
  return antwoord_null();
}

Antwoord toon_schild_voorbeeld(const Oproep& oproep) {
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) return Fout{std::string(kOnverwacht)};
  // A target named "Instagram" with no window, timed by the app clock, not a safety-net target,
  // marked as preview, of kind app.
  toon_schildvenster(*oproep.app,
                     SchildDoel{"Instagram", std::nullopt, gedeeld->klok().nu(), false, true, SchildSoort::app});
  return antwoord_null();
}

}  // namespace torvel::opdrachten
