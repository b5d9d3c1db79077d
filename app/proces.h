#pragma once

// The command line of the process and the starting of processes.
//
// The arguments are read once, program path first, and kept as the bytes the system gave (an
// argument that is not valid UTF-8 simply never equals one of the words below). Processes are
// started from argument arrays with posix_spawn, never through a shell.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace torvel {

using Argumenten = std::vector<std::string>;

inline constexpr std::string_view kAflossing = "--aflossing";
inline constexpr std::string_view kWaakhond = "--waakhond";
inline constexpr std::string_view kZichtbaar = "--zichtbaar";
inline constexpr std::string_view kVerborgen = "--verborgen";
inline constexpr std::string_view kLogboek = "--logboek=";
inline constexpr std::string_view kHerstart = "--herstart=";

Argumenten verzamel_argumenten(int argc, char** argv);

// Whether any argument equals `woord` exactly.
bool heeft_argument(const Argumenten& argumenten, std::string_view woord);

// The rest of the first argument that begins with `voorvoegsel`; none when no argument does.
std::optional<std::string> na_voorvoegsel(const Argumenten& argumenten, std::string_view voorvoegsel);

enum class Rol { toepassing, waakhond, aflossing };

// `--aflossing` wins over `--waakhond`, which wins over the application.
Rol kies_rol(const Argumenten& argumenten);

// A restart by the watchdog: the attempt number and when the program was found gone (ms since the
// epoch). {0, 0} when there was none.
struct Herstart {
  std::int64_t tijd = 0;
  std::uint32_t poging = 0;
  friend bool operator==(const Herstart&, const Herstart&) = default;
};

// Reads the first `--herstart=<poging>:<tijd>` argument; {0, 0} when it is missing or unreadable.
Herstart lees_herstart(const Argumenten& argumenten);

// The wait before restart attempt n: 500 ms for 0 and 1, growing to 60 s from 6 on.
std::chrono::milliseconds herstart_wachttijd(std::uint32_t poging);

// What the application role hands to the set-up.
struct OpstartOpties {
  bool verborgen = false;   // start with the main window hidden
  std::uint32_t poging = 0; // restart attempt of the watchdog; 0 for a normal start
};
OpstartOpties lees_opstart_opties(const Argumenten& argumenten);

// The path of the running executable, resolved once by bepaal_eigen_pad at start: a file replaced
// later (by an update) is then started under the same name. Empty when it could not be resolved.
void bepaal_eigen_pad();
const std::string& eigen_pad();
// The link text of /proc/self/exe without the " (deleted)" that marks a replaced file.
std::string schoon_exe_pad(std::string link);

struct GestartProces {
  pid_t pid = -1;
  int invoer = -1;  // write end of the child's standard input when piped, else -1
};

// Starts `pad` with `argumenten` (without the program path, which is added) and does not wait for
// it. Standard output and error go to the null device, standard input too unless `invoer_pijp`.
// The child starts with the default signal dispositions and an empty signal mask.
std::error_code start_proces(const std::string& pad, const Argumenten& argumenten, bool invoer_pijp,
                             GestartProces& gestart);

// Starts the own executable with `argumenten`, all standard streams on the null device.
std::error_code start_zelf(const Argumenten& argumenten);

}  // namespace torvel
