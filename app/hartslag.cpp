/*
 * Runs the heartbeat on a detached thread that owns one Hartslag and calls slag without end. Each
 * beat takes its clock from the shared state when the app manages one, sleeps by slaapduur, then
 * runs klok and bewaking, each inside its own vang_paniek, so a throw in one phase still lets the
 * next one run.
 */
#include "app/hartslag.h"

#include <exception>
#include <thread>

#include "app/draad.h"
#include "app/gedeeld.h"
#include "app/logboek.h"
#include "app/publiceer.h"
#include "app/vensters.h"
#include "kern/reken.h"

namespace torvel {
namespace {

constexpr std::uint64_t kWachterStil = 20'001;  // ms without a sign of life before a new guard

}  // namespace

// Example: at ...812003 the remainder is 3, so 1002 ms; at -1 the floored remainder is 999, so 6
// ms.
std::chrono::milliseconds slaapduur(Tijd nu) { return std::chrono::milliseconds(1005 - rest_omlaag(nu, 1000)); }

std::optional<std::int64_t> taakbalk_voortgang(const Staat& s, Tijd nu) {
  if (s.phase != Fase::burning || !s.roundStartedAt || !s.roundEndsAt) return std::nullopt;
  const Tijd begin = *s.roundStartedAt;
  const Tijd eind = *s.roundEndsAt;
  // The check eind <= begin also keeps the division below from dividing by zero.
  if (eind <= nu || eind <= begin) return std::nullopt;
  if (nu < begin) return 0;
  // In 128 bits, so no pair of 64-bit times can overflow the differences or the product.
  const __int128 duur = static_cast<__int128>(eind) - begin;
  const __int128 gedaan = std::min(static_cast<__int128>(nu) - begin, duur);
  // Example: a 1,500,000 ms round at 750,000 ms gives 50; since nu < eind, the integer division
  // never reaches 100.
  return static_cast<std::int64_t>(gedaan * 100 / duur);
}

Hartslag::Hartslag(std::shared_ptr<schil::App> app, HartslagOpties opties)
    : app_(std::move(app)), opties_(std::move(opties)) {}

void Hartslag::slag() {
  const auto gedeeld = app_->zoek<Gedeeld>();
  Klok& tijd = gedeeld ? gedeeld->klok() : app_klok();
  vang_paniek("slaap", [&] { opties_.slaap(slaapduur(tijd.nu())); });
  vang_paniek("klok", [this] { klok(); });
  vang_paniek("bewaking", [this] { bewaking(); });
}

void Hartslag::klok() {
  const auto gedeeld = app_->zoek<Gedeeld>();
  if (gedeeld) {
    gedeeld->tijdstap();
    if (gedeeld->klok().neem_sprong()) {
      log_waarschuwing("torvel_lib", "de klok van de computer is versprongen; de dienst wordt gevraagd hoe laat het is");
      wek_sync(*app_);
    }
  }
  toon_zwevende_vlam(*app_);
  voortgang();
}

void Hartslag::voortgang() {
  const auto gedeeld = app_->zoek<Gedeeld>();
  if (!gedeeld) return;
  const auto p = gedeeld->lees([](const Toestand& t, Tijd nu) { return taakbalk_voortgang(t.kern.staat, nu); });
  // Stored also when the window is missing or the call fails: the bar is set again on a change.
  if (laatste_voortgang_.exchange(p.value_or(-1)) == p.value_or(-1)) return;
  auto& vensters = app_->vensters();
  if (!vensters.bestaat(kHoofd)) return;
  const schil::Voortgang voortgang =
      p ? schil::Voortgang{schil::VoortgangStatus::normaal, static_cast<std::uint64_t>(*p)} : schil::Voortgang{};
  (void)vensters.zet_taakbalk_voortgang(kHoofd, voortgang);
}

void Hartslag::bewaking() {
  const std::uint64_t stempel = opties_.levensteken();
  if (stempel != 0) {
    const std::uint64_t nu = opties_.monotoon();
    // A stamp of 0 skips the check, and a stamp ahead of the clock counts as 0 ms silent; at
    // 20,000 ms silent nothing happens, at 20,001 a new guard starts.
    const std::uint64_t stil = nu > stempel ? nu - stempel : 0;
    if (stil >= kWachterStil) {
      log_fout("torvel_lib::wachter", "de wachter gaf geen teken van leven meer; er start een nieuwe");
      opties_.herstart_wachter(app_);
    }
  }
  // No watchdog helper is started, so there is none to look after here.
}

bool start_hartslag(const std::shared_ptr<schil::App>& app, HartslagOpties opties) {
  std::error_code fout;
  // The lambda owns copies of app and the options, so the detached thread keeps the app alive; a
  // failed start shows as a thread that cannot be joined, with the reason in fout.
  std::thread draad = start_draad(
      "torvel-klok",
      [app, opties = std::move(opties)] {
        Hartslag hartslag(app, opties);
        for (;;) hartslag.slag();
      },
      fout);
  if (!draad.joinable()) {
    log_fout("torvel_lib", "de klok kon niet starten: {}", fout.message());
    return false;
  }
  draad.detach();
  return true;
}

}  // namespace torvel
