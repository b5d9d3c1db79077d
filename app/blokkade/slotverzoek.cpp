#include "app/blokkade/slotverzoek.h"

#include <algorithm>

#include "kern/tekst.h"

namespace torvel {
namespace {

// RFC 9110 token characters.
bool is_token(char c) {
  if (is_ascii_letter(c) || is_ascii_cijfer(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return is_token(c); });
}

bool is_stuurteken(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t') || b == 0x7F;
}

std::string_view zonder_spaties(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool lees_verzoekregel(std::string_view regel, SlotVerzoek& uit) {
  const std::size_t eerste = regel.find(' ');
  if (eerste == std::string_view::npos) return false;
  const std::size_t tweede = regel.find(' ', eerste + 1);
  if (tweede == std::string_view::npos || regel.find(' ', tweede + 1) != std::string_view::npos) return false;
  const std::string_view methode = regel.substr(0, eerste);
  const std::string_view doel = regel.substr(eerste + 1, tweede - eerste - 1);
  const std::string_view versie = regel.substr(tweede + 1);
  if (!is_token(methode) || doel.empty()) return false;
  if (std::any_of(doel.begin(), doel.end(), [](char c) { return is_stuurteken(c) || c == '\t'; })) return false;
  if (versie != "HTTP/1.1" && versie != "HTTP/1.0") return false;
  uit.methode = methode;
  uit.doel = doel;
  return true;
}

bool lees_kopregel(std::string_view regel, SlotVerzoek& uit) {
  const std::size_t dubbelepunt = regel.find(':');
  if (dubbelepunt == std::string_view::npos) return false;
  const std::string_view naam = regel.substr(0, dubbelepunt);
  const std::string_view waarde = zonder_spaties(regel.substr(dubbelepunt + 1));
  if (!is_token(naam)) return false;
  if (std::any_of(waarde.begin(), waarde.end(), is_stuurteken)) return false;
  uit.koppen.emplace_back(naam, waarde);
  return true;
}

}  // namespace

KopUitslag lees_kop(std::string_view ontvangen, std::size_t grens) {
  KopUitslag uit;
  std::size_t pos = 0;
  bool regel_gelezen = false;
  for (;;) {
    const std::size_t einde = ontvangen.find('\n', pos);
    if (einde == std::string_view::npos || einde + 1 > grens) {
      uit.stand = ontvangen.size() >= grens ? KopUitslag::Stand::teGroot : KopUitslag::Stand::onvolledig;
      return uit;
    }
    std::string_view regel = ontvangen.substr(pos, einde - pos);
    if (regel.ends_with('\r')) regel.remove_suffix(1);
    pos = einde + 1;
    if (regel.empty()) {
      if (!regel_gelezen) continue;  // empty lines before the request line
      uit.stand = KopUitslag::Stand::klaar;
      uit.lengte = pos;
      return uit;
    }
    if (!regel_gelezen) {
      if (!lees_verzoekregel(regel, uit.verzoek)) break;
      regel_gelezen = true;
    } else if (!lees_kopregel(regel, uit.verzoek)) {
      break;
    }
  }
  uit.stand = KopUitslag::Stand::ongeldig;
  uit.verzoek = {};
  return uit;
}

std::optional<std::string_view> kopwaarde(const SlotVerzoek& verzoek, std::string_view naam) {
  for (const auto& [k, v] : verzoek.koppen) {
    if (gelijk_ascii_zonder_case(k, naam)) return std::string_view(v);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> lees_lengte(std::string_view waarde) {
  waarde = zonder_spaties(waarde);
  if (waarde.starts_with('+')) waarde.remove_prefix(1);
  if (waarde.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : waarde) {
    if (!is_ascii_cijfer(c)) return std::nullopt;
    const auto cijfer = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - cijfer) / 10) return std::nullopt;
    n = n * 10 + cijfer;
  }
  return n;
}

bool host_klopt(const SlotVerzoek& verzoek, std::uint16_t poort) {
  const auto host = kopwaarde(verzoek, "Host");
  if (!host) return false;
  return *host == tekst("127.0.0.1:{}", poort) || *host == tekst("localhost:{}", poort);
}

std::string_view pad_van(std::string_view doel) { return doel.substr(0, doel.find('?')); }

std::string_view vraag_van(std::string_view doel) {
  const std::size_t vraag = doel.find('?');
  return vraag == std::string_view::npos ? std::string_view{} : doel.substr(vraag + 1);
}

}  // namespace torvel
