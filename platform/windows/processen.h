#pragma once

// Processes as the Windows layer reads them: one call per method, shaped like the system call
// named beside it. Abstract so the simulated desktop (platform/nep) can stand behind it.
//
// Thread-safe. A process handle is used and closed by the thread that opened it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvel::windows {

struct ProcesRegel {
  std::uint32_t pid = 0;
  std::u16string naam;  // szExeFile, at most 260 units
};

using ProcesHandvat = std::uint64_t;

class Processen {
 public:
  virtual ~Processen() = default;

  // CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS) walked with Process32FirstW / Process32NextW;
  // none when the snapshot fails.
  virtual std::optional<std::vector<ProcesRegel>> momentopname() = 0;

  // OpenProcess with PROCESS_QUERY_LIMITED_INFORMATION; none when it fails.
  virtual std::optional<ProcesHandvat> open(std::uint32_t pid) = 0;

  // QueryFullProcessImageNameW into a buffer of `buffer` units; none on failure or when the
  // path does not fit.
  virtual std::optional<std::u16string> beeldpad(ProcesHandvat proces, std::size_t buffer) = 0;

  // GetProcessTimes: the creation time in FILETIME ticks; none on failure.
  virtual std::optional<std::uint64_t> starttijd(ProcesHandvat proces) = 0;

  // CloseHandle.
  virtual void sluit(ProcesHandvat proces) = 0;

  virtual std::uint32_t eigen_pid() = 0;  // GetCurrentProcessId
};

}  // namespace torvel::windows
