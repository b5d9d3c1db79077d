/*
 * Decides whether start at login must stay on, and switches it on when needed. meestarten_vast
 * returns the first reason that applies, in this order: safety net, vault lock in schema mode,
 * round still burning. meestarten_nodig checks only the two config reasons, and
 * houd_meestarten_aan never switches off.
 */
#include "app/meestarten.h"

#include "app/logboek.h"

namespace torvel {
namespace {

constexpr std::string_view kMeestartenDoel = "torvel_lib::meestarten";

}  // namespace

std::optional<std::string> meestarten_vast(const Staat& staat, Tijd nu) {
  if (staat.config.vangnet) return "Blijft aan zolang je vangnet aan staat";
  if (staat.config.slotModus == SlotModus::schema && staat.config.uitweg == Uitweg::kluis) {
    return "Blijft aan zolang je slot een kluis is";
  }
  // A round holds start at login only while its end lies strictly after nu. At its end, or with no
  // end set, it gives no reason.
  if (staat.phase == Fase::burning && staat.roundEndsAt && *staat.roundEndsAt > nu) return "Uitzetten kan na je ronde";
  return std::nullopt;
}

bool meestarten_nodig(const Config& config) {
  return config.vangnet || (config.slotModus == SlotModus::schema && config.uitweg == Uitweg::kluis);
}

void houd_meestarten_aan(const std::shared_ptr<schil::App>& app) {
  const auto aan = app->meestarten().is_aan();
  // A failed query is falsy and falls through, so start at login is switched on anyway.
  if (aan && aan.waarde()) return;
  const auto uitkomst = app->meestarten().zet_aan();
  if (uitkomst) {
    log_info(kMeestartenDoel, "start bij inloggen aangezet: er loopt een afspraak die een herstart moet overleven");
  } else {
    log_waarschuwing(kMeestartenDoel, "start bij inloggen aanzetten mislukt: {}", uitkomst.fout().tekst);
  }
}

}  // namespace torvel
