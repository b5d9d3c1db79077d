#include "app/logboek.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>

#include <date/date.h>

#include "app/opslag.h"
#include "app/systeemzone.h"
#include "kern/reken.h"
#include "kern/tekst.h"
#include "kern/zone.h"
#include "platform/schil/bestanden.h"
#include "platform/schil/log.h"

namespace torvel {
// The years 1 to 9999: what a log stamp can show.
constexpr std::int64_t kVroegst = -62'135'596'800'000;
constexpr std::int64_t kLaatst = 253'402'300'799'999;

namespace {

// 0 (off) until the logger is installed, then Info.
std::atomic<int> g_max_niveau{0};
std::atomic<std::uint64_t> g_herbegonnen{0};

struct Logboek {
  std::mutex slot;
  int bestand = -1;
  std::filesystem::path pad;  // of the file, when a start-over may keep the file before
  bool begrensd = false;      // the file is a regular file, held under kLogGrensTijdensRun
  std::uintmax_t grootte = 0;  // its size as far as this process wrote it
};

// Never destroyed: threads may still log while the process exits.
Logboek& logboek() {
  static Logboek* l = new Logboek;
  return *l;
}

// Set while this thread holds the logger's lock, so a failure inside the file write that ends in
// the panic hook cannot wait for a lock that its own thread holds.
thread_local bool tl_in_bestand = false;

std::terminate_handler g_vorige_haak = nullptr;

void schrijf_alles(int fd, std::string_view tekst) {
  while (!tekst.empty()) {
    const ssize_t n = ::write(fd, tekst.data(), tekst.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    tekst.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The size of a regular file, or none for anything else (a pipe, a terminal, /dev/null).
std::optional<std::uintmax_t> bestandsgrootte(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

// Moves the full file aside as the file before and opens a new one in its place. Returns whether
// the logger now writes to the new file; when not, everything is as it was.
bool begin_nieuw_bestand(Logboek& l) {
  if (l.pad.empty()) return false;
  const std::filesystem::path vorig = vorig_logbestand(l.pad);
  // A rename replaces what was at the new name, a link included, without following it.
  if (std::rename(l.pad.c_str(), vorig.c_str()) != 0) return false;
  const int nieuw = open_logbestand(l.pad);
  if (nieuw < 0) {
    (void)std::rename(vorig.c_str(), l.pad.c_str());
    return false;
  }
  ::close(l.bestand);
  l.bestand = nieuw;
  l.grootte = bestandsgrootte(nieuw).value_or(0);
  return true;
}

// Before `regel` is appended: when the file would pass kLogGrensTijdensRun, it starts over, so that
// it stays bounded however long the program runs. The file before is kept when that works, so the
// lines that led up to the start-over are still there; otherwise the file is emptied, as at start.
// With the logger's lock held.
void houd_binnen_grens(Logboek& l, std::string_view regel) {
  if (!l.begrensd || l.grootte + regel.size() <= kLogGrensTijdensRun) return;
  // Another writer may have appended or emptied it meanwhile: its size now decides.
  const auto grootte = bestandsgrootte(l.bestand);
  l.grootte = grootte.value_or(0);
  if (!grootte || *grootte + regel.size() <= kLogGrensTijdensRun) return;
  std::string melding;
  if (begin_nieuw_bestand(l)) {
    melding = tekst("het logboek werd groter dan 1 MiB en begint opnieuw; het vorige staat in {}",
                    vorig_logbestand(l.pad).filename().string());
  } else if (::ftruncate(l.bestand, 0) == 0) {
    l.grootte = 0;
    melding = "het logboek werd groter dan 1 MiB en begint opnieuw";
  } else {
    return;
  }
  g_herbegonnen.fetch_add(1);
  const std::string start = log_regel(log_tijdstempel(), Niveau::info, melding);
  schrijf_alles(l.bestand, start);
  l.grootte += start.size();
}

std::string_view niveau_naam(Niveau niveau) {
  switch (niveau) {
    case Niveau::fout: return "ERROR";
    case Niveau::waarschuwing: return "WARN";
    case Niveau::info: return "INFO";
    case Niveau::debug: return "DEBUG";
    case Niveau::spoor: return "TRACE";
  }
  return "?";
}

struct LokaleTijd {
  date::year_month_day datum;
  std::int64_t seconde_van_de_dag = 0;
};

// The local date and time of a wall-clock instant in `zone`. Kept in this one function so that the
// core's calendar functions can take its place.
LokaleTijd lokale_tijd(std::int64_t ms, const Zone& zone) {
  // Years 1 to 9999 keep the day count well inside what the date library holds.
  const std::int64_t t = klem(ms, kVroegst, kLaatst);
  const std::int64_t lokaal = klem(plus_sat(t, seconden_ms(zone.offset_seconden(t))), kVroegst, kLaatst);
  constexpr std::int64_t kDagMs = 86'400'000;
  const date::sys_days dag{date::days{static_cast<int>(deel_omlaag(lokaal, kDagMs))}};
  return {date::year_month_day{dag}, rest_omlaag(lokaal, kDagMs) / 1000};
}

std::string draad_naam() {
  char naam[32] = {};
  if (pthread_getname_np(pthread_self(), naam, sizeof naam) != 0) return "?";
  return naam;
}

std::string paniek_beschrijving() {
  const std::string plek = tekst("in draad {}", draad_naam());
  const std::exception_ptr uitzondering = std::current_exception();
  if (!uitzondering) return tekst("beëindigd zonder uitzondering {}", plek);
  try {
    std::rethrow_exception(uitzondering);
  } catch (const std::exception& e) {
    return tekst("onafgevangen uitzondering {}:\n{}", plek, e.what());
  } catch (...) {
    return tekst("onafgevangen onbekende uitzondering {}", plek);
  }
}

[[noreturn]] void paniek_haak() {
  if (g_max_niveau.load() != 0) log_fout("torvel_lib::hartslag", "paniek: {}", paniek_beschrijving());
  if (g_vorige_haak != nullptr) g_vorige_haak();
  std::abort();
}

}  // namespace

bool logboek_aan(Niveau niveau, std::string_view doel) {
  const int n = static_cast<int>(niveau);
  if (n > g_max_niveau.load(std::memory_order_relaxed)) return false;
  if (niveau == Niveau::fout || niveau == Niveau::waarschuwing) return true;
  return doel.size() >= 6 && doel.substr(0, 6) == "torvel";
}

std::string log_regel(std::string_view stempel, Niveau niveau, std::string_view bericht) {
  return tekst("{} {:<5} {}\n", stempel, niveau_naam(niveau), bericht);
}

void logboek_schrijf(Niveau niveau, std::string_view doel, std::string_view bericht) {
  if (!logboek_aan(niveau, doel)) return;
  const std::string regel = log_regel(log_tijdstempel(), niveau, bericht);
  schrijf_alles(STDERR_FILENO, regel);
  if (tl_in_bestand) return;
  Logboek& l = logboek();
  std::lock_guard slot(l.slot);
  tl_in_bestand = true;
  if (l.bestand >= 0) {
    houd_binnen_grens(l, regel);
    schrijf_alles(l.bestand, regel);
    l.grootte += regel.size();
  }
  tl_in_bestand = false;
}

std::string log_tijdstempel_op(std::int64_t ms, const Zone& zone) {
  const LokaleTijd t = lokale_tijd(ms, zone);
  const std::int64_t s = t.seconde_van_de_dag;
  return tekst("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(t.datum.year()),
               static_cast<unsigned>(t.datum.month()), static_cast<unsigned>(t.datum.day()),
               s / 3600, s / 60 % 60, s % 60);
}

// The process's zone is never freed, so a detached thread that logs while the program ends still
// finds it.
std::string log_tijdstempel_op(std::int64_t ms) { return log_tijdstempel_op(ms, systeem_zone().zone); }

std::string log_tijdstempel() {
  const auto nu = std::chrono::system_clock::now().time_since_epoch();
  return log_tijdstempel_op(std::chrono::duration_cast<std::chrono::milliseconds>(nu).count());
}

int open_logbestand(const std::filesystem::path& pad) {
  (void)maak_map(pad.parent_path());  // without the folder the open below fails, and that is reported
  int vlaggen = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
  struct stat info {};
  if (::lstat(pad.c_str(), &info) == 0 && static_cast<std::uintmax_t>(info.st_size) > kLogGrens) {
    vlaggen |= O_TRUNC;
  }
  int fd = ::open(pad.c_str(), vlaggen, 0600);
  if (fd < 0 && errno == ELOOP) {
    // A link placed at the log's name would have the log grow (or empty) whatever it points to:
    // the log takes the link's place instead.
    fd = schil::open_nieuw(pad, 0600);
    if (fd >= 0 && ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  return fd;
}

void voeg_logregel_toe(const std::filesystem::path& pad, Niveau niveau, std::string_view bericht) {
  const int fd = ::open(pad.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string regel = log_regel(log_tijdstempel(), niveau, bericht);
  [[maybe_unused]] const ssize_t n = ::write(fd, regel.data(), regel.size());
  ::close(fd);
}

void installeer_logboek(int bestand, std::filesystem::path pad) {
  Logboek& l = logboek();
  {
    std::lock_guard slot(l.slot);
    if (l.bestand >= 0 && l.bestand != bestand) ::close(l.bestand);
    l.bestand = bestand;
    l.pad = std::move(pad);
    const auto grootte = bestand >= 0 ? bestandsgrootte(bestand) : std::nullopt;
    l.begrensd = grootte.has_value();
    l.grootte = grootte.value_or(0);
  }
  g_max_niveau.store(static_cast<int>(Niveau::info));
  // The shell's lines (the page host's refusals and limits among them) belong in the same file.
  schil::zet_loghaak([](schil::LogNiveau niveau, std::string_view doel, std::string_view bericht) {
    logboek_schrijf(niveau == schil::LogNiveau::fout           ? Niveau::fout
                    : niveau == schil::LogNiveau::waarschuwing ? Niveau::waarschuwing
                                                               : Niveau::info,
                    doel, bericht);
  });
}

std::filesystem::path vorig_logbestand(const std::filesystem::path& pad) {
  return pad.parent_path() / (pad.stem().string() + ".vorig" + pad.extension().string());
}

std::uint64_t logboek_herbegonnen() { return g_herbegonnen.load(); }

void installeer_paniek_haak() {
  const std::terminate_handler vorige = std::set_terminate(paniek_haak);
  if (vorige != paniek_haak) g_vorige_haak = vorige;
}

std::string ontsnap_stuurtekens(std::string_view s) {
  std::string uit;
  uit.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t begin = pos;
    const char32_t c = lees_scalar(s, pos);
    if (c == 0xFFFD && pos - begin == 1) {
      uit += tekst("\\x{:02x}", static_cast<unsigned char>(s[begin]));
    } else if (c == '\n') {
      uit += "\\n";
    } else if (c == '\r') {
      uit += "\\r";
    } else if (c == '\t') {
      uit += "\\t";
    } else if (c == '\\') {
      uit += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      uit += tekst("\\x{:02x}", static_cast<unsigned>(c));
    } else if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      uit += tekst("\\u{{{:x}}}", static_cast<unsigned>(c));
    } else {
      uit.append(s.substr(begin, pos - begin));
    }
  }
  return uit;
}

}  // namespace torvel
