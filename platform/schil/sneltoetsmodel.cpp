/*
 * Keeps a mutex-guarded set of registered shortcuts and one handler. Registering and unregistering
 * go first through noteer with the journal, which may return an armed failure before the set is
 * touched. druk stands in for a key press by queueing the handler on the loop.
 */
#include "platform/schil/sneltoetsmodel.h"

#include "kern/tekst.h"

namespace torvel::schil {

// Modifiers come in a fixed order before the key, so ctrl and shift with 'F' give "Ctrl+Shift+F".
std::string Sneltoets::tekst() const {
  std::string s;
  if (ctrl) s += "Ctrl+";
  if (alt) s += "Alt+";
  if (shift) s += "Shift+";
  if (super) s += "Super+";
  s += toets;
  return s;
}

SneltoetsModel::SneltoetsModel(Lus& lus, std::shared_ptr<Journaal> journaal)
    : lus_(lus), journaal_(std::move(journaal)) {}

void SneltoetsModel::zet_handler(SneltoetsHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

Gelukt SneltoetsModel::registreer(const Sneltoets& s) {
  if (auto fout = noteer(journaal_.get(), "sneltoets.registreer", s.tekst())) return *fout;
  std::lock_guard lock(mutex_);
  if (!geregistreerd_.insert(s).second) {
    return Fout{torvel::tekst("sneltoets {} is al geregistreerd", s.tekst())};
  }
  return {};
}

Gelukt SneltoetsModel::afmelden(const Sneltoets& s) {
  if (auto fout = noteer(journaal_.get(), "sneltoets.afmelden", s.tekst())) return *fout;
  std::lock_guard lock(mutex_);
  if (geregistreerd_.erase(s) == 0) {
    return Fout{torvel::tekst("sneltoets {} is niet geregistreerd", s.tekst())};
  }
  return {};
}

bool SneltoetsModel::is_geregistreerd(const Sneltoets& s) const {
  std::lock_guard lock(mutex_);
  return geregistreerd_.count(s) > 0;
}

bool SneltoetsModel::druk(const Sneltoets& s) {
  std::lock_guard lock(mutex_);
  if (geregistreerd_.count(s) == 0) return false;
  if (handler_) {
    // The job holds its own copy of the handler, so it runs without mutex_ held, and a later
    // zet_handler does not change it.
    lus_.op_hoofddraad([h = handler_, s] {
      h(s, ToetsStand::ingedrukt);
      h(s, ToetsStand::losgelaten);
    });
  }
  return true;
}

}  // namespace torvel::schil
