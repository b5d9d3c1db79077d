#pragma once

// The in-memory shell's record of every call, and its failures on cue. The models write one line
// per call ("venster.toon hoofd") before they act; a test arms a failure with faal_bij and the
// next call of that operation returns it instead of acting (the line is still written).
//
// Thread-safe; a leaf: it takes only its own mutex and never calls out.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schil/resultaat.h"

namespace torvel::schil {

class Journaal {
 public:
  Journaal() = default;
  Journaal(const Journaal&) = delete;
  Journaal& operator=(const Journaal&) = delete;

  // Writes the line "bewerking" or "bewerking details" and returns the failure armed for the
  // operation, if any (using up one of its turns).
  std::optional<std::string> noteer(std::string_view bewerking, std::string_view details = {});

  // The next `keer` calls of `bewerking` fail with the text `fout`.
  void faal_bij(std::string bewerking, std::string fout, std::size_t keer = 1);

  std::vector<std::string> regels() const;
  // The lines whose operation is `bewerking`.
  std::vector<std::string> regels_van(std::string_view bewerking) const;
  void wis();

 private:
  struct Storing {
    std::string fout;
    std::size_t keer = 0;
  };
  mutable std::mutex mutex_;
  std::vector<std::string> regels_;
  std::map<std::string, Storing, std::less<>> storingen_;
};

// For the models: writes the call when there is a journal and gives the failure armed for it.
std::optional<Fout> noteer(Journaal* journaal, std::string_view bewerking,
                           std::string_view details);

}  // namespace torvel::schil
