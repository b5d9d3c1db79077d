/*
 * Turns starting with the desktop session on and off by writing or removing an XDG autostart entry
 * named torvel.desktop, and reads back whether it is on. The directory comes from XDG_CONFIG_HOME,
 * else HOME; when neither gives one, every XdgMeestarten call fails with kGeenMap. desktop_bestand
 * builds the entry from the program path and its arguments, quoting each for the Exec key and then
 * escaping the result as a string value. zet_aan writes the entry through schrijf_atomair, and one
 * mutex serialises the file work of zet_aan, zet_uit and is_aan.
 */
#include "platform/schil/xdg_meestarten.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "kern/tekst.h"
#include "platform/schil/bestanden.h"

namespace torvel::schil {
namespace {

constexpr std::string_view kBestandsnaam = "torvel.desktop";

// Characters that make an argument of Exec need quotes.
bool is_gereserveerd(char c) {
  return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos;
}

bool heeft_stuurteken(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// One argument as the Exec key's quoting rules want it; '%' starts a field code, so it doubles.
std::string exec_argument(std::string_view arg, bool altijd_quoten) {
  bool quoten = altijd_quoten || arg.empty();
  for (char c : arg) quoten = quoten || is_gereserveerd(c);
  std::string uit;
  if (quoten) uit += '"';
  for (char c : arg) {
    if (c == '%') {
      uit += "%%";
      continue;
    }
    if (quoten && (c == '"' || c == '`' || c == '$' || c == '\\')) uit += '\\';
    uit += c;
  }
  if (quoten) uit += '"';
  return uit;
}

// A desktop entry's string values escape the backslash once more, on top of Exec's quoting.
std::string als_waarde(std::string_view s) {
  std::string uit;
  for (char c : s) {
    if (c == '\\') uit += '\\';
    uit += c;
  }
  return uit;
}

std::string systeemfout(int fout) {
  return std::error_code(fout, std::generic_category()).message();
}

// Writes `inhoud` to `pad` through a temporary file that is flushed and then renamed, so a
// crash leaves either the old entry or the new one. The temporary file is made new, so a link
// placed at its name is never written through.
Gelukt schrijf_atomair(const std::filesystem::path& pad, std::string_view inhoud) {
  const std::filesystem::path tijdelijk = pad.string() + ".tmp";
  const int fd = open_nieuw(tijdelijk, 0644);
  if (fd < 0) return Fout{tekst("autostart schrijven mislukt: {}", systeemfout(errno))};
  // write may write less than asked or be interrupted, so the loop continues from where it stopped
  // and retries on EINTR.
  std::size_t gedaan = 0;
  int fout = 0;
  while (gedaan < inhoud.size()) {
    const ssize_t n = ::write(fd, inhoud.data() + gedaan, inhoud.size() - gedaan);
    if (n < 0) {
      if (errno == EINTR) continue;
      fout = errno;
      break;
    }
    gedaan += static_cast<std::size_t>(n);
  }
  // fsync comes before rename so the new name never points at content that is still only in
  // memory. The first error is the one reported, but close is done in every case.
  if (fout == 0 && ::fsync(fd) != 0) fout = errno;
  if (::close(fd) != 0 && fout == 0) fout = errno;
  if (fout == 0 && ::rename(tijdelijk.c_str(), pad.c_str()) != 0) fout = errno;
  // On any failure the temporary file is removed and the old entry, if there is one, stays in
  // place.
  if (fout != 0) {
    ::unlink(tijdelijk.c_str());
    return Fout{tekst("autostart schrijven mislukt: {}", systeemfout(fout))};
  }
  return {};
}

const Fout kGeenMap{"geen map voor autostart (HOME en XDG_CONFIG_HOME ontbreken)"};

}  // namespace

std::optional<std::string> lees_omgeving(const char* naam) {
  const char* waarde = std::getenv(naam);
  if (!waarde) return std::nullopt;
  return std::string(waarde);
}

std::optional<std::filesystem::path> autostart_map(const Omgeving& omgeving) {
  // Only non-empty absolute values count. A relative XDG_CONFIG_HOME is ignored and HOME is tried
  // next; for example HOME=/home/a gives /home/a/.config/autostart.
  auto absoluut = [&](const char* naam) -> std::optional<std::filesystem::path> {
    auto w = omgeving(naam);
    if (!w || w->empty() || (*w)[0] != '/') return std::nullopt;
    return std::filesystem::path(*w);
  };
  if (auto config = absoluut("XDG_CONFIG_HOME")) return *config / "autostart";
  if (auto thuis = absoluut("HOME")) return *thuis / ".config" / "autostart";
  return std::nullopt;
}

Resultaat<std::string> desktop_bestand(std::string_view programma,
                                       const std::vector<std::string>& argumenten) {
  // The program path is always quoted; arguments are quoted only when they need it.
  std::string exec = exec_argument(programma, true);
  for (const auto& arg : argumenten) exec += ' ' + exec_argument(arg, false);
  // The check runs on the quoted text: a control character such as a newline would end the Exec
  // line early, and invalid UTF-8 cannot go into the entry.
  if (!is_geldig_utf8(exec) || heeft_stuurteken(exec)) {
    return Fout{"de opdracht voor autostart bevat tekens die een desktopbestand niet kan dragen"};
  }
  return tekst(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Torvel\n"
      "Exec={}\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n",
      als_waarde(exec));
}

Resultaat<std::string> eigen_programma() {
  std::error_code ec;
  // Reads the Linux link to the running executable, so the entry starts this same binary.
  auto pad = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Fout{tekst("eigen programma onvindbaar: {}", ec.message())};
  return pad.string();
}

XdgMeestarten::XdgMeestarten(std::optional<std::filesystem::path> map, std::string programma,
                             std::vector<std::string> argumenten)
    : map_(std::move(map)), programma_(std::move(programma)), argumenten_(std::move(argumenten)) {}

std::optional<std::filesystem::path> XdgMeestarten::bestand() const {
  if (!map_) return std::nullopt;
  return *map_ / kBestandsnaam;
}

Gelukt XdgMeestarten::zet_aan() {
  if (!map_) return kGeenMap;
  // The text is built before the lock is taken and before the directory is made, so a program path
  // with bad characters fails without touching the disk.
  auto inhoud = desktop_bestand(programma_, argumenten_);
  if (!inhoud) return inhoud.fout();
  std::lock_guard slot(mutex_);
  if (const std::error_code ec = maak_map(*map_)) return Fout{tekst("autostartmap maken mislukt: {}", ec.message())};
  return schrijf_atomair(*bestand(), inhoud.waarde());
}

Gelukt XdgMeestarten::zet_uit() {
  if (!map_) return kGeenMap;
  std::lock_guard slot(mutex_);
  std::error_code ec;
  // A missing file is not an error, so turning autostart off twice succeeds.
  std::filesystem::remove(*bestand(), ec);
  if (ec) return Fout{tekst("autostart weghalen mislukt: {}", ec.message())};
  return {};
}

Resultaat<bool> XdgMeestarten::is_aan() const {
  if (!map_) return kGeenMap;
  std::lock_guard slot(mutex_);
  std::error_code ec;
  // A missing entry means off; only a failure of the check itself is an error.
  if (!std::filesystem::exists(*bestand(), ec)) {
    if (ec) return Fout{tekst("autostart lezen mislukt: {}", ec.message())};
    return false;
  }
  std::ifstream in(*bestand());
  if (!in) return Fout{"autostart lezen mislukt"};
  bool in_groep = false;
  std::string regel;
  // Only lines in the [Desktop Entry] group count, compared with surrounding space trimmed. Any
  // entry there that Hidden=true or X-GNOME-Autostart-enabled=false does not switch off counts as
  // on.
  while (std::getline(in, regel)) {
    const std::string_view r = trim(regel);
    if (!r.empty() && r[0] == '[') {
      in_groep = r == "[Desktop Entry]";
      continue;
    }
    if (in_groep && (r == "Hidden=true" || r == "X-GNOME-Autostart-enabled=false")) return false;
  }
  return true;
}

}  // namespace torvel::schil
