#include "platform/windows/venster.h"

#include "kern/unicode.h"
#include "platform/windows/proces.h"

namespace torvel::windows {

bool verzamel_vensters(Hwnd venster, std::vector<Hwnd>& lijst) {
  lijst.push_back(venster);
  return lijst.size() < kMaxVensters;
}

std::vector<Hwnd> bovenste_vensters(Vensterlijst& vensters) {
  std::vector<Hwnd> lijst;
  vensters.som_op([&lijst](Hwnd v) { return verzamel_vensters(v, lijst); });
  return lijst;
}

bool is_appvenster(Vensterlijst& vensters, Hwnd venster) {
  return vensters.is_zichtbaar(venster) && vensters.titel(venster, 8) > 0 &&
         vensters.eigenaar(venster) == 0 && (vensters.uitgebreide_stijl(venster) & kToolvenster) == 0 &&
         vensters.verhuld(venster).value_or(0) == 0;
}

namespace {

constexpr std::uint32_t kPeiling = 8;          // ms between two looks
constexpr std::uint64_t kVraagWacht = 300;     // ms a minimise request gets
constexpr std::uint64_t kDwingWacht = 200;     // ms a forced minimise gets

// Looks until `klaar` holds or `duur` ms have passed, asking at least once; the last answer.
template <typename F>
bool peil(Monotoon& klok, std::uint64_t duur, F&& klaar) {
  const std::uint64_t begin = klok.ms();
  for (;;) {
    if (klaar()) return true;
    if (klok.ms() - begin >= duur) return false;
    klok.slaap(kPeiling);
  }
}

}  // namespace

std::string vensterklasse(Vensterlijst& vensters, Hwnd venster) { return van_utf16(vensters.klassenaam(venster, 128)); }

Hwnd wortel_of_zelf(Vensterlijst& vensters, Hwnd venster) {
  const Hwnd wortel = vensters.wortel_eigenaar(venster);
  return wortel != 0 ? wortel : venster;
}

std::pair<bool, Hwnd> hoort_bij_proces(Vensterlijst& vensters, Hwnd venster, std::uint32_t pid) {
  if (venster == 0 || !vensters.bestaat(venster)) return {false, 0};
  const Hwnd wortel = wortel_of_zelf(vensters, venster);
  return {vensters.proces_id(wortel) == pid, wortel};
}

Uitkomst<Hwnd> venster_van_app(const Systeem& systeem, Hwnd venster, std::uint32_t pid) {
  Vensterlijst& vensters = *systeem.vensters;
  if (venster == 0 || !vensters.bestaat(venster)) return Fout{kVensterWeg};
  const std::uint32_t eigen = vensters.proces_id(venster);
  if (eigen == pid) return venster;
  if (const auto gehost = proces_van_venster(systeem, venster); gehost && gehost->first == pid) return venster;
  if (const auto info = proces_info(systeem, eigen); info && info->exe == "applicationframehost.exe") return venster;
  return Fout{kVensterVanAnder};
}

std::optional<std::string> minimaliseer_venster(const Systeem& systeem, Hwnd venster, std::uint32_t pid) {
  const auto eigen = venster_van_app(systeem, venster, pid);
  if (!eigen) return eigen.fout();
  Vensterlijst& vensters = *systeem.vensters;
  if (*eigen == 0 || !vensters.bestaat(*eigen)) return kVensterWeg;
  const Hwnd wortel = wortel_of_zelf(vensters, *eigen);
  const auto klein = [&] { return vensters.is_geminimaliseerd(wortel); };
  if (klein()) return std::nullopt;
  vensters.toon_async(wortel, Tonen::minimaliseer);
  if (peil(*systeem.monotoon, kVraagWacht, klein)) return std::nullopt;
  vensters.toon_async(wortel, Tonen::forceer_minimaliseer);
  if (peil(*systeem.monotoon, kDwingWacht, klein)) return std::nullopt;
  return vensters.bestaat(wortel) ? kNietTeMinimaliseren : kVensterWeg;
}

bool staat_vooraan(Vensterlijst& vensters, Hwnd venster) {
  const Hwnd voor = vensters.voorgrond();
  return voor != 0 && wortel_of_zelf(vensters, voor) == venster;
}

std::optional<std::int32_t> breng_naar_voren(Vensterlijst& vensters, Hwnd venster) {
  const auto fout = vensters.naar_boven(venster);
  if (!fout) return std::nullopt;
  if (*fout == 0) return kOnbekendeFout;
  // HRESULT_FROM_WIN32: the code in the low 16 bits, facility win32, the failure bit.
  return static_cast<std::int32_t>((*fout & 0xFFFFu) | 0x80070000u);
}

bool wacht_tot_vooraan(const Systeem& systeem, Hwnd venster, std::uint64_t ms) {
  return peil(*systeem.monotoon, ms, [&] { return staat_vooraan(*systeem.vensters, venster); });
}

}  // namespace torvel::windows
