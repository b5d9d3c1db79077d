#include "app/terughalen.h"

#include <functional>
#include <optional>
#include <string>

#include "app/gedeeld.h"
#include "app/logboek.h"
#include "app/vensters.h"
#include "platform/windows/systeem.h"
#include "platform/windows/venster.h"

namespace torvel {
namespace {

using windows::Hwnd;

constexpr std::string_view kTerughalenDoel = "torvel_lib::vensters";
constexpr std::uint64_t kHerstelWacht = 400;  // ms for a minimised window to come up
constexpr std::uint64_t kVooraanWacht = 150;  // ms each way gets to bring the window in front
constexpr std::uint32_t kHangWacht = 100;     // ms the window in front gets to show it answers

// Looks until `klaar` holds or `duur` ms have passed; the last answer.
bool wacht(windows::Monotoon& klok, std::uint64_t duur, const std::function<bool()>& klaar) {
  const std::uint64_t begin = klok.ms();
  for (;;) {
    const bool ja = klaar();
    if (ja || klok.ms() - begin >= duur) return ja;
    klok.slaap(8);
  }
}

void stuur(windows::Invoer* invoer, windows::InvoerGebeurtenis gebeurtenis) {
  if (invoer != nullptr) invoer->stuur({gebeurtenis});
}

// The last way: join the foreground window's input queue, so the system treats the call as coming
// from the program in front, else the system's own switch.
bool via_invoer_of_wissel(const windows::Systeem& systeem, Hwnd doel, Hwnd wortel) {
  windows::Vensterlijst& vl = *systeem.vensters;
  const Hwnd voorgrond = vl.voorgrond();
  const std::uint32_t eigen = vl.eigen_draad();
  if (voorgrond != 0 && !vl.hangt(voorgrond, kHangWacht)) {
    const std::uint32_t ander = vl.draad_id(voorgrond);
    if (ander != eigen && vl.koppel_invoer(eigen, ander, true)) {
      (void)windows::breng_naar_voren(vl, doel);
      vl.zet_voorgrond(doel);
      vl.koppel_invoer(eigen, ander, false);
      if (windows::wacht_tot_vooraan(systeem, wortel, kVooraanWacht)) return true;
    }
  }
  vl.wissel_naar(doel);
  return windows::wacht_tot_vooraan(systeem, wortel, kVooraanWacht);
}

// Brings the window back to the front; the reason when that failed.
std::optional<std::string> breng_terug(const windows::Systeem& systeem, const VensterInfo& info) {
  windows::Vensterlijst& vl = *systeem.vensters;
  windows::Monotoon& klok = *systeem.monotoon;
  const auto venster = windows::venster_van_app(systeem, info.venster, info.pid);
  if (!venster) return venster.fout();
  if (*venster == 0 || !vl.bestaat(*venster)) return windows::kVensterWeg;

  const Hwnd wortel = windows::wortel_of_zelf(vl, *venster);
  if (vl.is_geminimaliseerd(wortel)) {
    vl.toon_async(wortel, windows::Tonen::herstel);
    wacht(klok, kHerstelWacht, [&] { return !vl.is_geminimaliseerd(wortel); });
  }
  const Hwnd popup = vl.laatste_popup(wortel);
  const Hwnd doel = popup != 0 && vl.bestaat(popup) && vl.is_zichtbaar(popup) ? popup : wortel;

  const auto vooraan = [&] { return windows::wacht_tot_vooraan(systeem, wortel, kVooraanWacht); };
  if (windows::staat_vooraan(vl, wortel)) return std::nullopt;
  // Each way asks the system more insistently than the one before.
  vl.zet_voorgrond(doel);
  if (vooraan()) return std::nullopt;
  stuur(systeem.invoer.get(), {windows::InvoerGebeurtenis::Soort::muis});
  vl.zet_voorgrond(doel);
  if (vooraan()) return std::nullopt;
  stuur(systeem.invoer.get(), {windows::InvoerGebeurtenis::Soort::toets, windows::kAltToets});
  vl.zet_voorgrond(doel);
  stuur(systeem.invoer.get(), {windows::InvoerGebeurtenis::Soort::toets, windows::kAltToets, 0, true});
  if (vooraan()) return std::nullopt;
  if (via_invoer_of_wissel(systeem, doel, wortel)) return std::nullopt;
  return "Windows liet het venster niet naar voren komen";
}

}  // namespace

void haal_terug(schil::App& app, bool terughalen) {
  std::optional<SchildDoel> doel;
  if (const auto gedeeld = app.zoek<Gedeeld>()) {
    gedeeld->zet_vensterstand([&doel](Gedeeld::Vensterstand& v) {
      doel = std::move(v.schildDoel);
      v.schildDoel.reset();
    });
  }
  if (app.vensters().bestaat(kSchild)) (void)app.vensters().verberg(kSchild);
  if (!terughalen || !doel || !doel->venster) return;

  const VensterInfo& info = *doel->venster;
  const auto systeem = app.zoek<windows::Systeem>();
  const auto reden = systeem && systeem->vensters && systeem->processen ? breng_terug(*systeem, info)
                                                                         : std::optional<std::string>(windows::kVensterWeg);
  if (reden) log_waarschuwing(kTerughalenDoel, "{} terughalen mislukt: {}", Extern{info.naam}, *reden);
}

}  // namespace torvel
