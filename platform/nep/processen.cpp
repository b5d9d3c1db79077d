/*
 * Simulates a desktop's process table, window list, keyboard input and environment for tests,
 * behind the platform seams these classes override. Processysteem keeps processes by pid and hands
 * out handles that map to a pid, so a handle reads whatever process holds that pid now.
 * Venstersysteem keeps windows by hwnd, a separate z-order of top-level windows and one foreground
 * hwnd, and its seam calls go through tel, often by way of zoek. Each class guards its state with
 * its own mutex and runs test callbacks only after releasing it.
 */
#include "platform/nep/processen.h"

#include <algorithm>

#include "kern/unicode.h"
#include "platform/nep/pad.h"

namespace torvel::nep {

namespace {

// Creation times are unique across every simulated desktop of the process.
std::uint64_t nieuwe_starttijd() {
  // Starts at 133'000'000'000'000'000 and steps by 10'000 atomically, so the first call returns
  // 133'000'000'000'010'000 and concurrent calls, even from different Processysteem objects, get
  // distinct values.
  static std::atomic<std::uint64_t> volgende{133'000'000'000'000'000};
  return volgende += 10'000;
}

}  // namespace

std::uint32_t Processysteem::start(std::string pad, bool openbaar) {
  std::lock_guard slot(mutex_);
  // Pids run 1000, 1004, 1008 in start order; stop and hergebruik do not move this counter.
  const std::uint32_t pid = volgendePid_;
  volgendePid_ += 4;
  processen_[pid] = Proces{std::move(pad), openbaar, nieuwe_starttijd()};
  return pid;
}

void Processysteem::hergebruik(std::uint32_t pid, std::string pad) {
  std::lock_guard slot(mutex_);
  // Handles opened on this pid before stay in open_ and now resolve to the new process, so
  // starttijd through them returns the new time; a reused pid is always openable.
  processen_[pid] = Proces{std::move(pad), true, nieuwe_starttijd()};
}

void Processysteem::zet_eigen_pid(std::uint32_t pid) {
  std::lock_guard slot(mutex_);
  eigenPid_ = pid;
}

std::uint32_t Processysteem::eigen_pid() {
  std::lock_guard slot(mutex_);
  return eigenPid_;
}

std::optional<std::uint64_t> Processysteem::starttijd(windows::ProcesHandvat proces) {
  std::lock_guard slot(mutex_);
  // Two lookups: an unknown or closed handle gives nullopt, and so does a handle whose process was
  // stopped.
  const auto h = open_.find(proces);
  if (h == open_.end()) return std::nullopt;
  const auto p = processen_.find(h->second);
  if (p == processen_.end()) return std::nullopt;
  return p->second.starttijd;
}

void Processysteem::stop(std::uint32_t pid) {
  std::lock_guard slot(mutex_);
  // Handles still open on the pid stay counted in open_handvatten until sluit; through them
  // starttijd and beeldpad return nullopt.
  processen_.erase(pid);
}

void Processysteem::laat_momentopname_falen(bool falen) {
  std::lock_guard slot(mutex_);
  momentopnameFaalt_ = falen;
}

std::size_t Processysteem::open_handvatten() const {
  std::lock_guard slot(mutex_);
  return open_.size();
}

std::optional<std::vector<windows::ProcesRegel>> Processysteem::momentopname() {
  std::lock_guard slot(mutex_);
  // The flag stays set until laat_momentopname_falen(false), so every snapshot fails until then.
  if (momentopnameFaalt_) return std::nullopt;
  std::vector<windows::ProcesRegel> regels;
  // Rows come in ascending pid order, since processen_ is a std::map.
  for (const auto& [pid, p] : processen_) {
    const auto stukken = padstukken(p.pad);
    // The name is the last piece padstukken yields for the path, or the whole path when it yields
    // none.
    std::u16string naam = naar_utf16(stukken.empty() ? p.pad : stukken.back());
    // Names longer than 259 UTF-16 code units are cut to their first 259.
    if (naam.size() > 259) naam.resize(259);
    regels.push_back({pid, std::move(naam)});
  }
  return regels;
}

std::optional<windows::ProcesHandvat> Processysteem::open(std::uint32_t pid) {
  std::lock_guard slot(mutex_);
  const auto p = processen_.find(pid);
  // Unknown pids and processes started with openbaar false give nullopt without using a handle
  // number.
  if (p == processen_.end() || !p->second.openbaar) return std::nullopt;
  // Handles count up from 0x200 by one; opening the same pid twice gives two handles, each counted
  // until its own sluit.
  const windows::ProcesHandvat h = volgendHandvat_++;
  open_[h] = pid;
  return h;
}

std::optional<std::u16string> Processysteem::beeldpad(windows::ProcesHandvat proces, std::size_t buffer) {
  std::lock_guard slot(mutex_);
  const auto h = open_.find(proces);
  if (h == open_.end()) return std::nullopt;
  const auto p = processen_.find(h->second);
  if (p == processen_.end()) return std::nullopt;
  std::u16string pad = naar_utf16(p->second.pad);
  // `buffer` counts UTF-16 units including a terminator: a path of 10 units needs at least 11, and
  // with 10 the call gives nullopt rather than a cut path.
  if (pad.size() + 1 > buffer) return std::nullopt;
  return pad;
}

void Processysteem::sluit(windows::ProcesHandvat proces) {
  std::lock_guard slot(mutex_);
  // Closing an unknown or already closed handle does nothing.
  open_.erase(proces);
}

windows::Hwnd Venstersysteem::open(NepVenster venster) {
  std::lock_guard slot(mutex_);
  // Hwnds count up from 0x10010 in steps of 0x10.
  const windows::Hwnd hwnd = volgende_;
  volgende_ += 0x10;
  // Only windows without a parent enter the z-order; children are found by som_kinderen_op
  // scanning vensters_ in rising hwnd order, so a newer child comes last.
  const bool bovenaan = venster.ouder == 0;
  // A hidden, owned or minimised top-level window opens without taking the foreground, which then
  // stays as it was.
  const bool vooraan = bovenaan && venster.zichtbaar && venster.eigenaar == 0 && !venster.geminimaliseerd;
  vensters_[hwnd] = std::move(venster);
  if (bovenaan) volgorde_.insert(volgorde_.begin(), hwnd);
  if (vooraan) voorgrond_ = hwnd;
  return hwnd;
}

void Venstersysteem::sluit(windows::Hwnd venster) {
  std::lock_guard slot(mutex_);
  vensters_.erase(venster);
  std::erase(volgorde_, venster);
  // No other window takes the foreground; voorgrond answers 0 until klik or zet_voorgrond picks
  // one. Children of the closed window stay in vensters_.
  if (voorgrond_ == venster) voorgrond_ = 0;
}

void Venstersysteem::bovenop(windows::Hwnd venster) {
  // Child windows are not in volgorde_, so for them this does nothing; a top-level window moves to
  // the front and the rest keep their relative order.
  if (std::find(volgorde_.begin(), volgorde_.end(), venster) == volgorde_.end()) return;
  std::erase(volgorde_, venster);
  volgorde_.insert(volgorde_.begin(), venster);
}

void Venstersysteem::klik(windows::Hwnd venster) {
  // Takes no tel, so oproepen is unchanged unless reached through wissel_naar.
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  if (v == vensters_.end()) return;
  v->second.geminimaliseerd = false;
  bovenop(venster);
  // Only existence is checked, so a hidden or child window becomes foreground too.
  voorgrond_ = venster;
}

std::optional<NepVenster> Venstersysteem::stand(windows::Hwnd venster) const {
  // Not counted; returns a copy, so changing it leaves the window as it is.
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  if (v == vensters_.end()) return std::nullopt;
  return v->second;
}

std::vector<windows::Hwnd> Venstersysteem::volgorde() const {
  std::lock_guard slot(mutex_);
  return volgorde_;
}

void Venstersysteem::zet_werkgebied(windows::Rechthoek gebied) {
  std::lock_guard slot(mutex_);
  werkgebied_ = gebied;
}

void Venstersysteem::zet_rem(std::function<void()> rem) {
  std::lock_guard slot(mutex_);
  rem_ = std::move(rem);
}

void Venstersysteem::tel() {
  // The count rises before the brake runs, so a test held inside rem already sees this call in
  // oproepen.
  ++oproepen_;
  std::function<void()> rem;
  {
    std::lock_guard slot(mutex_);
    // rem_ is copied under the lock and called after release: std::mutex is not recursive, so a
    // brake calling back into this object would deadlock if run under the lock, and a concurrent
    // zet_rem cannot swap the function mid-call.
    rem = rem_;
  }
  if (rem) rem();
}

std::optional<NepVenster> Venstersysteem::zoek(windows::Hwnd venster) {
  // Counts one call and returns a copy, so each seam query built on zoek counts exactly once and
  // sees the window as it was at lookup.
  tel();
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  if (v == vensters_.end()) return std::nullopt;
  return v->second;
}

void Venstersysteem::som_op(const std::function<bool(windows::Hwnd)>& elk) {
  tel();
  std::vector<windows::Hwnd> kopie;
  {
    std::lock_guard slot(mutex_);
    // The callback walks this copy outside the lock and may open or close windows; a window closed
    // meanwhile is still passed, one opened meanwhile is not, and returning false stops the walk.
    kopie = volgorde_;
  }
  for (windows::Hwnd v : kopie) {
    if (!elk(v)) return;
  }
}

void Venstersysteem::som_kinderen_op(windows::Hwnd ouder, const std::function<bool(windows::Hwnd)>& elk) {
  tel();
  std::vector<windows::Hwnd> kinderen;
  {
    std::lock_guard slot(mutex_);
    for (const auto& [hwnd, v] : vensters_) {
      // Only direct children match, visited in rising hwnd order, not z-order.
      if (v.ouder == ouder) kinderen.push_back(hwnd);
    }
  }
  for (windows::Hwnd v : kinderen) {
    if (!elk(v)) return;
  }
}

bool Venstersysteem::is_zichtbaar(windows::Hwnd venster) {
  const auto v = zoek(venster);
  return v && v->zichtbaar;
}

int Venstersysteem::titel(windows::Hwnd venster, int buffer) {
  const auto v = zoek(venster);
  // A buffer of zero or less gives 0; otherwise the length that fits with a terminator: a title of
  // 8 units with buffer 5 gives 4.
  if (!v || buffer <= 0) return 0;
  return static_cast<int>(std::min<std::size_t>(naar_utf16(v->titel).size(), static_cast<std::size_t>(buffer - 1)));
}

std::u16string Venstersysteem::titeltekst(windows::Hwnd venster, int buffer) {
  const auto v = zoek(venster);
  if (!v || buffer <= 0) return {};
  // The same cap as titel: at most the first buffer - 1 units.
  return naar_utf16(v->titel).substr(0, static_cast<std::size_t>(buffer - 1));
}

void Venstersysteem::zet_titel(windows::Hwnd venster, std::string titel) {
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  // Not counted; an unknown hwnd is ignored.
  if (v != vensters_.end()) v->second.titel = std::move(titel);
}

windows::Hwnd Venstersysteem::eigenaar(windows::Hwnd venster) {
  const auto v = zoek(venster);
  return v ? v->eigenaar : 0;
}

std::uint32_t Venstersysteem::uitgebreide_stijl(windows::Hwnd venster) {
  const auto v = zoek(venster);
  return v ? v->stijl : 0;
}

std::optional<std::uint32_t> Venstersysteem::verhuld(windows::Hwnd venster) {
  const auto v = zoek(venster);
  // Both an unknown window and an unreadable attribute give nullopt.
  if (!v) return std::nullopt;
  return v->verhuld;
}

std::uint32_t Venstersysteem::proces_id(windows::Hwnd venster) {
  const auto v = zoek(venster);
  return v ? v->pid : 0;
}

std::uint32_t Venstersysteem::draad_id(windows::Hwnd venster) {
  const auto v = zoek(venster);
  return v ? v->pid + 1 : 0;  // one thread per simulated process
}

bool Venstersysteem::bestaat(windows::Hwnd venster) { return zoek(venster).has_value(); }

windows::Hwnd Venstersysteem::voorgrond() {
  tel();
  std::lock_guard slot(mutex_);
  return voorgrond_;
}

windows::Hwnd Venstersysteem::wortel_eigenaar(windows::Hwnd venster) {
  tel();
  std::lock_guard slot(mutex_);
  auto v = vensters_.find(venster);
  if (v == vensters_.end()) return 0;
  windows::Hwnd wortel = venster;
  // Owners form a chain up to a window without one; a broken chain ends at its last window.
  for (std::size_t stap = 0; stap < vensters_.size() && v->second.eigenaar != 0; ++stap) {
    const auto hoger = vensters_.find(v->second.eigenaar);
    if (hoger == vensters_.end()) break;
    wortel = hoger->first;
    v = hoger;
  }
  return wortel;
}

bool Venstersysteem::is_geminimaliseerd(windows::Hwnd venster) {
  const auto v = zoek(venster);
  return v && v->geminimaliseerd;
}

// Counted once through bestaat; answers the window itself, or 0 when it does not exist.
windows::Hwnd Venstersysteem::laatste_popup(windows::Hwnd venster) { return bestaat(venster) ? venster : 0; }

std::u16string Venstersysteem::klassenaam(windows::Hwnd venster, int buffer) {
  const auto v = zoek(venster);
  if (!v || buffer <= 0) return {};
  std::u16string naam = naar_utf16(v->klasse);
  // Cut to buffer - 1 units, the same rule as titel.
  if (naam.size() > static_cast<std::size_t>(buffer - 1)) naam.resize(static_cast<std::size_t>(buffer - 1));
  return naam;
}

bool Venstersysteem::vol(const NepVenster& venster) const {
  // Without a clock the newest setting shows at once; with one, the state from before the last
  // change shows until wisselOp. Set on with vanaf 1'000'500 while the clock reads 1'000'000 and
  // vol stays false for 500 ms.
  const bool getoond = !klok_ || klok_->ms() >= venster.wisselOp;
  return getoond ? venster.volledigScherm : venster.wasVolledigScherm;
}

std::uint32_t Venstersysteem::stijl(windows::Hwnd venster) {
  const auto v = zoek(venster);
  if (!v) return 0;
  // zoek counts and copies outside the lock; vol reads klok_, so mutex_ is taken again here.
  std::lock_guard slot(mutex_);
  // Full screen clears the kTitelbalk bits and keeps the other style bits.
  return vol(*v) ? v->venster_stijl & ~windows::kTitelbalk : v->venster_stijl;
}

std::optional<windows::Rechthoek> Venstersysteem::rechthoek(windows::Hwnd venster) {
  const auto v = zoek(venster);
  if (!v) return std::nullopt;
  std::lock_guard slot(mutex_);
  // Full screen answers the monitor rectangle instead of the window's own.
  return vol(*v) ? monitor_ : v->rechthoek;
}

std::optional<windows::Rechthoek> Venstersysteem::monitor(windows::Hwnd venster) {
  if (!zoek(venster)) return std::nullopt;
  std::lock_guard slot(mutex_);
  // Every known window answers the same monitor.
  return monitor_;
}

void Venstersysteem::zet_hangt(windows::Hwnd venster, bool hangt) {
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  if (v != vensters_.end()) v->second.hangt = hangt;
}

void Venstersysteem::zet_volledig_scherm(windows::Hwnd venster, bool aan, std::uint64_t vanaf) {
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  if (v == vensters_.end()) return;
  // Stores what shows now, not the last setting: on from 5000 set at 4000, then off from 6000 set
  // at 4500, leaves wasVolledigScherm false, so full screen never shows.
  v->second.wasVolledigScherm = vol(v->second);
  v->second.volledigScherm = aan;
  v->second.wisselOp = vanaf;
}

bool Venstersysteem::is_volledig_scherm(windows::Hwnd venster) const {
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  // Not counted; an unknown window is not full screen.
  return v != vensters_.end() && vol(v->second);
}

void Venstersysteem::zet_klok(std::shared_ptr<windows::Monotoon> klok) {
  std::lock_guard slot(mutex_);
  klok_ = std::move(klok);
}

std::optional<windows::Rechthoek> Venstersysteem::werkgebied(windows::Hwnd venster) {
  if (!zoek(venster)) return std::nullopt;
  std::lock_guard slot(mutex_);
  return werkgebied_;
}

bool Venstersysteem::hangt(windows::Hwnd venster, std::uint32_t) {
  const auto v = zoek(venster);
  // The timeout is ignored; an unknown window counts as hanging.
  return !v || v->hangt;
}

void Venstersysteem::toon_async(windows::Hwnd venster, windows::Tonen wat) {
  tel();
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  // Hung and unknown windows ignore every request, though the call is still counted.
  if (v == vensters_.end() || v->second.hangt) return;
  NepVenster& nv = v->second;
  switch (wat) {
    case windows::Tonen::herstel:
      // Restore only clears the flag; z-order and foreground stay as they are.
      nv.geminimaliseerd = false;
      return;
    case windows::Tonen::minimaliseer:
      // A plain request minimises only windows marked gewoon; the forced one minimises every
      // window except those marked nooit.
      if (nv.minimaliseren != Minimaliseren::gewoon) return;
      break;
    case windows::Tonen::forceer_minimaliseer:
      if (nv.minimaliseren == Minimaliseren::nooit) return;
      break;
  }
  nv.geminimaliseerd = true;
  if (voorgrond_ == venster) voorgrond_ = 0;
}

std::optional<std::uint32_t> Venstersysteem::naar_boven(windows::Hwnd venster) {
  tel();
  std::lock_guard slot(mutex_);
  if (!vensters_.contains(venster)) return 1400;  // ERROR_INVALID_WINDOW_HANDLE
  // Moves a top-level window to the top without touching the foreground; for a child nothing
  // moves, yet nullopt is returned.
  bovenop(venster);
  return std::nullopt;
}

bool Venstersysteem::zet_voorgrond(windows::Hwnd venster) {
  tel();
  std::lock_guard slot(mutex_);
  if (!vensters_.contains(venster)) return false;
  // Unlike klik, a minimised window stays minimised while it becomes foreground.
  bovenop(venster);
  voorgrond_ = venster;
  return true;
}

void Venstersysteem::wissel_naar(windows::Hwnd venster) {
  tel();
  klik(venster);  // the same as the user's click, only counted as a call
}

std::uint32_t Venstersysteem::eigen_draad() {
  tel();
  // Always thread 1, counted as a call.
  return 1;
}

bool Venstersysteem::koppel_invoer(std::uint32_t, std::uint32_t, bool) {
  tel();
  // Counted; always reports success and changes nothing.
  return true;
}

std::vector<windows::InvoerGebeurtenis> NepInvoer::gestuurd() const {
  std::lock_guard slot(mutex_);
  return gestuurd_;
}

void NepInvoer::houd_ingedrukt(std::uint16_t toets, bool ingedrukt) {
  std::lock_guard slot(mutex_);
  // A key set to false stays in the map and reads as not held, like a key never set.
  ingedrukt_[toets] = ingedrukt;
}

void NepInvoer::weiger_volgende(std::uint32_t keer) {
  std::lock_guard slot(mutex_);
  // Replaces any refusals left instead of adding to them.
  weigeren_ = keer;
}

void NepInvoer::zet_ontvanger(std::function<void(const windows::InvoerGebeurtenis&)> ontvanger) {
  std::lock_guard slot(mutex_);
  ontvanger_ = std::move(ontvanger);
}

std::uint32_t NepInvoer::stuur(const std::vector<windows::InvoerGebeurtenis>& gebeurtenissen) {
  std::function<void(const windows::InvoerGebeurtenis&)> ontvanger;
  {
    std::lock_guard slot(mutex_);
    // A refused send records nothing, calls no receiver and returns 0, using up one refusal; an
    // empty send uses one too.
    if (weigeren_ > 0) {
      --weigeren_;
      return 0;
    }
    gestuurd_.insert(gestuurd_.end(), gebeurtenissen.begin(), gebeurtenissen.end());
    // The receiver is copied under the lock and called after release, in event order, so it may
    // call back into this object; each batch enters gestuurd_ whole.
    ontvanger = ontvanger_;
  }
  if (ontvanger) {
    for (const auto& g : gebeurtenissen) ontvanger(g);
  }
  // Returns the number of events taken.
  return static_cast<std::uint32_t>(gebeurtenissen.size());
}

bool NepInvoer::ingedrukt(std::uint16_t toets) {
  std::lock_guard slot(mutex_);
  const auto t = ingedrukt_.find(toets);
  return t != ingedrukt_.end() && t->second;
}

// Scan codes equal the key codes.
std::uint16_t NepInvoer::scancode(std::uint16_t toets) { return toets; }

void NepOmgeving::zet(std::string naam, std::string waarde) {
  std::lock_guard slot(mutex_);
  // Keyed by vouw of the name, so a later zet whose name folds the same replaces the value, and
  // variabele finds it under either spelling.
  variabelen_[vouw(naam)] = std::move(waarde);
}

void NepOmgeving::wis(std::string_view naam) {
  std::lock_guard slot(mutex_);
  variabelen_.erase(vouw(naam));
}

void NepOmgeving::zet_eigen_programma(std::optional<std::string> pad) {
  std::lock_guard slot(mutex_);
  eigenProgramma_ = std::move(pad);
}

std::optional<std::u16string> NepOmgeving::variabele(std::u16string_view naam) {
  std::lock_guard slot(mutex_);
  // The UTF-16 name is converted and folded the same way zet folds.
  const auto v = variabelen_.find(vouw(van_utf16(naam)));
  if (v == variabelen_.end()) return std::nullopt;
  return naar_utf16(v->second);
}

std::optional<std::u16string> NepOmgeving::eigen_programma() {
  std::lock_guard slot(mutex_);
  // Unset gives nullopt.
  if (!eigenProgramma_) return std::nullopt;
  return naar_utf16(*eigenProgramma_);
}

}  // namespace torvel::nep
