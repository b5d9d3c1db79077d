#include "kern/adres.h"

#include "kern/tekst.h"

namespace torvel {
namespace {

bool is_schemateken(char c) { return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '+' || c == '-' || c == '.'; }

// Without a scheme, a ':' in the authority may only separate a dotted host from a numeric port.
bool poort_zonder_schema_klopt(std::string_view autoriteit) {
  const auto dubbel = autoriteit.rfind(':');
  if (dubbel == std::string_view::npos) return true;
  const std::string_view voor = autoriteit.substr(0, dubbel);
  const std::string_view na = autoriteit.substr(dubbel + 1);
  if (voor.find('.') == std::string_view::npos || na.empty()) return false;
  for (char c : na) {
    if (!is_ascii_cijfer(c)) return false;
  }
  return true;
}

bool is_onbeperkt(char c) { return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

int hex_waarde(char c) {
  if (is_ascii_cijfer(c)) return c - '0';
  return ascii_klein(c) - 'a' + 10;
}

std::string normaliseer_pad(std::string_view pad) {
  std::string uit;
  uit.reserve(pad.size() + 1);
  for (std::size_t i = 0; i < pad.size(); ++i) {
    const char c = pad[i];
    if (c == '%' && i + 2 < pad.size() && is_ascii_hex(pad[i + 1]) && is_ascii_hex(pad[i + 2])) {
      const char gedecodeerd = static_cast<char>(hex_waarde(pad[i + 1]) * 16 + hex_waarde(pad[i + 2]));
      if (is_onbeperkt(gedecodeerd)) {
        uit.push_back(gedecodeerd);
        i += 2;
        continue;
      }
    }
    if (c == '/' && !uit.empty() && uit.back() == '/') continue;
    uit.push_back(c);
  }
  if (uit.empty() || uit.front() != '/') uit.insert(uit.begin(), '/');
  return uit;
}

bool is_hostteken(char c) {
  return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::optional<Adres> ontleed_adres(std::string_view invoer) {
  std::string_view rest = trim(invoer);
  if (rest.empty() || bevat_witruimte(rest)) return std::nullopt;

  const auto schema_eind = rest.find("://");
  bool met_schema = false;
  if (schema_eind != std::string_view::npos && schema_eind >= 1) {
    met_schema = true;
    for (char c : rest.substr(0, schema_eind)) {
      if (!is_schemateken(c)) {
        met_schema = false;
        break;
      }
    }
  }
  if (met_schema) {
    const std::string_view schema = rest.substr(0, schema_eind);
    if (!gelijk_ascii_zonder_case(schema, "http") && !gelijk_ascii_zonder_case(schema, "https")) return std::nullopt;
    rest = rest.substr(schema_eind + 3);
  }

  const auto autoriteit_eind = rest.find_first_of("/?#");
  std::string_view autoriteit = rest.substr(0, autoriteit_eind);
  const std::string_view na_autoriteit =
      autoriteit_eind == std::string_view::npos ? std::string_view{} : rest.substr(autoriteit_eind);
  if (!met_schema && !poort_zonder_schema_klopt(autoriteit)) return std::nullopt;

  if (const auto apenstaart = autoriteit.rfind('@'); apenstaart != std::string_view::npos) {
    autoriteit = autoriteit.substr(apenstaart + 1);
  }
  if (const auto dubbel = autoriteit.find(':'); dubbel != std::string_view::npos) {
    autoriteit = autoriteit.substr(0, dubbel);
  }
  while (!autoriteit.empty() && autoriteit.back() == '.') autoriteit.remove_suffix(1);
  if (autoriteit.empty()) return std::nullopt;

  std::string host = ascii_klein(autoriteit);
  if (host.starts_with("www.")) {
    host.erase(0, 4);
    if (host.empty()) return std::nullopt;
  }
  if (host.find('.') == std::string::npos || host.front() == '.') return std::nullopt;
  for (char c : host) {
    if (!is_hostteken(c)) return std::nullopt;
  }

  const std::string_view pad = na_autoriteit.substr(0, na_autoriteit.find_first_of("?#"));
  return Adres{std::move(host), normaliseer_pad(pad)};
}

std::optional<std::string> normaliseer_site(std::string_view invoer) {
  auto adres = ontleed_adres(invoer);
  if (!adres) return std::nullopt;
  std::string_view pad = adres->pad;
  while (!pad.empty() && pad.back() == '/') pad.remove_suffix(1);
  return adres->host + std::string(pad);
}

bool site_past(std::string_view regel, const Adres& adres) {
  const auto schuin = regel.find('/');
  const std::string_view domein = regel.substr(0, schuin);
  std::string_view regelpad = schuin == std::string_view::npos ? std::string_view{} : regel.substr(schuin);

  const std::string_view host = adres.host;
  bool host_past = gelijk_ascii_zonder_case(host, domein);
  if (!host_past && host.size() > domein.size()) {
    const std::size_t staart = host.size() - domein.size();
    host_past = host[staart - 1] == '.' && gelijk_ascii_zonder_case(host.substr(staart), domein);
  }
  if (!host_past) return false;

  while (!regelpad.empty() && regelpad.back() == '/') regelpad.remove_suffix(1);
  if (regelpad.empty()) return true;
  const std::string_view pad = adres.pad;
  if (pad.size() < regelpad.size() || !gelijk_ascii_zonder_case(pad.substr(0, regelpad.size()), regelpad)) return false;
  return pad.size() == regelpad.size() || pad[regelpad.size()] == '/';
}

}  // namespace torvel
