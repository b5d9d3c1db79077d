/*
 * Builds the texts a shield shows in front of a target and turns them into JSON. schild_tekst
 * settles the case in a fixed order: safety-net target, open lock, burning round, and otherwise a
 * locked text. For a locked text it makes the title, then lets verdienen_tekst or schema_tekst
 * fill in the subtitle and any action according to the lock mode. The helpers only read the Staat
 * and the clock, and the result is a plain value that callers compare or serialise.
 */
#include "kern/schildtekst.h"

#include <algorithm>

#include "kern/kalender.h"
#include "kern/labels.h"
#include "kern/reken.h"
#include "kern/slot.h"
#include "kern/tegoed.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

// Gives the fixed explanation of the safety net. When vangnetUitVanaf is set it adds one sentence
// with the local label of that moment, for example " Het gaat uit op morgen 08:05.". The texts
// have no action, and open is false.
SchildTekst vangnet_tekst(const Staat& staat, const std::string& naam, Tijd now, const Zone& zone) {
  std::string uit;
  // The added sentence starts with a space so it joins the explanation directly; with no
  // switch-off time `uit` stays empty and the text ends at "bedenktijd.".
  if (staat.vangnetUitVanaf) uit = tekst(" Het gaat uit op {}.", tijdstip_label(*staat.vangnetUitVanaf, now, zone));
  return SchildTekst{
      tekst("{} blijft dicht", naam),
      tekst("Je vangnet houdt 18+ websites afgesloten. Dat heb je zelf zo ingesteld; uitzetten kan alleen met 24 "
            "uur bedenktijd.{}",
            uit),
      "Oké", std::nullopt, false};
}

SchildTekst ronde_tekst(const Staat& staat, const std::string& naam, Tijd now) {
  // Dereferences roundEndsAt unchecked, so its only caller reaches it only after ronde_brandt. The
  // milliseconds left are turned into whole seconds, rounding up, with a floor of 60. So 1 ms left
  // gives 60 s ("1 min") and 61 000 ms gives 61 s, which the rounding-up label shows as "2 min".
  const std::int64_t seconden = std::max<std::int64_t>(60, deel_omhoog(min_sat(*staat.roundEndsAt, now), 1000));
  return SchildTekst{"De vlam brandt",
                     tekst("Nog {} focus. {} wacht wel tot je ronde klaar is.", duur_label(seconden, true), naam),
                     "Terug naar focus", std::nullopt, false};
}

void verdienen_tekst(SchildTekst& uit, const Staat& staat, bool mag_ontsteken) {
  // A finished round whose reward has not been collected changes the wording in both branches
  // below, so the user is reminded of it whether or not credit is left.
  const bool beloning = staat.phase == Fase::awaitingHearth;
  // Less than a minute of credit counts as spent: 59 s gets the "tegoed is op" text, while 60 s
  // already offers an unlock.
  if (staat.tegoedSeconds >= 60) {
    uit.ondertitel = tekst("{}Je hebt {} scroll-tegoed. Verzilver het hier, of laat het staan.",
                           beloning ? "Je ronde is klaar; er wacht nog een beloning op je. " : "",
                           duur_label(staat.tegoedSeconds, false));
    uit.actie = Actie{ActieSoort::ontgrendel,
                      tekst("Ontgrendel {}", duur_label(std::min<std::int64_t>(staat.tegoedSeconds, 300), false))};
    return;
  }
  // The tests show that focus_minuten and verdien_minuten bound the configured values (0 focus
  // minutes reads as 1, 1000 earn minutes as 120), so the text never quotes an out-of-range
  // setting.
  const std::int64_t focus = focus_minuten(staat.config);
  uit.ondertitel = beloning ? std::string("Je scroll-tegoed is op, maar je ronde is klaar: haal je beloning op in Torvel.")
                            : tekst("Je scroll-tegoed is op. Eén focusronde van {} min levert {} min op. De vlam wacht "
                                    "op je.",
                                    focus, verdien_minuten(staat.config));
  // The light action appears only when this computer may light the flame and the flame sits at the
  // hearth or is being carried. While a reward is waiting there is no light action, even if
  // lighting is allowed.
  if (mag_ontsteken && (staat.phase == Fase::atHearth || staat.phase == Fase::carried)) {
    uit.actie = Actie{ActieSoort::ontsteek, tekst("Ontsteek de vlam · {} min", focus)};
  }
}

void schema_tekst(SchildTekst& uit, const Staat& staat, const SlotReden& reden, Tijd now, const Zone& zone) {
  // An opening time is named only when the lock is shut by the schedule and a next opening exists;
  // every other reason reads as "Geen openingstijd ingesteld.".
  const std::string opening = reden.soort == SlotReden::Soort::gesloten && reden.open
                                  ? tekst("Open om {}.", tijdstip_label(*reden.open, now, zone))
                                  : std::string("Geen openingstijd ingesteld.");
  const auto blokkade = sleutel_blokkade(staat, now, zone);
  using Soort = SleutelBlokkade::Soort;
  // A vault block and a waiting block give no action. Only an unblocked key offers one, and its
  // cost comes from the keys already taken today: 0 keys cost 3 sums and 6 keys cost 17.
  if (blokkade && blokkade->soort == Soort::kluis) {
    uit.ondertitel = tekst("{} Kluis: geen sleutel. Dat was de afspraak.", opening);
  } else if (blokkade && blokkade->soort == Soort::wachten) {
    uit.ondertitel = tekst("{} Volgende sleutel vanaf {}.", opening, tijdstip_label(blokkade->tot, now, zone));
  } else {
    const std::int64_t sommen = sommen_voor_sleutel(dag_stats(staat.stats, now, zone).sleutels);
    uit.ondertitel = tekst("{} Eerder erbij? Los {} sommen op voor een sleutel.", opening, sommen);
    uit.actie = Actie{ActieSoort::sleutel, tekst("Haal een sleutel · {} sommen", sommen)};
  }
}

}  // namespace

SchildTekst schild_tekst(const Staat& staat, std::string_view naam, bool vangnet_doel, Bereik bereik,
                         bool mag_ontsteken, Tijd now, const Zone& zone) {
  // Trimming runs before the empty check, so a name of only tabs, spaces or no-break spaces shows
  // as "Dit".
  const std::string getoond = trim(naam).empty() ? std::string("Dit") : std::string(trim(naam));
  if (vangnet_doel) {
    // A safety-net target does not depend on credit, keys, rounds or bereik. When the net is on it
    // always gets the net text, and when the net is off it is open, even during a burning round.
    return staat.config.vangnet ? vangnet_tekst(staat, getoond, now, zone) : slot_open_tekst(getoond);
  }
  const auto reden = slot_reden_hier(staat, bereik, now, zone);
  // No lock reason in this scope means the lock is open. Because this check comes before the round
  // check, a round never shows for an open target (the tests include bereik ronde without a
  // round).
  if (!reden) return slot_open_tekst(getoond);
  if (ronde_brandt(staat, now)) return ronde_tekst(staat, getoond, now);

  // The base locked text has an empty subtitle, "Oké" and no action; both helpers below overwrite
  // the subtitle and add an action only in their allowed cases.
  SchildTekst uit{tekst("{} staat op slot", getoond), "", "Oké", std::nullopt, false};
  if (staat.config.slotModus == SlotModus::verdienen) {
    verdienen_tekst(uit, staat, mag_ontsteken);
  } else {
    schema_tekst(uit, staat, *reden, now, zone);
  }
  return uit;
}

SchildTekst slot_open_tekst(std::string_view naam) {
  // This is the only text in this file with open true and the "verder" action; the plain button
  // lets the user stay in front of the shield.
  return SchildTekst{"Het slot is open", tekst("Je kunt verder naar {}.", naam), "Blijf hier",
                     Actie{ActieSoort::verder, "Ga verder"}, true};
}

std::string_view actie_soort_naam(ActieSoort soort) {
  switch (soort) {
    case ActieSoort::ontgrendel: return "ontgrendel";
    case ActieSoort::sleutel: return "sleutel";
    case ActieSoort::verder: return "verder";
    case ActieSoort::ontsteek: return "ontsteek";
    case ActieSoort::toestemming: return "toestemming";
  }
  // Reached only for a value outside the five enumerators, such as one cast from a stray number;
  // it then reads as "verder".
  return "verder";
}

nlohmann::ordered_json schild_tekst_naar_json(const SchildTekst& t) {
  // ordered_json keeps the insertion order, so the keys are always written as titel, ondertitel,
  // primair, actie, open, and the exact dump strings in the tests depend on this.
  nlohmann::ordered_json j;
  j["titel"] = t.titel;
  j["ondertitel"] = t.ondertitel;
  j["primair"] = t.primair;
  if (t.actie) {
    nlohmann::ordered_json actie;
    actie["soort"] = actie_soort_naam(t.actie->soort);
    actie["label"] = t.actie->label;
    j["actie"] = std::move(actie);
  } else {
    // An absent action is written as an explicit null rather than left out, so readers always find
    // all five keys.
    j["actie"] = nullptr;
  }
  j["open"] = t.open;
  return j;
}

}  // namespace torvel
