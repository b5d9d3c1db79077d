#pragma once

// The simulated desktop: one Windows computer with its file system, registry, environment,
// processes, windows and shell, behind the seams of the Windows layer (platform/windows). Tests
// and the Linux build use it where the Windows build uses the real system.
//
// A new Bureau looks like a fresh installation for the user "gebruiker": drive C: with the
// Windows folder, the program folders, the user's AppData, both Start-menu folders (also as
// known folders), the usual environment variables, and this program installed and running as
// C:\Program Files\Torvel\torvel.exe, which is also the process asking (its pid is the
// current process id). Its clock is virtual: sleeping moves it on at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/nep/bestandssysteem.h"
#include "platform/nep/browser.h"
#include "platform/nep/processen.h"
#include "platform/nep/register.h"
#include "platform/nep/shell.h"
#include "platform/windows/systeem.h"

namespace torvel::nep {

inline constexpr const char* kWindowsMap = "C:\\Windows";
inline constexpr const char* kProgrammaMap = "C:\\Program Files";
inline constexpr const char* kProgrammaMap32 = "C:\\Program Files (x86)";
inline constexpr const char* kLokaleAppData = "C:\\Users\\gebruiker\\AppData\\Local";
inline constexpr const char* kAppData = "C:\\Users\\gebruiker\\AppData\\Roaming";
inline constexpr const char* kGedeeldStartmenu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
inline constexpr const char* kEigenStartmenu =
    "C:\\Users\\gebruiker\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
inline constexpr const char* kEigenProgramma = "C:\\Program Files\\Torvel\\torvel.exe";

class Bureau {
 public:
  Bureau();
  Bureau(const Bureau&) = delete;
  Bureau& operator=(const Bureau&) = delete;

  const std::shared_ptr<Bestandssysteem> bestanden;
  const std::shared_ptr<Registersysteem> register_;
  const std::shared_ptr<NepOmgeving> omgeving;
  const std::shared_ptr<Processysteem> processen;
  const std::shared_ptr<Venstersysteem> vensters;
  const std::shared_ptr<NepShell> shell;
  const std::shared_ptr<NepInvoer> invoer;
  const std::shared_ptr<NepMonotoon> monotoon;
  const std::shared_ptr<windows::ProcesCache> procescache;
  // The browsers' automation trees; keys sent through `invoer` reach the browser in front.
  const std::shared_ptr<NepUia> uia;

  // The seams, sharing this desktop's parts (its virtual clock and its process cache too).
  windows::Systeem systeem() const;

  // Conveniences for the usual cases.
  // An executable, with the display name in its version resource and its icon when given.
  void installeer(const std::string& pad, std::optional<std::string> beschrijving = std::nullopt,
                  std::optional<Beeld> icoon = std::nullopt);
  // A shortcut file that starts `doel` with `argumenten`.
  void snelkoppeling(const std::string& pad, const std::string& doel, const std::string& argumenten = "");
  // Starts the program and opens an app window of it with `titel`; returns the pid.
  std::uint32_t start_met_venster(const std::string& pad, const std::string& titel);
  // Starts the browser at `pad` with one window in front that shows `pagina`; returns the window.
  windows::Hwnd start_browser(const std::string& pad, const std::string& titel, BrowserFamilie familie,
                              std::string pagina);
};

}  // namespace torvel::nep
