#pragma once

// The icons already made, by program path, for the life of the process: the page asks for the
// same icons each time its block-list screen scrolls, and making one costs a thread and a PNG.
//
// The key is the path exactly as the page sent it (no case folding, no normalisation). An entry
// holds the data URL, or none for a program without an icon, which is not tried again. Only
// definite answers are stored: a search that could not run this time is left out, so the next
// call tries again. The table holds at most `grens` entries; a new path in a full table pushes
// out the oldest entry.
//
// Thread-safe: one mutex, held for one lookup or one store, never while an icon is made and never
// together with the state lock.

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace torvel {

class IcoonCache {
 public:
  static constexpr std::size_t kGrens = 512;

  explicit IcoonCache(std::size_t grens = kGrens);
  IcoonCache(const IcoonCache&) = delete;
  IcoonCache& operator=(const IcoonCache&) = delete;

  // The stored answer for the path, or nothing when there is none.
  std::optional<std::optional<std::string>> zoek(const std::string& pad) const;
  // Stores an answer, replacing the one for the same path.
  void bewaar(const std::string& pad, std::optional<std::string> url);
  std::size_t grootte() const;

 private:
  const std::size_t grens_;
  mutable std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> tabel_;  // guarded by mutex_
  std::deque<std::string> volgorde_;                          // keys, oldest first; guarded by mutex_
};

}  // namespace torvel
