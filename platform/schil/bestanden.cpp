/*
 * Creates folders one path prefix at a time with mode 0700 and then checks that the end is a
 * folder; open_nieuw unlinks what lies at a name and creates a new file there exclusively.
 */
#include "platform/schil/bestanden.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace torvel::schil {

namespace fs = std::filesystem;

namespace {
std::error_code laatste_fout() { return {errno, std::generic_category()}; }
}  // namespace

std::error_code maak_map(const fs::path& map) {
  if (map.empty()) return {};
  fs::path pad;
  for (const fs::path& deel : map) {
    pad /= deel;
    // For "a/b" this tries "a", then "a/b"; EEXIST is accepted, so a file at "a" only fails at the
    // next mkdir.
    if (::mkdir(pad.c_str(), 0700) == 0) {
      // The umask may have taken rights away that the program needs for itself.
      if (::chmod(pad.c_str(), 0700) != 0) return laatste_fout();
    } else if (errno != EEXIST) {
      return laatste_fout();
    }
  }
  struct stat info {};
  if (::stat(map.c_str(), &info) != 0) return laatste_fout();
  if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

int open_nieuw(const fs::path& pad, mode_t rechten) {
  if (::unlink(pad.c_str()) != 0 && errno != ENOENT) return -1;
  // O_EXCL with O_NOFOLLOW makes open fail rather than follow anything placed at the name after
  // the unlink.
  const int fd = ::open(pad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, rechten);
  if (fd < 0) return -1;
  if (::fchmod(fd, rechten) != 0) {
    // close may change errno, and the caller must see the fchmod error.
    const int fout = errno;
    ::close(fd);
    errno = fout;
    return -1;
  }
  return fd;
}

}  // namespace torvel::schil
