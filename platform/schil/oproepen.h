#pragma once

// What the page host does with a call from a page, apart from the socket it came over: the
// permission gate, the program's command dispatch, the shell's own command families, and the
// messages of the channel between a page and the host. No network code here, so the rules can
// be tested call by call.
//
// The channel carries JSON text messages, one per WebSocket message:
//   page -> host, first:  {"sleutel":"<the run's secret>"}
//   host -> page:         {"welkom":{"venster":"hoofd","maxBericht":1048576}}
//                         maxBericht: the most bytes one message of the page may hold; a longer
//                         one closes the channel, so the bridge refuses it before sending
//   page -> host:         {"id":7,"opdracht":"start_scroll","args":"{\"minuten\":5}"}
//   host -> page:         {"id":7,"ok":<the reply value>}  or  {"id":7,"fout":"<text>"}
//   host -> page:         {"gebeurtenis":"beeld","payload":<the event's value>}
// The arguments travel as the JSON text the page wrote, so the command's own strict reader
// sees them as written (a key given twice stays visible to it).
//
// Built-in families the host answers itself, always on the calling page's own window:
//   event:  listen {event} gives a listener number; unlisten {event, eventId}. A page gets
//           the events it listens to, and only those.
//   window: close, hide, show, minimize, set_focus, start_dragging (nothing to move: null),
//           internal_toggle_maximize, is_visible, is_focused, is_minimized, is_maximized,
//           inner_/outer_position, inner_/outer_size, current_monitor, primary_monitor,
//           available_monitors, scale_factor, get_all_windows. A "label" argument other than
//           the page's own window is refused.
//   app:    name, version, identifier, versie_schil (the shell's version: the program's).
// Every other granted family command is answered "Command {} not found".

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/vermogen.h"
#include "platform/schil/vensters.h"

namespace torvel::schil {

// The reply to one call: resolves the page's call with a JSON value or rejects it with a text,
// once. Copies share the one reply; every answer after the first is ignored. Any thread may
// answer, also long after the call; when the page has gone the answer is dropped. When the last
// copy goes without an answer the call is rejected with "Opdracht {} gaf geen antwoord.", so a
// page never waits for ever on a lost reply.
class Antwoorder {
 public:
  // `lever` gets (true, JSON text) or (false, text), once, on the answering thread.
  using Lever = std::function<void(bool gelukt, std::string inhoud)>;

  Antwoorder(std::string opdracht, Lever lever);

  // Resolves with `json`, the reply as JSON text ("null" for none). A text that is not one JSON
  // value rejects the call instead, with "Opdracht {} gaf een ongeldig antwoord.".
  void geef(std::string json) const;
  // Resolves with `json` unchecked: for text that our own JSON writer made (json_tekst), which is
  // always one JSON value. Checking a large snapshot again costs more than writing it.
  void geef_gemaakt(std::string json) const;
  // Rejects with `tekst`, shown to the user as it is.
  void weiger(std::string tekst) const;
  bool gegeven() const;

 private:
  struct Kern;
  std::shared_ptr<Kern> kern_;
};

// The program's command dispatch: takes a call of one of its own commands (name, arguments as
// JSON text of an object) and returns true when it knows the name; it then answers through the
// Antwoorder, now or later. On false the host answers "Command {} not found". It is called on
// the host's thread and must not block.
using Verdeler = std::function<bool(std::string naam, std::string args, Antwoorder antwoord)>;

// What the host knows of one connected page. Only the host's thread touches it.
struct PaginaStand {
  std::string venster;  // the label of the page's window
  bool lokaal = false;  // the page's origin is the host's own
  std::map<std::uint64_t, std::string> luisteraars;  // listener number -> event name
  std::uint64_t volgende_luisteraar = 1;
};

// How many listeners one page may hold; a page that needs more has lost track of its own.
inline constexpr std::size_t kMaxLuisteraars = 256;

class Oproepen {
 public:
  Oproepen(std::shared_ptr<const Rechtengezag> gezag, Vensters& vensters, Verdeler verdeler);

  // Handles one call of `pagina`: the gate first, then the family or the dispatch. Answers
  // through `antwoord`, at once or (for the dispatch) later. Never throws.
  void roep(PaginaStand& pagina, std::string_view opdracht, std::string args,
            const Antwoorder& antwoord) const;

  // Whether the event goes to this page: meant for its window (or for all) and listened to.
  static bool wil(const PaginaStand& pagina, const Uitzending& uitzending);

 private:
  bool familie(PaginaStand& pagina, const FamilieOpdracht& opdracht, const std::string& args,
               const Antwoorder& antwoord) const;

  std::shared_ptr<const Rechtengezag> gezag_;
  Vensters& vensters_;
  Verdeler verdeler_;
};

// A call as the page sent it.
struct Aanroep {
  std::uint64_t id = 0;
  std::string opdracht;
  std::string args = "{}";
};

// A message that is no call. When it carried a usable number the page is sent `zin` as the
// refusal of that call; without one there is nobody to answer and it is only logged. Either way
// the channel stays open: one bad message does not cost the page its other calls.
struct GeenAanroep {
  std::optional<std::uint64_t> id;
  std::string zin;  // one Dutch sentence
};

// The channel's messages. The secret's reader gives none for a message that is not of its form.
std::optional<std::string> lees_sleutelbericht(std::string_view bericht);
std::variant<Aanroep, GeenAanroep> lees_aanroep(std::string_view bericht);
std::string welkom_bericht(std::string_view venster, std::size_t max_bericht);
// `inhoud` is the reply's JSON text when `gelukt`, else the rejection's text.
std::string antwoord_bericht(std::uint64_t id, bool gelukt, std::string_view inhoud);
// Absent when `json` is not one JSON value. `gemaakt`: our own JSON writer made `json`, which is
// then written in unchecked, as a reply of the dispatch is.
std::optional<std::string> gebeurtenis_bericht(std::string_view gebeurtenis,
                                               std::string_view json, bool gemaakt = false);

// Whether the secret a page gave is the run's secret; the time taken does not depend on where
// the two texts differ.
bool sleutel_klopt(std::string_view gegeven, std::string_view geheim);

}  // namespace torvel::schil
