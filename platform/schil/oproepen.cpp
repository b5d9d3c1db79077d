/*
 * Serves the calls a page makes to the shell and builds the messages sent back to it. lees_aanroep
 * reads one call message. roep hands the call to Rechtengezag::behandel with callbacks that route
 * it to familie, for the event, app and window families, or to the verdeler for named commands.
 * Every path answers through an Antwoorder: its shared Kern delivers at most one answer and sends
 * a refusal when the last copy is dropped without one. wil picks the pages that receive a
 * broadcast event, and sleutel_klopt checks a page's key against the secret.
 */
#include "platform/schil/oproepen.h"

#include <sodium.h>

#include <algorithm>
#include <set>
#include <utility>

#include "config/identiteit.h"
#include "config/vensters.h"
#include "kern/json.h"
#include "kern/json_lezer.h"
#include "kern/tekst.h"
#include "platform/schil/log.h"

namespace torvel::schil {
namespace {

using nlohmann::ordered_json;

constexpr std::size_t kMaxGebeurtenisnaam = 128;

// Event names as the framework allows them: letters, digits and "-/:_".
bool is_gebeurtenisnaam(std::string_view naam) {
  // "ronde/klaar:1" passes. An empty name, one of 129 characters, or one that holds a space or a
  // '.' fails.
  return !naam.empty() && naam.size() <= kMaxGebeurtenisnaam &&
         std::all_of(naam.begin(), naam.end(), [](char c) {
           return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '-' || c == '/' || c == ':' ||
                  c == '_';
         });
}

ordered_json positie_json(Positie p) { return {{"x", p.x}, {"y", p.y}}; }

ordered_json grootte_json(Grootte g) { return {{"width", g.breedte}, {"height", g.hoogte}}; }

// Both rectangles are written as position and size objects. The optional overload below writes an
// absent monitor as JSON null.
ordered_json monitor_json(const Monitor& m) {
  return {{"name", m.naam},
          {"position", positie_json(m.gebied.positie)},
          {"size", grootte_json(m.gebied.grootte)},
          {"workArea",
           {{"position", positie_json(m.werkgebied.positie)},
            {"size", grootte_json(m.werkgebied.grootte)}}},
          {"scaleFactor", m.schaal}};
}

ordered_json monitor_json(const std::optional<Monitor>& m) {
  return m ? monitor_json(*m) : ordered_json(nullptr);
}

// Answers with the value of a shell call, or its failure text.
template <typename T, typename F>
void beantwoord(const Antwoorder& antwoord, const Resultaat<T>& r, F naar_json) {
  // A failure refuses with its own text. A Gelukt answers null. Any other value goes through
  // naar_json and is written as JSON text, which geef then checks.
  if (!r) {
    antwoord.weiger(r.fout().tekst);
  } else if constexpr (std::is_void_v<T>) {
    antwoord.geef("null");
  } else {
    antwoord.geef(json_tekst(ordered_json(naar_json(r.waarde()))));
  }
}

void beantwoord(const Antwoorder& antwoord, const Gelukt& r) {
  // The lambda is never called, because the void branch answers "null" without it.
  beantwoord(antwoord, r, [] { return nullptr; });
}

template <typename T>
void beantwoord(const Antwoorder& antwoord, const Resultaat<T>& r) {
  // The value itself must convert to JSON; a bool, for example, answers true or false.
  beantwoord(antwoord, r, [](const T& w) { return w; });
}

}  // namespace

struct Antwoorder::Kern {
  Kern(std::string o, Lever l) : opdracht(std::move(o)), lever(std::move(l)) {}
  Kern(const Kern&) = delete;
  Kern& operator=(const Kern&) = delete;

  std::string opdracht;
  Lever lever;
  std::atomic<bool> gegeven{false};

  void geef_door(bool gelukt, std::string inhoud) {
    // exchange lets only the first of geef, geef_gemaakt, weiger or the destructor deliver, even
    // across threads; later calls do nothing.
    if (gegeven.exchange(true)) return;
    try {
      // An exception from lever is logged and swallowed, because geef_door also runs from the
      // destructor.
      lever(gelukt, std::move(inhoud));
    } catch (...) {
      log(LogNiveau::fout, kSchilDoel,
          tekst("het antwoord op {} kwam niet aan: {}", van_buiten(opdracht),
                uitleg(std::current_exception())));
    }
  }

  // Runs when the last Antwoorder copy is destroyed. If nothing was answered, the page still gets
  // a refusal that names the command.
  ~Kern() { geef_door(false, tekst("Opdracht {} gaf geen antwoord.", opdracht)); }
};

Antwoorder::Antwoorder(std::string opdracht, Lever lever)
    : kern_(std::make_shared<Kern>(std::move(opdracht), std::move(lever))) {}

void Antwoorder::geef(std::string json) const {
  // Text that is not JSON is never spliced into a reply by antwoord_bericht. Instead the page gets
  // a refusal and the fault is logged.
  if (!Json::accept(json)) {
    log(LogNiveau::fout, kSchilDoel,
        tekst("opdracht {} gaf een antwoord dat geen JSON is", van_buiten(kern_->opdracht)));
    weiger(tekst("Opdracht {} gaf een ongeldig antwoord.", kern_->opdracht));
    return;
  }
  kern_->geef_door(true, std::move(json));
}

// Skips the check, for text made by this program's own JSON writer.
void Antwoorder::geef_gemaakt(std::string json) const { kern_->geef_door(true, std::move(json)); }

void Antwoorder::weiger(std::string tekst) const { kern_->geef_door(false, std::move(tekst)); }

// True once any answer has claimed the slot, even one whose delivery threw.
bool Antwoorder::gegeven() const { return kern_->gegeven.load(); }

Oproepen::Oproepen(std::shared_ptr<const Rechtengezag> gezag, Vensters& vensters,
                   Verdeler verdeler)
    : gezag_(std::move(gezag)), vensters_(vensters), verdeler_(std::move(verdeler)) {}

void Oproepen::roep(PaginaStand& pagina, std::string_view opdracht, std::string args,
                    const Antwoorder& antwoord) const {
  try {
    const Aanroeper aanroeper{pagina.venster, pagina.venster, pagina.lokaal};
    const Ontvangers ontvangers{
        [&](const FamilieOpdracht& f) { return familie(pagina, f, args, antwoord); },
        [&](std::string_view naam) {
          // An empty verdeler_ reports the name as not handled.
          return verdeler_ && verdeler_(std::string(naam), std::move(args), antwoord);
        }};
    // A returned text is the refusal the page receives.
    if (auto fout = gezag_->behandel(opdracht, aanroeper, ontvangers)) {
      antwoord.weiger(std::move(*fout));
    }
  } catch (...) {
    log(LogNiveau::fout, kSchilDoel,
        tekst("opdracht {} van {} faalde: {}", van_buiten(opdracht), pagina.venster,
              uitleg(std::current_exception())));
    // If an answer went out before the exception, Kern drops this refusal.
    antwoord.weiger(tekst("Opdracht {} faalde.", opdracht));
  }
}

bool Oproepen::familie(PaginaStand& pagina, const FamilieOpdracht& f, const std::string& args,
                       const Antwoorder& antwoord) const {
  // Parsing without exceptions turns bad JSON into a discarded value, which is not an object, so
  // bad JSON and non-objects get the same refusal. true means the call was answered here; false
  // means it was not handled here.
  const Json a = Json::parse(args, nullptr, false);
  if (!a.is_object()) {
    antwoord.weiger(tekst("De argumenten van {} zijn geen JSON-object.", f.opdracht));
    return true;
  }
  const std::string_view o = f.opdracht;
  const std::string& venster = pagina.venster;

  if (f.familie == "event") {
    if (o == "listen") {
      const auto naam = a.find("event");
      if (naam == a.end() || !naam->is_string() || !is_gebeurtenisnaam(naam->get<std::string>())) {
        antwoord.weiger("Ongeldige gebeurtenisnaam.");
      } else if (pagina.luisteraars.size() >= kMaxLuisteraars) {
        antwoord.weiger("Deze pagina heeft te veel luisteraars.");
      } else {
        // Each listen takes the page's next number and returns it as the answer.
        const std::uint64_t nr = pagina.volgende_luisteraar++;
        pagina.luisteraars.emplace(nr, naam->get<std::string>());
        antwoord.geef(std::to_string(nr));
      }
      return true;
    }
    if (o == "unlisten") {
      const auto nr = a.find("eventId");
      // Only unsigned integers are accepted. An unknown number is answered with null all the same.
      if (nr == a.end() || !nr->is_number_unsigned()) {
        antwoord.weiger("Ongeldig luisteraarnummer.");
      } else {
        pagina.luisteraars.erase(nr->get<std::uint64_t>());
        antwoord.geef("null");
      }
      return true;
    }
    return false;
  }

  if (f.familie == "app") {
    std::string_view waarde;
    if (o == "name") {
      waarde = kProductnaam;
    } else if (o == "version" || o == "versie_schil") {
      // The stand-in shell is part of the program and has no version of its own.
      waarde = kVersie;
    } else if (o == "identifier") {
      waarde = kIdentificatie;
    } else {
      return false;
    }
    antwoord.geef(json_tekst(Json(std::string(waarde))));
    return true;
  }

  if (f.familie != "window") return false;
  // A page acts on its own window only.
  if (const auto label = a.find("label"); label != a.end()) {
    // A label that names another window, or is not a string, is refused. Without a label, the
    // page's own window is meant.
    if (!label->is_string() || label->get<std::string>() != venster) {
      antwoord.weiger(tekst("Venster {} is niet het venster van deze pagina.",
                            label->is_string() ? label->get<std::string>() : label->dump()));
      return true;
    }
  }
  Vensters& v = vensters_;
  if (o == "close") {
    beantwoord(antwoord, v.sluit(venster));
  } else if (o == "hide") {
    beantwoord(antwoord, v.verberg(venster));
  } else if (o == "show") {
    beantwoord(antwoord, v.toon(venster));
  } else if (o == "minimize") {
    beantwoord(antwoord, v.minimaliseer(venster));
  } else if (o == "set_focus") {
    beantwoord(antwoord, v.zet_focus(venster));
  } else if (o == "start_dragging") {
    // There is no screen to drag the window over; the window must exist all the same.
    beantwoord(antwoord, v.is_zichtbaar(venster), [](bool) { return nullptr; });
  } else if (o == "internal_toggle_maximize") {
    const auto maximaal = v.is_gemaximaliseerd(venster);
    // A failing query passes its failure on. Otherwise a maximized window is restored and any
    // other one is maximized.
    beantwoord(antwoord, !maximaal             ? Gelukt(maximaal.fout())
                         : maximaal.waarde() ? v.demaximaliseer(venster)
                                             : v.maximaliseer(venster));
  } else if (o == "is_visible") {
    beantwoord(antwoord, v.is_zichtbaar(venster));
  } else if (o == "is_focused") {
    beantwoord(antwoord, v.heeft_focus(venster));
  } else if (o == "is_minimized") {
    beantwoord(antwoord, v.is_geminimaliseerd(venster));
  } else if (o == "is_maximized") {
    beantwoord(antwoord, v.is_gemaximaliseerd(venster));
  } else if (o == "inner_position" || o == "outer_position") {
    beantwoord(antwoord, v.positie(venster), positie_json);
  } else if (o == "inner_size" || o == "outer_size") {
    beantwoord(antwoord, v.grootte(venster), grootte_json);
  } else if (o == "current_monitor") {
    beantwoord(antwoord, v.huidige_monitor(venster),
               [](const std::optional<Monitor>& m) { return monitor_json(m); });
  } else if (o == "primary_monitor") {
    beantwoord(antwoord, v.primaire_monitor(),
               [](const std::optional<Monitor>& m) { return monitor_json(m); });
  } else if (o == "available_monitors") {
    ordered_json lijst = ordered_json::array();
    for (const Monitor& m : v.monitoren()) lijst.push_back(monitor_json(m));
    antwoord.geef(json_tekst(lijst));
  } else if (o == "scale_factor") {
    // Without a current monitor the scale is 1.0.
    beantwoord(antwoord, v.huidige_monitor(venster),
               [](const std::optional<Monitor>& m) { return m ? m->schaal : 1.0; });
  } else if (o == "get_all_windows") {
    ordered_json lijst = ordered_json::array();
    // Lists only the windows that exist, in the order of kVensters.
    for (std::string_view label : kVensters) {
      if (v.bestaat(label)) lijst.push_back(label);
    }
    antwoord.geef(json_tekst(lijst));
  } else {
    return false;
  }
  return true;
}

bool Oproepen::wil(const PaginaStand& pagina, const Uitzending& u) {
  // A broadcast with a label reaches only that window's page. Without a label it reaches every
  // page that listens for the event name.
  if (u.label && *u.label != pagina.venster) return false;
  return std::any_of(pagina.luisteraars.begin(), pagina.luisteraars.end(),
                     [&](const auto& l) { return l.second == u.gebeurtenis; });
}

std::optional<std::string> lees_sleutelbericht(std::string_view bericht) {
  const Json j = Json::parse(bericht, nullptr, false);
  // Anything other than an object with a string "sleutel" gives nullopt.
  if (!j.is_object()) return std::nullopt;
  const auto sleutel = j.find("sleutel");
  if (sleutel == j.end() || !sleutel->is_string()) return std::nullopt;
  return sleutel->get<std::string>();
}

std::variant<Aanroep, GeenAanroep> lees_aanroep(std::string_view bericht) {
  const auto geen = [](std::optional<std::uint64_t> id, std::string_view reden) {
    return GeenAanroep{id, tekst("Dit bericht is geen geldige aanroep: {}.", reden)};
  };
  // Read as strictly as the arguments are: a member given twice refuses the whole message, as
  // keeping either would run something the page may not have meant.
  JsonLezer l(bericht);
  const auto begin = l.volgende();
  const bool geen_json = begin == JsonLezer::Soort::fout || begin == JsonLezer::Soort::einde;
  Json id(Json::value_t::discarded);
  Json opdracht(Json::value_t::discarded);
  Json args(Json::value_t::discarded);
  std::set<std::string> namen;
  std::optional<std::string> dubbel;
  // A target still discarded means "not yet read". The first id, opdracht or args is read, while
  // repeats and unknown keys are skipped, and the first repeated name is kept in dubbel.
  const bool gelezen = l.lees_object("a map", [&](const std::string& naam) {
                         if (!namen.insert(naam).second && !dubbel) dubbel = naam;
                         Json* doel = naam == "id" ? &id : naam == "opdracht" ? &opdracht : naam == "args" ? &args : nullptr;
                         if (doel == nullptr || !doel->is_discarded()) return l.sla_over();
                         return l.lees_waarde(*doel);
                       }) &&
                       l.afsluiten();
  if (!gelezen) {
    // A message that starts as an object but fails to parse counts as not JSON. Valid JSON of
    // another kind counts as not an object.
    return geen(std::nullopt, geen_json || begin == JsonLezer::Soort::object ? "het is geen JSON" : "het is geen JSON-object");
  }
  // Which of two numbers the page waits on is unknown: a repeated one is answered by neither.
  // The reader holds a number as signed when it fits.
  const bool natuurlijk = id.is_number_unsigned() || (id.is_number_integer() && id.get<std::int64_t>() >= 0);
  // {"id":5,"opdracht":"a","opdracht":"b"} is refused with id 5, so the page's call 5 still gets
  // an answer. {"id":5,"id":6} is refused with no id.
  const std::optional<std::uint64_t> nr =
      natuurlijk && dubbel != "id" ? std::optional(id.get<std::uint64_t>()) : std::nullopt;
  // Checks run in this order: duplicates, then the id, then opdracht, then args.
  if (dubbel) return geen(nr, tekst("de sleutel {} staat er meer dan eens in", van_buiten(*dubbel)));
  if (!nr) return geen(std::nullopt, "het nummer (id) ontbreekt of is geen natuurlijk getal");
  if (!opdracht.is_string()) return geen(nr, "de opdracht ontbreekt of is geen tekst");
  Aanroep a{*nr, opdracht.get<std::string>()};
  // args may be absent. When present it must be a string that holds the JSON arguments.
  if (!args.is_discarded()) {
    if (!args.is_string()) return geen(nr, "de argumenten (args) zijn geen JSON-tekst");
    a.args = args.get<std::string>();
  }
  return a;
}

std::string welkom_bericht(std::string_view venster, std::size_t max_bericht) {
  // Gives {"welkom":{"venster":V,"maxBericht":N}} with the window label and the size limit.
  return json_tekst(ordered_json{{"welkom", {{"venster", venster}, {"maxBericht", max_bericht}}}});
}

std::string antwoord_bericht(std::uint64_t id, bool gelukt, std::string_view inhoud) {
  // Failure text goes through the JSON writer, so its quotes are escaped. Success splices inhoud
  // in raw: id 7 with "null" gives {"id":7,"ok":null}.
  if (!gelukt) return json_tekst(ordered_json{{"id", id}, {"fout", inhoud}});
  // The reply is already JSON text (Antwoorder::geef checked it, or our own writer made it):
  // written in as it is.
  return tekst("{{\"id\":{},\"ok\":{}}}", id, inhoud);
}

std::optional<std::string> gebeurtenis_bericht(std::string_view gebeurtenis,
                                               std::string_view json, bool gemaakt) {
  // A payload not made by this program is checked first, and invalid text gives nullopt. The name
  // is quoted by the writer: "klaar" with "1" gives {"gebeurtenis":"klaar","payload":1}.
  if (!gemaakt && !Json::accept(json)) return std::nullopt;
  return tekst("{{\"gebeurtenis\":{},\"payload\":{}}}", json_tekst(Json(std::string(gebeurtenis))),
               json);
}

// An empty secret never matches, not even an empty key.
bool sleutel_klopt(std::string_view gegeven, std::string_view geheim) {
  // The length is no secret (every run's secret has the same); the content is compared in
  // constant time.
  return !geheim.empty() && gegeven.size() == geheim.size() &&
         sodium_memcmp(gegeven.data(), geheim.data(), geheim.size()) == 0;
}

}  // namespace torvel::schil
