/*
 * Builds the tray icon, applies each new tray view to it and turns menu and icon events into work.
 * bouw_blad registers handlers that hold the App only weakly, plus a tray record whose ververs
 * pointer is ververs_blad. ververs_blad compares the new view with the previous one and sets only
 * the parts that changed, rebuilding the menu as a whole. blad_menu_gebeurtenis dispatches menu
 * clicks by item id, and every item except "open" runs its work on a separate thread through
 * in_draad. The button's work changes stored state through verander_bewaard.
 */
#include "app/blad.h"

#include <png.h>

#include <span>

#include "app/draad.h"
#include "app/logboek.h"
#include "app/opdracht.h"
#include "app/publiceer.h"
#include "app/stoppen.h"
#include "app/vensters.h"
#include "kern/ronde.h"
#include "torvel/blad_png.h"

namespace torvel {
namespace {

constexpr std::string_view kBladDoel = "torvel_lib::blad";

std::optional<schil::Afbeelding> lees_png(std::span<const unsigned char> png) {
  png_image beeld{};
  beeld.version = PNG_IMAGE_VERSION;
  // The RGBA format is set only after the header is read, so PNG_IMAGE_SIZE sizes the buffer for
  // width × height four-byte pixels.
  if (!png_image_begin_read_from_memory(&beeld, png.data(), png.size())) return std::nullopt;
  beeld.format = PNG_FORMAT_RGBA;
  schil::Afbeelding uit;
  uit.breedte = beeld.width;
  uit.hoogte = beeld.height;
  uit.rgba.resize(PNG_IMAGE_SIZE(beeld));
  // A row stride of 0 lets libpng compute the stride itself; a failed read frees the image and
  // yields no icon.
  if (!png_image_finish_read(&beeld, nullptr, uit.rgba.data(), 0, nullptr)) {
    png_image_free(&beeld);
    return std::nullopt;
  }
  return uit;
}

bool menu_anders(const Bladteksten& a, const Bladteksten& b) {
  // Titel, tooltip and brandt are left out because ververs_blad sets them separately; only the
  // fields blad_menu reads count here.
  return a.status != b.status || a.knopSoort != b.knopSoort || a.knop != b.knop || a.stop != b.stop ||
         a.bijwerken != b.bijwerken;
}

void zet_menu(schil::Blad& blad, const Bladteksten& nieuw) {
  auto menu = blad.maak_menu(blad_menu(nieuw));
  // A failed build only logs, and the menu shown before stays in place.
  if (!menu) {
    log_waarschuwing(kBladDoel, "menu bijwerken mislukt: {}", menu.fout().tekst);
    return;
  }
  (void)blad.zet_menu(std::move(menu).waarde());
}

// Runs one item's work on a thread of its own, with the App kept alive for it.
void in_draad(const std::shared_ptr<schil::App>& app, std::string_view wat, void (*werk)(schil::App&)) {
  // The lambda holds its own copy of the shared_ptr, so the App lives until the work ends even
  // after the caller drops its reference.
  start_losse_draad(kBladDoel, wat, [app, werk] { werk(*app); });
}

}  // namespace

std::optional<schil::Afbeelding> blad_icoon(std::uint8_t toestand) {
  return toestand == 0 ? lees_png(kBladUitPng) : lees_png(kBladAanPng);
}

std::vector<schil::MenuItem> blad_menu(const Bladteksten& b) {
  std::vector<schil::MenuItem> items;
  items.push_back({"status", b.status, false});
  items.push_back(schil::MenuItem::scheidingslijn());
  // An empty text leaves the button out; knopSoort 2 sets the third field false, as for the status
  // line.
  if (!b.knop.empty()) items.push_back({"knop", b.knop, b.knopSoort != 2});
  items.push_back({"open", "Open Torvel", true});
  if (b.bijwerken) items.push_back({"bijwerken", *b.bijwerken, true});
  items.push_back(schil::MenuItem::scheidingslijn());
  // A stop text of its own gives a stop item with false in its third field; without one the
  // default "Stop Torvel" item gets true.
  if (b.stop) {
    items.push_back({"stop", *b.stop, false});
  } else {
    items.push_back({"stop", "Stop Torvel", true});
  }
  return items;
}

schil::Gelukt bouw_blad(const std::shared_ptr<schil::App>& app) {
  // Weak: the shell keeps the handlers, and they must not keep the shell.
  const std::weak_ptr<schil::App> zwak = app;
  schil::BladInstellingen in;
  in.id = "torvel";
  in.tooltip = "Torvel";
  in.icoon = blad_icoon(0);
  in.menu_bij_linksklik = false;
  // Once the App is gone, lock() fails and the event is ignored.
  in.bij_menu = [zwak](const std::string& id) {
    if (const auto app = zwak.lock()) blad_menu_gebeurtenis(app, id);
  };
  in.bij_icoon = [zwak](const schil::IcoonGebeurtenis& g) {
    if (const auto app = zwak.lock()) blad_icoon_gebeurtenis(app, g);
  };
  // When the icon cannot be built, the failure is returned before any record is registered, so no
  // publish reaches ververs_blad.
  if (auto gemaakt = app->blad().maak(std::move(in)); !gemaakt) return gemaakt;

  auto record = std::make_shared<BladRecord>();
  record->ververs = ververs_blad;
  app->beheer(std::move(record));
  return {};
}

void ververs_blad(const std::shared_ptr<schil::App>& app, const Bladteksten& nieuw,
                  const std::optional<Bladteksten>& vorig) {
  auto& blad = app->blad();
  if (!blad.bestaat()) return;
  // With no vorig, every part is set once, as on the first publish; setter results are ignored.
  if (!vorig || vorig->titel != nieuw.titel) (void)blad.zet_titel(nieuw.titel);
  if (!vorig || vorig->tooltip != nieuw.tooltip) (void)blad.zet_tooltip(nieuw.tooltip);
  // brandt picks toestand 1, the burning image, or 0, the unlit one.
  if (!vorig || vorig->brandt != nieuw.brandt) (void)blad.zet_icoon(blad_icoon(nieuw.brandt ? 1 : 0));
  if (!vorig || menu_anders(*vorig, nieuw)) zet_menu(blad, nieuw);
}

void blad_menu_gebeurtenis(const std::shared_ptr<schil::App>& app, std::string_view id) {
  if (id == "open") {
    toon_hoofd_in_draad(app);
  } else if (id == "knop") {
    in_draad(app, "de knop van het menu", blad_knop);
  } else if (id == "bijwerken") {
    in_draad(app, "bijwerken vanuit het menu", blad_bijwerken);
  } else if (id == "stop") {
    in_draad(app, "stoppen vanuit het menu", blad_stop);
  }
}

void blad_icoon_gebeurtenis(const std::shared_ptr<schil::App>& app, const schil::IcoonGebeurtenis& g) {
  // Only a released left click opens the main window; presses, other buttons and other events do
  // nothing.
  if (g.soort == schil::IcoonGebeurtenis::Soort::klik && g.knop == schil::Muisknop::links && g.losgelaten) {
    toon_hoofd_in_draad(app);
  }
}

void blad_knop(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  // Without a Gedeeld record the click does nothing.
  if (!gedeeld) return;
  // A click the program could not keep is told in the windows, as a refused command is.
  const auto bewaard = verander_bewaard(app, *gedeeld, [](Toestand& t, Tijd nu) {
    const Staat& s = t.kern.staat;
    // With chips in use only a chip lights or counts; the menu says so and does nothing.
    if (s.config.strictChips && !s.knownRoles.empty()) return;
    switch (s.phase) {
      case Fase::atHearth:
      case Fase::carried:
        // While an update is being installed, the flame is not lit.
        if (t.bijwerken.stand != BijwerkFase::installeren) ontsteek(t.kern, nu);
        break;
      case Fase::awaitingHearth:
        tel_ronde(t.kern, nu);
        break;
      case Fase::burning:
        break;
    }
  });
  // A warning is shown only when verander_bewaard reports a failure.
  if (!bewaard) toon_bericht(app, bewaard.fout(), Stijl::waarschuwing);
}

// The update item opens the "instellingen" screen at its "bijwerken" part.
void blad_bijwerken(schil::App& app) { open_scherm(app, "instellingen", "bijwerken"); }

}  // namespace torvel
