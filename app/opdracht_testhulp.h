#pragma once

// A whole application for command tests: the in-memory shell with the shared state as managed
// state, the publish step connected (so snapshot events, messages and toasts are journaled), a
// protection for the state file's secrets, the state file in a fresh folder, a fixed zone and a
// clock the test moves. Replies are journaled too ("antwoord ok {json}" or "antwoord nee {text}"),
// so a test sees whether an event went out before the reply. Tests only.

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/exemplaar.h"
#include "app/gedeeld.h"
#include "app/geheim.h"
#include "app/publiceer.h"
#include "app/test_map.h"
#include "app/verdeling.h"
#include "kern/feit.h"
#include "kern/json.h"
#include "kern/zone.h"
#include "platform/schil/geheugen.h"

namespace torvel {

// Facts print as their JSON in failed expectations.
inline void PrintTo(const Feit& feit, std::ostream* uit) { *uit << json_tekst(feit_naar_json(feit)); }

}  // namespace torvel

namespace torvel::proef {

// 2025-12-14 12:30 in Amsterdam, a Sunday.
inline constexpr Tijd kNu = 1'765'711'800'000;
inline constexpr Tijd kMinuut = 60'000;

struct Reactie {
  bool gelukt = false;
  std::string tekst;  // the JSON text of the reply, or the rejection's text
  friend bool operator==(const Reactie&, const Reactie&) = default;
};

inline Reactie ok(std::string json = "null") { return {true, std::move(json)}; }
inline Reactie nee(std::string tekst) { return {false, std::move(tekst)}; }

inline std::ostream& operator<<(std::ostream& uit, const Reactie& r) {
  return uit << (r.gelukt ? "ok " : "nee ") << r.tekst;
}

class OpdrachtOpstelling {
 public:
  explicit OpdrachtOpstelling(Toestand t = {}, schil::GeheugenOpties opties = {.taken = {2, 4}})
      : schil_(schil::maak_geheugen_schil(std::move(opties))) {
    t.kern.zone = *Zone::genaamd("Europe/Amsterdam");
    t.opslagPad = map_ / "torvel.json";
    gedeeld_ = std::make_shared<Gedeeld>(std::move(t), klok_);
    app()->beheer(gedeeld_);
    app()->beheer(std::make_shared<Bescherming>(map_ / "sleutel"));
    verbind_publiceer(*gedeeld_, app());
  }
  OpdrachtOpstelling(const OpdrachtOpstelling&) = delete;
  OpdrachtOpstelling& operator=(const OpdrachtOpstelling&) = delete;
  ~OpdrachtOpstelling() { gedeeld_->zet_publiceer({}); }

  const std::shared_ptr<schil::App>& app() const { return schil_.app; }
  schil::GeheugenSchil& schil() { return schil_; }
  schil::Journaal& journaal() { return *schil_.journaal; }
  Gedeeld& gedeeld() { return *gedeeld_; }
  Klok& klok() { return klok_; }
  const TestMap& map() const { return map_; }

  // The wall clock (the monotonic tick moves along with it, so no jump is seen).
  void zet_tijd(Tijd t) {
    tik_ += t - wand_;
    wand_ = t;
  }
  // Moves the wall clock alone: a jump of the computer's clock.
  void spring(std::int64_t ms) { wand_ += ms; }

  // Changes the state directly, as another holder of the lock would (with time step and publish).
  template <typename F>
  void zet(F&& verander) {
    gedeeld_->schrijf([&](Toestand& t, Tijd) { verander(t); });
  }
  Toestand toestand() {
    return gedeeld_->lees([](const Toestand& t, Tijd) { return t; });
  }
  Staat staat() { return toestand().kern.staat; }

  // Calls a command through the dispatch and waits for its reply.
  Reactie roep(std::string naam, std::string argumenten = "{}") {
    return wacht(start(std::move(naam), std::move(argumenten)));
  }
  // Calls a command through the dispatch without waiting.
  std::future<Reactie> start(std::string naam, std::string argumenten = "{}") {
    auto [antwoorder, toekomst] = antwoorder_met_toekomst();
    if (!verdeel_opdracht(app(), std::move(naam), std::move(argumenten), std::move(antwoorder))) {
      std::promise<Reactie> onbekend;
      onbekend.set_value(nee("<onbekend>"));
      return onbekend.get_future();
    }
    return std::move(toekomst);
  }
  // Runs a task of the test's own in the frame of the dispatch and waits for its reply.
  Reactie voer_uit(OpdrachtTaak taak, std::string naam = "proefopdracht", std::string argumenten = "{}") {
    auto [antwoorder, toekomst] = antwoorder_met_toekomst();
    start_opdracht(taak, Oproep{app(), std::move(naam), std::move(argumenten)}, std::move(antwoorder));
    return wacht(std::move(toekomst));
  }

  static Reactie wacht(std::future<Reactie> toekomst) {
    if (toekomst.wait_for(std::chrono::minutes(1)) != std::future_status::ready) return nee("<geen antwoord>");
    return toekomst.get();
  }

  // The events sent to the pages, by name.
  std::vector<std::string> uitzendingen(std::string_view gebeurtenis) const {
    return schil_.vensters.uitzendingen(gebeurtenis);
  }

 private:
  std::pair<Antwoorder, std::future<Reactie>> antwoorder_met_toekomst() {
    auto belofte = std::make_shared<std::promise<Reactie>>();
    auto toekomst = belofte->get_future();
    auto journaal = schil_.journaal;
    Antwoorder antwoorder = [belofte, journaal](bool gelukt, std::string tekst) {
      journaal->noteer("antwoord", (gelukt ? "ok " : "nee ") + tekst);
      belofte->set_value({gelukt, std::move(tekst)});
    };
    return {std::move(antwoorder), std::move(toekomst)};
  }

  TestMap map_;
  std::atomic<std::int64_t> wand_{kNu};
  std::atomic<std::int64_t> tik_{1'000};
  Klok klok_{[this] { return wand_.load(); }, [this] { return tik_.load(); }};
  schil::GeheugenSchil schil_;
  std::shared_ptr<Gedeeld> gedeeld_;
};

// The data folder as the running program holds it: the single-instance lock taken in a fresh
// folder, registered as the app's Mapgreep. A test swaps the folder for a plain file, as a user
// might, and puts it back in one step.
class GehoudenMap {
 public:
  explicit GehoudenMap(schil::App& app) {
    auto uitkomst = neem_exemplaar(pad(), "proef.torvel", {{"torvel"}, "/"});
    std::shared_ptr<Exemplaar> exemplaar = std::move(std::get<std::unique_ptr<Exemplaar>>(uitkomst));
    app.beheer(std::make_shared<Mapgreep>(Mapgreep{[exemplaar] { return exemplaar->houdt_map(); }}));
  }
  std::filesystem::path pad() const { return basis_ / "data"; }
  void vervang_door_bestand() {
    std::ofstream(basis_ / "opzij") << "geen map";
    wissel();
  }
  void zet_terug() { wissel(); }

 private:
  void wissel() {
    if (::renameat2(AT_FDCWD, (basis_ / "opzij").c_str(), AT_FDCWD, pad().c_str(), RENAME_EXCHANGE) != 0) {
      std::perror("renameat2");
    }
  }

  TestMap basis_;
};

// One command on one state, for tables of cases.
struct Uitslag {
  Reactie antwoord;
  Toestand na;
  std::vector<std::string> berichten;  // the texts of the "bericht" events, in order
  std::vector<schil::GetoondeMelding> meldingen;
};

// Runs `opdracht` once on the state that `voor` makes. That state starts in a device group, so the
// new facts stay visible in the group queue after the publish step, and with 0xabc as its random
// source; `voor` may undo either.
inline Uitslag probeer(std::string naam, std::string argumenten, const std::function<void(Toestand&)>& voor) {
  Toestand t;
  t.boek.koppeling = Koppeling{"v", "a", "t"};
  t.kern.toeval = [] { return std::uint64_t{0xabc}; };
  voor(t);
  OpdrachtOpstelling o(std::move(t));
  Uitslag u{o.roep(std::move(naam), std::move(argumenten)), o.toestand(), {}, o.schil().meldingen.getoond()};
  for (const auto& json : o.uitzendingen("bericht")) {
    u.berichten.push_back(Json::parse(json).at("tekst").get<std::string>());
  }
  return u;
}

}  // namespace torvel::proef
