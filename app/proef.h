#pragma once

// Helpers shared by the app tests: temporary folders, files, pipes and waiting with a deadline.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace torvel::proef {

// Spares standard error a flood of log lines while it lives.
class StilleStderr {
 public:
  StilleStderr() : kopie_(::dup(STDERR_FILENO)), leeg_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {
    ::dup2(leeg_, STDERR_FILENO);
  }
  ~StilleStderr() {
    ::dup2(kopie_, STDERR_FILENO);
    ::close(kopie_);
    ::close(leeg_);
  }
  StilleStderr(const StilleStderr&) = delete;
  StilleStderr& operator=(const StilleStderr&) = delete;

 private:
  int kopie_;
  int leeg_;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TijdelijkeMap {
 public:
  TijdelijkeMap() {
    std::string sjabloon = (std::filesystem::temp_directory_path() / "torvel-proef-XXXXXX").string();
    if (::mkdtemp(sjabloon.data()) != nullptr) pad_ = sjabloon;
  }
  ~TijdelijkeMap() {
    std::error_code fout;
    if (!pad_.empty()) std::filesystem::remove_all(pad_, fout);
  }
  TijdelijkeMap(const TijdelijkeMap&) = delete;
  TijdelijkeMap& operator=(const TijdelijkeMap&) = delete;
  const std::filesystem::path& pad() const { return pad_; }

 private:
  std::filesystem::path pad_;
};

inline std::string lees_bestand(const std::filesystem::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  std::ostringstream uit;
  uit << in.rdbuf();
  return uit.str();
}

inline void schrijf_bestand(const std::filesystem::path& pad, const std::string& inhoud) {
  std::filesystem::create_directories(pad.parent_path());
  std::ofstream(pad, std::ios::binary) << inhoud;
}

// The read end of a pipe that holds `inhoud` and is then closed (inhoud must fit the pipe).
inline int invoer_uit(const std::string& inhoud) {
  int pijp[2];
  if (::pipe2(pijp, O_CLOEXEC) != 0) return -1;
  [[maybe_unused]] const ssize_t n = ::write(pijp[1], inhoud.data(), inhoud.size());
  ::close(pijp[1]);
  return pijp[0];
}

// Polls `klaar` until it holds or the deadline passes; deadlines are generous because a loaded
// machine is slow, and no test depends on speed.
inline bool wacht_tot(const std::function<bool()>& klaar,
                      std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
  const auto eind = std::chrono::steady_clock::now() + deadline;
  while (true) {
    if (klaar()) return true;
    if (std::chrono::steady_clock::now() > eind) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Removes `map` with everything in it, as a user does to start afresh. A program that holds the
// folder may make a file in it while it goes, which makes the removal fail: it is tried again
// until it went through once (a hundred times at most).
inline void haal_map_weg(const std::filesystem::path& map) {
  for (int poging = 0; poging < 100; ++poging) {
    std::error_code fout;
    std::filesystem::remove_all(map, fout);
    if (!fout) return;
  }
}

}  // namespace torvel::proef
