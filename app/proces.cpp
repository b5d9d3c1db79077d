/*
 * Reads the command line into a vector of byte strings and derives from it the role, the
 * watchdog's restart attempt and time, and the start options. It also resolves the own
 * executable's path once and starts child processes with posix_spawn. g_eigen_pad is the only
 * state kept between calls, so bepaal_eigen_pad must run before eigen_pad or start_zelf can give a
 * path. start_proces fills GestartProces only when the spawn succeeds, and a caller that asks for
 * an input pipe then owns its write end.
 */
#include "app/proces.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <limits>

#include "kern/tekst.h"

// Handed to posix_spawn, so the child inherits this process's environment.
extern char** environ;

namespace torvel {
namespace {

// Stays empty until bepaal_eigen_pad succeeds; until then start_zelf fails with
// no_such_file_or_directory.
std::string g_eigen_pad;

// Digits with an optional sign. `teken_toegestaan` lists the signs allowed in front.
template <typename T>
std::optional<T> lees_geheel(std::string_view s, std::string_view teken_toegestaan) {
  bool negatief = false;
  // Only one leading sign is stripped. A sign that is not allowed stays in place and fails the
  // digit check, so "-1" is refused as an attempt number.
  if (!s.empty() && teken_toegestaan.find(s[0]) != std::string_view::npos) {
    negatief = s[0] == '-';
    s.remove_prefix(1);
  }
  // A lone sign leaves nothing to read and is refused.
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    // Every remaining character must be an ASCII digit, so a space, a second sign or a trailing
    // letter fails.
    if (!is_ascii_cijfer(c)) return std::nullopt;
  }
  std::uint64_t grootte = 0;
  // The magnitude is read as uint64; from_chars reports out-of-range above 2^64-1, which is
  // refused too.
  const auto [eind, fout] = std::from_chars(s.data(), s.data() + s.size(), grootte);
  if (fout != std::errc() || eind != s.data() + s.size()) return std::nullopt;
  if (negatief) {
    // The magnitude of the smallest value is one more than that of the largest.
    const auto grens = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
    if (grootte > grens) return std::nullopt;
    // For int64, grens is 2^63. "-9223372036854775808" gives grootte 2^63, grootte-1 is INT64_MAX,
    // and negating that and subtracting 1 yields INT64_MIN without a signed overflow.
    return static_cast<T>(0 - static_cast<std::int64_t>(grootte - 1) - 1);
  }
  // For uint32, "4294967296" is above the maximum and is refused.
  if (grootte > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(grootte);
}

}  // namespace

Argumenten verzamel_argumenten(int argc, char** argv) {
  Argumenten argumenten;
  // A null entry becomes an empty string, so the vector keeps argc entries with the program path
  // first.
  for (int i = 0; i < argc; ++i) argumenten.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return argumenten;
}

bool heeft_argument(const Argumenten& argumenten, std::string_view woord) {
  for (const auto& a : argumenten) {
    if (a == woord) return true;
  }
  return false;
}

std::optional<std::string> na_voorvoegsel(const Argumenten& argumenten, std::string_view voorvoegsel) {
  for (const auto& a : argumenten) {
    // Only the first match counts; later arguments with the same prefix are ignored.
    if (a.starts_with(voorvoegsel)) return a.substr(voorvoegsel.size());
  }
  return std::nullopt;
}

Rol kies_rol(const Argumenten& argumenten) {
  // The order of these checks sets the precedence when several words are present.
  if (heeft_argument(argumenten, kAflossing)) return Rol::aflossing;
  if (heeft_argument(argumenten, kWaakhond)) return Rol::waakhond;
  return Rol::toepassing;
}

Herstart lees_herstart(const Argumenten& argumenten) {
  const auto rest = na_voorvoegsel(argumenten, kHerstart);
  if (!rest) return {};
  // The split is at the first colon; the time after it may carry its own sign.
  const std::size_t dubbelepunt = rest->find(':');
  if (dubbelepunt == std::string::npos) return {};
  const std::string_view tekst(*rest);
  const auto poging = lees_geheel<std::uint32_t>(tekst.substr(0, dubbelepunt), "+");
  const auto tijd = lees_geheel<std::int64_t>(tekst.substr(dubbelepunt + 1), "+-");
  // If either part is unreadable the whole result is {0, 0}, never half of it.
  if (!poging || !tijd) return {};
  return {*tijd, *poging};
}

std::chrono::milliseconds herstart_wachttijd(std::uint32_t poging) {
  static constexpr std::array<int, 7> kWachttijd = {500, 500, 2000, 5000, 15000, 30000, 60000};
  // The index is clamped to the last entry: attempt 7 and UINT32_MAX both give 60000 ms.
  return std::chrono::milliseconds(kWachttijd[poging < kWachttijd.size() ? poging : kWachttijd.size() - 1]);
}

OpstartOpties lees_opstart_opties(const Argumenten& argumenten) {
  // An unreadable restart argument gives attempt 0, the same as a normal start.
  return {heeft_argument(argumenten, kVerborgen), lees_herstart(argumenten).poging};
}

std::string schoon_exe_pad(std::string link) {
  constexpr std::string_view kWeg = " (deleted)";
  // Only a trailing marker is removed.
  if (link.ends_with(kWeg)) link.resize(link.size() - kWeg.size());
  return link;
}

void bepaal_eigen_pad() {
  std::string buffer(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // A result that fills the whole buffer may be truncated, so it is dropped like a failure and the
  // path stays empty.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return;
  buffer.resize(static_cast<std::size_t>(n));
  g_eigen_pad = schoon_exe_pad(std::move(buffer));
}

const std::string& eigen_pad() { return g_eigen_pad; }

std::error_code start_proces(const std::string& pad, const Argumenten& argumenten, bool invoer_pijp,
                             GestartProces& gestart) {
  // Reset first, so on any error pid and invoer stay -1.
  gestart = {};
  std::vector<char*> argv;
  // argv[0] is the path itself. The strings outlive the spawn call, and posix_spawn takes char
  // pointers, hence the casts.
  argv.push_back(const_cast<char*>(pad.c_str()));
  for (const auto& a : argumenten) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pijp[2] = {-1, -1};
  // With close-on-exec, the child keeps only the copy duplicated onto its standard input.
  if (invoer_pijp && ::pipe2(pijp, O_CLOEXEC) != 0) return {errno, std::generic_category()};

  posix_spawn_file_actions_t acties;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&acties);
  posix_spawnattr_init(&attr);
  if (invoer_pijp) {
    posix_spawn_file_actions_adddup2(&acties, pijp[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&acties, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&acties, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acties, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // This process ignores SIGPIPE and may block signals in some threads; neither must reach the child.
  sigset_t leeg, standaard;
  sigemptyset(&leeg);
  sigfillset(&standaard);
  posix_spawnattr_setsigmask(&attr, &leeg);
  posix_spawnattr_setsigdefault(&attr, &standaard);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int fout = ::posix_spawn(&pid, pad.c_str(), &acties, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acties);
  posix_spawnattr_destroy(&attr);
  // The parent never reads from the child, so the read end is closed whether or not the spawn
  // worked.
  if (invoer_pijp) ::close(pijp[0]);
  if (fout != 0) {
    // On failure the write end is closed as well, so no descriptor is left open.
    if (invoer_pijp) ::close(pijp[1]);
    return {fout, std::generic_category()};
  }
  gestart.pid = pid;
  // From here the caller owns this write end and must close it.
  gestart.invoer = invoer_pijp ? pijp[1] : -1;
  return {};
}

std::error_code start_zelf(const Argumenten& argumenten) {
  if (eigen_pad().empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
  GestartProces gestart;
  // The child is not waited for; its pid is dropped.
  return start_proces(eigen_pad(), argumenten, false, gestart);
}

}  // namespace torvel
