// Reading the address bar, giving it the focus, checking typed text, and the keys.

#include <algorithm>
#include <array>

#include "kern/tekst.h"
#include "kern/unicode.h"
#include "platform/windows/uia.h"
#include "platform/windows/uia_log.h"
#include "platform/windows/venster.h"

namespace torvel::windows {
namespace {

constexpr std::uint32_t kFocusStap = 8;
constexpr std::uint32_t kTypStap = 15;
constexpr std::uint32_t kBevestig = 70;
constexpr std::uint64_t kFocusWacht = 300;
constexpr std::uint16_t kCtrl = 0x11;
constexpr std::uint16_t kToetsL = 0x4C;
constexpr std::uint16_t kDelete = 0x2E;
constexpr std::array<std::uint16_t, 5> kWijzigtoetsen{0x10, 0x11, 0x12, 0x5B, 0x5C};

InvoerGebeurtenis toets(Invoer& invoer, std::uint16_t vk, bool los) {
  return InvoerGebeurtenis{InvoerGebeurtenis::Soort::toets, vk, invoer.scancode(vk), los, false};
}

}  // namespace

bool met_invoer(const BalkUitslag& uitslag) {
  const auto* gelezen = std::get_if<BalkLezing>(&uitslag);
  return gelezen != nullptr && gelezen->invoer;
}

BalkUitslag lees_adresbalk(UiaElement& balk) {
  auto vers = balk.ververs(CacheVerzoek::waarde);
  if (!vers.ok() || !vers.waarde) return LeesFout{vers.druk(), vers.code};
  auto waarde = vers.waarde->waarde();
  if (!waarde) return LeesFout{vers.druk(), kUiaNietBeschikbaar};
  return BalkLezing{van_utf16(*waarde), vers.waarde->heeft_focus().value_or(false)};
}

int vraag_invoer(UiaElement& balk) {
  const auto uitslag = balk.zet_focus();
  if (uitslag.ok()) return 2;
  uia_debug("de adresbalk nam de invoer niet aan: {:#x}", static_cast<std::uint32_t>(uitslag.code));
  return uitslag.druk() ? 0 : 1;
}

bool wacht_op_invoer(const Systeem& systeem, std::uint64_t duur, UiaElement& balk) {
  Monotoon& klok = *systeem.monotoon;
  const std::uint64_t termijn = klok.ms() + duur;
  for (;;) {
    if (met_invoer(lees_adresbalk(balk))) return true;
    if (klok.ms() >= termijn) return false;
    klok.slaap(kFocusStap);
  }
}

InvoerUitkomst zorg_voor_invoer(const Systeem& systeem, UiaElement& balk, Hwnd browser, std::uint64_t termijn,
                                bool herhaling, bool mag_weg) {
  Monotoon& klok = *systeem.monotoon;
  const BalkUitslag eerst = lees_adresbalk(balk);
  if (const auto* fout = std::get_if<LeesFout>(&eerst)) {
    if (fout->druk) return Probleem{kReageertNiet};
    if (mag_weg) return Weg{kBalkWeg};
    return Probleem{kBalkWeg};
  }
  if (met_invoer(eerst)) return Klaar{};
  const int v = vraag_invoer(balk);
  if (mag_weg && v == 1 && !herhaling) return Weg{kBalkWeg};
  const std::uint64_t grens = std::min(termijn, klok.ms() + kFocusWacht);
  for (;;) {
    if (met_invoer(lees_adresbalk(balk))) return Klaar{};
    if (klok.ms() >= grens) break;
    klok.slaap(kFocusStap);
  }
  if (mag_weg && v == 2 && klok.ms() < termijn && vraag_invoer(balk) == 1) return Weg{kBalkWeg};
  if (klok.ms() >= termijn) return Probleem{kTeTraag};
  if (staat_vooraan(*systeem.vensters, browser)) {
    auto toetsen = laat_toetsen_los(*systeem.invoer);
    const auto chord = ctrl_toets(*systeem.invoer, kToetsL);
    toetsen.insert(toetsen.end(), chord.begin(), chord.end());
    stuur_invoer(*systeem.invoer, toetsen);
    const std::uint64_t nu = klok.ms();
    const std::uint64_t tot = std::min(termijn, nu + kFocusWacht);
    if (wacht_op_invoer(systeem, tot > nu ? tot - nu : 0, balk)) return Klaar{};
  }
  return Probleem{kGeenInvoer};
}

std::optional<std::string> controleer_invoer(const Systeem& systeem, UiaElement& balk, Hwnd browser) {
  if (!staat_vooraan(*systeem.vensters, browser)) return kNietVooraan;
  if (!met_invoer(lees_adresbalk(balk))) return kInvoerKwijt;
  return std::nullopt;
}

bool wacht_op_getypt_adres(const Systeem& systeem, UiaElement& balk, Hwnd browser, std::string_view verwacht,
                           std::uint64_t eerste_termijn, std::uint64_t laatste_termijn) {
  Monotoon& klok = *systeem.monotoon;
  std::uint64_t grens = std::min(eerste_termijn, laatste_termijn);
  bool eensGelijk = false;
  bool aanvullingWeg = false;
  bool eensLeeg = false;
  for (;;) {
    bool opnieuw = true;
    while (opnieuw) {
      opnieuw = false;
      const BalkUitslag uitslag = lees_adresbalk(balk);
      const auto* gelezen = std::get_if<BalkLezing>(&uitslag);
      if (gelezen == nullptr) break;
      const std::string_view t = trim(gelezen->tekst);
      if (!gelezen->invoer && t.empty()) {
        if (eensLeeg) return false;
        eensLeeg = true;
      } else {
        eensLeeg = false;
      }
      if (t == verwacht) {
        if (eensGelijk || aanvullingWeg) return true;
        klok.slaap(kBevestig);
        eensGelijk = true;
        opnieuw = true;
        continue;
      }
      eensGelijk = false;
      if (gelezen->invoer && !aanvullingWeg && t.size() > verwacht.size() && t.substr(0, verwacht.size()) == verwacht &&
          !controleer_invoer(systeem, balk, browser)) {
        uia_debug("de browser vulde het adres aan; aanvulling gewist");
        stuur_invoer(*systeem.invoer, druk_toets(*systeem.invoer, kDelete));
        aanvullingWeg = true;
        grens = laatste_termijn;
      }
    }
    if (klok.ms() >= grens) return false;
    klok.slaap(kTypStap);
  }
}

std::vector<InvoerGebeurtenis> laat_toetsen_los(Invoer& invoer) {
  std::vector<InvoerGebeurtenis> los;
  for (const std::uint16_t vk : kWijzigtoetsen) {
    if (invoer.ingedrukt(vk)) los.push_back(toets(invoer, vk, true));
  }
  return los;
}

std::vector<InvoerGebeurtenis> ctrl_toets(Invoer& invoer, std::uint16_t vk) {
  return {toets(invoer, kCtrl, false), toets(invoer, vk, false), toets(invoer, vk, true), toets(invoer, kCtrl, true)};
}

std::vector<InvoerGebeurtenis> druk_toets(Invoer& invoer, std::uint16_t vk) {
  return {toets(invoer, vk, false), toets(invoer, vk, true)};
}

bool stuur_invoer(Invoer& invoer, const std::vector<InvoerGebeurtenis>& gebeurtenissen) {
  if (gebeurtenissen.empty()) return true;
  return invoer.stuur(gebeurtenissen) == gebeurtenissen.size();
}

std::chrono::milliseconds typtijd(std::string_view tekst) {
  return std::chrono::milliseconds(std::min<std::size_t>(aantal_scalars(tekst) * 10, 4000));
}

std::uint64_t vroegste_termijn(const Systeem& systeem, std::uint64_t termijn, std::uint64_t ms) {
  return std::min(termijn, systeem.monotoon->ms() + ms);
}

bool volledig_scherm(Vensterlijst& vensters, Hwnd venster) {
  const auto rechthoek = vensters.rechthoek(venster);
  const auto scherm = vensters.monitor(venster);
  if (!rechthoek || !scherm) return false;
  const std::uint32_t stijl = vensters.stijl(venster);
  const bool leeg = scherm->rechts <= scherm->links || scherm->onder <= scherm->boven;
  const bool dekt = rechthoek->links <= scherm->links && rechthoek->boven <= scherm->boven &&
                    rechthoek->rechts >= scherm->rechts && rechthoek->onder >= scherm->onder;
  if (leeg || !dekt) return false;
  if ((stijl & kTitelbalk) == kTitelbalk) return *rechthoek == *scherm;
  return true;
}

}  // namespace torvel::windows
