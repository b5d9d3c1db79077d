/*
 * Writes a package into a private folder as an executable installer and starts it with posix_spawn
 * without waiting for it. schrijf_installateur gets the folder from maak_private_map, which tries
 * each candidate base until one accepts mkdtemp, chmod and running programs. It then creates the
 * file exclusively and writes it in full, removing what it made on any failure. start_installateur
 * prepares one Startopzet and repeats the spawn while Linux reports the file busy.
 * ruim_installateur_op removes a written file and its folder.
 */
#include "platform/bijwerker/installatie.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "kern/tekst.h"

extern char** environ;

namespace torvel::bijwerker {

namespace {

constexpr const char* kInstallateurNaam = "torvel-installatie";

std::string systeemfout(int fout) { return std::generic_category().message(fout); }

Fout installatie_fout(std::string tekst) { return {FoutSoort::installatie, std::move(tekst)}; }

// The folders to try for the private one: $TMPDIR first, then the usual places. A folder on a
// file system mounted noexec is of no use, since the installer must run from it.
std::vector<std::filesystem::path> kandidaten() {
  std::vector<std::filesystem::path> uit;
  // Only a TMPDIR that starts with a slash is used; an unset, empty or relative one is skipped.
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && tmpdir[0] == '/')
    uit.emplace_back(tmpdir);
  uit.emplace_back("/tmp");
  uit.emplace_back("/var/tmp");
  return uit;
}

bool mag_uitvoeren(const std::filesystem::path& map) {
  struct statvfs info {};
  // A failing statvfs counts as not runnable, so that folder is given up.
  return statvfs(map.c_str(), &info) == 0 && (info.f_flag & ST_NOEXEC) == 0;
}

Resultaat<std::filesystem::path> maak_private_map() {
  std::string laatste = "geen tijdelijke map";
  for (const auto& basis : kandidaten()) {
    // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and
    // afterwards holds the created path.
    std::string sjabloon = (basis / "torvel-bijwerken-XXXXXX").string();
    if (mkdtemp(sjabloon.data()) == nullptr) {
      laatste = tekst("{}: {}", basis.string(), systeemfout(errno));
      continue;
    }
    if (chmod(sjabloon.c_str(), 0700) != 0) {
      laatste = tekst("{}: {}", sjabloon, systeemfout(errno));
    } else if (mag_uitvoeren(sjabloon)) {
      return std::filesystem::path(sjabloon);
    } else {
      laatste = tekst("{} staat geen programma's toe", basis.string());
    }
    // Reached only after a failed chmod or on a noexec file system. The empty folder is removed
    // and the next base is tried, while laatste keeps the last reason for the final message.
    rmdir(sjabloon.c_str());
  }
  return installatie_fout(tekst("Er is geen plek voor het installatieprogramma ({}).", laatste));
}

std::optional<std::string> schrijf_alles(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t geschreven = write(fd, bytes.data(), bytes.size());
    if (geschreven < 0) {
      // An interrupted write is retried, and a short write only advances the span, so the loop
      // writes the rest.
      if (errno == EINTR) continue;
      return systeemfout(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(geschreven));
  }
  return std::nullopt;
}

// Owns the spawn attributes and file actions for one start.
class Startopzet {
 public:
  Startopzet() {
    attr_ok_ = posix_spawnattr_init(&attr_) == 0;
    acties_ok_ = posix_spawn_file_actions_init(&acties_) == 0;
  }
  ~Startopzet() {
    if (attr_ok_) posix_spawnattr_destroy(&attr_);
    if (acties_ok_) posix_spawn_file_actions_destroy(&acties_);
  }
  Startopzet(const Startopzet&) = delete;
  Startopzet& operator=(const Startopzet&) = delete;

  // 0, or the error number of the first step that failed.
  int richt_in() {
    // If either init failed, its destroy is skipped in the destructor, and nothing is spawned.
    if (!attr_ok_ || !acties_ok_) return ENOMEM;
    sigset_t leeg;
    sigset_t alle;
    sigemptyset(&leeg);
    sigfillset(&alle);
    const short vlaggen = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // Every call in the list runs before the loop looks at any result; the loop then returns the
    // first non-zero number in this order. The child gets a new session, an empty signal mask and
    // default handling for all signals. Descriptors 0 to 2 go to /dev/null, and every descriptor
    // from 3 up is closed.
    for (int r : {posix_spawnattr_setflags(&attr_, vlaggen), posix_spawnattr_setsigmask(&attr_, &leeg),
                  posix_spawnattr_setsigdefault(&attr_, &alle),
                  posix_spawn_file_actions_addopen(&acties_, 0, "/dev/null", O_RDONLY, 0),
                  posix_spawn_file_actions_addopen(&acties_, 1, "/dev/null", O_WRONLY, 0),
                  posix_spawn_file_actions_addopen(&acties_, 2, "/dev/null", O_WRONLY, 0),
                  posix_spawn_file_actions_addclosefrom_np(&acties_, 3)}) {
      if (r != 0) return r;
    }
    return 0;
  }

  int start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawn takes char* const[], hence the const_cast; the strings are not changed and argv
    // outlives the call. The array ends with the null pointer that posix_spawn requires.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The pid is dropped because the installer is not waited for, and environ passes our
    // environment on. The result is 0 or an error number; errno is not involved.
    return posix_spawn(&pid, args[0], &acties_, &attr_, args.data(), environ);
  }

 private:
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t acties_{};
  bool attr_ok_ = false;
  bool acties_ok_ = false;
};

}  // namespace

bool is_uitvoerbaar(std::span<const std::uint8_t> pakket) {
  auto begint_met = [&](std::string_view kop) {
    return pakket.size() >= kop.size() && std::memcmp(pakket.data(), kop.data(), kop.size()) == 0;
  };
  // The literal is split because a backslash-x7f escape followed directly by E would be read as
  // one longer hex escape.
  return begint_met(
             "\x7f"
             "ELF") ||
         begint_met("#!");
}

Resultaat<std::filesystem::path> schrijf_installateur(std::span<const std::uint8_t> pakket) {
  auto map = maak_private_map();
  if (!map) return map.fout();
  const std::filesystem::path pad = map.waarde() / kInstallateurNaam;
  // O_EXCL with O_NOFOLLOW refuses an existing file or a link at the path. O_CLOEXEC keeps the
  // descriptor out of programs started later.
  const int fd = open(pad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (fd < 0) {
    const int fout = errno;
    // The folder is still empty here, so rmdir removes it.
    rmdir(map.waarde().c_str());
    return installatie_fout(
        tekst("Het installatieprogramma kon niet worden aangemaakt: {}", systeemfout(fout)));
  }
  // Whatever the umask, the installer must be runnable by us and by nobody else.
  std::optional<std::string> schrijffout;
  // fchmod runs after open because the mode given to open is reduced by the umask.
  if (fchmod(fd, 0700) != 0) schrijffout = systeemfout(errno);
  if (!schrijffout) schrijffout = schrijf_alles(fd, pakket);
  // A failed close is reported only when nothing failed before it, so the first error wins.
  if (close(fd) != 0 && !schrijffout) schrijffout = systeemfout(errno);
  if (schrijffout) {
    ruim_installateur_op(pad);
    return installatie_fout(tekst("Het installatieprogramma kon niet worden geschreven: {}", *schrijffout));
  }
  return pad;
}

std::optional<Fout> start_installateur(const std::vector<std::string>& argv) {
  if (argv.empty()) return installatie_fout("Er is geen installatieprogramma om te starten.");
  Startopzet opzet;
  int fout = opzet.richt_in();
  // Another thread that starts a process at this moment may briefly hold a copy of the file's
  // write descriptor; Linux then refuses to run it (ETXTBSY) until that copy is closed.
  for (int poging = 1; fout == 0; ++poging) {
    fout = opzet.start(argv);
    if (fout != ETXTBSY || poging == 20) break;
    fout = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (fout == 0) return std::nullopt;
  return installatie_fout(tekst("Het installatieprogramma wilde niet starten: {}", systeemfout(fout)));
}

void ruim_installateur_op(const std::filesystem::path& installateur) {
  std::error_code genegeerd;
  std::filesystem::remove(installateur, genegeerd);
  // remove deletes a folder only when it is empty, and errors are ignored. So the folder still
  // goes even when the file is already gone.
  std::filesystem::remove(installateur.parent_path(), genegeerd);
}

}  // namespace torvel::bijwerker
