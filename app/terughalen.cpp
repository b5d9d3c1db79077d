#include "app/terughalen.h"

#include <functional>
#include <optional>
#include <string>

#include "app/gedeeld.h"
#include "app/logboek.h"
#include "app/vensters.h"

namespace torvel {
namespace {

constexpr std::string_view kDoel = "torvel_lib::vensters";
constexpr std::uint32_t kPeiling = 8;          // ms between two looks
constexpr std::uint64_t kHerstelWacht = 400;   // ms for a minimised window to come up
constexpr std::uint64_t kVooraanWacht = 150;   // ms each way gets to bring the window in front
constexpr const char* kWeg = "het venster bestaat niet meer";

// Looks until `klaar` holds or `duur` ms have passed; the last answer.
bool wacht(Voorgrond& vg, std::uint64_t duur, const std::function<bool()>& klaar) {
  const std::uint64_t begin = vg.monotoon_ms();
  for (;;) {
    const bool ja = klaar();
    if (ja || vg.monotoon_ms() - begin >= duur) return ja;
    vg.slaap_ms(kPeiling);
  }
}

// The last way: join the foreground window's input queue, so the system treats the call as coming
// from the program in front, else the system's own switch.
bool via_invoer_of_wissel(Voorgrond& vg, Handvat doel, Handvat wortel) {
  const auto vooraan = [&] { return vg.staat_vooraan(wortel); };
  const Handvat voorgrond = vg.voorgrondvenster();
  const std::uint32_t eigen = vg.eigen_draad();
  if (voorgrond != 0 && !vg.hangt(voorgrond)) {
    const std::uint32_t ander = vg.draad_van(voorgrond);
    if (ander != eigen && vg.koppel_invoer(eigen, ander, true)) {
      vg.breng_naar_voren(doel);
      vg.zet_voorgrond(doel);
      vg.koppel_invoer(eigen, ander, false);
      if (wacht(vg, kVooraanWacht, vooraan)) return true;
    }
  }
  vg.wissel_naar(doel);
  return wacht(vg, kVooraanWacht, vooraan);
}

// Brings the window back to the front; the reason when that failed.
std::optional<std::string> breng_terug(Voorgrond& vg, const VensterInfo& info) {
  const auto venster = vg.venster_van_app(info.venster, info.pid);
  if (!venster) return venster.fout();
  if (*venster == 0 || !vg.is_venster(*venster)) return kWeg;

  const Handvat wortel = vg.wortel(*venster);
  if (vg.is_geminimaliseerd(wortel)) {
    vg.herstel_async(wortel);
    wacht(vg, kHerstelWacht, [&] { return !vg.is_geminimaliseerd(wortel); });
  }
  const Handvat popup = vg.laatste_popup(wortel);
  const Handvat doel = popup != 0 && vg.is_venster(popup) && vg.is_zichtbaar(popup) ? popup : wortel;

  const auto vooraan = [&] { return vg.staat_vooraan(wortel); };
  if (vooraan()) return std::nullopt;
  // Each way asks the system more insistently than the one before.
  vg.zet_voorgrond(doel);
  if (wacht(vg, kVooraanWacht, vooraan)) return std::nullopt;
  vg.lege_muisinvoer();
  vg.zet_voorgrond(doel);
  if (wacht(vg, kVooraanWacht, vooraan)) return std::nullopt;
  vg.alt_toets(true);
  vg.zet_voorgrond(doel);
  vg.alt_toets(false);
  if (wacht(vg, kVooraanWacht, vooraan)) return std::nullopt;
  if (via_invoer_of_wissel(vg, doel, wortel)) return std::nullopt;
  return "Windows liet het venster niet naar voren komen";
}

}  // namespace

void haal_terug(schil::App& app, bool terughalen) {
  std::optional<SchildDoel> doel;
  if (const auto gedeeld = app.zoek<Gedeeld>()) {
    gedeeld->zet_stil([&doel](Toestand& t) {
      doel = std::move(t.schildDoel);
      t.schildDoel.reset();
    });
  }
  if (app.vensters().bestaat(kSchild)) (void)app.vensters().verberg(kSchild);
  if (!terughalen || !doel || !doel->venster) return;

  const VensterInfo& info = *doel->venster;
  const auto voorgrond = app.zoek<Voorgrond>();
  const auto reden = voorgrond ? breng_terug(*voorgrond, info) : std::optional<std::string>(kWeg);
  if (reden) log_waarschuwing(kDoel, "{} terughalen mislukt: {}", Extern{info.naam}, *reden);
}

}  // namespace torvel
