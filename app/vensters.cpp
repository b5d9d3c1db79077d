#include "app/vensters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "app/draad.h"
#include "app/logboek.h"
#include "kern/json.h"
#include "kern/reken.h"
#include "kern/slot.h"

namespace torvel {
namespace {

constexpr std::string_view kVenstersDoel = "torvel_lib::vensters";
constexpr schil::Kleur kDonker{9, 7, 14, 255};

constexpr double kMiniBreedte = 168;
constexpr double kMiniHoogte = 196;
constexpr double kMiniMarge = 20;

// Whether the floating flame was last shown. The mutex covers the whole decision and the window
// call after it, so the heartbeat and a command calling at once act one after the other: the
// later one sees the newer state and leaves the window as that state wants. Taken before the state
// lock, never under it.
struct ZwevendeVlam {
  std::mutex mutex;
  bool getoond = false;  // guarded by mutex
};

// The floating flame and the shield float over other programs without a frame or a taskbar
// button, on a transparent background that their pages draw on.
schil::VensterInstellingen zwevend(double breedte, double hoogte) {
  schil::VensterInstellingen in;
  in.breedte = breedte;
  in.hoogte = hoogte;
  in.zichtbaar = false;
  in.decoraties = false;
  in.schaduw = false;
  in.schaalbaar = in.minimaliseerbaar = in.maximaliseerbaar = false;
  in.altijd_bovenop = true;
  in.in_taakbalk = false;
  in.transparant = true;
  in.pagina_transparant = true;
  in.eerste_klik = true;
  return in;
}

std::shared_ptr<ZwevendeVlam> zwevende_vlam(schil::App& app) {
  if (auto vlam = app.zoek<ZwevendeVlam>()) return vlam;
  // Two first callers may both register: the shell keeps the first, and both find that one.
  app.beheer(std::make_shared<ZwevendeVlam>());
  return app.zoek<ZwevendeVlam>();
}

// A physical coordinate: rounded half away from zero, kept within 32 bits, 0 for not a number.
std::int32_t naar_pixel(double waarde) {
  return static_cast<std::int32_t>(klem(naar_i64(std::round(waarde)), std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max()));
}

bool vlam_gewenst(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return false;
  return gedeeld->lees(
      [](const Toestand& t, Tijd nu) { return t.voorkeuren.zwevendeVlam && ronde_brandt(t.kern.staat, nu); });
}

// Builds the floating flame hidden and puts it in the corner of its monitor; false when it could
// not be built.
bool maak_mini(schil::App& app) {
  auto& vensters = app.vensters();
  if (const auto gemaakt = vensters.maak(std::string(kMini), mini_instellingen()); !gemaakt) {
    log_fout(kVenstersDoel, "zwevende vlam maken mislukt: {}", gemaakt.fout().tekst);
    return false;
  }
  // Without a known monitor the window keeps the place the system gave it.
  if (const auto monitor = vensters.huidige_monitor(kMini); monitor && monitor.waarde()) {
    (void)vensters.zet_positie(kMini, mini_positie(*monitor.waarde()));
  }
  return true;
}

}  // namespace

LogischeMaat hoofd_maat(const std::optional<schil::Monitor>& primair) {
  if (!primair || !(primair->schaal > 0)) return {1080, 760};
  const double s = primair->schaal;
  const auto& werk = primair->werkgebied.grootte;
  return {std::max(440.0, std::min(1080.0, werk.breedte / s - 32)),
          std::max(640.0, std::min(760.0, werk.hoogte / s - 32))};
}

schil::Positie mini_positie(const schil::Monitor& monitor) {
  const auto& werk = monitor.werkgebied;
  const double s = monitor.schaal;
  const double x = static_cast<double>(werk.positie.x) + werk.grootte.breedte - kMiniBreedte * s - kMiniMarge * s;
  const double y = static_cast<double>(werk.positie.y) + werk.grootte.hoogte - kMiniHoogte * s - kMiniMarge * s;
  return {naar_pixel(x), naar_pixel(y)};
}

schil::VensterInstellingen hoofd_instellingen(LogischeMaat maat, bool zichtbaar) {
  schil::VensterInstellingen in;
  in.breedte = maat.breedte;
  in.hoogte = maat.hoogte;
  in.min_breedte = 440;
  in.min_hoogte = 640;
  in.zichtbaar = zichtbaar;
  in.decoraties = false;
  in.centreren = true;
  in.thema = schil::Thema::donker;
  in.achtergrond = kDonker;
  in.pagina_achtergrond = kDonker;
  return in;
}

schil::VensterInstellingen mini_instellingen() {
  schil::VensterInstellingen in = zwevend(kMiniBreedte, kMiniHoogte);
  // The flame never takes the focus from the program the user works in.
  in.focus_bij_tonen = in.focusbaar = in.pagina_focus = false;
  in.alle_werkbladen = true;
  return in;
}

schil::VensterInstellingen schild_instellingen() {
  schil::VensterInstellingen in = zwevend(480, 640);
  in.centreren = true;
  return in;
}

schil::Gelukt maak_hoofdvenster(schil::App& app, bool zichtbaar) {
  auto& vensters = app.vensters();
  const auto primair = vensters.primaire_monitor();
  const LogischeMaat maat = hoofd_maat(primair ? primair.waarde() : std::nullopt);
  return vensters.maak(std::string(kHoofd), hoofd_instellingen(maat, zichtbaar));
}

void toon_hoofdvenster(schil::App& app) {
  auto& vensters = app.vensters();
  if (!vensters.bestaat(kHoofd)) {
    if (const auto gemaakt = maak_hoofdvenster(app, true); !gemaakt) {
      log_fout(kVenstersDoel, "hoofdvenster maken mislukt: {}", gemaakt.fout().tekst);
      return;
    }
  }
  (void)vensters.herstel(kHoofd);
  (void)vensters.toon(kHoofd);
  (void)vensters.zet_focus(kHoofd);
}

void toon_hoofd_in_draad(const std::shared_ptr<schil::App>& app) {
  start_losse_draad(kVenstersDoel, "het hoofdvenster tonen", [app] { toon_hoofdvenster(*app); });
}

void verberg_hoofdvenster(schil::App& app) {
  if (app.vensters().bestaat(kHoofd)) (void)app.vensters().verberg(kHoofd);
}

void wissel_hoofdvenster(schil::App& app) {
  auto& vensters = app.vensters();
  const auto ja = [](const schil::Resultaat<bool>& r) { return r && r.waarde(); };
  if (vensters.bestaat(kHoofd) && ja(vensters.is_zichtbaar(kHoofd)) && ja(vensters.heeft_focus(kHoofd))) {
    verberg_hoofdvenster(app);
  } else {
    toon_hoofdvenster(app);
  }
}

void venster_actie(schil::App& app, std::string_view actie) {
  auto& vensters = app.vensters();
  if (!vensters.bestaat(kHoofd)) return;
  if (actie == "minimaliseer") {
    (void)vensters.minimaliseer(kHoofd);
  } else if (actie == "maximaliseer") {
    const auto maximaal = vensters.is_gemaximaliseerd(kHoofd);
    if (maximaal && maximaal.waarde()) {
      (void)vensters.demaximaliseer(kHoofd);
    } else {
      (void)vensters.maximaliseer(kHoofd);
    }
  } else if (actie == "sluit") {
    verberg_hoofdvenster(app);
  } else if (actie == "toon") {
    toon_hoofdvenster(app);
  }
}

void hoofd_sluiten_verbergen(schil::App& app, schil::VensterGebeurtenis& g) {
  if (g.soort != schil::VensterGebeurtenis::Soort::sluitverzoek || g.label != kHoofd) return;
  g.voorkom();
  verberg_hoofdvenster(app);
}

void verbind_vensters(const std::shared_ptr<schil::App>& app) {
  // Weak: the shell keeps the handler, and the handler must not keep the shell.
  app->vensters().voeg_handler_toe([zwak = std::weak_ptr<schil::App>(app)](schil::VensterGebeurtenis& g) {
    if (const auto app = zwak.lock()) hoofd_sluiten_verbergen(*app, g);
  });
}

void tweede_exemplaar(const std::shared_ptr<schil::App>& app, const TweedeStart& start) {
  if (std::find(start.argumenten.begin(), start.argumenten.end(), "--verborgen") != start.argumenten.end()) return;
  toon_hoofd_in_draad(app);
}

void toon_zwevende_vlam(schil::App& app) {
  const auto vlam = zwevende_vlam(app);
  std::lock_guard slot(vlam->mutex);
  const bool gewenst = vlam_gewenst(app);
  if (vlam->getoond == gewenst) return;
  vlam->getoond = gewenst;
  auto& vensters = app.vensters();
  if (!gewenst) {
    // Never closed: the next round shows the same window at the same place.
    if (vensters.bestaat(kMini)) (void)vensters.verberg(kMini);
    return;
  }
  if (!vensters.bestaat(kMini) && !maak_mini(app)) {
    vlam->getoond = false;  // so a later call tries again
    return;
  }
  (void)vensters.toon(kMini);
}

void toon_schildvenster(schil::App& app, SchildDoel doel) {
  if (const auto gedeeld = app.zoek<Gedeeld>()) {
    gedeeld->zet_vensterstand([&doel](Gedeeld::Vensterstand& v) { v.schildDoel = std::move(doel); });
  }
  auto& vensters = app.vensters();
  if (!vensters.bestaat(kSchild)) {
    if (const auto gemaakt = vensters.maak(std::string(kSchild), schild_instellingen()); !gemaakt) {
      log_fout(kVenstersDoel, "slot-venster maken mislukt: {}", gemaakt.fout().tekst);
      return;
    }
  }
  stuur_schild(app);
  (void)vensters.centreer(kSchild);
  (void)vensters.toon(kSchild);
  (void)vensters.zet_focus(kSchild);
}

void stuur_schild(schil::App& app) { (void)app.vensters().stuur(kSchild, "schild", "null"); }

void open_scherm(schil::App& app, std::string_view scherm, std::string_view actie) {
  toon_hoofdvenster(app);
  nlohmann::ordered_json inhoud;
  inhoud["scherm"] = scherm;
  inhoud["actie"] = actie;
  (void)app.vensters().stuur(kHoofd, "open", json_tekst(inhoud));
}

}  // namespace torvel
