#include "app/bijwerklijst.h"

#include "kern/tekst.h"

namespace torvel {

// The '#' lines are skipped by bruikbare_regels, so only the last two lines become addresses,
// tried in the order written.
const std::string_view kUpdateLijst =
    "# Torvel zoekt zijn nieuwste versie op de plekken hieronder.\r\n"
    "# Elke regel is de plek van een klein lijstje met de nieuwste versie:\r\n"
    "# de regel gevolgd door /latest.json.\r\n"
    "# Torvel probeert de regels van boven naar beneden.\r\n"
    "# De pakketten waar zo'n lijstje naar wijst, staan op hetzelfde adres onder /download/.\r\n"
    "# Zo blijft bijwerken als geheel werken wanneer een adres wegvalt.\r\n"
    "#\r\n"
    "# Elke uitgave kent alleen de adressen van zijn eigen tijd: haal een adres pas weg\r\n"
    "# als geen versie die alleen dat adres kent nog in gebruik is, en zet een nieuw adres\r\n"
    "# eerst een uitgave lang naast de oude.\r\n"
    "https://bijwerken.torvel.nl\r\n"
    "https://spiegel.torvel.eu/reserve\r\n";

std::string_view fase_tekst(BijwerkFase fase) {
  switch (fase) {
    case BijwerkFase::zoekt: return "zoekt";
    case BijwerkFase::bij: return "bij";
    case BijwerkFase::beschikbaar: return "beschikbaar";
    case BijwerkFase::ophalen: return "ophalen";
    case BijwerkFase::klaar: return "klaar";
    case BijwerkFase::installeren: return "installeren";
    default: return "onbekend";
  }
}

namespace {

// The usable lines of a list: trimmed, trailing slashes removed, comments and blanks skipped.
std::vector<std::string> bruikbare_regels(std::string_view lijst) {
  std::vector<std::string> regels;
  while (!lijst.empty()) {
    const auto eind = lijst.find('\n');
    std::string_view regel = lijst.substr(0, eind);
    // Without a '\n' the remaining text is the last line and the loop ends; a text ending in '\n'
    // leaves nothing behind, so no extra blank line is produced.
    lijst = eind == std::string_view::npos ? std::string_view{} : lijst.substr(eind + 1);
    // Dropping one CR before the LF lets CR LF and plain LF lists read alike.
    if (regel.ends_with('\r')) regel.remove_suffix(1);
    regel = trim(regel);
    while (regel.ends_with('/')) regel.remove_suffix(1);
    if (regel.empty() || regel.starts_with('#')) continue;
    regels.emplace_back(regel);
  }
  return regels;
}

// An absolute hierarchical URL: a scheme, "://", a non-empty authority, no white space or
// control characters anywhere.
bool is_absolute_url(std::string_view url) {
  const auto dubbel = url.find("://");
  if (dubbel == std::string_view::npos || dubbel == 0 || !is_ascii_letter(url[0])) return false;
  for (char c : url.substr(0, dubbel)) {
    if (!is_ascii_letter(c) && !is_ascii_cijfer(c) && c != '+' && c != '-' && c != '.') return false;
  }
  const std::string_view rest = url.substr(dubbel + 3);
  const std::string_view autoriteit = rest.substr(0, rest.find_first_of("/?#"));
  if (autoriteit.empty() || autoriteit.starts_with(':') || autoriteit.starts_with('@')) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return !bevat_witruimte(url);
}

}  // namespace

std::vector<std::string> update_adressen(std::string_view lijst) {
  std::vector<std::string> adressen;
  for (const auto& regel : bruikbare_regels(lijst)) {
    std::string adres = regel + "/latest.json";
    if (is_absolute_url(adres)) adressen.push_back(std::move(adres));
  }
  return adressen;
}

std::string eerste_downloadplek(std::string_view lijst) {
  const auto regels = bruikbare_regels(lijst);
  if (regels.empty() || !regels.front().starts_with("https://")) return {};
  return regels.front().substr(8);
}

const std::vector<std::string>& update_adressen() {
  // Initialised once on the first call; every later call returns the same vector.
  static const std::vector<std::string> adressen = update_adressen(kUpdateLijst);
  return adressen;
}

bool heeft_updatelijst() { return !update_adressen().empty(); }

std::string eerste_downloadplek() { return eerste_downloadplek(kUpdateLijst); }

}  // namespace torvel
