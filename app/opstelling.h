#pragma once

// The set-up shared by the tests of windows, tray, shortcut, quitting and the heartbeat: the
// in-memory shell with a shared state registered as managed state, the publish step wired to it,
// a clock the test moves, and the log caught in a file. Tests only; header-only.
//
// The clock and the protection live as managed state of the App too, so a short-lived thread that
// still holds the App at the end of a test never reaches a destroyed clock.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/gedeeld.h"
#include "app/geheim.h"
#include "app/logboek.h"
#include "app/proef.h"
#include "app/publiceer.h"
#include "platform/schil/geheugen.h"

namespace torvel::proef {

// 2025-12-14 12:30:00.300 in Amsterdam, a Sunday.
inline constexpr Tijd kBegin = 1'765'711'800'300;

struct NepTijd {
  std::atomic<std::int64_t> wand{kBegin};
  std::atomic<std::int64_t> tik{1'000'000};
  void verder(std::int64_t ms) {
    wand += ms;
    tik += ms;
  }
};

class Opstelling {
 public:
  explicit Opstelling(Toestand toestand = {}, schil::GeheugenOpties opties = {})
      : schil(schil::maak_geheugen_schil(std::move(opties))) {
    installeer_logboek(open_logbestand(logpad()));
    app = schil.app;
    klok = std::make_shared<Klok>([t = tijd] { return t->wand.load(); }, [t = tijd] { return t->tik.load(); });
    app->beheer(klok);
    app->beheer(std::make_shared<Bescherming>(map.pad() / "sleutel"));
    toestand.opslagPad = map.pad() / "torvel.json";
    toestand.kern.zone = *Zone::genaamd("Europe/Amsterdam");
    gedeeld = std::make_shared<Gedeeld>(std::move(toestand), *klok);
    app->beheer(gedeeld);
    verbind_publiceer(*gedeeld, app);
  }
  ~Opstelling() { installeer_logboek(-1); }
  Opstelling(const Opstelling&) = delete;
  Opstelling& operator=(const Opstelling&) = delete;

  // Runs what is queued for the main thread now (tray views, window events).
  std::optional<schil::LusEinde> verwerk(const schil::LusHandler& handler = {}) { return schil.lus.verwerk(handler); }

  // Changes the state through the calling pattern, as a command would.
  template <typename F>
  void schrijf(F&& verander) {
    gedeeld->schrijf([&](Toestand& t, Tijd nu) { verander(t, nu); });
  }

  Tijd nu() const { return tijd->wand.load(); }

  std::string log() const { return lees_bestand(logpad()); }

  std::vector<std::string> regels(std::string_view bewerking) const { return schil.journaal->regels_van(bewerking); }

  std::optional<schil::VensterStand> venster(std::string_view label) const { return schil.vensters.stand(label); }

  TijdelijkeMap map;
  std::shared_ptr<NepTijd> tijd = std::make_shared<NepTijd>();
  schil::GeheugenSchil schil;
  std::shared_ptr<schil::App> app;
  std::shared_ptr<Klok> klok;
  std::shared_ptr<Gedeeld> gedeeld;

 private:
  std::filesystem::path logpad() const { return map.pad() / "torvel.log"; }
};

// A round that burns from `begin` for `duur` ms.
inline void laat_branden(Toestand& t, Tijd begin, Tijd duur) {
  t.kern.staat.phase = Fase::burning;
  t.kern.staat.roundStartedAt = begin;
  t.kern.staat.roundEndsAt = begin + duur;
}

}  // namespace torvel::proef
