#include "kern/bureaublad.h"

#include <algorithm>
#include <set>

#include "kern/adres.h"
#include "kern/tekst.h"

namespace torvel {

bool voeg_app_toe(Bureaublad& b, std::string id, std::string naam) {
  const bool bekend = std::any_of(b.appsWindows.begin(), b.appsWindows.end(),
                                  [&](const AppRef& app) { return gelijk_ascii_zonder_case(app.id, id); });
  if (bekend) return false;
  b.appsWindows.push_back(AppRef{std::move(id), std::move(naam)});
  return true;
}

bool haal_app_weg(Bureaublad& b, std::string_view id) {
  return std::erase_if(b.appsWindows, [&](const AppRef& app) { return gelijk_ascii_zonder_case(app.id, id); }) > 0;
}

std::vector<std::string> normaliseer_sites(const std::vector<std::string>& invoer) {
  std::vector<std::string> regels;
  for (const std::string& tekst : invoer) {
    auto regel = normaliseer_site(tekst);
    if (regel) regels.push_back(std::move(*regel));
  }
  return regels;
}

bool voeg_sites_toe(Bureaublad& b, const std::vector<std::string>& regels) {
  std::set<std::string> aanwezig(b.sites.begin(), b.sites.end());
  const std::size_t voor = b.sites.size();
  for (const std::string& regel : regels) {
    if (aanwezig.insert(regel).second) b.sites.push_back(regel);
  }
  return b.sites.size() != voor;
}

bool haal_sites_weg(Bureaublad& b, const std::vector<std::string>& regels) {
  const std::set<std::string_view> weg(regels.begin(), regels.end());
  return std::erase_if(b.sites, [&](const std::string& site) { return weg.contains(site); }) > 0;
}

}  // namespace torvel
