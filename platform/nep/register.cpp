/*
 * Keeps three trees of keys, one per root and view, with the current user's root answering for
 * both views, and resolves a path by splitting it with padstukken and matching each piece against
 * a node's children through vouw. Setters create the missing keys along a path through maak, while
 * open and lees_tekst only find keys through zoek. Open handles map to node pointers; no node is
 * ever removed and each sits behind its own unique_ptr, so these pointers stay valid as keys are
 * added.
 */
#include "platform/nep/register.h"

#include "kern/unicode.h"
#include "platform/nep/pad.h"

namespace torvel::nep {

namespace {

template <typename Knoop>
Knoop* kind_van(Knoop& k, std::string_view naam) {
  // Folds every child's name on each call and takes the first match in creation order, by linear
  // scan.
  const std::string sleutel = vouw(naam);
  for (auto& kind : k.kinderen) {
    if (vouw(kind->naam) == sleutel) return kind.get();
  }
  return nullptr;
}

}  // namespace

Registersysteem::Knoop& Registersysteem::boom(windows::Wortel wortel, windows::Weergave weergave) {
  // The current user's tree ignores the view.
  if (wortel == windows::Wortel::huidige_gebruiker) return gebruiker_;
  return weergave == windows::Weergave::bits64 ? machine64_ : machine32_;
}

Registersysteem::Knoop* Registersysteem::zoek(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad) {
  Knoop* k = &boom(wortel, weergave);
  // A path with no pieces gives the root itself.
  for (const auto& stuk : padstukken(pad)) {
    k = kind_van(*k, stuk);
    if (k == nullptr) return nullptr;
  }
  return k;
}

Registersysteem::Knoop& Registersysteem::maak(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad) {
  Knoop* k = &boom(wortel, weergave);
  for (const auto& stuk : padstukken(pad)) {
    Knoop* kind = kind_van(*k, stuk);
    if (kind == nullptr) {
      // A new key keeps the piece as spelled; an existing key found under another spelling keeps
      // its first name.
      k->kinderen.push_back(std::make_unique<Knoop>(Knoop{stuk}));
      kind = k->kinderen.back().get();
    }
    k = kind;
  }
  return *k;
}

void Registersysteem::zet_tekst(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad,
                                std::string_view waarde) {
  std::lock_guard slot(mutex_);
  Knoop& k = maak(wortel, weergave, pad);
  k.tekst = naar_utf16(waarde);
  k.getal = false;
}

void Registersysteem::zet_getal(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad) {
  std::lock_guard slot(mutex_);
  Knoop& k = maak(wortel, weergave, pad);
  // Dropping the text makes lees_tekst give nullopt for this key.
  k.tekst.reset();
  k.getal = true;
}

void Registersysteem::maak_onleesbaar(windows::Wortel wortel, windows::Weergave weergave, std::string_view pad) {
  std::lock_guard slot(mutex_);
  maak(wortel, weergave, pad).onleesbaar = true;
}

std::size_t Registersysteem::open_sleutels() const {
  std::lock_guard slot(mutex_);
  return open_.size();
}

std::optional<windows::Sleutel> Registersysteem::open(windows::Wortel wortel, std::u16string_view pad,
                                                      windows::Weergave weergave) {
  std::lock_guard slot(mutex_);
  Knoop* k = zoek(wortel, weergave, van_utf16(pad));
  // An unreadable key gives nullopt and uses no handle number; handles count up from 0x100.
  if (k == nullptr || k->onleesbaar) return std::nullopt;
  const windows::Sleutel sleutel = volgende_++;
  open_[sleutel] = k;
  return sleutel;
}

windows::Opsomming Registersysteem::subsleutel(windows::Sleutel sleutel, std::uint32_t index, std::size_t buffer,
                                               std::u16string& naam) {
  std::lock_guard slot(mutex_);
  const auto k = open_.find(sleutel);
  if (k == open_.end()) return windows::Opsomming::fout;
  // The index runs over children in creation order; past the last gives einde.
  if (index >= k->second->kinderen.size()) return windows::Opsomming::einde;
  std::u16string gevonden = naar_utf16(k->second->kinderen[index]->naam);
  // The buffer counts a terminator; too short gives fout and leaves `naam` unchanged.
  if (gevonden.size() + 1 > buffer) return windows::Opsomming::fout;
  naam = std::move(gevonden);
  return windows::Opsomming::gevonden;
}

void Registersysteem::sluit(windows::Sleutel sleutel) {
  std::lock_guard slot(mutex_);
  open_.erase(sleutel);
}

std::optional<std::u16string> Registersysteem::lees_tekst(windows::Wortel wortel, std::u16string_view pad,
                                                          windows::Weergave weergave, std::size_t buffer) {
  std::lock_guard slot(mutex_);
  // Reads by path without opening a key, so no handle is counted.
  const Knoop* k = zoek(wortel, weergave, van_utf16(pad));
  if (k == nullptr || k->onleesbaar || !k->tekst || k->tekst->size() + 1 > buffer) return std::nullopt;
  return k->tekst;
}

}  // namespace torvel::nep
