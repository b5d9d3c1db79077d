/*
 * Keeps the state of every window, keyed by label, together with the focus, the monitor list, the
 * window handlers and the events sent to the page host. Each operation first writes its name and
 * details to the journal through noteer; if that yields an error, it stops before touching any
 * state. Otherwise it takes mutex_, finds the window and reads or changes it there. Closing a
 * window and delivering events are posted to the main thread through lus_, and handlers and
 * receivers are called from a copy taken under the lock, so they run with the lock released.
 */
#include "platform/schil/venstermodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kern/reken.h"
#include "kern/tekst.h"
#include "platform/schil/log.h"

namespace torvel::schil {
namespace {

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

// Positions are computed in 64 bits and only narrowed here, clamped to the 32-bit range, so a sum
// past either end lands on that end.
std::int32_t naar_i32(std::int64_t v) {
  return static_cast<std::int32_t>(klem(v, kI32Min, kI32Max));
}

// Logical to physical pixels, rounded half away from zero; never below 1.
std::uint32_t naar_px(double logisch, double schaal) {
  // Example: 800 logical at scale 1.5 gives 1200; 0.2 at scale 1.0 rounds to 0 and is raised to 1,
  // and so is any negative product.
  return static_cast<std::uint32_t>(klem(naar_i64(std::round(logisch * schaal)), 1, kI32Max));
}

Fout geen_venster(std::string_view label) { return Fout{tekst("geen venster {}", label)}; }

// The place that centres a window of size g in the area r.
Positie midden_in(const Rechthoek& r, Grootte g) {
  // The leftover width is split in two and added to the area's left edge: an area at x 0 and 1920
  // wide with an 800-wide window gives 0 + 560 = 560. A window wider than the area gives a
  // negative leftover, so it starts left of the area.
  const std::int64_t x =
      plus_sat(r.positie.x, deel_omlaag(min_sat(r.grootte.breedte, g.breedte), 2));
  const std::int64_t y = plus_sat(r.positie.y, deel_omlaag(min_sat(r.grootte.hoogte, g.hoogte), 2));
  return Positie{naar_i32(x), naar_i32(y)};
}

// Squared distance from a point to a rectangle (0 inside it).
std::int64_t afstand2(std::int64_t x, std::int64_t y, const Rechthoek& r) {
  const std::int64_t links = r.positie.x, boven = r.positie.y;
  const std::int64_t rechts = links + r.grootte.breedte, onder = boven + r.grootte.hoogte;
  // The rectangle covers pixels links to rechts - 1, so a point beyond it is measured to its last
  // pixel: for links 0 and width 100, x = 105 gives 105 - 100 + 1 = 6, the distance to pixel 99.
  const std::int64_t dx = x < links ? links - x : (x >= rechts ? x - rechts + 1 : 0);
  const std::int64_t dy = y < boven ? boven - y : (y >= onder ? y - onder + 1 : 0);
  return dx * dx + dy * dy;
}

// Applies the minimum inner size (logical) of the settings at the given scale.
Grootte met_minimum(Grootte g, const VensterInstellingen& in, double schaal) {
  if (in.min_breedte) g.breedte = std::max(g.breedte, naar_px(*in.min_breedte, schaal));
  if (in.min_hoogte) g.hoogte = std::max(g.hoogte, naar_px(*in.min_hoogte, schaal));
  return g;
}

}  // namespace

VensterModel::VensterModel(Lus& lus, Opties opties)
    : lus_(lus),
      journaal_(std::move(opties.journaal)),
      laatste_venster_dicht_(std::move(opties.laatste_venster_dicht)),
      monitoren_(std::move(opties.monitoren)) {}

std::optional<Fout> VensterModel::noteer(std::string_view bewerking,
                                         std::string_view details) const {
  return schil::noteer(journaal_.get(), tekst("venster.{}", bewerking), details);
}

VensterModel::Venster* VensterModel::zoek(std::string_view label) {
  auto it = vensters_.find(label);
  return it == vensters_.end() ? nullptr : &it->second;
}

const VensterModel::Venster* VensterModel::zoek(std::string_view label) const {
  auto it = vensters_.find(label);
  return it == vensters_.end() ? nullptr : &it->second;
}

const Monitor* VensterModel::monitor_van(const Rechthoek& r) const {
  // The window's centre picks the monitor: the one nearest to it, distance 0 when the centre lies
  // inside.
  const std::int64_t cx = std::int64_t{r.positie.x} + r.grootte.breedte / 2;
  const std::int64_t cy = std::int64_t{r.positie.y} + r.grootte.hoogte / 2;
  const Monitor* beste = nullptr;
  std::int64_t beste_afstand = 0;
  for (const auto& m : monitoren_) {
    const std::int64_t a = afstand2(cx, cy, m.gebied);
    // The strict comparison keeps the earliest monitor on a tie; an empty list returns nullptr,
    // which callers treat as no monitor.
    if (!beste || a < beste_afstand) {
      beste = &m;
      beste_afstand = a;
    }
  }
  return beste;
}

template <typename F>
Gelukt VensterModel::wijzig(std::string_view bewerking, std::string_view label,
                            std::string_view details, F&& wijziging) {
  // The journal is written before the lock is taken; the change then runs under mutex_, so it may
  // call zoek and monitor_van, which do not lock, and reads and changes the window in one step.
  if (auto fout = noteer(bewerking, details)) return *fout;
  std::lock_guard lock(mutex_);
  Venster* v = zoek(label);
  if (!v) return geen_venster(label);
  wijziging(*v);
  return {};
}

template <typename T, typename F>
Resultaat<T> VensterModel::vraag(std::string_view bewerking, std::string_view label,
                                 F&& vraag) const {
  // A query journals only its name and the label as details.
  if (auto fout = noteer(bewerking, label)) return *fout;
  std::lock_guard lock(mutex_);
  const Venster* v = zoek(label);
  if (!v) return geen_venster(label);
  return vraag(*v);
}

Gelukt VensterModel::maak(const std::string& label, const VensterInstellingen& instellingen) {
  if (auto fout = noteer("maak", label)) return *fout;
  std::lock_guard lock(mutex_);
  // A label is used once; creating it again fails and leaves the existing window as it was.
  if (zoek(label)) return Fout{tekst("venster {} bestaat al", label)};
  // A new window takes the first monitor's scale and work area; with no monitors the scale is 1.0
  // and the position is left as Venster sets it.
  const Monitor* m = monitoren_.empty() ? nullptr : &monitoren_.front();
  const double schaal = m ? m->schaal : 1.0;
  Venster v;
  v.stand.instellingen = instellingen;
  v.stand.zichtbaar = instellingen.zichtbaar;
  // Example: 800 by 600 logical at scale 2 gives 1600 by 1200, then raised to the settings'
  // minimum at that same scale.
  v.stand.rechthoek.grootte = met_minimum(
      Grootte{naar_px(instellingen.breedte, schaal), naar_px(instellingen.hoogte, schaal)},
      instellingen, schaal);
  if (m) {
    v.stand.rechthoek.positie = instellingen.centreren
                                    ? midden_in(m->werkgebied, v.stand.rechthoek.grootte)
                                    : m->werkgebied.positie;
  }
  // Focus moves only to a window that is shown, focusable and asks for focus when shown.
  if (instellingen.zichtbaar && instellingen.focus_bij_tonen && instellingen.focusbaar) {
    focus_ = label;
  }
  vensters_.emplace(label, std::move(v));
  return {};
}

bool VensterModel::bestaat(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return zoek(label) != nullptr;
}

Gelukt VensterModel::toon(std::string_view label) {
  return wijzig("toon", label, label, [&](Venster& v) {
    v.stand.zichtbaar = true;
    const auto& in = v.stand.instellingen;
    // A minimised window becomes visible without taking focus.
    if (in.focus_bij_tonen && in.focusbaar && !v.stand.geminimaliseerd) focus_ = std::string(label);
  });
}

Gelukt VensterModel::verberg(std::string_view label) {
  return wijzig("verberg", label, label, [&](Venster& v) {
    v.stand.zichtbaar = false;
    // Hiding the focused window leaves no window with focus; focus does not pass to another.
    if (focus_ == label) focus_.reset();
  });
}

Gelukt VensterModel::zet_focus(std::string_view label) {
  return wijzig("zet_focus", label, label, [&](Venster& v) {
    // A hidden, minimised or unfocusable window is left without focus, yet the call still
    // succeeds.
    if (v.stand.zichtbaar && !v.stand.geminimaliseerd && v.stand.instellingen.focusbaar) {
      focus_ = std::string(label);
    }
  });
}

Gelukt VensterModel::minimaliseer(std::string_view label) {
  return wijzig("minimaliseer", label, label, [&](Venster& v) {
    v.stand.geminimaliseerd = true;
    // Herstel below does not give focus back after this.
    if (focus_ == label) focus_.reset();
  });
}

Gelukt VensterModel::herstel(std::string_view label) {
  return wijzig("herstel", label, label, [](Venster& v) { v.stand.geminimaliseerd = false; });
}

Gelukt VensterModel::maximaliseer(std::string_view label) {
  return wijzig("maximaliseer", label, label, [&](Venster& v) {
    v.stand.geminimaliseerd = false;
    // Returning early keeps voor_maximaal holding the size before the first maximise, not the
    // maximised one.
    if (v.stand.gemaximaliseerd) return;
    v.voor_maximaal = v.stand.rechthoek;
    // Without any monitor the rectangle stays as it is, but the window is still marked maximised.
    if (const Monitor* m = monitor_van(v.stand.rechthoek)) v.stand.rechthoek = m->werkgebied;
    v.stand.gemaximaliseerd = true;
  });
}

Gelukt VensterModel::demaximaliseer(std::string_view label) {
  return wijzig("demaximaliseer", label, label, [](Venster& v) {
    if (!v.stand.gemaximaliseerd) return;
    // Restores the saved rectangle when there is one; the flag is cleared either way.
    if (v.voor_maximaal) v.stand.rechthoek = *v.voor_maximaal;
    v.voor_maximaal.reset();
    v.stand.gemaximaliseerd = false;
  });
}

Gelukt VensterModel::centreer(std::string_view label) {
  return wijzig("centreer", label, label, [&](Venster& v) {
    // With no monitor the position is left as it is and the call still succeeds.
    if (const Monitor* m = monitor_van(v.stand.rechthoek)) {
      v.stand.rechthoek.positie = midden_in(m->werkgebied, v.stand.rechthoek.grootte);
    }
  });
}

Resultaat<bool> VensterModel::is_zichtbaar(std::string_view label) const {
  return vraag<bool>("is_zichtbaar", label, [](const Venster& v) { return v.stand.zichtbaar; });
}

Resultaat<bool> VensterModel::heeft_focus(std::string_view label) const {
  return vraag<bool>("heeft_focus", label, [&](const Venster&) { return focus_ == label; });
}

Resultaat<bool> VensterModel::is_geminimaliseerd(std::string_view label) const {
  return vraag<bool>("is_geminimaliseerd", label,
                     [](const Venster& v) { return v.stand.geminimaliseerd; });
}

Resultaat<bool> VensterModel::is_gemaximaliseerd(std::string_view label) const {
  return vraag<bool>("is_gemaximaliseerd", label,
                     [](const Venster& v) { return v.stand.gemaximaliseerd; });
}

Resultaat<Positie> VensterModel::positie(std::string_view label) const {
  return vraag<Positie>("positie", label,
                        [](const Venster& v) { return v.stand.rechthoek.positie; });
}

Gelukt VensterModel::zet_positie(std::string_view label, Positie positie) {
  const std::string details = tekst("{} {} {}", label, positie.x, positie.y);
  // The position is taken as given: not clamped to a monitor, and a maximised window keeps its
  // flag.
  return wijzig("zet_positie", label, details,
                [&](Venster& v) { v.stand.rechthoek.positie = positie; });
}

Resultaat<Grootte> VensterModel::grootte(std::string_view label) const {
  return vraag<Grootte>("grootte", label,
                        [](const Venster& v) { return v.stand.rechthoek.grootte; });
}

Gelukt VensterModel::zet_grootte(std::string_view label, Grootte grootte) {
  const std::string details = tekst("{} {} {}", label, grootte.breedte, grootte.hoogte);
  return wijzig("zet_grootte", label, details, [&](Venster& v) {
    const Monitor* m = monitor_van(v.stand.rechthoek);
    // The minimum is scaled by the monitor the window is on now, which can differ from the one
    // used in maak.
    v.stand.rechthoek.grootte = met_minimum(grootte, v.stand.instellingen, m ? m->schaal : 1.0);
  });
}

Resultaat<std::optional<Monitor>> VensterModel::huidige_monitor(std::string_view label) const {
  return vraag<std::optional<Monitor>>("huidige_monitor", label,
                                       [&](const Venster& v) -> std::optional<Monitor> {
                                         if (const Monitor* m = monitor_van(v.stand.rechthoek))
                                           return *m;
                                         return std::nullopt;
                                       });
}

Resultaat<std::optional<Monitor>> VensterModel::primaire_monitor() const {
  if (auto fout = noteer("primaire_monitor", {})) return *fout;
  std::lock_guard lock(mutex_);
  // An empty monitor list is a successful answer holding no monitor, not an error.
  if (monitoren_.empty()) return std::optional<Monitor>();
  return std::optional<Monitor>(monitoren_.front());
}

std::vector<Monitor> VensterModel::monitoren() const {
  std::lock_guard lock(mutex_);
  return monitoren_;
}

Gelukt VensterModel::zet_taakbalk_voortgang(std::string_view label, Voortgang voortgang) {
  const std::string details =
      voortgang.waarde
          ? tekst("{} {} {}", label, static_cast<int>(voortgang.status), *voortgang.waarde)
          : tekst("{} {}", label, static_cast<int>(voortgang.status));
  return wijzig("zet_taakbalk_voortgang", label, details, [&](Venster& v) {
    // The journal keeps the value as asked and the window keeps it capped: 150 is journaled as 150
    // and stored as 100.
    if (voortgang.waarde) voortgang.waarde = std::min<std::uint64_t>(*voortgang.waarde, 100);
    v.stand.voortgang = voortgang;
  });
}

Gelukt VensterModel::sluit(std::string_view label) {
  if (auto fout = noteer("sluit", label)) return *fout;
  std::lock_guard lock(mutex_);
  if (!zoek(label)) return geen_venster(label);
  // Success here means only that the close is queued; the handlers may still prevent it on the
  // main thread.
  lus_.op_hoofddraad([this, l = std::string(label)] { behandel_sluiten(l); });
  return {};
}

void VensterModel::behandel_sluiten(const std::string& label) {
  VensterGebeurtenis verzoek{label, VensterGebeurtenis::Soort::sluitverzoek};
  // The request goes to the handlers first; any of them can set voorkomen to keep the window.
  roep_handlers(verzoek);
  if (verzoek.voorkomen) return;
  bool laatste = false;
  {
    std::lock_guard lock(mutex_);
    // The window can already be gone by the time this runs, for example after two close requests;
    // then no vernietigd event is sent.
    if (vensters_.erase(label) == 0) return;
    if (focus_ == label) focus_.reset();
    // Whether this was the last window is decided under the same lock as the removal, and the
    // callback runs after the lock is released.
    laatste = vensters_.empty();
  }
  VensterGebeurtenis weg{label, VensterGebeurtenis::Soort::vernietigd};
  roep_handlers(weg);
  if (laatste && laatste_venster_dicht_) laatste_venster_dicht_();
}

void VensterModel::roep_handlers(VensterGebeurtenis& g) const {
  std::vector<VensterHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    // The list is copied under the lock and the handlers run without it, so a handler may call
    // back into the model; one added during a call first sees the next event.
    handlers = handlers_;
  }
  for (const auto& h : handlers) {
    try {
      // A handler that throws is logged and the remaining handlers still get the event.
      h(g);
    } catch (...) {
      log(LogNiveau::fout, kSchilDoel,
          tekst("een vensterhandler faalde: {}", uitleg(std::current_exception())));
    }
  }
}

Gelukt VensterModel::zend(std::optional<std::string> label, std::string_view gebeurtenis,
                          std::string json, bool gemaakt) {
  if (auto fout = label ? noteer("stuur", tekst("{} {}", *label, gebeurtenis))
                        : noteer("stuur_alle", gebeurtenis)) {
    return *fout;
  }
  std::lock_guard lock(mutex_);
  // Only an event for one window needs that window; a broadcast is accepted with no windows at
  // all.
  if (label && !zoek(*label)) return geen_venster(*label);
  Uitzending u{std::move(label), std::string(gebeurtenis), std::move(json), gemaakt};
  // Events are kept for later reading only while a journal is set.
  if (journaal_) uitzendingen_.push_back(u);
  // Enqueued under the lock, so events reach the page host in the order they were sent.
  if (!ontvangers_.empty()) lus_.op_hoofddraad([this, u = std::move(u)] { lever(u); });
  return {};
}

Gelukt VensterModel::stuur(std::string_view label, std::string_view gebeurtenis, std::string json) {
  return zend(std::string(label), gebeurtenis, std::move(json));
}

Gelukt VensterModel::stuur_alle(std::string_view gebeurtenis, std::string json) {
  return zend(std::nullopt, gebeurtenis, std::move(json));
}

Gelukt VensterModel::stuur_alle_gemaakt(std::string_view gebeurtenis, std::string json) {
  return zend(std::nullopt, gebeurtenis, std::move(json), true);
}

void VensterModel::lever(const Uitzending& u) const {
  std::vector<UitzendingOntvanger> ontvangers;
  {
    std::lock_guard lock(mutex_);
    // Receivers are read at delivery, not when the event was sent: one added in between receives
    // it, one removed does not.
    for (const auto& [nr, o] : ontvangers_) ontvangers.push_back(o);
  }
  for (const auto& o : ontvangers) {
    try {
      o(u);
    } catch (...) {
      log(LogNiveau::fout, kSchilDoel,
          tekst("de paginahost faalde bij {}: {}", u.gebeurtenis,
                uitleg(std::current_exception())));
    }
  }
}

void VensterModel::voeg_handler_toe(VensterHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_.push_back(std::move(handler));
}

std::uint64_t VensterModel::abonneer(UitzendingOntvanger ontvanger) {
  std::lock_guard lock(mutex_);
  // Subscription numbers only grow, so a number given out is not reused while this model lives.
  const std::uint64_t nr = volgend_abonnement_++;
  ontvangers_.emplace(nr, std::move(ontvanger));
  return nr;
}

void VensterModel::zeg_op(std::uint64_t abonnement) {
  std::lock_guard lock(mutex_);
  ontvangers_.erase(abonnement);
}

void VensterModel::na_uitzendingen(std::function<void()> werk) {
  // Queued under the lock that zend queues under, so it lines up behind every event sent so far.
  std::lock_guard lock(mutex_);
  (void)lus_.op_hoofddraad(std::move(werk));
}

std::optional<VensterStand> VensterModel::stand(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const Venster* v = zoek(label);
  if (!v) return std::nullopt;
  return v->stand;
}

std::optional<std::string> VensterModel::focus() const {
  std::lock_guard lock(mutex_);
  return focus_;
}

void VensterModel::neem_focus_weg() {
  std::lock_guard lock(mutex_);
  focus_.reset();
}

void VensterModel::zet_monitoren(std::vector<Monitor> monitoren) {
  std::lock_guard lock(mutex_);
  // Windows are not moved; later calls to monitor_van just search the new list.
  monitoren_ = std::move(monitoren);
}

std::vector<Uitzending> VensterModel::uitzendingen() const {
  std::lock_guard lock(mutex_);
  return uitzendingen_;
}

std::vector<std::string> VensterModel::uitzendingen(std::string_view gebeurtenis) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> uit;
  for (const auto& u : uitzendingen_) {
    // Returns the JSON of every kept event with that name, in the order zend recorded them.
    if (u.gebeurtenis == gebeurtenis) uit.push_back(u.json);
  }
  return uit;
}

}  // namespace torvel::schil
