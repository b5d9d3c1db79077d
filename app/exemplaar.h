#pragma once

// Single instance per data folder.
//
// The first start holds an exclusive `flock` on "<id>.lock" in the data folder for as long as it
// runs (the lock file names its process id) and listens on the Unix socket "<id>.sock" beside it
// (mode 0600). Both follow from the data folder alone, so every start for one data folder finds
// the program that holds it, whatever its runtime folder, and programs of two data folders never
// meet. The data folder is this user's and closed to others' writing, so nobody else can take,
// plant or remove either. A socket path too long for a socket address is reached through a
// descriptor of the folder ("/proc/self/fd/N/<id>.sock").
//
// A later start finds the lock taken, checks that the socket and the process listening on it are
// this user's (SO_PEERCRED), sends its working directory and its arguments over the socket and
// ends; the first start checks that the sender is the same user and hands what it received to its
// handler.
//
// The claim outlives what the user does to the folder. While it listens, the holder looks every
// second whether the files at the lock's and the socket's paths are still the ones it holds
// (device and inode), and sooner when its watches tell that the lock or the socket went from the
// folder, the folder from its parent, or the parent or a folder above it was removed or moved.
// The folder's own going is not enough: the system tells of it only once no file in it is open any
// more, and the program keeps its log open there. When the folder was removed, or either file
// removed or replaced, it makes the folder again, puts its socket back and takes the lock again at
// the same path; but only once the removal is done: the folder may be going as part of a removal
// of its parent or of a folder above that, and a folder made again inside one that is being
// emptied makes that removal fail. So it waits until the nearest folder on its path that is still
// there has had nothing removed or moved from it for a quiet moment (`MapGeduld`), or until the
// folder that went was made again, which no removal does. A start within that moment may run
// instead of handing over: this program then finds the folder taken and is told. The socket goes
// back first, and a start that gets the lock still hands over when a program answers on the
// socket, so a start that comes while the holder takes its folder back hands over instead of
// running. When another program took the folder while this one could not look (it was stopped,
// say) or waited, this one is told, so that only one writes there; and before that, `houdt_map`
// tells every writer that the lock at the path is not this one's.
//
// On the wire: the working directory and then every argument (program path first), each followed
// by a NUL byte, which no path or argument can contain; then the sender shuts down its writing
// side and waits up to 10 s for one acknowledging byte. Every step of a start is bounded: the
// connection too, also to a program that is stopped and whose queue of waiting starts is full. A start whose sender gave up before the
// byte could be sent is dropped: that start already told its user it was not handed over.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/proces.h"

namespace torvel {

struct TweedeStart {
  Argumenten argumenten;
  std::string map;
  friend bool operator==(const TweedeStart&, const TweedeStart&) = default;
};

std::string maak_bericht(const TweedeStart& start);
std::optional<TweedeStart> lees_bericht(std::string_view bericht);

// Which file a path names: its device and inode.
struct BestandsId {
  dev_t apparaat = 0;
  ino_t inode = 0;
  friend bool operator==(const BestandsId&, const BestandsId&) = default;
};

// How long nothing may go from the folders around the data folder before the program takes the
// folder back after it went, and the longest it waits for that while removals go on there.
struct MapGeduld {
  std::chrono::milliseconds stilte{500};
  std::chrono::milliseconds hoogstens{30'000};
};

// Held by the first start. Not copyable. Destroying it stops listening, removes the socket (when
// the one at its path is still this one's) and releases the lock.
class Exemplaar {
 public:
  using Handler = std::function<void(TweedeStart)>;
  struct Meldingen {
    // The folder was taken back after it was removed: files the program keeps there may need
    // writing again.
    std::function<void()> teruggenomen;
    // Another program holds the folder now; the text says so. Told once.
    std::function<void(std::string)> verloren;
  };

  Exemplaar(std::filesystem::path map, std::string naam, int slot_fd, int luister_fd, BestandsId socket_id);
  ~Exemplaar();
  Exemplaar(const Exemplaar&) = delete;
  Exemplaar& operator=(const Exemplaar&) = delete;

  // Hands every later start to `handler`, called on the thread `torvel-tweede`, which also keeps
  // the claim on the folder and calls `meldingen`; call once. Starts arriving before this wait in
  // the socket's queue.
  void luister(Handler handler, Meldingen meldingen = {}, MapGeduld geduld = {});

  // Whether the lock at the lock file's path is still the one this program holds (one stat); false
  // while the folder is gone, and for good once another program took it. Asked before every save,
  // from any thread: a program that does not hold its folder writes nothing there.
  bool houdt_map() const;

  // Why later starts cannot reach this one (the socket could not be made); empty when they can.
  const std::string& probleem() const { return probleem_; }
  void zet_probleem(std::string probleem) { probleem_ = std::move(probleem); }

 private:
  void luister_lus();
  void bedien(int verbinding);
  void bewaak();
  void zet_socket_terug(int map_fd, bool vervang);
  void neem_slot_terug(int map_fd);
  bool volg();
  void onrustig(std::chrono::steady_clock::time_point nu);
  bool lees_meldingen();

  std::filesystem::path map_;
  std::string socket_naam_;  // "<id>.sock"
  std::filesystem::path slot_pad_;
  std::filesystem::path socket_pad_;
  int slot_fd_;
  BestandsId slot_id_;  // guarded by slot_id_mutex_
  int luister_fd_;
  BestandsId socket_id_;
  int wek_[2] = {-1, -1};  // a byte on this pipe ends the listening thread
  int volger_ = -1;        // inotify: the folder and every folder above it
  // The folder, its parent, and so on up to the root; beside each its watch, -1 while it is not
  // there. The watches are those of the path's folders as they are now: one per folder.
  std::vector<std::filesystem::path> keten_;
  std::vector<int> nummers_;
  std::vector<std::optional<BestandsId>> keten_ids_;  // which folder each was when watched
  std::size_t dichtstbij_ = 0;  // the first folder of `keten_` that is there
  std::chrono::steady_clock::time_point volgende_;  // the next look
  MapGeduld geduld_;
  bool weg_ = false;  // the folder, its lock or its socket went: waiting for the removal to end
  std::chrono::steady_clock::time_point weg_sinds_;
  std::chrono::steady_clock::time_point rustig_om_;  // while `weg_`: the earliest retake
  mutable std::mutex slot_id_mutex_;  // slot_id_ is read by every save, changed by a retake
  std::atomic<bool> verloren_{false};
  std::string klacht_;  // the last problem logged while taking the folder back
  std::string probleem_;
  Handler handler_;
  Meldingen meldingen_;
  std::thread draad_;
};

// Another instance already runs; `afgeleverd` tells whether it received the arguments.
// `weigering` says why they were not handed over because the socket or the program on it is not
// this user's; empty otherwise.
struct Doorgegeven {
  bool afgeleverd = false;
  std::string weigering;
};
// The lock could not be taken safely (no folder, a folder or lock file of someone else, a folder
// that others may write in and stay so); `reden` says why. Such a start must not run: it cannot
// tell whether another instance already does.
struct ZonderExemplaar {
  std::string reden;
};

// How long poll waits for `over` to pass: whole milliseconds rounded up, so that it never wakes
// before the time and is not called again and again with 0 in the last part of a millisecond; 0
// when the time has come.
int poll_wachttijd(std::chrono::steady_clock::duration over);

using ExemplaarUitkomst = std::variant<std::unique_ptr<Exemplaar>, Doorgegeven, ZonderExemplaar>;

// The user of the process at the other end of a connected Unix socket (SO_PEERCRED); none when
// it cannot be told, as a later start reads it before handing over. A seam only because tests
// have no second user: replace it while no later start runs, and put the default back afterwards.
using PeerGebruiker = std::function<std::optional<uid_t>(int fd)>;
PeerGebruiker& peer_gebruiker();

// Takes the single-instance lock in `map` (the data folder, created private when missing) and
// listens beside it, or hands `start` to the program that holds it, or that answers on its socket.
// That folder and the lock file must be this user's (else ZonderExemplaar); the folder is closed
// to others' writing first when it was not. The start is handed only to a program of this user.
// The lock file is never opened through a link.
ExemplaarUitkomst neem_exemplaar(const std::filesystem::path& map, std::string_view identificatie,
                                 const TweedeStart& start);

}  // namespace torvel
