/*
 * Works out the program's per-user folders from the XDG variables, falling back to the home folder
 * from HOME or else the password database. Each path ends in the application identifier. The log
 * folder and the page-address file are built on top of these, and nothing touches the disk.
 */
#include "app/mappen.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "config/identiteit.h"

namespace torvel {
namespace {

std::optional<std::filesystem::path> absolute_variabele(const char* naam) {
  const char* waarde = std::getenv(naam);
  // An unset, empty or relative value counts as absent, so the next fallback is tried.
  if (waarde == nullptr || waarde[0] != '/') return std::nullopt;
  return std::filesystem::path(waarde);
}

std::optional<std::filesystem::path> thuismap() {
  if (auto thuis = absolute_variabele("HOME")) return thuis;
  // When HOME is unusable, the user's account entry gives the home folder, again only if it is
  // absolute.
  const passwd* gebruiker = ::getpwuid(::getuid());
  if (gebruiker == nullptr || gebruiker->pw_dir == nullptr || gebruiker->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(gebruiker->pw_dir);
}

std::optional<std::filesystem::path> xdg_map(const char* variabele, const char* onder_thuis) {
  if (auto basis = absolute_variabele(variabele)) return *basis / kIdentificatie;
  if (auto thuis = thuismap()) return *thuis / onder_thuis / kIdentificatie;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> data_map() { return xdg_map("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> lokale_map() { return xdg_map("XDG_STATE_HOME", ".local/state"); }

std::optional<std::filesystem::path> log_map() {
  auto map = lokale_map();
  if (map) *map /= "logs";
  return map;
}

std::optional<std::filesystem::path> paginas_bestand() {
  auto map = data_map();
  if (map) *map /= std::string(kIdentificatie) + ".paginas";
  return map;
}

}  // namespace torvel
