#pragma once

// The monotonic clock every polling wait of the Windows layer and the guard runs against, with its
// sleep. Abstract so tests can put a virtual clock behind it, whose sleep moves time on at once.
// Thread-safe.

#include <cstdint>

namespace torvel::windows {

class Monotoon {
 public:
  virtual ~Monotoon() = default;
  virtual std::uint64_t ms() = 0;  // milliseconds since some fixed instant; never goes back
  virtual void slaap(std::uint32_t ms) = 0;
};

// The system's own: the steady clock and a real sleep.
class SysteemMonotoon final : public Monotoon {
 public:
  std::uint64_t ms() override;
  void slaap(std::uint32_t ms) override;
};

}  // namespace torvel::windows
