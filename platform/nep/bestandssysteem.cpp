/*
 * Keeps an in-memory tree of drives, folders and files behind one mutex. Public members take the
 * lock, then walk an existing path with zoek or create the missing folders along it with maak.
 * Names are compared after vouw, so lookups ignore case while entries keep the spelling they were
 * made with. The windows::Bestanden overrides convert their UTF-16 paths to UTF-8 before walking.
 * Helpers at the top build the plain bitmaps and version blocks that file contents carry.
 */
#include "platform/nep/bestandssysteem.h"

#include "kern/tekst.h"
#include "kern/unicode.h"
#include "platform/nep/pad.h"

namespace torvel::nep {

// Each pixel is four bytes in blue, green, red, alpha order. Size 64 gives 4096 pixels, or 16384
// bytes.
Beeld effen_beeld(std::int32_t maat, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
  Beeld beeld{{}, maat, maat};
  for (std::int32_t i = 0; i < maat * maat; ++i) beeld.bgra.insert(beeld.bgra.end(), {b, g, r, a});
  return beeld;
}

windows::VersieBlok versie_met_beschrijving(std::string_view beschrijving, std::uint32_t vertaling) {
  windows::VersieBlok blok;
  blok.vertalingen.push_back(vertaling);
  // The hex is eight lower-case digits, so the default 0x040904B0 gives the key
  // "\StringFileInfo\040904b0\FileDescription".
  const auto sleutel = naar_utf16(fmt::format("\\StringFileInfo\\{:08x}\\FileDescription", vertaling));
  blok.teksten[sleutel] = naar_utf16(beschrijving);
  return blok;
}

// A linear scan that returns the first child whose folded name equals the folded `naam`.
Bestandssysteem::Knoop* Bestandssysteem::Knoop::kind(std::string_view naam) const {
  const std::string sleutel = vouw(naam);
  for (const auto& k : kinderen) {
    if (vouw(k->naam) == sleutel) return k.get();
  }
  return nullptr;
}

// Returns nullptr when the path is not local absolute, the drive was never made, a piece is
// missing, or a piece before the last is a file. A path with no pieces gives the drive root
// itself.
Bestandssysteem::Knoop* Bestandssysteem::zoek(std::string_view pad) const {
  const auto lokaal = lokaal_pad(pad);
  if (!lokaal) return nullptr;
  const auto schijf = schijven_.find(lokaal->schijf);
  if (schijf == schijven_.end()) return nullptr;
  Knoop* k = schijf->second.get();
  for (const auto& stuk : lokaal->stukken) {
    if (!k->isMap) return nullptr;
    k = k->kind(stuk);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// Creates the drive root, named like "C:", on first use. Pieces before the last are made as
// folders, and the last is a folder only when laatsteIsMap is set. Nodes that already exist are
// reused unchanged.
Bestandssysteem::Knoop* Bestandssysteem::maak(std::string_view pad, bool laatsteIsMap) {
  const auto lokaal = lokaal_pad(pad);
  if (!lokaal) return nullptr;
  auto& wortel = schijven_[lokaal->schijf];
  if (!wortel) wortel = std::make_unique<Knoop>(Knoop{std::string(1, lokaal->schijf) + ":", true});
  Knoop* k = wortel.get();
  for (std::size_t i = 0; i < lokaal->stukken.size(); ++i) {
    const bool laatste = i + 1 == lokaal->stukken.size();
    Knoop* kind = k->kind(lokaal->stukken[i]);
    if (kind == nullptr) {
      k->kinderen.push_back(std::make_unique<Knoop>(Knoop{lokaal->stukken[i], !laatste || laatsteIsMap}));
      kind = k->kinderen.back().get();
    }
    k = kind;
  }
  return k;
}

// Takes the lock before maak, which needs mutex_.
void Bestandssysteem::maak_map(std::string_view pad) {
  std::lock_guard slot(mutex_);
  maak(pad, true);
}

void Bestandssysteem::zet_bestand(std::string_view pad, Bestandsinhoud inhoud) {
  std::lock_guard slot(mutex_);
  if (Knoop* k = maak(pad, false)) {
    // maak leaves an existing node's kind as it was, so the node is turned into a file here, and
    // its content is replaced as a whole.
    k->isMap = false;
    k->inhoud = std::move(inhoud);
  }
}

void Bestandssysteem::maak_koppeling(std::string_view pad) {
  std::lock_guard slot(mutex_);
  // The node is made as a folder so that it can be listed and entered, with the flag added on top.
  if (Knoop* k = maak(pad, true)) k->isKoppeling = true;
}

void Bestandssysteem::verwijder(std::string_view pad) {
  std::lock_guard slot(mutex_);
  const auto stukken = padstukken(pad);
  if (stukken.empty()) return;
  const auto scheiding = pad.find_last_of("\\/");
  // The parent is whatever the text up to and including the last separator names. A path without
  // any separator removes nothing.
  Knoop* ouder = scheiding == std::string_view::npos ? nullptr : zoek(pad.substr(0, scheiding + 1));
  if (ouder == nullptr) return;
  const std::string sleutel = vouw(stukken.back());
  // Every child matching the folded name is removed, and its subtree goes with it because the
  // children are owned by unique_ptr.
  std::erase_if(ouder->kinderen, [&](const auto& k) { return vouw(k->naam) == sleutel; });
}

void Bestandssysteem::maak_onleesbaar(std::string_view pad) {
  std::lock_guard slot(mutex_);
  // Only lijst looks at this flag, so soort still reports the node as a folder.
  if (Knoop* k = maak(pad, true)) k->onleesbaar = true;
}

void Bestandssysteem::zet_schijfsoort(char schijf, windows::Schijfsoort soort) {
  std::lock_guard slot(mutex_);
  schijfsoorten_[schijf] = soort;
}

std::optional<Bestandsinhoud> Bestandssysteem::inhoud(std::u16string_view pad) const {
  std::lock_guard slot(mutex_);
  const Knoop* k = zoek(van_utf16(pad));
  if (k == nullptr || k->isMap) return std::nullopt;
  // Gives a copy of the file's content, so the caller cannot change the tree through it.
  return k->inhoud;
}

std::optional<windows::Soort> Bestandssysteem::soort(std::u16string_view pad) {
  std::lock_guard slot(mutex_);
  const Knoop* k = zoek(van_utf16(pad));
  if (k == nullptr) return std::nullopt;
  return k->isMap ? windows::Soort::map : windows::Soort::bestand;
}

std::optional<std::vector<windows::Vermelding>> Bestandssysteem::lijst(std::u16string_view map) {
  std::lock_guard slot(mutex_);
  const Knoop* k = zoek(van_utf16(map));
  // An unreadable folder gives no list, just like a missing one, while its entries stay reachable
  // by path.
  if (k == nullptr || !k->isMap || k->onleesbaar) return std::nullopt;
  std::vector<windows::Vermelding> uit;
  // Entries come in the order they were made, each with the spelling it was made with.
  for (const auto& kind : k->kinderen) uit.push_back({naar_utf16(kind->naam), kind->isMap, kind->isKoppeling});
  return uit;
}

std::optional<windows::VersieBlok> Bestandssysteem::versie(std::u16string_view pad) {
  std::lock_guard slot(mutex_);
  const Knoop* k = zoek(van_utf16(pad));
  if (k == nullptr || k->isMap) return std::nullopt;
  return k->inhoud.versie;
}

// Only a bare drive root qualifies. The path is parsed before the lock is taken. A kind set with
// zet_schijfsoort wins; otherwise any drive that holds nodes counts as vast. After
// zet_bestand("C:\x"), "C:\" gives vast and "D:\" gives geenWortel.
windows::Schijfsoort Bestandssysteem::schijfsoort(std::u16string_view wortel) {
  const auto lokaal = lokaal_pad(van_utf16(wortel));
  if (!lokaal || !lokaal->stukken.empty()) return windows::Schijfsoort::geenWortel;
  std::lock_guard slot(mutex_);
  if (const auto s = schijfsoorten_.find(lokaal->schijf); s != schijfsoorten_.end()) return s->second;
  return schijven_.contains(lokaal->schijf) ? windows::Schijfsoort::vast : windows::Schijfsoort::geenWortel;
}

}  // namespace torvel::nep
