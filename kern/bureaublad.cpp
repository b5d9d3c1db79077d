/*
 * Carries out the user's edits of the block lists. Apps match by id with ASCII case folding, on
 * the Windows list only. Sites match by the form bereid_regel gives, so one site in several
 * spellings is added once and removed whole. Each edit changes the Bureaublad in place and reports
 * whether it changed.
 */
#include "kern/bureaublad.h"

#include <algorithm>
#include <map>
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

std::vector<std::string> voeg_sites_toe(Bureaublad& b, const std::vector<std::string>& regels) {
  std::map<std::string, std::string> aanwezig;  // the site's form -> the entry that holds it
  // try_emplace keeps the first entry per form. With "mÜnchen.de" before "münchen.de" on the list,
  // adding "münchen.de" answers "mÜnchen.de".
  for (const std::string& site : b.sites) aanwezig.try_emplace(bereid_regel(site).vorm(), site);
  std::vector<std::string> opgeschreven;
  opgeschreven.reserve(regels.size());
  for (const std::string& regel : regels) {
    const auto [plek, nieuw] = aanwezig.try_emplace(bereid_regel(regel).vorm(), regel);
    // A rule repeated in `regels` finds the form its first copy inserted, so it is stored once but
    // answered twice.
    if (nieuw) b.sites.push_back(regel);
    opgeschreven.push_back(plek->second);
  }
  return opgeschreven;
}

bool haal_sites_weg(Bureaublad& b, const std::vector<std::string>& regels) {
  // Exact text matching here, so only a spelling as stored selects a site. Its form then removes
  // every spelling of it.
  const std::set<std::string_view> genoemd(regels.begin(), regels.end());
  std::set<std::string> weg;
  for (const std::string& site : b.sites) {
    if (genoemd.contains(site)) weg.insert(bereid_regel(site).vorm());
  }
  if (weg.empty()) return false;
  return std::erase_if(b.sites, [&](const std::string& site) { return weg.contains(bereid_regel(site).vorm()); }) > 0;
}

}  // namespace torvel
