#pragma once

// Top-level windows as the Windows layer reads them: one call per method, shaped like the system
// call named beside it. Abstract so the simulated desktop (platform/nep) can stand behind it.
//
// Thread-safe. A window may disappear between two calls; every call then answers as the system
// does for a window that no longer exists (false, 0, none).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace torvel::windows {

using Hwnd = std::uintptr_t;  // 0: no window

inline constexpr std::uint32_t kToolvenster = 0x80;       // WS_EX_TOOLWINDOW
inline constexpr std::uint32_t kTitelbalk = 0x00C00000;  // WS_CAPTION

// What ShowWindowAsync is asked to do.
enum class Tonen : std::uint8_t { minimaliseer, forceer_minimaliseer, herstel };  // SW_MINIMIZE, SW_FORCEMINIMIZE, SW_RESTORE

// A rectangle in physical pixels, right and bottom exclusive.
struct Rechthoek {
  std::int32_t links = 0;
  std::int32_t boven = 0;
  std::int32_t rechts = 0;
  std::int32_t onder = 0;
  friend bool operator==(const Rechthoek&, const Rechthoek&) = default;
};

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
  // The same call's text: at most `buffer` - 1 characters; empty on failure.
  virtual std::u16string titeltekst(Hwnd venster, int buffer) = 0;
  virtual Hwnd eigenaar(Hwnd venster) = 0;                     // GetWindow(GW_OWNER)
  virtual std::uint32_t uitgebreide_stijl(Hwnd venster) = 0;   // GetWindowLongPtrW(GWL_EXSTYLE)
  // DwmGetWindowAttribute(DWMWA_CLOAKED); none when it cannot be read.
  virtual std::optional<std::uint32_t> verhuld(Hwnd venster) = 0;
  virtual std::uint32_t proces_id(Hwnd venster) = 0;  // GetWindowThreadProcessId; 0 for none
  virtual std::uint32_t draad_id(Hwnd venster) = 0;   // its thread id; 0 for none

  virtual bool bestaat(Hwnd venster) = 0;             // IsWindow
  virtual Hwnd voorgrond() = 0;                       // GetForegroundWindow; 0 for none
  virtual Hwnd wortel_eigenaar(Hwnd venster) = 0;     // GetAncestor(GA_ROOTOWNER); 0 for none
  virtual bool is_geminimaliseerd(Hwnd venster) = 0;  // IsIconic
  virtual Hwnd laatste_popup(Hwnd venster) = 0;       // GetLastActivePopup; 0 for none
  // GetClassNameW into a buffer of `buffer` characters: the characters copied; empty on failure.
  virtual std::u16string klassenaam(Hwnd venster, int buffer) = 0;
  virtual std::uint32_t stijl(Hwnd venster) = 0;  // GetWindowLongPtrW(GWL_STYLE)
  virtual std::optional<Rechthoek> rechthoek(Hwnd venster) = 0;  // GetWindowRect
  // The work area of the monitor nearest to the window (MonitorFromWindow, GetMonitorInfoW).
  virtual std::optional<Rechthoek> werkgebied(Hwnd venster) = 0;
  // The whole rectangle of that monitor (rcMonitor).
  virtual std::optional<Rechthoek> monitor(Hwnd venster) = 0;
  // SendMessageTimeoutW(WM_NULL, SMTO_ABORTIFHUNG) did not come back within `ms`.
  virtual bool hangt(Hwnd venster, std::uint32_t ms) = 0;

  // ShowWindowAsync: asks the window's own thread, never waits for it.
  virtual void toon_async(Hwnd venster, Tonen wat) = 0;
  // BringWindowToTop: none on success, else GetLastError (which may be 0).
  virtual std::optional<std::uint32_t> naar_boven(Hwnd venster) = 0;
  virtual bool zet_voorgrond(Hwnd venster) = 0;  // SetForegroundWindow
  virtual void wissel_naar(Hwnd venster) = 0;    // SwitchToThisWindow
  virtual std::uint32_t eigen_draad() = 0;       // GetCurrentThreadId
  virtual bool koppel_invoer(std::uint32_t van, std::uint32_t naar, bool koppel) = 0;  // AttachThreadInput
};

}  // namespace torvel::windows
