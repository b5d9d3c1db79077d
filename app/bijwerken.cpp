/*
 * Looks for, downloads and installs new versions of the program, and reports the outcome on the
 * next start. A periodic loop and two request handlers reach the check through
 * `zoek_update_veilig` or `werk_bij_uit`. Both take a `BezigSlot` on `Werk`, so at most one check
 * or update runs at a time. `Werk` holds the found update and the downloaded package under
 * separate mutexes, while the shared `Toestand` carries the stage, percentage and error that are
 * shown. An update runs in order: find with `zoek_update`, fetch with `haal_op`, record `onderweg`
 * in the preferences, then install on a blocking task. `neem_bijwerk_aankomst` and
 * `bijwerk_aankomst_bericht` compare versions at the next start.
 */
#include "app/bijwerken.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "app/logboek.h"
#include "config/context.h"
#include "config/identiteit.h"
#include "kern/reken.h"
#include "kern/tekst.h"

// g++ 12 inlines the start of one coroutine into another and then takes Asio's aligned frame
// allocation and its matching release for a mismatch; they do match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace torvel {
namespace {

// Relaxed ordering only for the `laatst_gezocht` timestamp, which orders no other data.
constexpr auto kLos = std::memory_order_relaxed;

// Holds `Werk::bezig` for one check or update. Released when it goes out of scope, which includes
// a task that is dropped while it waits.
class BezigSlot {
 public:
  explicit BezigSlot(Werk& werk) : werk_(werk) {
    bool vrij = false;
    // Takes the flag only when it was false, so a second caller sees `genomen()` false.
    genomen_ = werk_.bezig.compare_exchange_strong(vrij, true);
  }
  ~BezigSlot() {
    // Releases only a flag this slot took, so a refused attempt never clears the hold of the one
    // that is running.
    if (genomen_) werk_.bezig.store(false);
  }
  BezigSlot(const BezigSlot&) = delete;
  BezigSlot& operator=(const BezigSlot&) = delete;

  bool genomen() const { return genomen_; }

 private:
  Werk& werk_;
  bool genomen_ = false;
};

std::string zin(std::string_view z) { return std::string(z); }

// A refusal becomes an error result carrying its sentence, and no refusal becomes a JSON null.
Uitkomst<nlohmann::json> als_antwoord(Afwijzing afwijzing) {
  if (afwijzing) return Fout{std::move(*afwijzing)};
  return nlohmann::json(nullptr);
}

// The set-up registers the shared state before anything here runs; without it the program cannot
// show an update, so it does not start one.
std::shared_ptr<Gedeeld> zoek_gedeeld(schil::App& app) {
  auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) log_fout(kDoelBijwerken, "bijwerken: de gedeelde toestand ontbreekt");
  return gedeeld;
}

// Rethrows to read the message of a `std::exception`, and falls back to a fixed text for anything
// else.
std::string uitleg(std::exception_ptr fout) {
  try {
    std::rethrow_exception(std::move(fout));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "onbekende fout";
  }
}

// The updater for one check: the surroundings' settings with our before-exit hook. The hook holds
// the App weakly: the Update that carries it is kept in Werk, which the App owns.
bijwerker::Opzet opzet_voor(const std::shared_ptr<schil::App>& app, const Werk& werk) {
  bijwerker::Opzet opzet = werk.omgeving().opzet;
  opzet.voor_afsluiten = [zwak = std::weak_ptr<schil::App>(app)] {
    if (const auto a = zwak.lock()) voor_afsluiten(*a);
  };
  return opzet;
}

// Notes that are absent or only whitespace both count as none.
std::optional<std::string> getrimde_notities(const bijwerker::Update& update) {
  if (!update.notities()) return std::nullopt;
  const std::string_view getrimd = trim(*update.notities());
  if (getrimd.empty()) return std::nullopt;
  return std::string(getrimd);
}

// Downloads and verifies the found version into `binnen`, with the progress shown.
schil::Taak<Afwijzing> haal_op(std::shared_ptr<schil::App> app, std::shared_ptr<Werk> werk,
                               std::shared_ptr<Gedeeld> gedeeld, bijwerker::Update update) {
  // Resets the percentage and clears any earlier error before the download starts.
  gedeeld->schrijf([](Toestand& t, Tijd) {
    t.bijwerken.stand = BijwerkFase::ophalen;
    t.bijwerken.procent = 0;
    t.bijwerken.fout.reset();
  });
  // Named, not written inside the co_await: see the g++ 12 rule in taak.h.
  auto download = [update, gedeeld] {
    DownloadVoortgang voortgang;
    // Captures by reference, which holds because the callback only runs during `update.haal_op`
    // inside the same lambda.
    const bijwerker::PerStuk per_stuk = [&voortgang, &gedeeld](std::size_t lengte,
                                                               std::optional<std::uint64_t> totaal) {
      if (const auto procent = voortgang.stuk(lengte, totaal)) {
        gedeeld->schrijf([p = *procent](Toestand& t, Tijd) { t.bijwerken.procent = p; });
      }
    };
    return update.haal_op(per_stuk);
  };
  auto pakket = co_await app->taken().blokkerend(std::move(download));
  if (!pakket) {
    const bijwerker::Fout& fout = pakket.fout();
    log_waarschuwing(kDoelBijwerken, "bijwerken: versie {} ophalen mislukte: {}", update.versie(), Extern{fout.tekst});
    // Dropped, so that the next attempt asks again what is on offer.
    werk->zet_gevonden(std::nullopt);
    // The user-facing sentence depends only on the kind of failure. The raw error text goes to the
    // log.
    std::string reden = zin(bijwerker::zin_voor_gebruiker(fout.soort));
    gedeeld->schrijf([&reden](Toestand& t, Tijd) {
      t.bijwerken.stand = BijwerkFase::beschikbaar;
      t.bijwerken.procent.reset();
      t.bijwerken.fout = reden;
    });
    co_return reden;
  }
  log_info(kDoelBijwerken, "bijwerken: versie {} is opgehaald en de handtekening klopt", update.versie());
  // The package is stored with its version, which later decides whether a download can be skipped.
  werk->zet_binnen(Pakket{update.versie(), std::move(pakket).waarde()});
  gedeeld->schrijf([](Toestand& t, Tijd) {
    t.bijwerken.stand = BijwerkFase::klaar;
    t.bijwerken.procent.reset();
  });
  co_return std::nullopt;
}

schil::Taak<Afwijzing> werk_bij_uit(std::shared_ptr<schil::App> app) {
  const auto werk = app->zoek<Werk>();
  // The checks run in this order: can update here, shared state present, no blocking round or
  // vault, then the busy slot.
  if (!werk || !werk->kan_bijwerken()) co_return zin(kBijwerkenKanHierNiet);
  const auto gedeeld = zoek_gedeeld(*app);
  if (!gedeeld) co_return zin(kBijwerkenLuktNiet);

  const auto blokkade = gedeeld->lees([](const Toestand& t, Tijd nu) { return stop_blokkade(t, nu); });
  if (const auto vast = bijwerk_blokkade_tekst(blokkade)) co_return zin(*vast);

  BezigSlot slot(*werk);
  if (!slot.genomen()) co_return zin(kAlAanHetBijwerken);

  // Searches only when no package is held. With a package, the update found earlier is used as it
  // is.
  if (!werk->binnen_versie()) {
    Afwijzing gezocht = co_await zoek_update(app, werk, true);
    if (gezocht) co_return gezocht;
  }
  const std::optional<bijwerker::Update> update = werk->gevonden();
  if (!update) co_return zin(kNieuwsteVersieAl);
  const std::string versie = update->versie();

  // A package of the same version is reused. A different version, or none, is downloaded first.
  if (werk->binnen_versie() != versie) {
    Afwijzing opgehaald = co_await haal_op(app, werk, gedeeld, *update);
    if (opgehaald) co_return opgehaald;
  }

  // A missing main window or a failed query counts as hidden.
  const auto zichtbaar = app->vensters().is_zichtbaar("hoofd");
  const bool toon = zichtbaar && zichtbaar.waarde();

  // The download took a while: a round lit meanwhile keeps the package for later.
  const auto alsnog_vast = gedeeld->schrijf([&](Toestand& t, Tijd nu) -> std::optional<std::string_view> {
    if (const auto vast = bijwerk_blokkade_tekst(stop_blokkade(t, nu))) return vast;
    t.voorkeuren.onderweg = Onderweg{versie, toon};
    t.bijwerken.stand = BijwerkFase::installeren;
    t.bijwerken.fout.reset();
    return std::nullopt;
  });
  // The downloaded package stays in `Werk`, so a later attempt installs it without downloading
  // again.
  if (alsnog_vast) co_return tekst("{}. De nieuwe versie staat klaar.", *alsnog_vast);

  // Taking the package empties `Werk`, so exactly one caller installs it.
  std::optional<Pakket> pakket = werk->neem_binnen();
  if (!pakket) {
    bijwerken_mislukt(*gedeeld, BijwerkFase::beschikbaar);
    co_return zin(kBijwerkenLuktNiet);
  }

  log_info(kDoelBijwerken, "bijwerken: versie {} wordt geïnstalleerd, daarna herstart Torvel", pakket->versie);
  // The update copy and the moved package live in the lambda for as long as the blocking job runs.
  auto installeer = [app, nieuw = *update, pakket = std::move(*pakket)]() mutable {
    return installeer_update(*app, nieuw, std::move(pakket));
  };
  // When the job throws, the package is lost and the stage goes back to available. When it returns
  // an error, the package is put back and the stage is ready.
  BijwerkFase terug = BijwerkFase::beschikbaar;
  try {
    std::optional<InstallatieFout> fout = co_await app->taken().blokkerend(std::move(installeer));
    // The installer took over, or the shell restarts the program: the process is ending.
    if (!fout) co_return std::nullopt;
    log_fout(kDoelBijwerken, "bijwerken: installeren mislukte: {}", Extern{fout->tekst});
    werk->zet_binnen(std::move(fout->pakket));
    terug = BijwerkFase::klaar;
  } catch (...) {
    // The package went down with the job.
    log_fout(kDoelBijwerken, "bijwerken: installeren brak af: {}", Extern{uitleg(std::current_exception())});
  }
  bijwerken_mislukt(*gedeeld, terug);
  co_return zin(kBijwerkenLuktNiet);
}

}  // namespace

// `vrij` has no text, so it means nothing blocks.
std::optional<std::string_view> bijwerk_blokkade_tekst(StopBlokkade blokkade) {
  switch (blokkade) {
    case StopBlokkade::ronde: return "Bijwerken kan na je ronde";
    case StopBlokkade::kluis: return "Bijwerken kan als de kluis open is";
    case StopBlokkade::vrij: break;
  }
  return std::nullopt;
}

bool moet_zoeken(std::int64_t laatst_gezocht, std::int64_t nu) {
  // Searches when no search was recorded (0), when the record lies in the future, for example
  // after the clock was set back, or when the difference from `min_sat` reaches `kZoekAfstand`.
  return laatst_gezocht == 0 || laatst_gezocht > nu || min_sat(nu, laatst_gezocht) >= kZoekAfstand;
}

BijwerkOmgeving bijwerk_omgeving(std::vector<std::string> argumenten) {
  BijwerkOmgeving omgeving;
  // The public key defaults to empty and signed versions are required unless the settings say
  // otherwise.
  const nlohmann::ordered_json instellingen = bijwerk_instellingen();
  omgeving.opzet.instellingen.pubkey = instellingen.value("pubkey", std::string());
  omgeving.opzet.instellingen.vereis_getekende_versie = instellingen.value("requireSignedVersion", true);
  omgeving.opzet.huidige_versie = std::string(kVersie);
  omgeving.opzet.argumenten = std::move(argumenten);
  omgeving.opzet.adressen = update_adressen();
  // Wall-clock milliseconds since the epoch, the same unit as `laatst_gezocht` and `Tijd` in the
  // checks.
  omgeving.wandklok = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  omgeving.slaap = [](std::chrono::milliseconds duur) { return schil::slaap(duur); };
  return omgeving;
}

Werk::Werk(BijwerkOmgeving omgeving) : omgeving_(std::move(omgeving)) {}

std::optional<bijwerker::Update> Werk::gevonden() const {
  std::lock_guard slot(gevonden_mutex_);
  return gevonden_;
}

void Werk::zet_gevonden(std::optional<bijwerker::Update> update) {
  std::lock_guard slot(gevonden_mutex_);
  gevonden_ = std::move(update);
}

std::optional<std::string> Werk::binnen_versie() const {
  std::lock_guard slot(binnen_mutex_);
  if (!binnen_) return std::nullopt;
  return binnen_->versie;
}

void Werk::zet_binnen(std::optional<Pakket> pakket) {
  std::lock_guard slot(binnen_mutex_);
  binnen_ = std::move(pakket);
}

std::optional<Pakket> Werk::neem_binnen() {
  std::lock_guard slot(binnen_mutex_);
  // Leaves `binnen_` empty, so a second call gets nothing.
  return std::exchange(binnen_, std::nullopt);
}

// Keeps the package only when it matches the found version, otherwise drops it. It returns whether
// a matching package is ready.
bool Werk::houd_binnen_voor(std::string_view versie) {
  std::lock_guard slot(binnen_mutex_);
  if (binnen_ && binnen_->versie == versie) return true;
  binnen_.reset();
  return false;
}

schil::Taak<Afwijzing> zoek_update_veilig(std::shared_ptr<schil::App> app, bool handmatig) {
  const auto werk = app->zoek<Werk>();
  if (!werk || !werk->kan_bijwerken()) co_return zin(kBijwerkenKanHierNiet);
  BezigSlot slot(*werk);
  if (!slot.genomen()) co_return zin(kAlAanHetBijwerken);
  co_return co_await zoek_update(app, werk, handmatig);
}

schil::Taak<Afwijzing> zoek_update(std::shared_ptr<schil::App> app, std::shared_ptr<Werk> werk, bool handmatig) {
  const auto gedeeld = zoek_gedeeld(*app);
  if (!gedeeld) co_return zin(kBijwerkenLuktNiet);
  const BijwerkOmgeving& omgeving = werk->omgeving();
  // Recorded before the check, so a check that fails or hangs still counts for `moet_zoeken`.
  werk->laatst_gezocht.store(omgeving.wandklok(), kLos);

  // A check by hand shows that it looks, unless there is more to show already.
  const BijwerkFase ervoor = gedeeld->schrijf([handmatig](Toestand& t, Tijd) {
    BijwerkStand& w = t.bijwerken;
    const BijwerkFase oud = w.stand;
    if (handmatig) {
      w.fout.reset();
      // Only an unknown or up-to-date stage turns into searching. Available or ready stays
      // visible.
      if (oud == BijwerkFase::onbekend || oud == BijwerkFase::bij) w.stand = BijwerkFase::zoekt;
    }
    return oud;
  });

  // The updater is built and queried inside the blocking job, so its setup and network work stay
  // off the task thread.
  auto zoek = [opzet = opzet_voor(app, *werk)]() -> bijwerker::Resultaat<std::optional<bijwerker::Update>> {
    auto bijwerker = bijwerker::Bijwerker::bouw(opzet);
    if (!bijwerker) return bijwerker.fout();
    return bijwerker.waarde().zoek();
  };
  auto gevonden = co_await app->taken().blokkerend(std::move(zoek));

  if (!gevonden) {
    log_info(kDoelBijwerken, "bijwerken: kijken of er een nieuwe versie is lukte niet: {}",
             Extern{gevonden.fout().tekst});
    // Moves the recorded time by `kTerugNaFout` through `min_sat`, so the periodic loop judges the
    // next attempt from that adjusted time.
    werk->laatst_gezocht.store(min_sat(omgeving.wandklok(), kTerugNaFout), kLos);
    gedeeld->schrijf([ervoor, handmatig](Toestand& t, Tijd) {
      // Restores the earlier stage only if nothing changed it since searching was set.
      if (t.bijwerken.stand == BijwerkFase::zoekt) t.bijwerken.stand = ervoor;
      if (handmatig) t.bijwerken.fout = zin(kGeenVerbinding);
    });
    co_return zin(kGeenVerbinding);
  }

  // No newer version: both the found update and any package are dropped, and the stage becomes up
  // to date with the check time.
  if (!gevonden.waarde()) {
    werk->zet_gevonden(std::nullopt);
    werk->zet_binnen(std::nullopt);
    gedeeld->schrijf([](Toestand& t, Tijd nu) {
      t.bijwerken = BijwerkStand{.gekeken = nu, .stand = BijwerkFase::bij};
    });
    co_return std::nullopt;
  }

  bijwerker::Update update = std::move(*gevonden.waarde());
  update.zet_download_tijdslimiet(bijwerker::kDownloadTijdslimiet);
  const std::string versie = update.versie();
  // Checked before the new update replaces the old one. A package for this version gives the ready
  // stage at once.
  const bool al_binnen = werk->houd_binnen_voor(versie);
  std::optional<std::string> notities = getrimde_notities(update);
  werk->zet_gevonden(std::move(update));
  const bool nieuw_aangekondigd = gedeeld->schrijf([&](Toestand& t, Tijd nu) {
    // True only when the version differs from the one shown before, so each version is logged
    // once.
    const bool nieuw = t.bijwerken.versie != versie;
    t.bijwerken = BijwerkStand{.gekeken = nu,
                               .versie = versie,
                               .nieuw = std::move(notities),
                               .stand = al_binnen ? BijwerkFase::klaar : BijwerkFase::beschikbaar};
    return nieuw;
  });
  if (nieuw_aangekondigd) {
    log_info(kDoelBijwerken, "bijwerken: versie {} staat klaar (hier draait {})", versie,
             omgeving.opzet.huidige_versie);
  }
  co_return std::nullopt;
}

schil::Taak<Uitkomst<nlohmann::json>> zoek_bijwerking(std::shared_ptr<schil::App> app, nlohmann::json) {
  co_return als_antwoord(co_await zoek_update_veilig(std::move(app), true));
}

schil::Taak<Uitkomst<nlohmann::json>> werk_bij(std::shared_ptr<schil::App> app, nlohmann::json) {
  co_return als_antwoord(co_await werk_bij_uit(std::move(app)));
}

// Holds `Werk` strongly, which keeps `omgeving` valid, but the App weakly. Each round locks the
// App and ends once it is gone.
schil::Taak<void> zoek_bijwerking_periodiek(std::weak_ptr<schil::App> zwak) {
  std::shared_ptr<Werk> werk;
  if (const auto app = zwak.lock()) werk = app->zoek<Werk>();
  if (!werk) co_return;
  const BijwerkOmgeving& omgeving = werk->omgeving();
  co_await omgeving.slaap(kEersteBlik);
  for (;;) {
    if (moet_zoeken(werk->laatst_gezocht.load(kLos), omgeving.wandklok())) {
      const auto app = zwak.lock();
      if (!app) co_return;
      // A refusal (busy) or a failed check changes nothing here; the next look decides again.
      try {
        (void)co_await zoek_update_veilig(app, false);
      } catch (...) {
        log_fout(kDoelBijwerken, "bijwerken: kijken brak af: {}", Extern{uitleg(std::current_exception())});
      }
    }
    co_await omgeving.slaap(kTussenBlikken);
  }
}

void voor_afsluiten(schil::App& app) {
  log_info(kDoelBijwerken, "bijwerken: het installatieprogramma neemt het over en start Torvel daarna opnieuw");
  const auto werk = app.zoek<Werk>();
  if (!werk) return;
  // The flag tells `installeer_update` that the shell has already cleaned up, even if the
  // installer then fails.
  werk->installateur_nam_over.exchange(true);
  if (werk->omgeving().zeg_waakhond_stop) werk->omgeving().zeg_waakhond_stop();
  if (werk->omgeving().opruimen) werk->omgeving().opruimen();
}

std::optional<InstallatieFout> installeer_update(schil::App& app, const bijwerker::Update& update, Pakket pakket) {
  // Success restarts the loop. Failure after the before-exit hook restarts as well. Any other
  // failure returns the package, so the caller can keep it.
  const std::optional<bijwerker::Fout> fout = update.installeer(pakket.inhoud);
  if (!fout) {
    app.lus().herstart();
    return std::nullopt;
  }
  // After the before-exit hook the shell has cleaned up: the program cannot go on as it was.
  const auto werk = app.zoek<Werk>();
  if (werk && werk->installateur_nam_over.load()) {
    log_fout(kDoelBijwerken, "bijwerken: het installatieprogramma wilde niet starten ({}); Torvel start opnieuw",
             Extern{fout->tekst});
    app.lus().herstart();
    return std::nullopt;
  }
  return InstallatieFout{fout->tekst, std::move(pakket)};
}

void bijwerken_mislukt(Gedeeld& gedeeld, BijwerkFase stand) {
  gedeeld.schrijf([stand](Toestand& t, Tijd) {
    // Clears `onderweg`, so the next start does not report a failed update for this attempt.
    t.voorkeuren.onderweg.reset();
    t.bijwerken.stand = stand;
    t.bijwerken.fout = zin(kBijwerkenLuktNiet);
  });
}

bool start_bijwerken(const std::shared_ptr<schil::App>& app, BijwerkOmgeving omgeving) {
  auto werk = std::make_shared<Werk>(std::move(omgeving));
  // Read before the move, because `werk` is empty afterwards. The periodic check starts only when
  // updating is possible and registration succeeded.
  const bool kan = werk->kan_bijwerken();
  if (!app->beheer(std::move(werk))) return false;
  if (kan) app->taken().start("zoek_bijwerking_periodiek", zoek_bijwerking_periodiek(app));
  return true;
}

std::optional<std::uint8_t> DownloadVoortgang::stuk(std::uint64_t lengte, std::optional<std::uint64_t> totaal) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Adds saturating at the maximum instead of wrapping.
  ontvangen_ = lengte > kMax - ontvangen_ ? kMax : ontvangen_ + lengte;
  if (!totaal || *totaal == 0) return std::nullopt;
  // A chunk is published only at 5 or more points past the last one, or on first reaching 100.
  // With 1000 bytes in total and 0 published, 40 bytes give 4 (nothing), another 20 give 6
  // (published), and the next threshold is 11. With 97 published, reaching 100 still publishes
  // although 100 < 102.
  const std::uint64_t maal_honderd = ontvangen_ > kMax / 100 ? kMax : ontvangen_ * 100;
  const auto procent = static_cast<std::uint8_t>(std::min<std::uint64_t>(maal_honderd / *totaal, 100));
  const unsigned drempel = std::min(gepubliceerd_ + 5u, 255u);
  if (procent >= drempel || (procent == 100 && gepubliceerd_ != 100)) {
    gepubliceerd_ = procent;
    return procent;
  }
  return std::nullopt;
}

BijwerkAankomst neem_bijwerk_aankomst(Voorkeuren& voorkeuren, std::string_view versie, bool verborgen) {
  BijwerkAankomst aankomst;
  // Stores the running version and keeps the previous one. An empty previous version, such as on a
  // first run, never counts as updated.
  aankomst.vorige_versie = std::exchange(voorkeuren.versie, std::string(versie));
  aankomst.bijgewerkt = !aankomst.vorige_versie.empty() && aankomst.vorige_versie != versie;
  const std::optional<Onderweg> onderweg = std::exchange(voorkeuren.onderweg, std::nullopt);
  // An update in progress that did not change the version counts as failed. For example, with
  // 1.0.0 stored and running and 1.1.0 in progress, `mislukt_naar` is 1.1.0. Running 1.1.0 instead
  // counts as updated.
  if (onderweg && !aankomst.bijgewerkt) aankomst.mislukt_naar = onderweg->versie;
  aankomst.toon_hoofdvenster = onderweg && onderweg->toon && verborgen;
  return aankomst;
}

std::optional<BijwerkBericht> bijwerk_aankomst_bericht(const BijwerkAankomst& aankomst, std::string_view versie,
                                                       std::string_view downloadplek) {
  // Success wins over failure. With neither, there is no message.
  if (aankomst.bijgewerkt) {
    log_info(kDoelBijwerken, "bijgewerkt van versie {} naar {}", Extern{aankomst.vorige_versie}, versie);
    return BijwerkBericht{tekst("Torvel is bijgewerkt naar versie {}.", versie), Stijl::succes};
  }
  if (aankomst.mislukt_naar) {
    log_waarschuwing(kDoelBijwerken, "bijwerken naar versie {} is niet gelukt: hier draait nog {}",
                     Extern{*aankomst.mislukt_naar}, versie);
    return BijwerkBericht{tekst("Bijwerken naar versie {} lukte niet. Probeer het later nog eens, of haal hem op {}.",
                                *aankomst.mislukt_naar, downloadplek),
                          Stijl::waarschuwing};
  }
  return std::nullopt;
}

}  // namespace torvel
