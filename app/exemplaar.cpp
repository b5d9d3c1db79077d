#include "app/exemplaar.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "app/draad.h"
#include "app/opslag.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr std::size_t kMaxBericht = 1024 * 1024;
constexpr int kVerbindPogingen = 30;  // every 100 ms: the first start may not be listening yet

void zet_wachttijd(int fd, int optie, int seconden) {
  timeval tijd{seconden, 0};
  ::setsockopt(fd, SOL_SOCKET, optie, &tijd, sizeof tijd);
}

std::optional<sockaddr_un> socket_adres(const std::filesystem::path& pad) {
  sockaddr_un adres{};
  adres.sun_family = AF_UNIX;
  if (pad.native().size() >= sizeof adres.sun_path) return std::nullopt;
  std::memcpy(adres.sun_path, pad.c_str(), pad.native().size() + 1);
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

// Connects to the first start's socket, waiting a little for it to appear.
int verbind(const sockaddr_un& adres) {
  for (int poging = 0; poging < kVerbindPogingen; ++poging) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres) == 0) return fd;
    const int fout = errno;
    ::close(fd);
    if (fout != ECONNREFUSED && fout != ENOENT && fout != EAGAIN) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

std::optional<uid_t> echte_peer_gebruiker(int fd) {
  ucred wie{};
  socklen_t lengte = sizeof wie;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &wie, &lengte) != 0) return std::nullopt;
  return wie.uid;
}

bool is_van_mij(const struct stat& info) { return info.st_uid == ::geteuid(); }

// Whether `map` is a folder of this user that no one else may write in, made private when missing:
// only there is the socket's name ours alone. A shared runtime folder (mode 1777) is not.
bool prive_map(const std::filesystem::path& map) {
  if (maak_map(map)) return false;
  struct stat info {};
  return ::stat(map.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && is_van_mij(info) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Hands the start over only to a program of this user: the socket must be this user's, and so must
// the process listening on it, or another user would receive the working folder and arguments.
Doorgegeven geef_door(const std::filesystem::path& socket_pad, const TweedeStart& start) {
  const auto adres = socket_adres(socket_pad);
  if (!adres) return {};
  const int fd = verbind(*adres);
  if (fd < 0) return {};
  struct stat info {};
  if (::lstat(socket_pad.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || !is_van_mij(info)) {
    ::close(fd);
    return {false, tekst("de socket {} is niet van deze gebruiker; je start is niet doorgegeven", socket_pad.native())};
  }
  if (const auto wie = peer_gebruiker()(fd); !wie || *wie != ::geteuid()) {
    ::close(fd);
    return {false, tekst("het programma achter {} is niet van deze gebruiker; je start is niet doorgegeven",
                         socket_pad.native())};
  }
  bool afgeleverd = false;
  if (stuur_alles(fd, maak_bericht(start)) && ::shutdown(fd, SHUT_WR) == 0) {
    zet_wachttijd(fd, SO_RCVTIMEO, 10);
    char antwoord = 0;
    ssize_t n;
    do {
      n = ::recv(fd, &antwoord, 1, 0);
    } while (n < 0 && errno == EINTR);
    afgeleverd = n == 1;
  }
  ::close(fd);
  return {afgeleverd, {}};
}

int maak_luistersocket(const std::filesystem::path& pad, std::string& probleem) {
  const auto adres = socket_adres(pad);
  if (!adres) {
    probleem = tekst("het pad van de socket is te lang: {}", pad.native());
    return -1;
  }
  // Holding the lock makes this the only instance, so a socket file left by a crash can go.
  ::unlink(pad.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&*adres), sizeof *adres) != 0 ||
      ::chmod(pad.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    probleem = tekst("de socket voor een tweede start kon niet worden gemaakt: {}", std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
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

Exemplaar::Exemplaar(int slot_fd, int luister_fd, std::filesystem::path socket_pad)
    : slot_fd_(slot_fd), luister_fd_(luister_fd), socket_pad_(std::move(socket_pad)) {
  if (::pipe2(wek_, O_CLOEXEC) != 0) wek_[0] = wek_[1] = -1;
}

Exemplaar::~Exemplaar() {
  if (draad_.joinable()) {
    const char stop = 1;
    [[maybe_unused]] const ssize_t n = ::write(wek_[1], &stop, 1);
    draad_.join();
  }
  for (int fd : wek_) {
    if (fd >= 0) ::close(fd);
  }
  if (luister_fd_ >= 0) {
    ::close(luister_fd_);
    ::unlink(socket_pad_.c_str());
  }
  // The lock file names the process that holds it; an empty file names nobody.
  [[maybe_unused]] const int r = ::ftruncate(slot_fd_, 0);
  ::close(slot_fd_);
}

void Exemplaar::luister(Handler handler) {
  if (luister_fd_ < 0 || draad_.joinable()) return;
  if (wek_[0] < 0) {
    probleem_ = "de socket voor een tweede start kan niet worden bediend";
    return;
  }
  handler_ = std::move(handler);
  std::error_code fout;
  draad_ = start_draad("torvel-tweede", [this] { luister_lus(); }, fout);
  if (fout) probleem_ = tekst("de draad voor een tweede start kon niet starten: {}", fout.message());
}

void Exemplaar::luister_lus() {
  pollfd wacht[2] = {{luister_fd_, POLLIN, 0}, {wek_[0], POLLIN, 0}};
  while (true) {
    if (::poll(wacht, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (wacht[1].revents != 0) return;
    if ((wacht[0].revents & POLLIN) == 0) continue;
    const int verbinding = ::accept4(luister_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (verbinding < 0) {
      // Out of descriptors or a connection that went away: try again after a pause.
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
  stuur_alles(verbinding, std::string_view("\1", 1));
  zonder_uitzondering("torvel-tweede", [&] { handler_(std::move(*start)); });
}

ExemplaarUitkomst neem_exemplaar(const std::filesystem::path& slot_map, const std::filesystem::path& socket_map,
                                 std::string_view identificatie, const TweedeStart& start) {
  if (const std::error_code fout = maak_map(slot_map)) {
    return ZonderExemplaar{tekst("de map {} kon niet worden gemaakt: {}", slot_map.native(), fout.message())};
  }
  struct stat info {};
  if (::stat(slot_map.c_str(), &info) != 0 || !is_van_mij(info)) {
    return ZonderExemplaar{tekst("de map {} is niet van deze gebruiker", slot_map.native())};
  }
  // In a folder that others may write in, someone else could remove the lock file and put one of
  // their own in its place: the program's own folder is closed to their writing first.
  constexpr mode_t kSchrijvenAnderen = S_IWGRP | S_IWOTH;
  if ((info.st_mode & kSchrijvenAnderen) != 0 && ::chmod(slot_map.c_str(), info.st_mode & 07777 & ~kSchrijvenAnderen) != 0) {
    return ZonderExemplaar{tekst("ook anderen mogen schrijven in de map {}, en dat kon niet worden veranderd: {}",
                                 slot_map.native(), std::strerror(errno))};
  }
  const std::string naam(identificatie);
  const std::filesystem::path slot_pad = slot_map / (naam + ".lock");
  const std::filesystem::path socket_pad = (prive_map(socket_map) ? socket_map : slot_map) / (naam + ".sock");

  // Never through a link: the lock file is emptied and written, which must not reach another file.
  // A folder that cannot be written still locks with a lock file that is there.
  int slot = ::open(slot_pad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (slot < 0 && (errno == EACCES || errno == EROFS)) slot = ::open(slot_pad.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (slot < 0) {
    return ZonderExemplaar{tekst("het slotbestand {} kon niet worden geopend: {}", slot_pad.native(),
                                 std::strerror(errno))};
  }
  if (::fstat(slot, &info) != 0 || !S_ISREG(info.st_mode) || !is_van_mij(info)) {
    ::close(slot);
    return ZonderExemplaar{tekst("het slotbestand {} is niet van deze gebruiker", slot_pad.native())};
  }
  int r;
  do {
    r = ::flock(slot, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int oorzaak = errno;
    ::close(slot);
    if (oorzaak == EWOULDBLOCK) return geef_door(socket_pad, start);
    return ZonderExemplaar{tekst("het slotbestand {} kon niet worden vergrendeld: {}",
                                 slot_pad.native(), std::strerror(oorzaak))};
  }
  // The process id is for people and tests; the lock holds without it when it cannot be written.
  const std::string pid = tekst("{}\n", ::getpid());
  if (::ftruncate(slot, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(slot, pid.data(), pid.size(), 0);
  }
  std::string probleem;
  const int luister = maak_luistersocket(socket_pad, probleem);
  auto exemplaar = std::make_unique<Exemplaar>(slot, luister, socket_pad);
  exemplaar->zet_probleem(std::move(probleem));
  return exemplaar;
}

}  // namespace torvel
