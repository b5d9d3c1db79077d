#pragma once

// Top-level windows as the Windows layer reads them: one call per method, shaped like the system
// call named beside it. Abstract so the simulated desktop (platform/nep) can stand behind it.
//
// Thread-safe. A window may disappear between two calls; every call then answers as the system
// does for a window that no longer exists (false, 0, none).

#include <cstdint>
#include <functional>
#include <optional>

namespace torvel::windows {

using Hwnd = std::uintptr_t;  // 0: no window

inline constexpr std::uint32_t kToolvenster = 0x80;  // WS_EX_TOOLWINDOW

class Vensterlijst {
 public:
  virtual ~Vensterlijst() = default;

  // EnumWindows: `elk` for each top-level window in z-order until it answers false.
  virtual void som_op(const std::function<bool(Hwnd)>& elk) = 0;
  // EnumChildWindows of `ouder`, likewise.
  virtual void som_kinderen_op(Hwnd ouder, const std::function<bool(Hwnd)>& elk) = 0;

  virtual bool is_zichtbaar(Hwnd venster) = 0;  // IsWindowVisible
  // GetWindowTextW into a buffer of `buffer` characters: the number of characters copied.
  virtual int titel(Hwnd venster, int buffer) = 0;
  virtual Hwnd eigenaar(Hwnd venster) = 0;                     // GetWindow(GW_OWNER)
  virtual std::uint32_t uitgebreide_stijl(Hwnd venster) = 0;   // GetWindowLongPtrW(GWL_EXSTYLE)
  // DwmGetWindowAttribute(DWMWA_CLOAKED); none when it cannot be read.
  virtual std::optional<std::uint32_t> verhuld(Hwnd venster) = 0;
  virtual std::uint32_t proces_id(Hwnd venster) = 0;  // GetWindowThreadProcessId; 0 for none
};

}  // namespace torvel::windows
