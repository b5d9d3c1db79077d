#include "app/blokkade/wachter.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "app/blokkade/site_oordeel.h"
#include "app/blokkade/slotadres.h"
#include "app/blokkade/verwijzing.h"
#include "app/draad.h"
#include "app/gedeeld.h"
#include "app/logboek.h"
#include "app/opstarten.h"
#include "app/terughalen.h"
#include "app/vensters.h"
#include "kern/samenvoegen.h"
#include "kern/slot.h"
#include "kern/tekst.h"
#include "platform/windows/adresverzoek.h"
#include "platform/windows/proces.h"
#include "platform/windows/systeem.h"
#include "platform/windows/venster.h"

namespace torvel {
namespace {

constexpr std::string_view kWachterDoel = "torvel_lib::wachter";
constexpr Tijd kOudSchild = 3001;                 // ms after which a shield no window asks for closes
constexpr std::uint64_t kWaarschuwingPauze = 60;  // s before the same warning is logged again

// The taskbars and the desktop belong to the shell's own process.
constexpr std::array<std::string_view, 4> kBureaubladKlassen{"Shell_SecondaryTrayWnd", "Shell_TrayWnd", "Progman",
                                                             "WorkerW"};

// What a pass copies out of the state. The lists are the guard's own copies in its memory.
struct Invoer {
  std::optional<SlotReden> slot;  // none while the lock is open
  bool dicht = false;             // any lock verdict other than open
  bool vangnet = false;
  std::span<const SiteRegel> sites;
  std::span<const std::string> apps;
  std::uint16_t poort = 0;
  std::optional<SchildDoel> doel;  // never a preview
  Tijd nu = 0;
};

// How the site list differs from the guard's prepared rules: which of its rules stay, in order,
// and the rules that follow them. The prepared rules are matched from the front as a subsequence
// of the list, so after an append or a removal only the new rules are copied and prepared; any
// other change still gives the list, preparing more of it.
struct SiteWijziging {
  std::vector<bool> blijft;
  std::vector<std::string> erbij;
};

std::optional<SiteWijziging> site_wijziging(std::span<const SiteRegel> bereid, const std::vector<std::string>& sites) {
  SiteWijziging w;
  w.blijft.resize(bereid.size(), false);
  std::size_t j = 0;
  for (std::size_t i = 0; i < bereid.size(); ++i) {
    if (j < sites.size() && bereid[i].tekst == sites[j]) {
      w.blijft[i] = true;
      ++j;
    }
  }
  if (j == bereid.size() && j == sites.size()) return std::nullopt;
  w.erbij.assign(sites.begin() + static_cast<std::ptrdiff_t>(j), sites.end());
  return w;
}

void pas_toe(std::vector<SiteRegel>& bereid, SiteWijziging wijziging) {
  std::size_t naar = 0;
  for (std::size_t i = 0; i < bereid.size(); ++i) {
    if (!wijziging.blijft[i]) continue;
    if (naar != i) bereid[naar] = std::move(bereid[i]);
    ++naar;
  }
  bereid.resize(naar);
  std::vector<SiteRegel> nieuw = bereid_regels(wijziging.erbij);
  bereid.insert(bereid.end(), std::make_move_iterator(nieuw.begin()), std::make_move_iterator(nieuw.end()));
}

Invoer kopieer(Gedeeld& gedeeld, std::optional<WachterLijsten>& lijsten) {
  // What changed in the lists is found under the lock; its rules are prepared after it is let go.
  std::optional<SiteWijziging> wijziging;
  Invoer in = gedeeld.lees([&lijsten, &wijziging](const Toestand& t, Tijd nu) {
    if (!lijsten || lijsten->wijzigingen != t.wijzigingen) {
      if (!lijsten) lijsten.emplace();
      lijsten->wijzigingen = t.wijzigingen;
      lijsten->apps.clear();
      for (const AppRef& a : t.bureaublad.appsWindows) lijsten->apps.push_back(a.id);
      wijziging = site_wijziging(lijsten->sites, t.bureaublad.sites);
    }
    Invoer in;
    const BindendSlot slot = bindend_slot(t.boek, t.kern.staat, t.kern.zone, nu);
    in.slot = slot_reden_hier(slot.staat(), t.voorkeuren.bereik, nu, t.kern.zone);
    in.dicht = in.slot.has_value();
    in.vangnet = t.kern.staat.config.vangnet;
    in.poort = t.slotPoort;
    if (t.schildDoel && !t.schildDoel->voorbeeld) in.doel = t.schildDoel;
    in.nu = nu;
    return in;
  });
  if (wijziging) pas_toe(lijsten->sites, std::move(*wijziging));
  in.sites = lijsten->sites;
  in.apps = lijsten->apps;
  return in;
}

// Whether the shield in front of `doel` still has its reason.
bool schild_blijft(const Invoer& in, const SchildDoel& doel) {
  const bool sites_dicht = in.dicht && !in.sites.empty();
  switch (doel.soort) {
    case SchildSoort::app:
      return in.dicht;
    case SchildSoort::nietTeBedienen:
      return in.vangnet || sites_dicht;
    case SchildSoort::blijftStaan:
      return doel.vangnet ? in.vangnet : sites_dicht;
  }
  return false;
}

bool is_geblokkeerd(std::span<const std::string> apps, std::string_view exe) {
  return std::any_of(apps.begin(), apps.end(),
                     [exe](const std::string& id) { return gelijk_ascii_zonder_case(id, exe); });
}

// Takes the window off the screen and puts the shield in front; a failed minimise is warned about
// and the shield still shown. `vorig` is the shield that was up: a window that will not go is
// shown the shield again every pass, but noted in the log once.
void schild_ervoor(schil::App& app, const windows::Systeem& systeem, WachterGeheugen& geheugen,
                   const std::optional<SchildDoel>& vorig, const VensterInfo& info, SchildDoel doel) {
  const std::uint64_t nu = systeem.monotoon->ms();
  const bool pas_geweigerd = geheugen.weigerde && geheugen.weigerde->first == info.venster &&
                             (nu - std::min(nu, geheugen.weigerde->second)) / 1000 < kWaarschuwingPauze;
  if (!pas_geweigerd) {
    if (const auto fout = windows::minimaliseer_venster(systeem, info.venster, info.pid)) {
      geheugen.weigerde = std::pair{info.venster, nu};
      waarschuw_eens(geheugen, tekst("{} verbergen mislukt: {}", info.naam, *fout), nu);
    } else {
      geheugen.weigerde.reset();
    }
  }
  if (!vorig || vorig->venster != doel.venster || vorig->soort != doel.soort) {
    log_info(kWachterDoel, "{} staat op slot; het schild staat ervoor", Extern{doel.naam});
  }
  toon_schildvenster(app, std::move(doel));
}

// Sends the browser to the lock page, at most every 1.5 s; one that keeps showing the site goes
// behind the shield.
void verwijs(schil::App& app, const windows::Systeem& systeem, WachterGeheugen& geheugen,
             windows::UiaVerzoeker& verzoeker, const Invoer& in, const VensterInfo& info,
             const SiteOordeel& oordeel) {
  windows::Monotoon& klok = *systeem.monotoon;
  switch (volgende_verwijzing(geheugen.laatste, info.pid, klok.ms())) {
    case VerwijsStap::wacht:
      return;
    case VerwijsStap::schild:
      waarschuw_eens(geheugen,
                     tekst("{} laat {} staan terwijl die dicht hoort; de browser gaat van het scherm", info.naam,
                           oordeel.naam),
                     klok.ms());
      schild_ervoor(app, systeem, geheugen, in.doel, info,
                    SchildDoel{oordeel.naam, info, in.nu, oordeel.vangnet, false, SchildSoort::blijftStaan});
      return;
    case VerwijsStap::verwijs:
      break;
  }
  const auto fout = verleg_adres(verzoeker, klok, info, slot_adres(in.poort, oordeel, slotgeheim().value_or("")));
  // Also a refused redirect waits its turn: the next try of this browser comes 1.5 s later.
  if (geheugen.laatste) geheugen.laatste->tijd = klok.ms();
  if (fout) waarschuw_eens(geheugen, tekst("{} naar de slotpagina sturen mislukt: {}", info.naam, *fout), klok.ms());
}

void vergeet_verwijzing(WachterGeheugen& geheugen, std::uint32_t pid) {
  if (geheugen.laatste && geheugen.laatste->pid == pid) geheugen.laatste.reset();
}

}  // namespace

std::uint64_t monotone_ms() {
  static const auto begin = std::chrono::steady_clock::now();
  const auto verstreken = std::chrono::steady_clock::now() - begin;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(verstreken).count());
}

std::atomic<std::uint64_t>& wachter_levensteken() {
  static std::atomic<std::uint64_t> stempel{0};
  return stempel;
}

std::atomic<std::uint64_t>& wachter_generatie() {
  static std::atomic<std::uint64_t> generatie{0};
  return generatie;
}

void waarschuw_eens(WachterGeheugen& geheugen, std::string_view tekst, std::uint64_t nu) {
  std::erase_if(geheugen.gewaarschuwd,
                [nu](const auto& regel) { return (nu - std::min(nu, regel.second)) / 1000 >= kWaarschuwingPauze; });
  if (geheugen.gewaarschuwd.contains(tekst)) return;
  log_waarschuwing(kWachterDoel, "{}", Extern{tekst});
  geheugen.gewaarschuwd.emplace(std::string(tekst), nu);
}

void wachter_slag(schil::App& app, WachterGeheugen& geheugen) {
  const auto gedeeld = app.zoek<Gedeeld>();
  const auto systeem = app.zoek<windows::Systeem>();
  if (!gedeeld || !systeem || !systeem->vensters || !systeem->processen) return;
  Invoer in = kopieer(*gedeeld, geheugen.lijsten);
  if (in.slot != geheugen.slot) {
    geheugen.laatste.reset();
    geheugen.slot = in.slot;
  }

  if (in.doel && !schild_blijft(in, *in.doel)) {
    haal_terug(app, true);
    in.doel.reset();
  }

  const bool sites_bewaakt = in.vangnet || (in.dicht && !in.sites.empty());
  const bool apps_bewaakt = in.dicht && !in.apps.empty();
  if (!sites_bewaakt && !apps_bewaakt) return;

  windows::Vensterlijst& vensters = *systeem->vensters;
  const windows::Hwnd voor = vensters.voorgrond();
  if (voor == 0) return;
  const windows::Hwnd wortel = windows::wortel_of_zelf(vensters, voor);
  if (vensters.is_geminimaliseerd(wortel)) return;
  auto proces = windows::proces_van_venster(*systeem, wortel);
  if (!proces) return;
  auto& [pid, procesinfo] = *proces;
  if (procesinfo.exe == "explorer.exe") {
    const std::string klasse = windows::vensterklasse(vensters, voor);
    if (std::find(kBureaubladKlassen.begin(), kBureaubladKlassen.end(), klasse) != kBureaubladKlassen.end()) return;
  }
  const windows::BekendeBrowser* browser = windows::bekende_browser(procesinfo.exe);
  const VensterInfo info{procesinfo.exe, procesinfo.naam, voor, pid,
                         browser != nullptr ? static_cast<std::uint8_t>(browser->soort) : std::uint8_t{255}};
  if (pid == systeem->processen->eigen_pid()) return;

  if (apps_bewaakt && is_geblokkeerd(in.apps, info.exe)) {
    schild_ervoor(app, *systeem, geheugen, in.doel, info,
                  SchildDoel{info.naam, info, in.nu, false, false, SchildSoort::app});
    return;
  }

  if (in.doel && in.nu - in.doel->getoondOp >= kOudSchild) haal_terug(app, false);

  if (info.browser == 255 || !sites_bewaakt) return;
  const auto verzoeker = app.zoek<windows::UiaVerzoeker>();
  const windows::AdresLezing lezing = (verzoeker ? *verzoeker : windows::uia_verzoeker())
                                          .adres_van_venster(info.exe, info.venster, info.pid, info.browser);
  if (const auto* adres = std::get_if<windows::Adres>(&lezing)) {
    const SiteUitslag uitslag = site_oordeel(adres->tekst, in.poort, in.vangnet, in.dicht, in.sites);
    if (const auto* oordeel = std::get_if<SiteOordeel>(&uitslag)) {
      verwijs(app, *systeem, geheugen, verzoeker ? *verzoeker : windows::uia_verzoeker(), in, info, *oordeel);
    } else {
      vergeet_verwijzing(geheugen, info.pid);
    }
  } else if (std::holds_alternative<windows::NietTeBedienen>(lezing)) {
    const bool door_sites = in.dicht && !in.sites.empty();
    schild_ervoor(app, *systeem, geheugen, in.doel, info,
                  SchildDoel{info.naam, info, in.nu, !door_sites, false, SchildSoort::nietTeBedienen});
  }
}

void wachter_lus(const std::weak_ptr<schil::App>& zwak, std::uint64_t generatie) {
  WachterGeheugen geheugen;
  for (;;) {
    if (wachter_generatie().load() != generatie) {
      log_info(kWachterDoel, "een oudere wachter maakt plaats voor de nieuwe");
      return;
    }
    wachter_levensteken().store(std::max<std::uint64_t>(1, monotone_ms()));
    std::shared_ptr<windows::Monotoon> klok;
    {
      const auto app = zwak.lock();
      if (!app) return;
      if (const auto systeem = app->zoek<windows::Systeem>()) klok = systeem->monotoon;
      vang_paniek("wachter", [&] { wachter_slag(*app, geheugen); });
    }
    if (klok) {
      klok->slaap(kWachterPauze);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kWachterPauze));
    }
  }
}

void start_wachter(const std::shared_ptr<schil::App>& app) {
  const std::uint64_t eigen = ++wachter_generatie();
  wachter_levensteken().store(std::max<std::uint64_t>(1, monotone_ms()));
  std::error_code fout;
  std::thread draad = start_draad("torvel-wachter", [zwak = std::weak_ptr(app), eigen] { wachter_lus(zwak, eigen); },
                                  fout);
  if (!draad.joinable()) {
    log_fout(kWachterDoel, "de wachter kon niet starten: {}", fout.message());
    return;
  }
  draad.detach();
}

}  // namespace torvel
