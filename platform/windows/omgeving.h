#pragma once

// The process environment as the Windows layer reads it. Abstract so the simulated desktop
// (platform/nep) can stand behind it. Thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace torvel::windows {

class Omgeving {
 public:
  virtual ~Omgeving() = default;
  // GetEnvironmentVariableW; none when the variable is not set.
  virtual std::optional<std::u16string> variabele(std::u16string_view naam) = 0;
  // GetModuleFileNameW of the running program; none when it cannot be read.
  virtual std::optional<std::u16string> eigen_programma() = 0;
};

}  // namespace torvel::windows
