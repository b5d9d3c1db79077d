#pragma once

// Keyboard and mouse input as the Windows layer sends it: one call per method, shaped like the
// system call named beside it. Abstract so the simulated desktop (platform/nep) can stand behind
// it. Thread-safe.

#include <cstdint>
#include <vector>

namespace torvel::windows {

inline constexpr std::uint16_t kAltToets = 0x12;  // VK_MENU

// One INPUT record: an empty mouse move, or a key going down or up, by virtual key and scan code,
// or as a UTF-16 unit typed directly.
struct InvoerGebeurtenis {
  enum class Soort : std::uint8_t { muis, toets };
  Soort soort = Soort::toets;
  std::uint16_t toets = 0;  // virtual key
  std::uint16_t scan = 0;   // scan code, or the UTF-16 unit when `teken`
  bool los = false;         // KEYEVENTF_KEYUP
  bool teken = false;       // KEYEVENTF_UNICODE
  friend bool operator==(const InvoerGebeurtenis&, const InvoerGebeurtenis&) = default;
};

class Invoer {
 public:
  virtual ~Invoer() = default;

  // SendInput: the number of records the system took.
  virtual std::uint32_t stuur(const std::vector<InvoerGebeurtenis>& gebeurtenissen) = 0;
  virtual bool ingedrukt(std::uint16_t toets) = 0;       // GetAsyncKeyState's high bit
  virtual std::uint16_t scancode(std::uint16_t toets) = 0;  // MapVirtualKeyW(MAPVK_VK_TO_VSC)
};

}  // namespace torvel::windows
