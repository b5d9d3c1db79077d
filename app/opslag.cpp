/*
 * Implements the state file's disk operations with POSIX calls. schrijf_atomair writes a new
 * temporary file through the replaceable Schrijfaanroepen, syncs and closes it, renames it over
 * the target and syncs the folder; Bestandsgreep closes descriptors on every early return.
 * lees_inhoud reads a regular file without blocking and sorts failures into Ontbreekt and
 * Leesfout, and lees_bytes adds a UTF-8 check. zet_opzij renames a bad file to a numbered
 * set-aside name without replacing anything, and the mark functions create or remove an empty
 * marker file and then sync its folder.
 */
#include "app/opslag.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kern/tekst.h"

namespace torvel {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
std::error_code laatste_fout() { return {errno, std::generic_category()}; }

// Closes on every path out of a function.
class Bestandsgreep {
 public:
  explicit Bestandsgreep(int fd) : fd_(fd) {}
  Bestandsgreep(const Bestandsgreep&) = delete;
  Bestandsgreep& operator=(const Bestandsgreep&) = delete;
  ~Bestandsgreep() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // fd_ is set to -1 before close so the destructor never closes twice, even when close fails;
  // close can report a failed write, so its result is returned.
  std::error_code sluit() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code{} : laatste_fout();
  }

 private:
  int fd_;
};

std::error_code schrijf_alles(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // Writes may be partial: e.g. with 10 bytes and a return of 4, the prefix is dropped and 6
    // bytes are written next.
    const ssize_t n = schrijfaanroepen().write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return laatste_fout();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code spoel_map(const fs::path& map) {
  // An empty parent means the file lies in the current folder, hence "."; O_DIRECTORY makes the
  // open fail on anything but a folder.
  Bestandsgreep greep(schrijfaanroepen().open(map.empty() ? "." : map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (greep.fd() < 0) return laatste_fout();
  // Syncing the folder makes its entries, such as a rename or a new file, reach the disk.
  if (schrijfaanroepen().fsync(greep.fd()) != 0) return laatste_fout();
  return {};
}

bool hernoem_zonder_vervangen(const fs::path& van, const fs::path& naar, std::error_code& fout) {
  if (schrijfaanroepen().hernoem_nieuw(van.c_str(), naar.c_str()) == 0) return true;
  // EINVAL or ENOSYS mean the no-replace rename is not supported; any other error, such as EEXIST,
  // is returned as is.
  if (errno != EINVAL && errno != ENOSYS) {
    fout = laatste_fout();
    return false;
  }
  // A file system without no-replace renames: a hard link fails on an existing name as well.
  if (::link(van.c_str(), naar.c_str()) != 0) {
    fout = laatste_fout();
    return false;
  }
  ::unlink(van.c_str());
  // The file now exists under both names until the unlink above removes the old one; its result is
  // not checked.
  return true;
}

}  // namespace

Schrijfaanroepen::Schrijfaanroepen()
    : open([](const char* pad, int vlaggen, mode_t rechten) { return ::open(pad, vlaggen, rechten); }),
      write([](int fd, const void* bytes, std::size_t aantal) { return ::write(fd, bytes, aantal); }),
      fsync([](int fd) { return ::fsync(fd); }),
      rename([](const char* van, const char* naar) { return ::rename(van, naar); }),
      hernoem_nieuw([](const char* van, const char* naar) {
        // RENAME_NOREPLACE makes renameat2 fail with EEXIST when naar already exists.
        return ::renameat2(AT_FDCWD, van, AT_FDCWD, naar, RENAME_NOREPLACE);
      }) {}

Schrijfaanroepen& schrijfaanroepen() {
  // A function-local static, built once on first use; tests assign to the object it returns.
  static Schrijfaanroepen aanroepen;
  return aanroepen;
}

std::error_code schrijf_atomair(const fs::path& doel, std::string_view bytes) {
  std::error_code fout;
  const fs::path map = doel.parent_path();
  if ((fout = maak_map(map))) return fout;
  fs::path tijdelijk = doel;
  // E.g. "staat.json" becomes "staat.tmp", beside the target so the rename stays within one
  // folder.
  tijdelijk.replace_extension("tmp");

  // Whatever lies at the temporary name (a file left by an interrupted write, or a link placed
  // there) is removed, not written through.
  if (::unlink(tijdelijk.c_str()) != 0 && errno != ENOENT) return laatste_fout();
  Bestandsgreep greep(
      schrijfaanroepen().open(tijdelijk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (greep.fd() < 0) return laatste_fout();
  // The umask may have taken the owner's rights away.
  if (::fchmod(greep.fd(), 0600) != 0) return laatste_fout();
  if ((fout = schrijf_alles(greep.fd(), bytes))) return fout;
  // The data is synced before the rename, so the new name can never point to a file whose content
  // has not reached the disk.
  if (schrijfaanroepen().fsync(greep.fd()) != 0) return laatste_fout();
  // Closed explicitly to see its error; the target is renamed only after a clean close.
  if ((fout = greep.sluit())) return fout;
  // Until this rename the target is untouched; a tmp file left by a failure is removed by the next
  // call's unlink.
  if (schrijfaanroepen().rename(tijdelijk.c_str(), doel.c_str()) != 0) return laatste_fout();
  return spoel_map(map);
}

Bytes lees_inhoud(const fs::path& pad) {
  // Without blocking: opening a named pipe for reading would otherwise wait for a writer.
  Bestandsgreep greep(::open(pad.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (greep.fd() < 0) {
    if (errno == ENOENT) return Ontbreekt{};
    return Leesfout{std::error_code(errno, std::generic_category()).message(), false};
  }
  struct stat info {};
  if (::fstat(greep.fd(), &info) != 0) {
    return Leesfout{std::error_code(errno, std::generic_category()).message(), false};
  }
  if (S_ISDIR(info.st_mode)) return Leesfout{std::make_error_code(std::errc::is_a_directory).message(), false};
  // A named pipe or device counts as a content error (inhoud true), unlike the folder above.
  if (!S_ISREG(info.st_mode)) return Leesfout{"het is geen gewoon bestand", true};
  std::string inhoud;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(greep.fd(), buffer, sizeof buffer);
    // A read of zero bytes is end of file.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOENT) return Ontbreekt{};
      return Leesfout{std::error_code(errno, std::generic_category()).message(), false};
    }
    inhoud.append(buffer, static_cast<std::size_t>(n));
  }
  return inhoud;
}

Bytes lees_bytes(const fs::path& pad) {
  Bytes bytes = lees_inhoud(pad);
  // Only the string alternative is checked; Ontbreekt and Leesfout pass through unchanged.
  if (const auto* inhoud = std::get_if<std::string>(&bytes); inhoud && !is_geldig_utf8(*inhoud)) {
    return Leesfout{"de inhoud is geen geldige UTF-8", true};
  }
  return bytes;
}

fs::path opzij_naam(const fs::path& pad, std::int64_t unix_seconden, std::string_view extensie) {
  fs::path naam = pad;
  // Negative seconds are clamped to 0: "staat.json" with -5 and ".json" becomes
  // "staat.kapot-0.json".
  naam.replace_extension(tekst("kapot-{}{}", unix_seconden < 0 ? 0 : unix_seconden, extensie));
  return naam;
}

std::variant<fs::path, std::error_code> zet_opzij(const fs::path& pad, std::int64_t unix_seconden,
                                                  std::string_view extensie) {
  fs::path naam = opzij_naam(pad, unix_seconden, extensie);
  // The first try uses the bare name, so suffixes start at 2: "staat.kapot-42.json", then
  // "staat.kapot-42-2.json" and so on, up to -1000.
  for (int poging = 2;; ++poging) {
    std::error_code fout;
    if (hernoem_zonder_vervangen(pad, naam, fout)) {
      spoel_map(pad.parent_path());
      return naam;
    }
    // Only a name collision leads to another try; any other error ends the loop at once.
    if (fout != std::errc::file_exists || poging > 1000) return fout;
    naam = pad;
    naam.replace_extension(tekst("kapot-{}-{}{}", unix_seconden < 0 ? 0 : unix_seconden, poging, extensie));
  }
}

fs::path nieuwer_merk(const fs::path& reserve) {
  fs::path merk = reserve;
  // E.g. "reserve.json" gives "reserve.nieuwer".
  merk.replace_extension("nieuwer");
  return merk;
}

std::error_code zet_merk(const fs::path& merk) {
  // Without O_EXCL or O_TRUNC an existing mark is simply kept; O_NOFOLLOW refuses a link placed at
  // the name.
  Bestandsgreep greep(::open(merk.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (greep.fd() < 0) return laatste_fout();
  if (const std::error_code fout = greep.sluit()) return fout;
  return spoel_map(merk.parent_path());
}

std::error_code wis_merk(const fs::path& merk) {
  // A mark that is already gone counts as success and skips the folder sync.
  if (::unlink(merk.c_str()) != 0) return errno == ENOENT ? std::error_code{} : laatste_fout();
  return spoel_map(merk.parent_path());
}

}  // namespace torvel
