/*
 * Adds script hashes to a Content-Security-Policy text and detects inline scripts in a page.
 * beleid_met_hashes splits the policy at semicolons into directives made of whitespace-separated
 * words, merges the hashes into script-src, and joins everything with "; ". heeft_ingebed_script
 * scans the lowercased page for script tags that carry no src attribute.
 */
#include "config/beleid.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "kern/tekst.h"

namespace torvel {
namespace {

struct Directief {
  std::string naam;
  std::vector<std::string> bronnen;
};

// ASCII whitespace as HTML defines it; vertical tab is not included.
bool is_scheiding(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::vector<std::string> woorden(std::string_view s) {
  std::vector<std::string> uit;
  std::size_t pos = 0;
  while (pos < s.size()) {
    while (pos < s.size() && is_scheiding(s[pos])) {
      ++pos;
    }
    const std::size_t begin = pos;
    while (pos < s.size() && !is_scheiding(s[pos])) {
      ++pos;
    }
    if (pos > begin) {
      uit.emplace_back(s.substr(begin, pos - begin));
    }
  }
  return uit;
}

std::vector<Directief> lees_directieven(std::string_view beleid) {
  std::vector<Directief> uit;
  while (!beleid.empty()) {
    const std::size_t puntkomma = beleid.find(';');
    // Empty parts such as "a;;b" or a trailing semicolon give no directive. For "script-src 'self'
    // x" the name is script-src and it has two sources.
    auto delen = woorden(beleid.substr(0, puntkomma));
    if (!delen.empty()) {
      Directief d{std::move(delen.front()), {}};
      d.bronnen.assign(std::make_move_iterator(delen.begin() + 1),
                       std::make_move_iterator(delen.end()));
      uit.push_back(std::move(d));
    }
    // Without another semicolon, the rest is consumed and the loop ends.
    beleid = puntkomma == std::string_view::npos ? "" : beleid.substr(puntkomma + 1);
  }
  return uit;
}

void voeg_bronnen_toe(std::vector<Directief>& directieven, std::string_view naam,
                      std::span<const std::string_view> bronnen) {
  // With no hashes the policy is left as it was and does not gain a script-src.
  if (bronnen.empty()) {
    return;
  }
  // Names are matched case-insensitively, and a missing script-src is appended at the end.
  auto it = std::find_if(directieven.begin(), directieven.end(),
                         [&](const Directief& d) { return gelijk_ascii_zonder_case(d.naam, naam); });
  if (it == directieven.end()) {
    directieven.push_back({std::string(naam), {}});
    it = directieven.end() - 1;
  }
  const auto voeg_toe = [&](std::string_view bron) {
    if (std::find(it->bronnen.begin(), it->bronnen.end(), bron) == it->bronnen.end()) {
      it->bronnen.emplace_back(bron);
    }
  };
  // 'self' is added before the hashes, and exact duplicates are skipped.
  voeg_toe("'self'");
  for (const std::string_view bron : bronnen) {
    voeg_toe(bron);
  }
}

}  // namespace

bool heeft_ingebed_script(std::string_view pagina) {
  const std::string tekst = ascii_klein(pagina);
  static const std::regex kBron(R"((^|\s)src\s*=)");
  for (std::size_t pos = tekst.find("<script"); pos != std::string::npos;
       pos = tekst.find("<script", pos + 1)) {
    // 7 is the length of "<script"; the next character must end the tag name.
    const std::size_t na = pos + 7;
    if (na < tekst.size() && tekst[na] != '>' && tekst[na] != '/' && !is_scheiding(tekst[na])) {
      continue;  // another element, such as <scripted-thing>
    }
    const std::size_t einde = tekst.find('>', na);
    // For an unclosed tag, npos as the length takes the rest of the text.
    const std::string kop = tekst.substr(na, einde == std::string::npos ? einde : einde - na);
    // src must start the tag's head or follow whitespace, so data-src does not count; a single
    // script tag without src is enough.
    if (!std::regex_search(kop, kBron)) {
      return true;
    }
  }
  return false;
}

std::string beleid_met_hashes(std::string_view beleid,
                              std::span<const std::string_view> script_hashes) {
  auto directieven = lees_directieven(beleid);
  voeg_bronnen_toe(directieven, "script-src", script_hashes);
  std::string uit;
  for (const Directief& d : directieven) {
    if (!uit.empty()) {
      uit += "; ";
    }
    uit += d.naam;
    for (const std::string& bron : d.bronnen) {
      uit += ' ';
      uit += bron;
    }
  }
  return uit;
}

}  // namespace torvel
