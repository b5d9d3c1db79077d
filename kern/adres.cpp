#include "kern/adres.h"

#include <algorithm>
#include <array>

#include "kern/tekst.h"
#include "kern/unicode.h"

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

// Schemes whose addresses name a person at a host ("mailto:jan@example.com"): what comes before
// their ':' is no user name, so without "://" such a text is no web address.
constexpr std::array<std::string_view, 6> kPersoonSchemas{"mailto", "xmpp", "sip", "sips", "im", "pres"};

bool is_persoonsadres(std::string_view gebruiker) {
  const auto dubbel = gebruiker.find(':');
  if (dubbel == std::string_view::npos) return false;
  return std::any_of(kPersoonSchemas.begin(), kPersoonSchemas.end(), [&](std::string_view schema) {
    return gelijk_ascii_zonder_case(gebruiker.substr(0, dubbel), schema);
  });
}

constexpr std::string_view kBronweergave = "view-source:";

bool begint_met_bronweergave(std::string_view tekst) {
  return tekst.size() >= kBronweergave.size() &&
         gelijk_ascii_zonder_case(tekst.substr(0, kBronweergave.size()), kBronweergave);
}

// `domein` and `host` both as lees_host writes them: equal, or `host` a subdomain of `domein`.
bool host_past(std::string_view domein, std::string_view host) {
  if (host == domein) return true;
  return host.size() > domein.size() && host.ends_with(domein) && host[host.size() - domein.size() - 1] == '.';
}

// `regelpad` without trailing slashes and not empty: `pad` is it or lies below it, in any ASCII case.
bool pad_past(std::string_view regelpad, std::string_view pad) {
  if (pad.size() < regelpad.size() || !gelijk_ascii_zonder_case(pad.substr(0, regelpad.size()), regelpad)) return false;
  return pad.size() == regelpad.size() || pad[regelpad.size()] == '/';
}

bool is_hostteken(char c) {
  return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// A host name as a browser reads it. The mapping comes first, so that a full stop or a "www" of
// any width is tidied like its ASCII form: trailing dots go, then one leading "www.". None when
// the mapping refuses the name or when what is left cannot be a site.
std::optional<std::string> lees_host(std::string_view naam) {
  auto host = idna_unicode(naam);
  if (!host) return std::nullopt;
  while (!host->empty() && host->back() == '.') host->pop_back();
  if (host->starts_with("www.")) host->erase(0, 4);
  if (host->find('.') == std::string::npos || host->front() == '.') return std::nullopt;
  if (!std::all_of(host->begin(), host->end(), is_hostteken)) return std::nullopt;
  return host;
}

}  // namespace

std::string_view zonder_bronweergave(std::string_view tekst) {
  std::string_view rest = trim(tekst);
  if (!begint_met_bronweergave(rest)) return tekst;
  while (begint_met_bronweergave(rest)) rest.remove_prefix(kBronweergave.size());
  return rest;
}

bool heeft_schema(std::string_view tekst) {
  const auto eind = tekst.find("://");
  if (eind == std::string_view::npos || eind == 0) return false;
  const std::string_view schema = tekst.substr(0, eind);
  return std::all_of(schema.begin(), schema.end(), is_schemateken);
}

std::optional<Adres> ontleed_adres(std::string_view invoer) {
  std::string_view rest = trim(invoer);
  if (rest.empty()) return std::nullopt;
  rest = zonder_bronweergave(rest);
  if (rest.empty() || bevat_witruimte(rest)) return std::nullopt;

  const bool met_schema = heeft_schema(rest);
  if (met_schema) {
    const auto schema_eind = rest.find("://");
    const std::string_view schema = rest.substr(0, schema_eind);
    if (!gelijk_ascii_zonder_case(schema, "http") && !gelijk_ascii_zonder_case(schema, "https")) return std::nullopt;
    rest = rest.substr(schema_eind + 3);
  }

  const auto autoriteit_eind = rest.find_first_of("/?#");
  std::string_view autoriteit = rest.substr(0, autoriteit_eind);
  const std::string_view na_autoriteit =
      autoriteit_eind == std::string_view::npos ? std::string_view{} : rest.substr(autoriteit_eind);

  std::string_view gebruiker;
  if (const auto apenstaart = autoriteit.rfind('@'); apenstaart != std::string_view::npos) {
    gebruiker = autoriteit.substr(0, apenstaart);
    autoriteit = autoriteit.substr(apenstaart + 1);
  }
  if (!met_schema && (!poort_zonder_schema_klopt(autoriteit) || is_persoonsadres(gebruiker))) return std::nullopt;
  if (const auto dubbel = autoriteit.find(':'); dubbel != std::string_view::npos) {
    autoriteit = autoriteit.substr(0, dubbel);
  }
  auto host = lees_host(autoriteit);
  if (!host) return std::nullopt;

  const std::string_view pad = na_autoriteit.substr(0, na_autoriteit.find_first_of("?#"));
  return Adres{std::move(*host), normaliseer_pad(pad)};
}

std::optional<std::string> normaliseer_site(std::string_view invoer) {
  auto adres = ontleed_adres(invoer);
  if (!adres) return std::nullopt;
  std::string_view pad = adres->pad;
  while (!pad.empty() && pad.back() == '/') pad.remove_suffix(1);
  return adres->host + std::string(pad);
}

SiteRegel bereid_regel(std::string_view regel) {
  const auto schuin = regel.find('/');
  const std::string_view host = regel.substr(0, schuin);
  std::string_view pad = schuin == std::string_view::npos ? std::string_view{} : regel.substr(schuin);
  while (!pad.empty() && pad.back() == '/') pad.remove_suffix(1);
  // A stored rule whose host is no name that a browser loads keeps its own text: it stays on the
  // list and matches no address.
  auto domein = lees_host(host);
  return SiteRegel{std::string(regel), domein ? std::move(*domein) : std::string(host), std::string(pad)};
}

std::vector<SiteRegel> bereid_regels(std::span<const std::string> regels) {
  std::vector<SiteRegel> bereid;
  bereid.reserve(regels.size());
  for (const std::string& regel : regels) bereid.push_back(bereid_regel(regel));
  return bereid;
}

bool site_past(const SiteRegel& regel, const Adres& adres) {
  if (!host_past(regel.domein, adres.host)) return false;
  return regel.pad.empty() || pad_past(regel.pad, adres.pad);
}

bool site_past(std::string_view regel, const Adres& adres) { return site_past(bereid_regel(regel), adres); }

}  // namespace torvel
