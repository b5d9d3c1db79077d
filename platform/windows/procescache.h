#pragma once

// The records of processes already read, by process id, so that resolving the foreground window
// many times a second costs one open and one start-time read per pass. Bounded to 256 entries by
// emptying, not by eviction. Thread-safe: the mutex is held for a lookup or an insert only, never
// across a system call.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace torvel::windows {

struct ProcesInfo {
  std::string exe;   // lower-case executable file name; never empty
  std::string naam;  // display name
  std::string pad;   // full image path; empty when the process could not be opened
  friend bool operator==(const ProcesInfo&, const ProcesInfo&) = default;
};

struct ProcesCacheRegel {
  ProcesInfo procesInfo;
  std::uint64_t starttijd = 0;             // creation time; 0 when unknown
  std::optional<std::uint64_t> geldigTot;  // monotonic ms; only for records from the process list
};

class ProcesCache {
 public:
  static constexpr std::size_t kMax = 256;

  std::optional<ProcesCacheRegel> zoek(std::uint32_t pid) const;
  // Replaces any entry for `pid`; a full cache is emptied first.
  void zet(std::uint32_t pid, ProcesCacheRegel regel);
  std::size_t grootte() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, ProcesCacheRegel> regels_;  // guarded by mutex_
};

}  // namespace torvel::windows
