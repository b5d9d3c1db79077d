#include "app/exemplaar.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "app/draad.h"
#include "app/logboek.h"
#include "app/opslag.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr std::size_t kMaxBericht = 1024 * 1024;
// Every 100 ms while the holder's socket is not there yet: it may be starting.
constexpr int kVerbindPogingen = 50;
constexpr int kBewaakMs = 1000;

// Closes a descriptor when it goes out of scope.
struct Sluiter {
  int fd;
  ~Sluiter() {
    if (fd >= 0) ::close(fd);
  }
};

void zet_wachttijd(int fd, int optie, int seconden) {
  timeval tijd{seconden, 0};
  ::setsockopt(fd, SOL_SOCKET, optie, &tijd, sizeof tijd);
}

bool is_van_mij(const struct stat& info) { return info.st_uid == ::geteuid(); }

BestandsId id_van(const struct stat& info) { return {info.st_dev, info.st_ino}; }

std::optional<BestandsId> map_op_pad(const std::filesystem::path& pad) {
  struct stat info {};
  if (::stat(pad.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return id_van(info);
}

// The folder and every folder above it, nearest first.
std::vector<std::filesystem::path> pad_omhoog(const std::filesystem::path& map) {
  std::vector<std::filesystem::path> keten;
  std::filesystem::path pad = map.lexically_normal();
  if (!pad.has_filename() && pad.has_relative_path()) pad = pad.parent_path();
  while (!pad.empty()) {
    keten.push_back(pad);
    std::filesystem::path ouder = pad.parent_path();
    if (ouder == pad) break;
    pad = std::move(ouder);
  }
  return keten;
}

std::optional<BestandsId> id_op_pad(const std::filesystem::path& pad) {
  struct stat info {};
  if (::lstat(pad.c_str(), &info) != 0) return std::nullopt;
  return id_van(info);
}

// The address of `naam` in the folder `map`, open as `map_fd`: the path itself when it fits in a
// socket address, else the same file reached through the folder's descriptor.
std::optional<sockaddr_un> socket_adres(const std::filesystem::path& map, int map_fd, std::string_view naam) {
  sockaddr_un adres{};
  adres.sun_family = AF_UNIX;
  std::string pad = (map / naam).native();
  if (pad.size() >= sizeof adres.sun_path) pad = tekst("/proc/self/fd/{}/{}", map_fd, naam);
  if (pad.size() >= sizeof adres.sun_path) return std::nullopt;
  std::memcpy(adres.sun_path, pad.c_str(), pad.size() + 1);
  return adres;
}

bool stuur_alles(int fd, std::string_view tekst) {
  while (!tekst.empty()) {
    const ssize_t n = ::send(fd, tekst.data(), tekst.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    tekst.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// One connection attempt that never waits: a program that is stopped accepts nothing, and once its
// queue is full a blocking connect would wait for as long as it stays stopped. The connection is
// blocking again when made (the hand-over bounds its reads and writes by time). -1 with errno.
int verbind_een_keer(const sockaddr_un& adres) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres);
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno == EINPROGRESS) {
    // Not what a Unix socket does today; should it ever, it gets the time of one attempt.
    pollfd wacht{fd, POLLOUT, 0};
    int fout = 0;
    socklen_t lengte = sizeof fout;
    if (::poll(&wacht, 1, 100) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &fout, &lengte) == 0 && fout == 0) {
      r = 0;
    } else {
      errno = fout != 0 ? fout : EAGAIN;
    }
  }
  if (r != 0) {
    const int fout = errno;
    ::close(fd);
    errno = fout;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Connects to the program listening at `adres`, trying `pogingen` times 100 ms apart while no one
// listens there yet or its queue is full; -1 when no one answered.
int verbind(const sockaddr_un& adres, int pogingen) {
  for (int poging = 0; poging < pogingen; ++poging) {
    if (poging > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int fd = verbind_een_keer(adres);
    if (fd >= 0) return fd;
    if (errno != ECONNREFUSED && errno != ENOENT && errno != EAGAIN) return -1;
  }
  return -1;
}

std::optional<uid_t> echte_peer_gebruiker(int fd) {
  ucred wie{};
  socklen_t lengte = sizeof wie;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &wie, &lengte) != 0) return std::nullopt;
  return wie.uid;
}

// Makes `map` (private) when missing and opens it; it must be this user's, and others may not
// write in it: someone else could otherwise remove the lock file and put one of their own in its
// place, so the folder is closed to their writing first. -1 with `reden` when it cannot be so.
int open_eigen_map(const std::filesystem::path& map, std::string& reden) {
  if (const std::error_code fout = maak_map(map)) {
    reden = tekst("de map {} kon niet worden gemaakt: {}", map.native(), fout.message());
    return -1;
  }
  const int fd = ::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    reden = tekst("de map {} kon niet worden geopend: {}", map.native(), std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return -1;
  }
  if (!is_van_mij(info)) {
    ::close(fd);
    reden = tekst("de map {} is niet van deze gebruiker", map.native());
    return -1;
  }
  constexpr mode_t kSchrijvenAnderen = S_IWGRP | S_IWOTH;
  if ((info.st_mode & kSchrijvenAnderen) != 0 && ::fchmod(fd, info.st_mode & 07777 & ~kSchrijvenAnderen) != 0) {
    reden = tekst("ook anderen mogen schrijven in de map {}, en dat kon niet worden veranderd: {}", map.native(),
                  std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens (making it when missing) the lock file `naam` in the folder. Never through a link: the
// lock file is emptied and written, which must not reach another file. A folder that cannot be
// written still locks with a lock file that is there. -1 with `reden` when it cannot be used.
int open_slot(int map_fd, const std::filesystem::path& pad, std::string& reden) {
  const std::string naam = pad.filename().native();
  int slot = ::openat(map_fd, naam.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (slot < 0 && (errno == EACCES || errno == EROFS)) slot = ::openat(map_fd, naam.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (slot < 0) {
    reden = tekst("het slotbestand {} kon niet worden geopend: {}", pad.native(), std::strerror(errno));
    return -1;
  }
  struct stat info {};
  if (::fstat(slot, &info) != 0 || !S_ISREG(info.st_mode) || !is_van_mij(info)) {
    ::close(slot);
    reden = tekst("het slotbestand {} is niet van deze gebruiker", pad.native());
    return -1;
  }
  return slot;
}

// 0 when the lock is now held, else the error (EWOULDBLOCK: someone else holds it).
int vergrendel(int slot) {
  int r;
  do {
    r = ::flock(slot, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// The process id is for people and tests; the lock holds without it when it cannot be written.
void schrijf_pid(int slot) {
  const std::string pid = tekst("{}\n", ::getpid());
  if (::ftruncate(slot, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(slot, pid.data(), pid.size(), 0);
  }
}

struct Luistersocket {
  int fd = -1;
  BestandsId id;
  int fout = 0;  // errno when fd is -1; EEXIST: another file lies at the name
};

// A listening socket at `naam` in the folder. It is made under a name of its own, closed to others
// (0600) and listening before it takes its place, so it answers from the moment it can be found:
// over whatever lies at the name when `vervang` (the caller holds the lock, so that is a leftover),
// else only where nothing does.
Luistersocket maak_luistersocket(const std::filesystem::path& map, int map_fd, const std::string& naam, bool vervang) {
  const std::string tijdelijk = tekst("{}.{}", naam, ::getpid());
  const auto adres = socket_adres(map, map_fd, tijdelijk);
  if (!adres) return {-1, {}, ENAMETOOLONG};
  ::unlinkat(map_fd, tijdelijk.c_str(), 0);
  Luistersocket uit;
  // Not blocking: the listening thread accepts only what poll announced, and a socket replaced
  // meanwhile must not hold it.
  uit.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  struct stat info {};
  bool goed = uit.fd >= 0 && ::bind(uit.fd, reinterpret_cast<const sockaddr*>(&*adres), sizeof *adres) == 0;
  if (goed) {
    goed = ::fchmodat(map_fd, tijdelijk.c_str(), 0600, 0) == 0 && ::listen(uit.fd, 16) == 0 &&
           ::fstatat(map_fd, tijdelijk.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           (vervang ? ::renameat(map_fd, tijdelijk.c_str(), map_fd, naam.c_str())
                    : ::linkat(map_fd, tijdelijk.c_str(), map_fd, naam.c_str(), 0)) == 0;
  }
  uit.fout = errno;
  ::unlinkat(map_fd, tijdelijk.c_str(), 0);
  if (!goed) {
    if (uit.fd >= 0) ::close(uit.fd);
    uit.fd = -1;
    return uit;
  }
  uit.id = id_van(info);
  uit.fout = 0;
  return uit;
}

// Hands the start over only to a program of this user: the socket must be this user's, and so must
// the process listening on it, or another user would receive the working folder and arguments.
// None when no program answered at all.
std::optional<Doorgegeven> geef_door(const std::filesystem::path& map, int map_fd, const std::string& naam,
                                     const TweedeStart& start, int pogingen) {
  const std::filesystem::path socket_pad = map / naam;
  const auto adres = socket_adres(map, map_fd, naam);
  if (!adres) return std::nullopt;
  const int fd = verbind(*adres, pogingen);
  if (fd < 0) return std::nullopt;
  Sluiter sluit{fd};
  struct stat info {};
  if (::fstatat(map_fd, naam.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(info.st_mode) ||
      !is_van_mij(info)) {
    return Doorgegeven{false, tekst("de socket {} is niet van deze gebruiker; je start is niet doorgegeven",
                                    socket_pad.native())};
  }
  if (const auto wie = peer_gebruiker()(fd); !wie || *wie != ::geteuid()) {
    return Doorgegeven{false, tekst("het programma achter {} is niet van deze gebruiker; je start is niet doorgegeven",
                                    socket_pad.native())};
  }
  bool afgeleverd = false;
  zet_wachttijd(fd, SO_SNDTIMEO, 10);
  if (stuur_alles(fd, maak_bericht(start)) && ::shutdown(fd, SHUT_WR) == 0) {
    zet_wachttijd(fd, SO_RCVTIMEO, 10);
    char antwoord = 0;
    ssize_t n;
    do {
      n = ::recv(fd, &antwoord, 1, 0);
    } while (n < 0 && errno == EINTR);
    afgeleverd = n == 1;
  }
  return Doorgegeven{afgeleverd, {}};
}

}  // namespace

PeerGebruiker& peer_gebruiker() {
  static PeerGebruiker lees = echte_peer_gebruiker;
  return lees;
}

std::string maak_bericht(const TweedeStart& start) {
  std::string bericht = start.map;
  bericht.push_back('\0');
  for (const auto& a : start.argumenten) {
    bericht += a;
    bericht.push_back('\0');
  }
  return bericht;
}

std::optional<TweedeStart> lees_bericht(std::string_view bericht) {
  if (bericht.empty() || bericht.back() != '\0') return std::nullopt;
  TweedeStart start;
  bool eerste = true;
  std::size_t begin = 0;
  while (begin < bericht.size()) {
    const std::size_t eind = bericht.find('\0', begin);
    std::string deel(bericht.substr(begin, eind - begin));
    if (eerste) {
      start.map = std::move(deel);
      eerste = false;
    } else {
      start.argumenten.push_back(std::move(deel));
    }
    begin = eind + 1;
  }
  return start;
}

Exemplaar::Exemplaar(std::filesystem::path map, std::string naam, int slot_fd, int luister_fd, BestandsId socket_id)
    : map_(std::move(map)),
      socket_naam_(naam + ".sock"),
      slot_pad_(map_ / (naam + ".lock")),
      socket_pad_(map_ / socket_naam_),
      slot_fd_(slot_fd),
      luister_fd_(luister_fd),
      socket_id_(socket_id),
      keten_(pad_omhoog(map_)) {
  struct stat info {};
  if (::fstat(slot_fd_, &info) == 0) slot_id_ = id_van(info);  // before any other thread runs
  if (::pipe2(wek_, O_CLOEXEC) != 0) wek_[0] = wek_[1] = -1;
}

Exemplaar::~Exemplaar() {
  if (draad_.joinable()) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = ::write(wek_[1], &stop, 1);
    draad_.join();
  }
  for (int fd : {wek_[0], wek_[1], volger_}) {
    if (fd >= 0) ::close(fd);
  }
  if (luister_fd_ >= 0) {
    ::close(luister_fd_);
    // Another program may have put its own socket there meanwhile: only ours goes.
    if (id_op_pad(socket_pad_) == socket_id_) ::unlink(socket_pad_.c_str());
  }
  // The lock file names the process that holds it; an empty file names nobody.
  [[maybe_unused]] const int r = ::ftruncate(slot_fd_, 0);
  ::close(slot_fd_);
}

bool Exemplaar::houdt_map() const {
  if (verloren_) return false;
  const auto hier = id_op_pad(slot_pad_);
  std::lock_guard slot(slot_id_mutex_);
  return hier == slot_id_;
}

void Exemplaar::luister(Handler handler, Meldingen meldingen, MapGeduld geduld) {
  if (draad_.joinable()) return;
  if (wek_[0] < 0) {
    probleem_ = "de socket voor een tweede start kan niet worden bediend";
    return;
  }
  handler_ = std::move(handler);
  meldingen_ = std::move(meldingen);
  geduld_ = geduld;
  volger_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  volg();
  std::error_code fout;
  draad_ = start_draad("torvel-tweede", [this] { luister_lus(); }, fout);
  if (fout) probleem_ = tekst("de draad voor een tweede start kon niet starten: {}", fout.message());
}

// Watches the folders of the path as they are now, one watch each, and gives up the watches of
// folders that are no longer on it (moved away, or gone and made again). Every folder there is
// watched for going or being moved itself; the folder for its entries going (the lock, the socket);
// the nearest folder there and its parent for theirs, since a folder with files still open in it
// tells of its own going only once they are closed. While the program waits for a removal to end,
// the nearest folder is also watched for the next folder of the path being made again. True when a
// folder of the path is there that was not, or is another than before: made again.
bool Exemplaar::volg() {
  if (volger_ < 0 || keten_.empty()) return false;
  const auto kijk = [this] {
    std::vector<std::optional<BestandsId>> ids(keten_.size());
    for (std::size_t i = 0; i < keten_.size(); ++i) ids[i] = map_op_pad(keten_[i]);
    return ids;
  };
  std::vector<std::optional<BestandsId>> ids = kijk();
  std::vector<int> nieuw(keten_.size(), -1);
  // The folders are looked at again once watched: what changes after that look is told.
  for (int poging = 0; poging < 8; ++poging) {
    std::size_t dichtst = 0;
    while (dichtst + 1 < ids.size() && !ids[dichtst]) ++dichtst;
    dichtstbij_ = dichtst;
    std::fill(nieuw.begin(), nieuw.end(), -1);
    for (std::size_t i = dichtst; i < keten_.size(); ++i) {
      std::uint32_t masker = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
      if (i <= dichtst + 1) masker |= IN_DELETE | IN_MOVED_FROM;
      if (weg_ && i == dichtst && i > 0) masker |= IN_CREATE | IN_MOVED_TO;
      nieuw[i] = ::inotify_add_watch(volger_, keten_[i].c_str(), masker);
    }
    auto weer = kijk();
    if (weer == ids) break;
    ids = std::move(weer);
  }
  // A folder still watched under the same number is the same folder, its watch changed in place.
  for (const int oud : nummers_) {
    if (oud >= 0 && std::find(nieuw.begin(), nieuw.end(), oud) == nieuw.end()) ::inotify_rm_watch(volger_, oud);
  }
  nummers_ = std::move(nieuw);
  bool terug = false;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    terug = terug || (ids[i] && (i >= keten_ids_.size() || ids[i] != keten_ids_[i]));
  }
  keten_ids_ = std::move(ids);
  return terug;
}

// Something went from around the folder: the folder is taken back only once nothing has gone for
// the quiet moment, and no later than the longest wait after the first.
void Exemplaar::onrustig(std::chrono::steady_clock::time_point nu) {
  if (!weg_) {
    weg_ = true;
    weg_sinds_ = nu;
  }
  rustig_om_ = std::min(nu + geduld_.stilte, weg_sinds_ + geduld_.hoogstens);
  volgende_ = std::min(volgende_, rustig_om_);
}

// Reads what the watches tell. Whatever goes from the folder's path (the lock, the socket, the
// folder or a folder above it, and while waiting anything from the nearest folder there) starts or
// prolongs the wait for the removal to end; a folder of the path that went, made again, ends the
// wait, since a removal makes nothing. True when the holder looks at once.
bool Exemplaar::lees_meldingen() {
  const std::string slot_naam = slot_pad_.filename().native();
  bool onrust = false;
  bool gemaakt = false;
  bool nu = false;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = ::read(volger_, buffer, sizeof buffer)) > 0) {
    for (ssize_t plek = 0; plek + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event melding;
      std::memcpy(&melding, buffer + plek, sizeof melding);
      const std::string_view naam =
          melding.len > 0 ? std::string_view(buffer + plek + sizeof melding) : std::string_view();
      plek += static_cast<ssize_t>(sizeof melding + melding.len);
      if ((melding.mask & IN_Q_OVERFLOW) != 0) {
        nu = true;
        continue;
      }
      const auto waar = std::find(nummers_.begin(), nummers_.end(), melding.wd);
      if (waar == nummers_.end()) continue;  // a watch given up, telling of its end
      const auto i = static_cast<std::size_t>(waar - nummers_.begin());
      const bool kind_op_pad = i > 0 && naam == keten_[i - 1].filename().native();
      if ((melding.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        onrust = true;
      } else if ((melding.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        gemaakt = gemaakt || kind_op_pad;
      } else if (i == 0) {
        onrust = onrust || weg_ || naam == slot_naam || naam == socket_naam_;
      } else {
        onrust = onrust || kind_op_pad || (weg_ && i == dichtstbij_);
      }
    }
  }
  const auto tijd = std::chrono::steady_clock::now();
  if (onrust) onrustig(tijd);
  if ((onrust || gemaakt || nu) && volg() && weg_) nu = true;
  if (nu && weg_) rustig_om_ = tijd;
  return nu;
}

void Exemplaar::luister_lus() {
  volgende_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBewaakMs);
  while (true) {
    pollfd wacht[3] = {{luister_fd_, POLLIN, 0}, {wek_[0], POLLIN, 0}, {volger_, POLLIN, 0}};
    const int r = ::poll(wacht, 3, poll_wachttijd(volgende_ - std::chrono::steady_clock::now()));
    if (r < 0 && errno != EINTR) return;
    if (r > 0 && wacht[1].revents != 0) return;
    bool kijk = false;
    if (r > 0 && (wacht[2].revents & POLLIN) != 0) kijk = lees_meldingen();
    kijk = kijk || std::chrono::steady_clock::now() >= volgende_;
    if (kijk) {
      vang_paniek("de greep op de map", [this] { bewaak(); });
      const auto nu = std::chrono::steady_clock::now();
      volgende_ = nu + std::chrono::milliseconds(kBewaakMs);
      if (weg_ && rustig_om_ > nu) volgende_ = std::min(volgende_, rustig_om_);
    }
    if (r <= 0 || (wacht[0].revents & POLLIN) == 0 || wacht[0].fd != luister_fd_) continue;
    const int verbinding = ::accept4(luister_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (verbinding < 0) {
      // Out of descriptors: try again after a pause. A connection that went away, or none: go on.
      if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN && errno != EWOULDBLOCK) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      continue;
    }
    bedien(verbinding);
    ::close(verbinding);
  }
}

void Exemplaar::bedien(int verbinding) {
  if (const auto wie = echte_peer_gebruiker(verbinding); !wie || *wie != ::geteuid()) return;
  zet_wachttijd(verbinding, SO_RCVTIMEO, 5);
  std::string bericht;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::recv(verbinding, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 0) break;
    bericht.append(buffer, static_cast<std::size_t>(n));
    if (bericht.size() > kMaxBericht) return;
  }
  auto start = lees_bericht(bericht);
  if (!start) return;
  // A sender that gave up waiting told its user that the start did not arrive: it is dropped.
  if (!stuur_alles(verbinding, std::string_view("\1", 1))) return;
  zonder_uitzondering("torvel-tweede", [&] { handler_(std::move(*start)); });
}

void Exemplaar::bewaak() {
  if (verloren_) return;
  const auto slot_is_hier = [this] { return id_op_pad(slot_pad_) == slot_id_; };
  const auto socket_is_hier = [this] { return luister_fd_ >= 0 && id_op_pad(socket_pad_) == socket_id_; };
  const bool slot_hier = slot_is_hier();
  const bool socket_hier = socket_is_hier();
  if (slot_hier && socket_hier) {
    if (weg_) {
      weg_ = false;
      volg();
    }
    return;
  }
  const auto nu = std::chrono::steady_clock::now();
  if (!weg_) {
    // Found by a look rather than told: the removal may still go on.
    onrustig(nu);
    volg();
    return;
  }
  if (nu < rustig_om_) return;
  std::string reden;
  const int map_fd = open_eigen_map(map_, reden);
  if (map_fd < 0) {
    if (reden != klacht_) log_waarschuwing("torvel_lib", "de map kan niet worden teruggenomen: {}", reden);
    klacht_ = std::move(reden);
    return;
  }
  Sluiter sluit{map_fd};
  // The socket first: a start that takes the new lock before this program does finds it answering.
  if (!socket_hier) zet_socket_terug(map_fd, slot_hier);
  if (!slot_hier) neem_slot_terug(map_fd);
  if (!verloren_ && slot_is_hier() && socket_is_hier()) {
    weg_ = false;
    volg();
  }
}

void Exemplaar::zet_socket_terug(int map_fd, bool vervang) {
  const Luistersocket nieuw = maak_luistersocket(map_, map_fd, socket_naam_, vervang);
  if (nieuw.fd < 0) {
    if (nieuw.fout != EEXIST) {
      const std::string reden = tekst("de socket voor een tweede start kon niet worden gemaakt: {}", std::strerror(nieuw.fout));
      if (reden != klacht_) log_waarschuwing("torvel_lib", "{}", reden);
      klacht_ = reden;
    }
    return;
  }
  if (luister_fd_ >= 0) {
    // Starts that reached the old socket before it went are still served.
    while (true) {
      pollfd wacht{luister_fd_, POLLIN, 0};
      if (::poll(&wacht, 1, 0) <= 0) break;
      const int verbinding = ::accept4(luister_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (verbinding < 0) break;
      bedien(verbinding);
      ::close(verbinding);
    }
    ::close(luister_fd_);
  }
  luister_fd_ = nieuw.fd;
  socket_id_ = nieuw.id;
}

void Exemplaar::neem_slot_terug(int map_fd) {
  std::string reden;
  const int slot = open_slot(map_fd, slot_pad_, reden);
  if (slot < 0) {
    if (reden != klacht_) log_waarschuwing("torvel_lib", "de map kan niet worden teruggenomen: {}", reden);
    klacht_ = std::move(reden);
    return;
  }
  if (const int fout = vergrendel(slot); fout != 0) {
    ::close(slot);
    // Someone else holds the new lock. A start that hands over to this program lets go of it
    // soon; a program that runs there, answering on its own socket, has taken the folder.
    const auto daar = id_op_pad(socket_pad_);
    if (fout != EWOULDBLOCK || (daar && *daar == socket_id_)) return;
    const auto adres = socket_adres(map_, map_fd, socket_naam_);
    const int verbinding = adres ? verbind(*adres, 1) : -1;
    if (verbinding < 0) return;
    ::close(verbinding);
    verloren_ = true;
    if (meldingen_.verloren) {
      meldingen_.verloren(tekst("een ander Torvel-programma heeft de map {} in gebruik genomen nadat die was weggehaald",
                                map_.native()));
    }
    return;
  }
  schrijf_pid(slot);
  ::close(slot_fd_);
  slot_fd_ = slot;
  struct stat info {};
  if (::fstat(slot, &info) == 0) {
    std::lock_guard vast(slot_id_mutex_);
    slot_id_ = id_van(info);
  }
  if (luister_fd_ < 0 || id_op_pad(socket_pad_) != socket_id_) zet_socket_terug(map_fd, true);
  klacht_.clear();
  // The program writes its files there again first, its log among them, which then tells of it.
  if (meldingen_.teruggenomen) zonder_uitzondering("torvel-tweede", meldingen_.teruggenomen);
  log_info("torvel_lib", "de map {} was weg of veranderd; Torvel heeft haar teruggenomen", map_.native());
}

int poll_wachttijd(std::chrono::steady_clock::duration over) {
  if (over <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(over).count();
  return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

ExemplaarUitkomst neem_exemplaar(const std::filesystem::path& map, std::string_view identificatie,
                                 const TweedeStart& start) {
  std::string reden;
  const int map_fd = open_eigen_map(map, reden);
  if (map_fd < 0) return ZonderExemplaar{reden};
  Sluiter sluit_map{map_fd};
  const std::string naam(identificatie);
  const std::string socket_naam = naam + ".sock";
  const int slot = open_slot(map_fd, map / (naam + ".lock"), reden);
  if (slot < 0) return ZonderExemplaar{reden};
  if (const int fout = vergrendel(slot); fout != 0) {
    ::close(slot);
    if (fout == EWOULDBLOCK) {
      return geef_door(map, map_fd, socket_naam, start, kVerbindPogingen).value_or(Doorgegeven{});
    }
    return ZonderExemplaar{tekst("het slotbestand {} kon niet worden vergrendeld: {}", (map / (naam + ".lock")).native(),
                                 std::strerror(fout))};
  }
  // A program that runs for this folder and is taking it back after a removal puts its socket
  // back before its lock: when one answers there, this start is the second after all.
  if (auto door = geef_door(map, map_fd, socket_naam, start, 1)) {
    ::close(slot);
    return *door;
  }
  schrijf_pid(slot);
  // Holding the lock makes this the only instance, so a socket file left by a crash is replaced.
  const Luistersocket luister = maak_luistersocket(map, map_fd, socket_naam, true);
  auto exemplaar = std::make_unique<Exemplaar>(map, naam, slot, luister.fd, luister.id);
  if (luister.fd < 0) {
    exemplaar->zet_probleem(tekst("de socket voor een tweede start kon niet worden gemaakt: {}", std::strerror(luister.fout)));
  }
  return exemplaar;
}

}  // namespace torvel
