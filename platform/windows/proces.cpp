#include "platform/windows/proces.h"

#include <array>

#include "kern/tekst.h"
#include "kern/unicode.h"
#include "platform/windows/namen.h"
#include "platform/windows/venster.h"

namespace torvel::windows {

namespace {

constexpr std::size_t kMaxBeschrijving = 512;  // wide characters read of a description
constexpr std::size_t kMaxEigenVertalingen = 8;
constexpr std::uint64_t kLijstGeldig = 5000;  // ms a record from the process list holds

std::u16string_view tot_nul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

std::u16string subblok(std::uint32_t vertaling) {
  return naar_utf16(tekst("\\StringFileInfo\\{:04x}{:04x}\\FileDescription", vertaling >> 16, vertaling & 0xFFFF));
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::string>> proceslijst(Processen& processen) {
  std::vector<std::pair<std::uint32_t, std::string>> lijst;
  const auto regels = processen.momentopname();
  if (!regels) return lijst;
  for (const auto& r : *regels) {
    lijst.emplace_back(r.pid, klein_unicode(van_utf16(tot_nul(std::u16string_view(r.naam).substr(0, 260)))));
  }
  return lijst;
}

std::optional<std::string> bestandsbeschrijving(const VersieBlok& blok) {
  std::vector<std::uint32_t> vertalingen(
      blok.vertalingen.begin(), blok.vertalingen.begin() + std::min(blok.vertalingen.size(), kMaxEigenVertalingen));
  for (std::uint32_t vast : {0x040904B0u, 0x040904E4u, 0x000004B0u, 0x04090000u}) vertalingen.push_back(vast);
  for (std::uint32_t v : vertalingen) {
    const auto gevonden = blok.teksten.find(subblok(v));
    if (gevonden == blok.teksten.end() || gevonden->second.empty()) continue;
    auto tekst = van_utf16(tot_nul(std::u16string_view(gevonden->second).substr(0, kMaxBeschrijving)));
    if (!trim(tekst).empty()) return tekst;
  }
  return std::nullopt;
}

std::optional<ProcesInfo> proces_info(const Systeem& systeem, std::uint32_t pid) {
  if (pid == 0) return std::nullopt;
  ProcesCache& cache = *systeem.procescache;
  const auto handvat = systeem.processen->open(pid);
  if (!handvat) {
    const auto bewaard = cache.zoek(pid);
    if (bewaard && bewaard->geldigTot && *bewaard->geldigTot > systeem.monotoon->ms()) return bewaard->procesInfo;
    for (auto& [p, exe] : proceslijst(*systeem.processen)) {
      if (p != pid) continue;
      ProcesInfo info{exe, weergavenaam(std::nullopt, exe), ""};
      cache.zet(pid, {info, 0, systeem.monotoon->ms() + kLijstGeldig});
      return info;
    }
    return std::nullopt;
  }
  const std::uint64_t starttijd = systeem.processen->starttijd(*handvat).value_or(0);
  if (starttijd != 0) {
    const auto bewaard = cache.zoek(pid);
    if (bewaard && bewaard->starttijd == starttijd) {
      systeem.processen->sluit(*handvat);
      return bewaard->procesInfo;
    }
  }
  const auto gelezen = systeem.processen->beeldpad(*handvat, kPadBuffer);
  systeem.processen->sluit(*handvat);
  if (!gelezen) return std::nullopt;
  const std::u16string breed(tot_nul(*gelezen));
  std::string pad = van_utf16(breed);
  if (pad.empty()) return std::nullopt;
  auto exe = exe_naam(pad);
  if (!exe) return std::nullopt;
  std::optional<std::string> beschrijving;
  if (const auto blok = systeem.bestanden->versie(breed)) beschrijving = bestandsbeschrijving(*blok);
  ProcesInfo info{*exe, weergavenaam(beschrijving, *exe), std::move(pad)};
  cache.zet(pid, {info, starttijd, std::nullopt});
  return info;
}

std::optional<std::pair<std::uint32_t, ProcesInfo>> proces_van_venster(const Systeem& systeem, Hwnd venster) {
  const std::uint32_t pid = systeem.vensters->proces_id(venster);
  auto info = proces_info(systeem, pid);
  if (!info) return std::nullopt;
  if (info->exe == "applicationframehost.exe") {
    std::vector<Hwnd> kinderen;
    systeem.vensters->som_kinderen_op(venster, [&kinderen](Hwnd k) { return verzamel_vensters(k, kinderen); });
    for (Hwnd kind : kinderen) {
      const std::uint32_t kind_pid = systeem.vensters->proces_id(kind);
      if (kind_pid == 0 || kind_pid == pid) continue;
      if (auto kind_info = proces_info(systeem, kind_pid)) return std::pair{kind_pid, std::move(*kind_info)};
    }
  }
  return std::pair{pid, std::move(*info)};
}

std::vector<std::pair<std::uint32_t, ProcesInfo>> processen_van_vensters(const Systeem& systeem,
                                                                         std::span<const Hwnd> vensters) {
  std::vector<std::pair<std::uint32_t, ProcesInfo>> lijst;
  for (Hwnd v : vensters) {
    if (auto p = proces_van_venster(systeem, v); p && !p->second.pad.empty()) lijst.push_back(std::move(*p));
  }
  return lijst;
}

}  // namespace torvel::windows
