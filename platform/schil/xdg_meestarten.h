#pragma once

// Start at login on Linux: a desktop entry "torvel.desktop" in the XDG autostart folder that
// starts this program with its start-at-login arguments ("--verborgen").
//
// is_aan also answers false when the user switched the entry off in the desktop's own settings
// (Hidden=true, or X-GNOME-Autostart-enabled=false); zet_aan writes the entry afresh, which
// switches it on again. Thread-safe: the program switches it from more than one thread (the page's
// switch, and the thread that keeps it on while an appointment needs it), so the three calls take
// turns; each writes the entry through the one temporary file beside it.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schil/meldingen.h"

namespace torvel::schil {

using Omgeving = std::function<std::optional<std::string>(const char* naam)>;

// The process environment (getenv).
std::optional<std::string> lees_omgeving(const char* naam);

// $XDG_CONFIG_HOME/autostart when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/autostart when HOME is one; none without either.
std::optional<std::filesystem::path> autostart_map(const Omgeving& omgeving);

// The desktop entry that starts `programma` with `argumenten`. Fails for a text that is not
// UTF-8 or holds control characters (a desktop entry has no way to carry them).
Resultaat<std::string> desktop_bestand(std::string_view programma,
                                       const std::vector<std::string>& argumenten);

// The path of the running executable (/proc/self/exe).
Resultaat<std::string> eigen_programma();

class XdgMeestarten final : public Meestarten {
 public:
  XdgMeestarten(std::optional<std::filesystem::path> map, std::string programma,
                std::vector<std::string> argumenten);

  Gelukt zet_aan() override;
  Gelukt zet_uit() override;
  Resultaat<bool> is_aan() const override;

  // The entry's path; none without an autostart folder.
  std::optional<std::filesystem::path> bestand() const;

 private:
  const std::optional<std::filesystem::path> map_;
  const std::string programma_;
  const std::vector<std::string> argumenten_;
  mutable std::mutex mutex_;  // one call at a time on the entry and its temporary file
};

}  // namespace torvel::schil
