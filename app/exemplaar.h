#pragma once

// Single instance per user.
//
// The first start holds an exclusive `flock` on "<id>.lock" in the data folder for as long as it
// runs (the lock file names its process id). The data folder is this user's and no one else may
// write in it, so nobody else can take, plant or remove that lock: two programs of one user never
// share one data folder, whatever the runtime folder is. It listens on the Unix socket "<id>.sock"
// (mode 0600) in the runtime folder when that folder is this user's and closed to others, and
// beside the lock otherwise. A later start finds the lock taken, checks that the socket and the
// process listening on it are this user's (SO_PEERCRED), sends its working directory and its
// arguments over the socket and ends; the first start checks that the sender is the same user and
// hands what it received to its handler.
//
// On the wire: the working directory and then every argument (program path first), each followed
// by a NUL byte, which no path or argument can contain; then the sender shuts down its writing
// side and waits up to 10 s for one acknowledging byte.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "app/proces.h"

namespace torvel {

struct TweedeStart {
  Argumenten argumenten;
  std::string map;
  friend bool operator==(const TweedeStart&, const TweedeStart&) = default;
};

std::string maak_bericht(const TweedeStart& start);
std::optional<TweedeStart> lees_bericht(std::string_view bericht);

// Held by the first start. Not copyable. Destroying it stops listening, removes the socket and
// releases the lock.
class Exemplaar {
 public:
  using Handler = std::function<void(TweedeStart)>;

  Exemplaar(int slot_fd, int luister_fd, std::filesystem::path socket_pad);
  ~Exemplaar();
  Exemplaar(const Exemplaar&) = delete;
  Exemplaar& operator=(const Exemplaar&) = delete;

  // Hands every later start to `handler`, called on the thread `torvel-tweede`; call once.
  // Starts arriving before this wait in the socket's queue.
  void luister(Handler handler);

  // Why later starts cannot reach this one (the socket could not be made); empty when they can.
  const std::string& probleem() const { return probleem_; }
  void zet_probleem(std::string probleem) { probleem_ = std::move(probleem); }

 private:
  void luister_lus();
  void bedien(int verbinding);

  int slot_fd_;
  int wek_[2] = {-1, -1};  // a byte on this pipe ends the listening thread
  int luister_fd_;
  std::filesystem::path socket_pad_;
  std::string probleem_;
  Handler handler_;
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
// that others may write in and stay so); `reden` says why. Such a start must not run: it cannot tell whether
// another instance already does.
struct ZonderExemplaar {
  std::string reden;
};

using ExemplaarUitkomst = std::variant<std::unique_ptr<Exemplaar>, Doorgegeven, ZonderExemplaar>;

// The user of the process at the other end of a connected Unix socket (SO_PEERCRED); none when
// it cannot be told, as a later start reads it before handing over. A seam only because tests
// have no second user: replace it while no later start runs, and put the default back afterwards.
using PeerGebruiker = std::function<std::optional<uid_t>(int fd)>;
PeerGebruiker& peer_gebruiker();

// Takes the single-instance lock in `slot_map` (the data folder, created private when missing), or
// hands `start` to the instance that holds it. That folder and the lock file must be this user's
// (else ZonderExemplaar); the folder is closed to others' writing first when it was not. The socket
// goes in `socket_map` (created private when missing) when that folder is this user's and closed
// to others, else in `slot_map`. The start is handed only to a program of this user. The lock file
// is never opened through a link.
ExemplaarUitkomst neem_exemplaar(const std::filesystem::path& slot_map, const std::filesystem::path& socket_map,
                                 std::string_view identificatie, const TweedeStart& start);

}  // namespace torvel
