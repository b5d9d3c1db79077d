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
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return laatste_fout();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code spoel_map(const fs::path& map) {
  Bestandsgreep greep(::open(map.empty() ? "." : map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (greep.fd() < 0) return laatste_fout();
  if (::fsync(greep.fd()) != 0) return laatste_fout();
  return {};
}

bool hernoem_zonder_vervangen(const fs::path& van, const fs::path& naar, std::error_code& fout) {
  if (::renameat2(AT_FDCWD, van.c_str(), AT_FDCWD, naar.c_str(), RENAME_NOREPLACE) == 0) return true;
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
  return true;
}

}  // namespace

std::error_code schrijf_atomair(const fs::path& doel, std::string_view bytes) {
  std::error_code fout;
  const fs::path map = doel.parent_path();
  if (!map.empty()) {
    fs::create_directories(map, fout);
    if (fout) return fout;
  }
  fs::path tijdelijk = doel;
  tijdelijk.replace_extension("tmp");

  Bestandsgreep greep(::open(tijdelijk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (greep.fd() < 0) return laatste_fout();
  // A temporary file left by an older run may have wider rights.
  if (::fchmod(greep.fd(), 0600) != 0) return laatste_fout();
  if ((fout = schrijf_alles(greep.fd(), bytes))) return fout;
  if (::fsync(greep.fd()) != 0) return laatste_fout();
  if ((fout = greep.sluit())) return fout;
  if (::rename(tijdelijk.c_str(), doel.c_str()) != 0) return laatste_fout();
  return spoel_map(map);
}

Bytes lees_bytes(const fs::path& pad) {
  Bestandsgreep greep(::open(pad.c_str(), O_RDONLY | O_CLOEXEC));
  if (greep.fd() < 0) {
    if (errno == ENOENT) return Ontbreekt{};
    return Leesfout{std::error_code(errno, std::generic_category()).message(), false};
  }
  std::string inhoud;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(greep.fd(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOENT) return Ontbreekt{};
      return Leesfout{std::error_code(errno, std::generic_category()).message(), false};
    }
    inhoud.append(buffer, static_cast<std::size_t>(n));
  }
  if (!is_geldig_utf8(inhoud)) return Leesfout{"de inhoud is geen geldige UTF-8", true};
  return inhoud;
}

fs::path opzij_naam(const fs::path& pad, std::int64_t unix_seconden) {
  fs::path naam = pad;
  naam.replace_extension(tekst("kapot-{}.json", unix_seconden < 0 ? 0 : unix_seconden));
  return naam;
}

std::variant<fs::path, std::error_code> zet_opzij(const fs::path& pad, std::int64_t unix_seconden) {
  const fs::path basis = opzij_naam(pad, unix_seconden);
  fs::path naam = basis;
  for (int poging = 2;; ++poging) {
    std::error_code fout;
    if (hernoem_zonder_vervangen(pad, naam, fout)) {
      spoel_map(pad.parent_path());
      return naam;
    }
    if (fout != std::errc::file_exists || poging > 1000) return fout;
    naam = basis;
    naam.replace_extension();  // drops ".json"
    naam += tekst("-{}.json", poging);
  }
}

}  // namespace torvel
