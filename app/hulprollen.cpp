/*
 * Two helper roles for separate processes. waakhond_rol reads its input until it ends and starts
 * the program again unless the last line was "stop", numbering restarts that follow each other
 * within 600,000 ms. aflossing_rol waits for "ga" and then starts the program, trying up to five
 * times. Both read their input with lees_laatste_regel, log only when given a log folder, and take
 * the clock, the sleep and the start from HulpOmgeving, so that these can be replaced.
 */
#include "app/hulprollen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <thread>

#include "app/logboek.h"
#include "kern/reken.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

// A line that reaches this length without a newline ends the reading, and the last whole line
// found before it is kept.
constexpr std::size_t kMaxRegel = 64 * 1024;
constexpr std::int64_t kKortNaElkaar = 600'001;  // ms; a restart sooner than this continues the count
constexpr std::uint32_t kAflosPogingen = 5;

// Writes a line only when the role was given a log folder.
class HulpLog {
 public:
  // With no folder from na_voorvoegsel, map_ stays empty and schrijf writes nothing.
  explicit HulpLog(const Argumenten& argumenten) : map_(na_voorvoegsel(argumenten, kLogboek)) {}
  template <typename... Args>
  void schrijf(fmt::format_string<Args...> patroon, Args&&... args) const {
    if (map_) schrijf_vroege_logregel(*map_, fmt::format(patroon, std::forward<Args>(args)...));
  }

 private:
  std::optional<std::string> map_;
};

}  // namespace

HulpOmgeving echte_hulp_omgeving() {
  return {
      .nu =
          [] {
            const auto t = std::chrono::system_clock::now().time_since_epoch();
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
          },
      .slaap = [](std::chrono::milliseconds duur) { std::this_thread::sleep_for(duur); },
      .start = [](const Argumenten& argumenten) { return start_zelf(argumenten); },
  };
}

std::string lees_laatste_regel(int invoer) {
  std::string laatste;
  std::string regel;
  // A line is accepted only when it is whole and valid; false ends the reading.
  const auto neem = [&](std::string& r) {
    if (!r.empty() && r.back() == '\r') r.pop_back();
    if (!is_geldig_utf8(r)) return false;
    laatste = std::move(r);
    r.clear();
    return true;
  };
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(invoer, buffer, sizeof buffer);
    // A read cut short by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // At the end of input, a last line without a newline is still taken; a read error ends the
      // reading without taking it.
      if (n == 0 && !regel.empty()) neem(regel);
      break;
    }
    bool verder = true;
    for (ssize_t i = 0; i < n && verder; ++i) {
      if (buffer[i] == '\n') {
        verder = neem(regel);
      } else if (regel.size() >= kMaxRegel) {
        verder = false;
      } else {
        regel.push_back(buffer[i]);
      }
    }
    if (!verder) break;
  }
  return std::string(trim(laatste));
}

std::uint32_t volgende_poging(Herstart vorige, std::int64_t nu) {
  // Example: after attempt 3 at time t, a restart at t + 600,000 becomes attempt 4, and one at t +
  // 600,001 starts again at 1.
  if (vorige.poging == 0 || min_sat(nu, vorige.tijd) >= kKortNaElkaar) return 1;
  // The count stops at its maximum rather than wrapping to 0, which would read as no earlier
  // attempt.
  if (vorige.poging == std::numeric_limits<std::uint32_t>::max()) return vorige.poging;
  return vorige.poging + 1;
}

void schrijf_vroege_logregel(const std::string& map, std::string_view bericht) {
  // An empty folder name writes torvel.log in the current directory.
  const std::string pad = map.empty() ? std::string("torvel.log") : map + "/torvel.log";
  // O_NOFOLLOW makes open fail when the final component is a symbolic link; the 0600 mode applies
  // only when the file is created.
  const int fd = ::open(pad.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A log file that cannot be opened drops the line without any error.
  if (fd < 0) return;
  const std::string regel = log_regel(log_tijdstempel(), Niveau::info, bericht);
  // One write call, so concurrent helpers never interleave within a line.
  [[maybe_unused]] const ssize_t n = ::write(fd, regel.data(), regel.size());
  ::close(fd);
}

void waakhond_rol(const Argumenten& argumenten, int invoer, const HulpOmgeving& omgeving) {
  const HulpLog log(argumenten);
  const Herstart vorige = lees_herstart(argumenten);
  // This blocks until the input ends; only a last line of "stop" prevents the restart.
  if (lees_laatste_regel(invoer) == "stop") return;

  const std::int64_t nu = omgeving.nu();
  const std::uint32_t poging = volgende_poging(vorige, nu);
  if (poging >= 4) {
    log.schrijf("waakhond: Torvel verdween {} keer kort na elkaar; even wachten voor de volgende poging",
                poging);
  }
  // Before every start it waits as long as herstart_wachttijd gives for this attempt number.
  omgeving.slaap(herstart_wachttijd(poging));
  const std::error_code fout =
      omgeving.start({std::string(kVerborgen), tekst("{}{}:{}", kHerstart, poging, nu)});
  if (!fout) {
    log.schrijf("waakhond: Torvel verdween onverwacht en is teruggebracht (poging {})", poging);
  } else {
    log.schrijf("waakhond: Torvel verdween onverwacht en kon niet terugkomen: {}", fout.message());
  }
}

void aflossing_rol(const Argumenten& argumenten, int invoer, const HulpOmgeving& omgeving) {
  const HulpLog log(argumenten);
  if (lees_laatste_regel(invoer) != "ga") return;
  Argumenten nieuw;
  // The new process starts hidden unless kZichtbaar was among this role's arguments.
  if (!heeft_argument(argumenten, kZichtbaar)) nieuw.emplace_back(kVerborgen);
  // Each attempt sleeps first, the first one included; after the fifth failure the role returns,
  // leaving only the log lines behind.
  for (std::uint32_t poging = 1; poging <= kAflosPogingen; ++poging) {
    omgeving.slaap(herstart_wachttijd(poging));
    const std::error_code fout = omgeving.start(nieuw);
    if (!fout) {
      log.schrijf("aflossing: Torvel is bijgewerkt en opnieuw gestart");
      return;
    }
    log.schrijf("aflossing: de nieuwe versie wilde niet starten (poging {}): {}", poging, fout.message());
  }
}

}  // namespace torvel
