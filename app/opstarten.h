#pragma once

// The set-up hook: runs once on the main thread when the event loop is ready and wires every
// subsystem together in a fixed order. Only three failures end the program (no data folder, no
// tray, no main window); everything else is logged and the start goes on.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/proces.h"
#include "platform/schil/app.h"

namespace torvel {

struct OpstartMappen {
  std::optional<std::filesystem::path> data;   // state file and log; none: the start fails
  std::optional<std::filesystem::path> logs;   // the reserve copy; none: no reserve copy
  std::optional<std::filesystem::path> lokaal; // the protection key of the secrets
};

struct OpstartInstellingen {
  OpstartMappen mappen;
  bool installeer_logboek = true;  // tests leave the process-wide logger alone
  bool start_hartslag = true;      // tests drive time themselves: neither heartbeat nor guard runs
  std::chrono::milliseconds bericht_wacht{4000};  // before the start-up notices
  std::vector<std::string> argumenten;  // the process's own command line, program path first
  // Tests of the start alone leave the sync and live tasks out: those reach for the service and
  // would outlive the test.
  bool start_sync = true;
};

// The error text when the start cannot go on.
std::optional<std::string> opstarten(const std::shared_ptr<schil::App>& app, OpstartOpties opties,
                                     const OpstartInstellingen& instellingen);

// The running version text ("1.0.0").
std::string_view lopende_versie();

// The lock secret as it was at start, for the guard and the lock page; set once by the set-up.
void zet_slotgeheim(std::string geheim);
std::optional<std::string> slotgeheim();

// The device name from the computer's name: trimmed, at most 40 characters; none when empty or
// not valid text.
std::optional<std::string> apparaatnaam_uit(std::string_view computernaam);

}  // namespace torvel
