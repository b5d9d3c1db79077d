#pragma once

// The windows of the application shell, looked up by label ("hoofd", "mini", "schild"), and the
// events the native side sends to their pages. Abstract so the shared model (venstermodel.h)
// and a Windows implementation can stand behind it.
//
// Rules every caller keeps:
// - Every call is thread-safe and returns quickly. stuur and stuur_alle only enqueue: the page
//   gets the event later, on the loop thread. So they, and every query and setter here, may be
//   called with the state lock held; none of them ever calls back into the program.
// - Window events (a close request, a window destroyed) reach the handlers on the loop thread,
//   without any lock of the shell held. A handler may call back into Vensters.
// - Sizes and positions are physical pixels unless a name says logical. Monitors come from the
//   platform (the model takes them from a setting).
// - A call on a label that has no window fails with "geen venster {label}".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schil/resultaat.h"

namespace torvel::schil {

struct Positie {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Positie&, const Positie&) = default;
};

struct Grootte {
  std::uint32_t breedte = 0;
  std::uint32_t hoogte = 0;
  friend bool operator==(const Grootte&, const Grootte&) = default;
};

struct Rechthoek {
  Positie positie;
  Grootte grootte;
  friend bool operator==(const Rechthoek&, const Rechthoek&) = default;
};

struct Monitor {
  std::string naam;
  Rechthoek gebied;
  Rechthoek werkgebied;  // the area without the taskbar
  double schaal = 1.0;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

struct Kleur {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Kleur&, const Kleur&) = default;
};

enum class Thema : std::uint8_t { systeem, donker, licht };

// How a window is built. Sizes in logical pixels.
struct VensterInstellingen {
  std::string titel = "Torvel";
  std::string pagina = "index.html";
  double breedte = 800;
  double hoogte = 600;
  std::optional<double> min_breedte;
  std::optional<double> min_hoogte;
  bool zichtbaar = true;
  bool decoraties = true;
  bool schaduw = true;
  bool schaalbaar = true;
  bool minimaliseerbaar = true;
  bool maximaliseerbaar = true;
  bool altijd_bovenop = false;
  bool in_taakbalk = true;
  bool transparant = false;
  bool focus_bij_tonen = true;  // takes focus when shown
  bool focusbaar = true;
  bool alle_werkbladen = false;
  bool centreren = false;
  Thema thema = Thema::systeem;
  std::optional<Kleur> achtergrond;
  // The web view inside the window.
  std::optional<Kleur> pagina_achtergrond;
  bool pagina_transparant = false;
  bool pagina_focus = true;
  bool eerste_klik = false;  // the first mouse click on an inactive window reaches the page
  friend bool operator==(const VensterInstellingen&, const VensterInstellingen&) = default;
};

enum class VoortgangStatus : std::uint8_t { geen, normaal, onbepaald, gepauzeerd, fout };

// The progress drawn on a window's taskbar button; waarde 0 to 100 with the status normaal.
struct Voortgang {
  VoortgangStatus status = VoortgangStatus::geen;
  std::optional<std::uint64_t> waarde;
  friend bool operator==(const Voortgang&, const Voortgang&) = default;
};

// An event for the pages: to one window (label) or to every window (no label). json is the
// payload as JSON text ("null" for none).
struct Uitzending {
  std::optional<std::string> label;
  std::string gebeurtenis;
  std::string json;
  // json was written by the program's own JSON writer (json_tekst): one JSON value for sure, so the
  // page host does not check it again.
  bool gemaakt = false;
  friend bool operator==(const Uitzending&, const Uitzending&) = default;
};

struct VensterGebeurtenis {
  enum class Soort : std::uint8_t { sluitverzoek, vernietigd };
  std::string label;
  Soort soort = Soort::sluitverzoek;
  bool voorkomen = false;

  // Keeps the window open (only for sluitverzoek).
  void voorkom() { voorkomen = true; }
};

using VensterHandler = std::function<void(VensterGebeurtenis&)>;
using UitzendingOntvanger = std::function<void(const Uitzending&)>;

class Vensters {
 public:
  virtual ~Vensters() = default;

  // Builds a window; fails when the label is taken.
  virtual Gelukt maak(const std::string& label, const VensterInstellingen& instellingen) = 0;
  virtual bool bestaat(std::string_view label) const = 0;

  virtual Gelukt toon(std::string_view label) = 0;
  virtual Gelukt verberg(std::string_view label) = 0;
  virtual Gelukt zet_focus(std::string_view label) = 0;
  virtual Gelukt minimaliseer(std::string_view label) = 0;
  virtual Gelukt herstel(std::string_view label) = 0;  // out of the minimised state
  virtual Gelukt maximaliseer(std::string_view label) = 0;
  virtual Gelukt demaximaliseer(std::string_view label) = 0;
  virtual Gelukt centreer(std::string_view label) = 0;  // on the work area of its monitor

  virtual Resultaat<bool> is_zichtbaar(std::string_view label) const = 0;
  virtual Resultaat<bool> heeft_focus(std::string_view label) const = 0;
  virtual Resultaat<bool> is_geminimaliseerd(std::string_view label) const = 0;
  virtual Resultaat<bool> is_gemaximaliseerd(std::string_view label) const = 0;

  virtual Resultaat<Positie> positie(std::string_view label) const = 0;
  virtual Gelukt zet_positie(std::string_view label, Positie positie) = 0;
  virtual Resultaat<Grootte> grootte(std::string_view label) const = 0;  // inner size
  virtual Gelukt zet_grootte(std::string_view label, Grootte grootte) = 0;

  // The monitor the window is on (the nearest one); none when there are no monitors.
  virtual Resultaat<std::optional<Monitor>> huidige_monitor(std::string_view label) const = 0;
  virtual Resultaat<std::optional<Monitor>> primaire_monitor() const = 0;
  virtual std::vector<Monitor> monitoren() const = 0;

  virtual Gelukt zet_taakbalk_voortgang(std::string_view label, Voortgang voortgang) = 0;

  // A close request, as when the user closes the window: the handlers may prevent it; otherwise
  // the window is destroyed. Handled later on the loop thread.
  virtual Gelukt sluit(std::string_view label) = 0;

  virtual Gelukt stuur(std::string_view label, std::string_view gebeurtenis, std::string json) = 0;
  virtual Gelukt stuur_alle(std::string_view gebeurtenis, std::string json) = 0;
  // As stuur_alle, for text that the program's own JSON writer made (json_tekst), which is always
  // one JSON value: it is not checked again on its way to the pages. Checking a large snapshot
  // costs about as much as writing it.
  virtual Gelukt stuur_alle_gemaakt(std::string_view gebeurtenis, std::string json) {
    return stuur_alle(gebeurtenis, std::move(json));
  }

  virtual void voeg_handler_toe(VensterHandler handler) = 0;

  // The seam for the page host: every event sent to the pages reaches each subscriber on the
  // loop thread, in the order sent. Events sent while nobody subscribes are not kept. Returns a
  // number for zeg_op.
  virtual std::uint64_t abonneer(UitzendingOntvanger ontvanger) = 0;
  virtual void zeg_op(std::uint64_t abonnement) = 0;

  // Runs `werk` on the loop thread after every event sent before this call has reached the
  // subscribers: the page host hands a command's reply on through here, so the snapshot that
  // the command published is on its way before the reply is.
  virtual void na_uitzendingen(std::function<void()> werk) = 0;
};

}  // namespace torvel::schil
