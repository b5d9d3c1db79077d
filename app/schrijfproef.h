#pragma once

// Watches the system calls of the atomic write for one test and can make some of them fail, as a
// full disk or a read-only folder would. Tests only; header-only. Puts the real calls back when
// it goes out of scope.

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/opslag.h"

namespace torvel::proef {

class Schrijfproef {
 public:
  Schrijfproef() {
    Schrijfaanroepen& a = schrijfaanroepen();
    a.open = [this, echt = a.open](const char* pad, int vlaggen, mode_t rechten) {
      if (const int fout = fout_voor(faal_open_, pad)) {
        errno = fout;
        return -1;
      }
      const int fd = echt(pad, vlaggen, rechten);
      std::lock_guard slot(mutex_);
      if (fd >= 0) open_[fd] = pad;
      aanroepen_.push_back("open " + std::string(pad));
      return fd;
    };
    a.fsync = [this, echt = a.fsync](int fd) {
      {
        std::lock_guard slot(mutex_);
        aanroepen_.push_back("fsync " + open_[fd]);
      }
      return echt(fd);
    };
    a.rename = [this, echt = a.rename](const char* van, const char* naar) {
      if (const int fout = fout_voor(faal_rename_, naar)) {
        errno = fout;
        return -1;
      }
      std::lock_guard slot(mutex_);
      aanroepen_.push_back("rename " + std::string(van) + " " + naar);
      return echt(van, naar);
    };
    a.hernoem_nieuw = [this, echt = a.hernoem_nieuw](const char* van, const char* naar) {
      if (const int fout = fout_voor(faal_opzij_, van)) {
        errno = fout;
        return -1;
      }
      return echt(van, naar);
    };
  }
  ~Schrijfproef() { schrijfaanroepen() = Schrijfaanroepen{}; }
  Schrijfproef(const Schrijfproef&) = delete;
  Schrijfproef& operator=(const Schrijfproef&) = delete;

  // Opening a file (the temporary file of a write) at exactly `pad` fails with `fout`; 0 lets it
  // succeed again.
  void faal_open(const std::string& pad, int fout) {
    std::lock_guard slot(mutex_);
    faal_open_[pad] = fout;
  }
  // Renaming onto exactly `pad` fails with `fout`; 0 lets it succeed again.
  void faal_rename(const std::string& pad, int fout) {
    std::lock_guard slot(mutex_);
    faal_rename_[pad] = fout;
  }

  // Setting the file at exactly `pad` aside (a rename to a new name) fails with `fout`; 0 lets it
  // succeed again.
  void faal_opzij(const std::string& pad, int fout) {
    std::lock_guard slot(mutex_);
    faal_opzij_[pad] = fout;
  }

  // Every call so far, in order: "open {path}", "fsync {path opened}", "rename {from} {to}".
  std::vector<std::string> aanroepen() const {
    std::lock_guard slot(mutex_);
    return aanroepen_;
  }

 private:
  int fout_voor(const std::map<std::string, int>& tabel, const char* pad) const {
    std::lock_guard slot(mutex_);
    const auto gevonden = tabel.find(pad);
    return gevonden == tabel.end() ? 0 : gevonden->second;
  }

  mutable std::mutex mutex_;
  std::map<int, std::string> open_;
  std::map<std::string, int> faal_open_;
  std::map<std::string, int> faal_opzij_;
  std::map<std::string, int> faal_rename_;
  std::vector<std::string> aanroepen_;
};

}  // namespace torvel::proef
