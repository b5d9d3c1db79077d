#pragma once

// The one application state and the one way to change it.
//
// All mutable application state lives in `Toestand`, behind the one mutex of `Gedeeld`. Every
// writer follows the same pattern through `Gedeeld::schrijf`: lock, read the application clock,
// change, record group membership (which also switches the clock's jump correction), run the time
// step, publish, unlock. Readers use `Gedeeld::lees`: lock, read, unlock, without the time step
// and without publishing.
//
// Rules for callers:
// - Never call `schrijf` or `lees` from inside the callback of either: the mutex is not recursive.
// - The callbacks run with the state lock held. Replies, window work, long logging and waits on
//   the network come after the call returns.
// - The publish hook runs with the lock held too; it may only enqueue work for the shell, never
//   call back into code that takes the state lock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/beeldmerk.h"
#include "app/bestand.h"
#include "app/bijwerklijst.h"
#include "app/klok.h"
#include "kern/boek.h"
#include "kern/bureaublad.h"
#include "kern/siteregister.h"
#include "kern/kern.h"
#include "kern/ronde.h"

namespace torvel {

// The pending request of this computer to join a device group. Its secret authorises polling and
// cancelling; it is never shown.
struct CodeAntwoord {
  std::string code;
  std::string geheim;
  Tijd verloopt = 0;
  friend bool operator==(const CodeAntwoord&, const CodeAntwoord&) = default;
};

// A window and its process, as the guard found it.
struct VensterInfo {
  std::string exe;   // executable file name
  std::string naam;  // display name
  std::uintptr_t venster = 0;
  std::uint32_t pid = 0;
  std::uint8_t browser = 255;  // known browser kind; 255 for none
  friend bool operator==(const VensterInfo&, const VensterInfo&) = default;
};

// Why the shield stands in front of a target.
enum class SchildSoort : std::uint8_t {
  nietTeBedienen = 1,  // a browser whose address bar this program cannot drive
  app = 2,             // a locked app came to the front; also the preview
  blijftStaan = 4,     // a browser kept showing a locked site after three redirects
};

// What the shield window shows while it is up.
struct SchildDoel {
  std::string naam;
  std::optional<VensterInfo> venster;  // the window that was in front when the shield came
  Tijd getoondOp = 0;  // application time the shield came up
  bool vangnet = false;    // the lock behind it is the safety net's alone
  bool voorbeeld = false;  // made by the preview command; the guard ignores it
  SchildSoort soort = SchildSoort::app;
  friend bool operator==(const SchildDoel&, const SchildDoel&) = default;
};

// The outcome of the last sync: none yet (start, or the group link changed), failed, succeeded.
enum class SyncUitkomst : std::uint8_t { mislukt = 0, gelukt = 1, geen = 2 };

struct Toestand {
  Kern kern;
  Boek boek = nieuw_boek();
  BijwerkStand bijwerken;
  Bureaublad bureaublad;
  Voorkeuren voorkeuren;
  Ongeopend ongeopend;  // protected secrets this run could not open, written back as stored
  std::filesystem::path opslagPad;
  std::optional<std::filesystem::path> reservePad;
  // The main file could not be read for a reason of the system at start, nor set aside: it is not
  // replaced while it stays where it is, and every save counts as failed until it can be moved.
  bool opslagOnaantastbaar = false;
  // The reserve copy is marked as holding newer changes than the main file (nieuwer_merk).
  bool reserveNieuwer = false;
  std::string laatsteBeeld;
  std::string laatstBewaard;
  // The texts of the day figures those two texts were written with, kept for the next ones.
  DagenTekst<Json> beeldDagen;
  // The site list's forms, version and recent changes, following bureaublad.sites. Brought in line
  // while a snapshot is built, which may be in a reader of the state.
  mutable SiteRegister siteRegister;
  BestandDagen bestandDagen;
  // Raised by Gedeeld, never by hand: on every hand-out for writing and after a time step that
  // changed the core. The publish step remembers what it built its last texts from.
  std::uint64_t wijzigingen = 0;
  std::optional<BeeldMerk> beeldMerk;       // what laatsteBeeld was built from
  std::optional<std::uint64_t> bewaardBij;  // wijzigingen when laatstBewaard matched the state
  bool bewarenMislukt = false;  // the last write of the main file failed; the user was told once
  // The last save found the data folder not this program's (Mapgreep) and wrote nothing: a change
  // is answered with a refusal then.
  bool mapNietVast = false;
  std::optional<CodeAntwoord> lopendVerzoek;
  std::optional<SchildDoel> schildDoel;
  std::map<std::string, std::string> blindeBrowsers;  // lower-case executable -> display name
  Tijd vangnetGewekt = 0;
  std::uint16_t slotPoort = 0;
  bool liveVerbonden = false;
  bool meestartenAan = false;
  // Ready once the last keep-on of start at login (the publish step's, on a thread of its own) is
  // done; a page that asks how start at login stands after it saw the need waits for it.
  std::shared_future<void> meestartenGehouden;
  SyncUitkomst syncUitkomst = SyncUitkomst::geen;
};

// Whether this program still holds its data folder, asked before every change a user makes and
// before every save: a program whose folder was removed writes nothing there until it took the
// folder back, and nothing at all once another program took it. Managed state of the shell;
// without it the folder counts as held.
struct Mapgreep {
  std::function<bool()> houdt;
};

// Why stopping, updating or loosening the lock must wait now: a burning round, or the vault as it
// binds here (bindend_slot: this device's own, or its group's closed vault where that binds it).
enum class StopBlokkade : std::uint8_t { ronde = 0, kluis = 1, vrij = 2 };
StopBlokkade stop_blokkade(const Toestand& t, Tijd nu);

class Gedeeld {
 public:
  // What a change through schrijf_bewaard gives: its callback's result, a monostate for none.
  template <typename F>
  using BewaardeUitkomst = std::conditional_t<std::is_void_v<std::invoke_result_t<F, Toestand&, Tijd>>,
                                              std::monostate, std::invoke_result_t<F, Toestand&, Tijd>>;

  // Runs at the end of every write, with the lock held: the publish step.
  using Publiceer = std::function<void(Toestand&, Tijd)>;

  explicit Gedeeld(Toestand toestand, Klok& klok = app_klok());
  Gedeeld(const Gedeeld&) = delete;
  Gedeeld& operator=(const Gedeeld&) = delete;

  // Set once by the set-up, before any writer runs.
  void zet_publiceer(Publiceer publiceer);

  // The calling pattern. `verander(Toestand&, Tijd nu)` changes the state; whatever it returns is
  // returned. A command that refuses simply changes nothing: the time step and the publish still
  // run, so a round that ended in the meantime is completed before the refusal is returned.
  template <typename F>
  auto schrijf(F&& verander) -> std::invoke_result_t<F, Toestand&, Tijd> {
    std::lock_guard slot(mutex_);
    const Tijd nu = klok_.nu();
    ++toestand_.wijzigingen;
    if constexpr (std::is_void_v<std::invoke_result_t<F, Toestand&, Tijd>>) {
      std::forward<F>(verander)(toestand_, nu);
      na_verandering(nu);
    } else {
      auto uitkomst = std::forward<F>(verander)(toestand_, nu);
      na_verandering(nu);
      return uitkomst;
    }
  }

  // The calling pattern for a change that counts only when it is kept: the change a user makes.
  // `greep` (none: held) is asked under the lock right before `verander`: while the folder is not
  // held `verander` does not run, so the state, the windows and the file stay as they were. The
  // save of the publish step asks again; when the folder went in between, the change stays in
  // memory and goes into the file once the folder is taken back, but does not count as kept. The
  // time step and the publish run either way. Gives what `verander` returned (a monostate for
  // none) when it ran and its save found the folder held; none otherwise.
  template <typename F>
  auto schrijf_bewaard(const Mapgreep* greep, F&& verander) -> std::optional<BewaardeUitkomst<F>> {
    std::lock_guard slot(mutex_);
    const Tijd nu = klok_.nu();
    ++toestand_.wijzigingen;
    if (greep && greep->houdt && !greep->houdt()) {
      na_verandering(nu);
      return std::nullopt;
    }
    std::optional<BewaardeUitkomst<F>> uitkomst;
    if constexpr (std::is_void_v<std::invoke_result_t<F, Toestand&, Tijd>>) {
      std::forward<F>(verander)(toestand_, nu);
      uitkomst.emplace();
    } else {
      uitkomst.emplace(std::forward<F>(verander)(toestand_, nu));
    }
    na_verandering(nu);
    if (toestand_.mapNietVast) return std::nullopt;
    return uitkomst;
  }

  // The calling pattern with no change of its own: the time step and the publish. Only the time
  // step can change the state here, and the core reports that in its changed flag.
  void tijdstap();

  // Reading without changing: no time step, no publish.
  template <typename F>
  auto lees(F&& lezer) -> std::invoke_result_t<F, const Toestand&, Tijd> {
    std::lock_guard slot(mutex_);
    return std::forward<F>(lezer)(std::as_const(toestand_), klok_.nu());
  }

  // The fields that only the windows and the lock-page server use: no page and no file shows them.
  struct Vensterstand {
    std::optional<SchildDoel>& schildDoel;
    std::uint16_t& slotPoort;
  };

  // Writes those fields under the lock alone: no time step, no publish, and no change counted, so
  // a shield that is shown again on every pass of the guard leaves the publish step and the guard's
  // list copies with nothing to rebuild. `zet(Vensterstand&)` reaches nothing else.
  template <typename F>
  void zet_vensterstand(F&& zet) {
    std::lock_guard slot(mutex_);
    Vensterstand stand{toestand_.schildDoel, toestand_.slotPoort};
    std::forward<F>(zet)(stand);
  }

  // A change of shown or stored fields that the next write publishes (the sync task's clock step):
  // written under the lock and counted, without the time step and the publish.
  template <typename F>
  void zet_stil(F&& zet) {
    std::lock_guard slot(mutex_);
    ++toestand_.wijzigingen;
    std::forward<F>(zet)(toestand_);
  }

  Klok& klok() { return klok_; }

  // Whether the last save found the data folder not held (Toestand::mapNietVast), without the lock:
  // for the dispatch, which must not wait for a save on a thread of the task runtime.
  bool map_niet_vast() const { return mapNietVast_.load(); }

 private:
  void na_verandering(Tijd nu);

  std::mutex mutex_;
  Toestand toestand_;  // guarded by mutex_
  Klok& klok_;
  Publiceer publiceer_;  // set once before the first writer
  std::atomic<bool> mapNietVast_{false};  // Toestand::mapNietVast after the last publish
};

using GedeeldPtr = std::shared_ptr<Gedeeld>;

}  // namespace torvel
