#include "platform/nep/processen.h"

#include <algorithm>

#include "kern/unicode.h"
#include "platform/nep/pad.h"

namespace torvel::nep {

std::uint32_t Processysteem::start(std::string pad, bool openbaar) {
  std::lock_guard slot(mutex_);
  const std::uint32_t pid = volgendePid_;
  volgendePid_ += 4;
  processen_[pid] = Proces{std::move(pad), openbaar};
  return pid;
}

void Processysteem::stop(std::uint32_t pid) {
  std::lock_guard slot(mutex_);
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
  if (momentopnameFaalt_) return std::nullopt;
  std::vector<windows::ProcesRegel> regels;
  for (const auto& [pid, p] : processen_) {
    const auto stukken = padstukken(p.pad);
    std::u16string naam = naar_utf16(stukken.empty() ? p.pad : stukken.back());
    if (naam.size() > 259) naam.resize(259);
    regels.push_back({pid, std::move(naam)});
  }
  return regels;
}

std::optional<windows::ProcesHandvat> Processysteem::open(std::uint32_t pid) {
  std::lock_guard slot(mutex_);
  const auto p = processen_.find(pid);
  if (p == processen_.end() || !p->second.openbaar) return std::nullopt;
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
  if (pad.size() + 1 > buffer) return std::nullopt;
  return pad;
}

void Processysteem::sluit(windows::ProcesHandvat proces) {
  std::lock_guard slot(mutex_);
  open_.erase(proces);
}

windows::Hwnd Venstersysteem::open(NepVenster venster) {
  std::lock_guard slot(mutex_);
  const windows::Hwnd hwnd = volgende_;
  volgende_ += 0x10;
  if (venster.ouder == 0) volgorde_.insert(volgorde_.begin(), hwnd);
  vensters_[hwnd] = std::move(venster);
  return hwnd;
}

void Venstersysteem::sluit(windows::Hwnd venster) {
  std::lock_guard slot(mutex_);
  vensters_.erase(venster);
  std::erase(volgorde_, venster);
}

std::optional<NepVenster> Venstersysteem::zoek(windows::Hwnd venster) const {
  std::lock_guard slot(mutex_);
  const auto v = vensters_.find(venster);
  if (v == vensters_.end()) return std::nullopt;
  return v->second;
}

void Venstersysteem::som_op(const std::function<bool(windows::Hwnd)>& elk) {
  std::vector<windows::Hwnd> kopie;
  {
    std::lock_guard slot(mutex_);
    kopie = volgorde_;
  }
  for (windows::Hwnd v : kopie) {
    if (!elk(v)) return;
  }
}

void Venstersysteem::som_kinderen_op(windows::Hwnd ouder, const std::function<bool(windows::Hwnd)>& elk) {
  std::vector<windows::Hwnd> kinderen;
  {
    std::lock_guard slot(mutex_);
    for (const auto& [hwnd, v] : vensters_) {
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
  if (!v || buffer <= 0) return 0;
  return static_cast<int>(std::min<std::size_t>(naar_utf16(v->titel).size(), static_cast<std::size_t>(buffer - 1)));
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
  if (!v) return std::nullopt;
  return v->verhuld;
}

std::uint32_t Venstersysteem::proces_id(windows::Hwnd venster) {
  const auto v = zoek(venster);
  return v ? v->pid : 0;
}

void NepOmgeving::zet(std::string naam, std::string waarde) {
  std::lock_guard slot(mutex_);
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
  const auto v = variabelen_.find(vouw(van_utf16(naam)));
  if (v == variabelen_.end()) return std::nullopt;
  return naar_utf16(v->second);
}

std::optional<std::u16string> NepOmgeving::eigen_programma() {
  std::lock_guard slot(mutex_);
  if (!eigenProgramma_) return std::nullopt;
  return naar_utf16(*eigenProgramma_);
}

}  // namespace torvel::nep
