/*
 * Decides whether the program may quit now from the shared state's block. The outcome becomes the
 * command's refusal, the tray item's warning in the main window, or a loop exit with code 0;
 * bij_afsluiten keeps the loop running unless the exit request carries a code.
 */
#include "app/stoppen.h"

#include "app/logboek.h"
#include "app/publiceer.h"
#include "app/vensters.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

// Tells the watchdog helper to stop before the program ends. No watchdog is started yet, so there
// is none to tell.
void zeg_waakhond_stop() {}

}  // namespace

std::optional<std::string> stop_tekst(StopBlokkade blokkade) {
  switch (blokkade) {
    case StopBlokkade::ronde: return "Stoppen kan na je ronde";
    case StopBlokkade::kluis: return "Stoppen kan als de kluis open is";
    case StopBlokkade::vrij: break;
  }
  return std::nullopt;
}

std::optional<std::string> stop_reden(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  // Without the shared state there is nothing that can hold the quit, so quitting is allowed.
  if (!gedeeld) return std::nullopt;
  return gedeeld->lees([](const Toestand& t, Tijd nu) { return stop_tekst(stop_blokkade(t, nu)); });
}

std::optional<std::string> stop_app(schil::App& app) {
  if (stop_reden(app)) return kStoppenKanNietNu;
  app.lus().sluit_af(0);
  return std::nullopt;
}

void blad_stop(schil::App& app) {
  const auto reden = stop_reden(app);
  if (!reden) {
    app.lus().sluit_af(0);
    return;
  }
  log_info("torvel_lib::stoppen", "afsluiten geweigerd: {}", *reden);
  toon_hoofdvenster(app);
  toon_bericht(app, tekst("{}.", *reden), Stijl::waarschuwing);
}

void bij_afsluiten(schil::LusGebeurtenis& g) {
  switch (g.soort) {
    case schil::LusGebeurtenis::Soort::afsluitverzoek:
      // A request without a code came from outside the program; preventing it keeps the program in
      // the notification area.
      if (!g.code) g.voorkom();
      break;
    case schil::LusGebeurtenis::Soort::afsluiten:
      zeg_waakhond_stop();
      break;
  }
}

}  // namespace torvel
