#include "app/opstarten.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/bijwerken.h"
#include "app/blad.h"
#include "app/draad.h"
#include "app/hartslag.h"
#include "app/sneltoets.h"
#include "app/vensters.h"
#include "app/blokkade/slotserver.h"
#include "app/blokkade/wachter.h"
#include "app/gedeeld.h"
#include "app/geheim.h"
#include "app/laden.h"
#include "app/logboek.h"
#include "app/opslag.h"
#include "app/publiceer.h"
#include "app/sync/bewaking.h"
#include "app/sync/live.h"
#include "app/sync/net.h"
#include "app/sync/synctaak.h"
#include "app/systeemzone.h"
#include "kern/tekst.h"
#include "torvel/versie.h"

namespace torvel {
namespace {

constexpr std::string_view kOpstartenDoel = "torvel_lib";

std::mutex slotgeheim_mutex;
std::optional<std::string> slotgeheim_waarde;  // guarded by slotgeheim_mutex; set once

// The token loaded from the state file is announced once, which also leaves one sync-now signal
// for the first pass; then the supervised sync task and the live connection start.
void start_sync(const std::shared_ptr<schil::App>& app, bool taken) {
  meld_koppeling(*app);
  if (!taken) return;
  start_bewaakt(app, "de sync", [](std::shared_ptr<schil::App> a) { return sync_taak(std::move(a)); });
  start_bewaakt(app, "de live-verbinding", [](std::shared_ptr<schil::App> a) { return live_verbinding(std::move(a)); });
}

// A notice on a short thread of its own: it waits, then tells every window.
void later_bericht(const std::shared_ptr<schil::App>& app, std::chrono::milliseconds wacht, std::string tekst_,
                   Stijl stijl) {
  std::error_code fout;
  std::thread draad = start_draad(
      "", [app, wacht, tekst_ = std::move(tekst_), stijl] {
        std::this_thread::sleep_for(wacht);
        toon_bericht(*app, tekst_, stijl);
      },
      fout);
  if (draad.joinable()) draad.detach();
}

std::string computernaam() {
  if (const char* naam = std::getenv("COMPUTERNAME")) return naam;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) return host;
  return {};
}

}  // namespace

std::string_view lopende_versie() { return kPakketVersie; }

void zet_slotgeheim(std::string geheim) {
  std::lock_guard slot(slotgeheim_mutex);
  if (!slotgeheim_waarde) slotgeheim_waarde = std::move(geheim);
}

std::optional<std::string> slotgeheim() {
  std::lock_guard slot(slotgeheim_mutex);
  return slotgeheim_waarde;
}

std::optional<std::string> apparaatnaam_uit(std::string_view computernaam) {
  if (!is_geldig_utf8(computernaam)) return std::nullopt;
  const std::string_view naam = kort_af(trim(computernaam), 40);
  if (naam.empty()) return std::nullopt;
  return std::string(naam);
}

namespace {

std::optional<std::string> zet_op(const std::shared_ptr<schil::App>& app, OpstartOpties opties,
                                  const OpstartInstellingen& instellingen) {
  const std::string versie(lopende_versie());
  const OpstartMappen& mappen = instellingen.mappen;
  if (!mappen.data) return "de gegevensmap is niet te vinden";
  (void)maak_map(*mappen.data);  // a failure shows when the log and the state file cannot be written
  if (instellingen.installeer_logboek) {
    const std::filesystem::path log = *mappen.data / "torvel.log";
    installeer_logboek(open_logbestand(log), log);
    installeer_paniek_haak();
  }
  log_info(kOpstartenDoel, "Torvel {} start ({})", versie, "linux");
  const SysteemZone& zone = systeem_zone();
  if (zone.waarschuwing) log_waarschuwing(kOpstartenDoel, "{}", *zone.waarschuwing);

  // The state file.
  auto bescherming = std::make_shared<Bescherming>(mappen.lokaal.value_or(*mappen.data) / "beschermsleutel");
  const Sleutelstand sleutel = bescherming->laad();
  if (!sleutel.tekst.empty()) log_waarschuwing("torvel_lib::opslag", "{}", sleutel.tekst);
  const auto seconden = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch()).count();
  Geladen geladen = laad_opslag(hoofdpad(*mappen.data), reservepad(mappen.logs), *bescherming, seconden);
  for (const auto& regel : geladen.regels) {
    log(regel.fout ? Niveau::fout : Niveau::waarschuwing, "torvel_lib::opslag", "{}", regel.tekst);
  }
  Bestand& bestand = geladen.bestand;
  Voorkeuren& voorkeuren = bestand.voorkeuren;
  if (geladen.bron == Bron::standaard) {
    if (auto naam = apparaatnaam_uit(computernaam())) voorkeuren.apparaatNaam = std::move(*naam);
  }
  if (voorkeuren.slotToken.size() < 32) {
    voorkeuren.slotToken = willekeurige_hex() + willekeurige_hex();
  }

  const BijwerkAankomst aankomst = neem_bijwerk_aankomst(voorkeuren, versie, opties.verborgen);

  // The clock and the shared state.
  app_klok().zet_gekoppeld(bestand.boek.koppeling.has_value());
  app_klok().zet_verschil(bestand.boek.klok);
  Toestand toestand;
  toestand.kern.zone = zone.zone;
  toestand.kern.staat = std::move(bestand.staat);
  toestand.boek = std::move(bestand.boek);
  toestand.bureaublad = std::move(bestand.bureaublad);
  toestand.voorkeuren = std::move(voorkeuren);
  // Without its own key this run cannot open the secrets: they are written back as they were
  // stored, so the main file keeps being saved and loses nothing once the key can be read again.
  toestand.ongeopend = std::move(bestand.ongeopend);
  toestand.opslagPad = hoofdpad(*mappen.data);
  toestand.reservePad = geladen.reserveOnaantastbaar ? std::nullopt : reservepad(mappen.logs);
  toestand.opslagOnaantastbaar = geladen.hoofdOnaantastbaar;
  toestand.reserveNieuwer = geladen.reserveNieuwer;
  app->beheer(bescherming);
  auto gedeeld = std::make_shared<Gedeeld>(std::move(toestand));
  if (!app->beheer(gedeeld)) gedeeld = app->zoek<Gedeeld>();
  verbind_publiceer(*gedeeld, app);
  app->beheer(nieuw_net());

  zet_slotgeheim(gedeeld->lees([](const Toestand& t, Tijd) { return t.voorkeuren.slotToken; }));

  const std::uint16_t poort = start_slotpagina(app);
  log_info(kOpstartenDoel, "slotpagina op poort {}", poort);
  gedeeld->zet_vensterstand([poort](Gedeeld::Vensterstand& v) { v.slotPoort = poort; });

  verbind_vensters(app);
  if (auto blad = bouw_blad(app); !blad) return tekst("het systeemvak is niet te maken: {}", blad.fout().tekst);
  if (auto hoofd = maak_hoofdvenster(*app, !opties.verborgen); !hoofd) {
    return tekst("het hoofdvenster is niet te maken: {}", hoofd.fout().tekst);
  }
  verbind_sneltoets(app);
  zet_sneltoets(*app, gedeeld->lees([](const Toestand& t, Tijd) { return t.voorkeuren.sneltoets; }));

  // The first time step and publish: writes the state file and sends the first snapshot.
  gedeeld->schrijf([](Toestand&, Tijd) {});

  if (instellingen.start_hartslag) {
    start_hartslag(app);  // both log their own failure; the start goes on
    start_wachter(app);
  }
  start_sync(app, instellingen.start_sync);
  start_bijwerken(app, bijwerk_omgeving(instellingen.argumenten));

  if (opties.poging != 0) {
    const auto [blokkade, meldingen] = gedeeld->lees([](const Toestand& t, Tijd nu) {
      return std::pair{stop_blokkade(t, nu), t.voorkeuren.meldingen};
    });
    log_info("torvel_lib::stoppen", "teruggebracht na onverwacht stoppen");
    if (blokkade != StopBlokkade::vrij && meldingen) {
      toon_melding(*app, "Torvel is terug",
                   blokkade == StopBlokkade::ronde ? "Stoppen kan na je ronde." : "Stoppen kan als de kluis open is.");
    }
  }
  if (auto bericht = bijwerk_aankomst_bericht(aankomst, versie, eerste_downloadplek())) {
    later_bericht(app, instellingen.bericht_wacht, std::move(bericht->tekst), bericht->stijl);
  }
  if (geladen.hersteld) {
    later_bericht(app, instellingen.bericht_wacht,
                  "Je gegevensbestand ontbrak of was beschadigd. Torvel heeft alles teruggezet uit de reservekopie.",
                  Stijl::info);
  }
  if (aankomst.toon_hoofdvenster) toon_hoofd_in_draad(app);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> opstarten(const std::shared_ptr<schil::App>& app, OpstartOpties opties,
                                     const OpstartInstellingen& instellingen) {
  // A start that cannot finish ends the program, rather than leaving it running without its
  // heartbeat and state.
  try {
    return zet_op(app, std::move(opties), instellingen);
  } catch (const std::exception& e) {
    return tekst("de start liep vast: {}", e.what());
  } catch (...) {
    return std::string("de start liep vast");
  }
}

}  // namespace torvel
