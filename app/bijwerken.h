#pragma once

// Self-update of the running program: the update bookkeeping `Werk`, the check (by hand and
// periodic), downloading and installing a found version, and what the next start tells the user.
//
// Where things live:
// - What the user sees of an update is `Toestand::bijwerken` (BijwerkStand, app/bijwerklijst.h),
//   changed only through Gedeeld::schrijf, so every change is published as snapshot and tray
//   text. `Werk` is managed state of the App of its own: the release found, the verified package,
//   when the last check began and the busy flag.
// - The network and the installer are the updater's (platform/bijwerker/bijwerker.h). They run on
//   the blocking pool (Taken::blokkerend), never on a runtime thread and never with the state
//   lock held: the state lock is taken only for the short changes of the shown status.
//
// Rules for callers:
// - Register `Werk` once (start_bijwerken does it, with the shared state already registered as
//   managed `Gedeeld`). Everything here finds both through the App.
// - One check or update runs at a time (`Werk::bezig`); a second one is refused at once with
//   "Torvel is al aan het bijwerken.".
// - The tasks hold the App only while they work: the periodic task keeps it weakly between looks,
//   so it never keeps the App alive. The hooks in BijwerkOmgeving must not hold the App strongly
//   either (Werk is owned by the App).
// - No exception leaves the periodic task; the commands leave exceptions they do not expect to
//   the command frame's top-level catch.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bestand.h"
#include "app/gedeeld.h"
#include "kern/uitkomst.h"
#include "platform/bijwerker/bijwerker.h"
#include "platform/schil/app.h"

namespace torvel {

inline constexpr std::string_view kDoelBijwerken = "torvel_lib::bijwerken";

// The sentences the user sees.
inline constexpr std::string_view kBijwerkenKanHierNiet = "Bijwerken kan hier niet.";
inline constexpr std::string_view kAlAanHetBijwerken = "Torvel is al aan het bijwerken.";
inline constexpr std::string_view kGeenVerbinding = "Geen verbinding. Probeer het zo nog eens.";
inline constexpr std::string_view kNieuwsteVersieAl = "Je hebt de nieuwste versie al.";
inline constexpr std::string_view kBijwerkenLuktNiet = "Bijwerken lukte niet. Probeer het later nog eens.";

// Why updating must wait now; none when it may go on. Also what the snapshot shows as `vast`.
std::optional<std::string_view> bijwerk_blokkade_tekst(StopBlokkade blokkade);

// Timing of the periodic check.
inline constexpr std::chrono::milliseconds kEersteBlik{45'000};     // after start
inline constexpr std::chrono::milliseconds kTussenBlikken{600'000};  // from the end of one look
inline constexpr std::int64_t kZoekAfstand = 21'600'000;             // at most one check per 6 h
// A failed check is back-dated by this much, so that the periodic task tries again 30 minutes
// after it began.
inline constexpr std::int64_t kTerugNaFout = 19'800'000;

// Whether the periodic task checks now: never checked, the wall clock was set back before the
// last check, or that check began six hours or more ago.
bool moet_zoeken(std::int64_t laatst_gezocht, std::int64_t nu);

// The downloaded package, verified for `versie`.
struct Pakket {
  std::string versie;
  std::vector<std::uint8_t> inhoud;
  friend bool operator==(const Pakket&, const Pakket&) = default;
};

// What the update logic needs around it. bijwerk_omgeving gives the program's; tests replace
// parts (the addresses, the key, the trusted certificate authorities, the clock and the sleep).
struct BijwerkOmgeving {
  // Handed to the updater for every check. Its `voor_afsluiten` is set by the check itself; an
  // empty address list means this build cannot update (the list holds no usable address).
  bijwerker::Opzet opzet;
  // The wall clock in ms since the Unix epoch (UTC), not the application time: the six-hour rule
  // is about the computer's own clock.
  std::function<std::int64_t()> wandklok;
  // The periodic task's wait.
  std::function<schil::Taak<void>(std::chrono::milliseconds)> slaap;
  // Run by the before-exit hook, in this order, just before the installer takes over: tell the
  // watchdog to stop, then the shell's own clean-up before the process ends. Empty: nothing.
  std::function<void()> zeg_waakhond_stop;
  std::function<void()> opruimen;
};

// The program's surroundings: the updater settings of the context, the running version, the
// process's command line (program path first; the installer starts the program with it again),
// the embedded update list, the system clock and the runtime's sleep.
BijwerkOmgeving bijwerk_omgeving(std::vector<std::string> argumenten);

// The update bookkeeping, managed state of the App. Thread-safe: the two options each have a
// mutex of their own, held only to read, replace or copy them (never around other calls).
class Werk {
 public:
  explicit Werk(BijwerkOmgeving omgeving);
  Werk(const Werk&) = delete;
  Werk& operator=(const Werk&) = delete;

  const BijwerkOmgeving& omgeving() const { return omgeving_; }
  // This build has an update list with at least one check address.
  bool kan_bijwerken() const { return !omgeving_.opzet.adressen.empty(); }

  // The release found by the last successful check.
  std::optional<bijwerker::Update> gevonden() const;
  void zet_gevonden(std::optional<bijwerker::Update> update);

  // The downloaded, verified package.
  std::optional<std::string> binnen_versie() const;
  void zet_binnen(std::optional<Pakket> pakket);
  std::optional<Pakket> neem_binnen();
  // Keeps the package only when it is for `versie`; says whether it did.
  bool houd_binnen_voor(std::string_view versie);

  // Wall-clock ms of the start of the last check; 0 before the first. Relaxed order suffices:
  // nothing else is published through it.
  std::atomic<std::int64_t> laatst_gezocht{0};
  // True while a check or an update runs: taken by a compare-and-swap from false, released by
  // storing false.
  std::atomic<bool> bezig{false};
  // Set by the before-exit hook: the installer took over and the shell has cleaned up.
  std::atomic<bool> installateur_nam_over{false};

 private:
  const BijwerkOmgeving omgeving_;
  mutable std::mutex gevonden_mutex_;
  std::optional<bijwerker::Update> gevonden_;  // guarded by gevonden_mutex_
  mutable std::mutex binnen_mutex_;
  std::optional<Pakket> binnen_;  // guarded by binnen_mutex_
};

// None when it went well; else the one Dutch sentence for the user.
using Afwijzing = std::optional<std::string>;

// The check that the user asked for (`handmatig`) or the periodic task runs: refuses without an
// update list or while another check or update runs.
schil::Taak<Afwijzing> zoek_update_veilig(std::shared_ptr<schil::App> app, bool handmatig);

// The check itself; the caller holds `werk->bezig`.
schil::Taak<Afwijzing> zoek_update(std::shared_ptr<schil::App> app, std::shared_ptr<Werk> werk, bool handmatig);

// The commands as the page calls them, without arguments: JSON null, or the sentence. The page
// ignores the reply and shows the outcome from the snapshot.
//
// zoek_bijwerking: the check by hand.
// werk_bij: downloads (unless the package for the found version is in already, checking first
// when nothing is), verifies, records the update under way in the preferences and hands the
// package to the installer on the blocking pool, which ends the process. Refused while a round
// burns or the vault is closed.
schil::Taak<Uitkomst<nlohmann::json>> zoek_bijwerking(std::shared_ptr<schil::App> app, nlohmann::json argumenten);
schil::Taak<Uitkomst<nlohmann::json>> werk_bij(std::shared_ptr<schil::App> app, nlohmann::json argumenten);

// Looks every 600 s, first 45 s after it starts, and checks when moet_zoeken says so. Never
// returns.
schil::Taak<void> zoek_bijwerking_periodiek(std::weak_ptr<schil::App> app);

// The before-exit hook, on the thread that installs: logs, marks that the installer took over,
// stops the watchdog and cleans up.
void voor_afsluiten(schil::App& app);

// A failed installation that left the process running: the updater's text and the package.
struct InstallatieFout {
  std::string tekst;
  Pakket pakket;
};

// The job on the blocking pool. Returns only when the process goes on and nothing ended it: then
// with the failure and the package handed back. When the installer ran, or failed to start after
// the before-exit hook, it asks the shell to restart and returns none.
std::optional<InstallatieFout> installeer_update(schil::App& app, const bijwerker::Update& update, Pakket pakket);

// Records a failed update: nothing under way, `stand` shown, the failure sentence.
void bijwerken_mislukt(Gedeeld& gedeeld, BijwerkFase stand);

// Registers an empty `Werk` and, when the build has an update list, starts the periodic check.
// False when a Werk was registered already (the new one is dropped, nothing starts).
bool start_bijwerken(const std::shared_ptr<schil::App>& app, BijwerkOmgeving omgeving);

// The download's progress: which percentage to publish for each chunk received. Steps of at
// least five points, and 100 once, so a download publishes at most twenty times; without a
// usable total nothing is published. Starts at 0, which the download itself shows.
class DownloadVoortgang {
 public:
  std::optional<std::uint8_t> stuk(std::uint64_t lengte, std::optional<std::uint64_t> totaal);

 private:
  std::uint64_t ontvangen_ = 0;
  std::uint8_t gepubliceerd_ = 0;
};

// What a start learns from the preferences about the update before it. Takes the update under
// way out of the preferences and stores the running version there.
struct BijwerkAankomst {
  std::string vorige_versie;                // the version that ran last; empty on a first start
  bool bijgewerkt = false;                  // another version ran last
  std::optional<std::string> mislukt_naar;  // an update to this version did not arrive
  bool toon_hoofdvenster = false;           // started hidden, but the window was up when it began
};
BijwerkAankomst neem_bijwerk_aankomst(Voorkeuren& voorkeuren, std::string_view versie, bool verborgen);

// Logs the outcome and gives the message to show to the user, if any.
struct BijwerkBericht {
  std::string tekst;
  Stijl stijl = Stijl::info;
  friend bool operator==(const BijwerkBericht&, const BijwerkBericht&) = default;
};
std::optional<BijwerkBericht> bijwerk_aankomst_bericht(const BijwerkAankomst& aankomst, std::string_view versie,
                                                       std::string_view downloadplek);

}  // namespace torvel
