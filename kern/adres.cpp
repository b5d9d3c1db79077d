#include "kern/adres.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "kern/tekst.h"
#include "kern/unicode.h"

namespace torvel {
namespace {

// Longer than any host name a browser loads; a rule this long is refused before it is mapped.
constexpr std::size_t kLangsteNaam = 1'000;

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
    // A browser takes a backslash in a web address for a slash.
    const char c = pad[i] == '\\' ? '/' : pad[i];
    if (c == '%' && i + 2 < pad.size() && is_ascii_hex(pad[i + 1]) && is_ascii_hex(pad[i + 2])) {
      const char gedecodeerd = static_cast<char>(hex_waarde(pad[i + 1]) * 16 + hex_waarde(pad[i + 2]));
      // A hex digit after "%" or "%4" would make a new escape: "%4%31" is no "%41", and a rule
      // written back as it is read must read the same again.
      const std::size_t n = uit.size();
      const bool na_procent =
          (n >= 1 && uit[n - 1] == '%') || (n >= 2 && uit[n - 2] == '%' && is_ascii_hex(uit[n - 1]));
      const bool maakt_escape = na_procent && is_ascii_hex(gedecodeerd);
      if (is_onbeperkt(gedecodeerd) && !maakt_escape) {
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

// A host may not hold these, however it is written (the URL standard's forbidden domain code
// points); a browser refuses such a name.
bool is_verboden_in_host(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b <= 0x20 || b == 0x7f) return true;
  constexpr std::string_view kVerboden = "#%/:<>?@[\\]^|";
  return kVerboden.find(c) != std::string_view::npos;
}

// What a typed rule may hold: the letters of a site name. A '*' or '!' is loaded by a browser but
// names no site anyone means, and "*.example.org" would read as a wildcard that it is not.
bool is_regelteken(char c) {
  return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '-' || c == '.' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The full stops that separate labels before the mapping makes them ".": ASCII, ideographic,
// full-width and half-width ideographic.
constexpr std::array<std::string_view, 4> kPunten{".", "\u3002", "\uff0e", "\uff61"};

// The labels of a name, split on the full stops of any width.
std::vector<std::string_view> labels(std::string_view naam) {
  std::vector<std::string_view> uit;
  for (std::size_t begin = 0;;) {
    std::size_t eind = std::string_view::npos;
    std::size_t punt = 0;
    for (std::string_view p : kPunten) {
      const auto plek = naam.find(p, begin);
      if (plek < eind) {
        eind = plek;
        punt = p.size();
      }
    }
    uit.push_back(naam.substr(begin, eind == std::string_view::npos ? eind : eind - begin));
    if (eind == std::string_view::npos) return uit;
    begin = eind + punt;
  }
}

// The name mapped label by label, each refused label in its ASCII form (as a browser sends it).
// Browsers load names the mapping refuses: Chromium takes an "xn--" label it cannot decode as it
// stands, and a browser's Unicode tables may be newer than ours. Such a name is still judged by
// the rest of it, so that a subdomain of a locked site stays locked, and a new emoji shown as
// itself or as "xn--" is one label. A refused label is mapped and composed first as the full
// mapping would, so "🫩Ａ" is the "🫩a" that a browser with newer tables loads.
std::string per_label(std::string_view naam) {
  std::string uit;
  bool eerste = true;
  for (std::string_view label : labels(naam)) {
    if (!eerste) uit.push_back('.');
    eerste = false;
    auto gemapt = idna_unicode(label);
    uit += gemapt ? *gemapt : ace_label(uts46_vorm(label));
  }
  return uit;
}

// The name as a browser with newer Unicode tables tests it: a code point our tables do not know
// yet is taken for a letter, also inside an "xn--" label (the form this program writes a label
// with such a code point in, "xn--b39h"). None when no code point was replaced.
std::optional<std::string> als_nieuwere_browser(std::string_view naam) {
  std::string uit;
  bool vervangen = false;
  bool eerste = true;
  for (std::string_view label : labels(naam)) {
    if (!eerste) uit.push_back('.');
    eerste = false;
    std::optional<std::string> gedecodeerd;
    if (is_ascii(label) && !idna_unicode(label)) {
      gedecodeerd = ace_gedecodeerd(label);
      // Only the form a browser writes: "xn--zz" may decode, but no browser makes it.
      if (gedecodeerd && ace_label(*gedecodeerd) != ascii_klein(label)) gedecodeerd.reset();
    }
    const std::string_view tekens = gedecodeerd ? std::string_view(*gedecodeerd) : label;
    for (std::size_t pos = 0; pos < tekens.size();) {
      const std::size_t begin = pos;
      if (nog_onbekend(lees_scalar(tekens, pos))) {
        uit.push_back('a');
        vervangen = true;
      } else {
        uit.append(tekens.substr(begin, pos - begin));
      }
    }
  }
  if (!vervangen) return std::nullopt;
  return uit;
}

// One part of an IPv4 address as the URL standard reads it: decimal, octal after a leading "0",
// hexadecimal after "0x". Values beyond 32 bits are held at 2^32, which every use refuses.
std::optional<std::uint64_t> ipv4_deel(std::string_view deel) {
  if (deel.empty()) return std::nullopt;
  unsigned grondtal = 10;
  if (deel.size() >= 2 && deel[0] == '0' && (deel[1] == 'x' || deel[1] == 'X')) {
    grondtal = 16;
    deel.remove_prefix(2);
  } else if (deel.size() >= 2 && deel[0] == '0') {
    grondtal = 8;
    deel.remove_prefix(1);
  }
  constexpr std::uint64_t kTeGroot = std::uint64_t{1} << 32;
  std::uint64_t waarde = 0;
  for (char c : deel) {
    if (!is_ascii_hex(c)) return std::nullopt;
    const auto cijfer = static_cast<unsigned>(hex_waarde(c));
    if (cijfer >= grondtal) return std::nullopt;
    waarde = std::min(waarde * grondtal + cijfer, kTeGroot);
  }
  return waarde;
}

// The URL standard's test whether a host is meant as an IPv4 address: its last label (after one
// trailing empty label) is a number.
bool eindigt_op_getal(std::string_view host) {
  if (host.ends_with('.')) {
    if (host.size() == 1) return false;
    host.remove_suffix(1);
  }
  const std::string_view laatste = host.substr(host.rfind('.') + 1);
  if (!laatste.empty() && std::all_of(laatste.begin(), laatste.end(), is_ascii_cijfer)) return true;
  return ipv4_deel(laatste).has_value();
}

// An IPv4 host in the dotted-decimal form a browser makes of it ("0x7f.1" is "127.0.0.1"); none
// when the browser refuses it ("1.2.3.256").
std::optional<std::string> ipv4(std::string_view host) {
  if (host.size() > 1 && host.ends_with('.')) host.remove_suffix(1);
  std::vector<std::uint64_t> delen;
  for (std::size_t begin = 0;;) {
    const auto punt = host.find('.', begin);
    const auto deel = ipv4_deel(host.substr(begin, punt == std::string_view::npos ? punt : punt - begin));
    if (!deel || delen.size() == 4) return std::nullopt;
    delen.push_back(*deel);
    if (punt == std::string_view::npos) break;
    begin = punt + 1;
  }
  const std::uint64_t laatste = delen.back();
  delen.pop_back();
  if (std::any_of(delen.begin(), delen.end(), [](std::uint64_t d) { return d > 255; })) return std::nullopt;
  if (laatste >= (std::uint64_t{1} << (8 * (4 - delen.size())))) return std::nullopt;
  std::uint64_t waarde = laatste;
  for (std::size_t i = 0; i < delen.size(); ++i) waarde += delen[i] << (8 * (3 - i));
  return tekst("{}.{}.{}.{}", waarde >> 24, (waarde >> 16) & 0xff, (waarde >> 8) & 0xff, waarde & 0xff);
}

// An IPv6 address as a browser reads it, in its eight 16-bit pieces; none when the browser
// refuses it. An IPv4 address in four parts, each read as the parts of an IPv4 host are, may make
// up the last two pieces ("::ffff:192.168.0.1", "::ffff:0300.0250.0.1").
std::optional<std::array<std::uint16_t, 8>> ipv6(std::string_view tekst) {
  std::array<std::uint16_t, 8> stukken{};
  std::size_t stuk = 0;
  std::optional<std::size_t> ingekort;  // where "::" stands
  std::size_t i = 0;
  const auto teken = [&] { return i < tekst.size() ? tekst[i] : '\0'; };
  if (teken() == ':') {
    if (!tekst.starts_with("::")) return std::nullopt;
    i += 2;
    ingekort = ++stuk;
  }
  while (i < tekst.size()) {
    if (stuk == 8) return std::nullopt;
    if (teken() == ':') {
      if (ingekort) return std::nullopt;
      ++i;
      ingekort = ++stuk;
      continue;
    }
    const std::string_view rest = tekst.substr(i);
    if (rest.find(':') == std::string_view::npos && rest.find('.') != std::string_view::npos) {
      if (stuk > 6) return std::nullopt;
      std::array<std::uint64_t, 4> delen{};
      std::size_t n = 0;
      for (std::size_t begin = 0;; ++n) {
        const auto punt = rest.find('.', begin);
        const auto deel = ipv4_deel(rest.substr(begin, punt == std::string_view::npos ? punt : punt - begin));
        if (n == 4 || !deel || *deel > 255) return std::nullopt;
        delen[n] = *deel;
        if (punt == std::string_view::npos) break;
        begin = punt + 1;
      }
      if (n != 3) return std::nullopt;
      stukken[stuk++] = static_cast<std::uint16_t>(delen[0] << 8 | delen[1]);
      stukken[stuk++] = static_cast<std::uint16_t>(delen[2] << 8 | delen[3]);
      break;
    }
    unsigned waarde = 0;
    std::size_t lengte = 0;
    while (lengte < 4 && is_ascii_hex(teken())) {
      waarde = waarde * 16 + static_cast<unsigned>(hex_waarde(teken()));
      ++i;
      ++lengte;
    }
    if (teken() == ':') {
      ++i;
      if (i == tekst.size()) return std::nullopt;
    } else if (i < tekst.size()) {
      return std::nullopt;
    }
    stukken[stuk++] = static_cast<std::uint16_t>(waarde);
  }
  if (ingekort) {
    std::size_t verschuif = stuk - *ingekort;
    for (std::size_t plek = 7; plek != 0 && verschuif > 0; --plek, --verschuif) {
      std::swap(stukken[plek], stukken[*ingekort + verschuif - 1]);
    }
  } else if (stuk != 8) {
    return std::nullopt;
  }
  return stukken;
}

// The host of an authority as a browser splits it from the port: the port follows the last ':'
// after the last ']' (a host that starts with '[' and has no ']' runs to the end). Only ASCII
// brackets count here, before escapes and widths are read: "［::1］:80" splits at its last ':'.
struct HostEnPoort {
  std::string_view host;
  std::optional<std::string_view> poort;
};

HostEnPoort splits_poort_af(std::string_view autoriteit) {
  std::size_t grens = autoriteit.starts_with('[') ? autoriteit.size() : std::string_view::npos;
  if (const auto sluit = autoriteit.rfind(']'); sluit != std::string_view::npos) grens = sluit;
  const auto dubbel = autoriteit.rfind(':');
  if (dubbel == std::string_view::npos || (grens != std::string_view::npos && dubbel < grens)) return {autoriteit, {}};
  return {autoriteit.substr(0, dubbel), autoriteit.substr(dubbel + 1)};
}

// Whether a host, once its widths are read, starts with '[': its first code point that the
// mapping does not drop decides ("\u200b[" and "［" do). Looked for within as many code points as
// a name may have; a longer run of dropped ones is no bracket.
bool begint_met_haakje(std::string_view host) {
  std::size_t gezien = 0;
  for (std::size_t pos = 0; pos < host.size() && gezien++ < kLangsteNaam;) {
    const std::size_t begin = pos;
    const char32_t c = lees_scalar(host, pos);
    if (c < 0x80) return c == '[';
    const std::string vorm = uts46_vorm(host.substr(begin, pos - begin));
    if (!vorm.empty()) return vorm.front() == '[';
  }
  return false;
}

// A host in brackets, read through the same escapes and widths as any host: "[%3A%3Affff:7f00:1]",
// "［::ffff:7f00:1］" and "[::ffff:7f00:1]" followed by a zero-width space are all "[::ffff:7f00:1]".
// None when the host so read does not start with '['. Far longer than any address, it is not
// mapped, and lees_ipv6_host refuses it.
std::optional<std::string> haakjes_vorm(std::string_view host) {
  std::string ontsleuteld = zonder_procenten(host);
  if (!begint_met_haakje(ontsleuteld)) return std::nullopt;
  if (aantal_scalars(ontsleuteld) > kLangsteNaam) return ontsleuteld;
  return is_ascii(ontsleuteld) ? ascii_klein(ontsleuteld) : uts46_vorm(ontsleuteld);
}

// A host in brackets as haakjes_vorm reads it, with the port behind it. An IPv4-mapped IPv6
// address ("::ffff:c0a8:1") reaches the IPv4 computer, so it is that IPv4 address in dotted
// decimals; any other IPv6 host is no site this program can block.
std::optional<std::string> lees_ipv6_host(std::string_view gelezen, std::optional<std::string_view> poort) {
  if (poort && !std::all_of(poort->begin(), poort->end(), is_ascii_cijfer)) return std::nullopt;
  if (gelezen.size() < 2 || !gelezen.ends_with(']') || gelezen.size() > kLangsteNaam) return std::nullopt;
  const auto stukken = ipv6(gelezen.substr(1, gelezen.size() - 2));
  if (!stukken || !std::all_of(stukken->begin(), stukken->begin() + 5, [](std::uint16_t s) { return s == 0; }) ||
      (*stukken)[5] != 0xffff) {
    return std::nullopt;
  }
  return tekst("{}.{}.{}.{}", (*stukken)[6] >> 8, (*stukken)[6] & 0xff, (*stukken)[7] >> 8, (*stukken)[7] & 0xff);
}

// Every leading "www." goes, as long as a name with a dot is left: "www.www.example.org" is
// example.org, "www.com" stays itself.
void zonder_www(std::string& host) {
  std::size_t weg = 0;
  while (host.compare(weg, 4, "www.") == 0 && host.find('.', weg + 4) != std::string::npos) weg += 4;
  host.erase(0, weg);
}

enum class Lezing : std::uint8_t {
  adres,  // what a browser shows: read as leniently as a browser loads it
  regel,  // what the user typed as a rule: refused when no browser would load it
};

// A host name as a browser reads it. The mapping comes first, so that a full stop or a "www" of
// any width is tidied like its ASCII form: trailing dots go, then leading "www." labels. A name
// that ends in a number is an IPv4 address. None when no browser loads the name, or when what is
// left cannot be a site.
std::optional<std::string> lees_host(std::string_view naam, Lezing lezing) {
  std::string host;
  if (aantal_scalars(naam) > kLangsteNaam) {
    // Far longer than any host a browser loads. Mapping it could cost seconds, so a rule is
    // refused; an address is judged in lower case as it stands.
    if (lezing == Lezing::regel) return std::nullopt;
    host = klein_unicode(naam);
  } else {
    // A browser decodes percent escapes in a host before it maps the name.
    const std::string ontsleuteld = zonder_procenten(naam);
    auto gemapt = idna_unicode(ontsleuteld);
    if (gemapt) {
      host = std::move(*gemapt);
    } else if (lezing == Lezing::adres) {
      host = per_label(ontsleuteld);
    } else if (is_ascii(ontsleuteld)) {
      // A browser does not map a name of ASCII alone, so it loads "xn--zz.example.org" as it
      // stands. The rule keeps it so: with its other labels decoded, "xn--zz.bücher.de" is a name
      // no browser loads, and the answer would be refused when typed.
      host = ascii_klein(ontsleuteld);
    } else {
      // A browser with newer Unicode tables loads the name when it maps once the code points that
      // ours do not know yet are taken for letters, and the labels it loads as they stand for
      // plain ones; so the rule this program answers for such a name is accepted when typed.
      const auto proef = als_nieuwere_browser(ontsleuteld);
      const auto gemapte_proef = proef ? idna_unicode(*proef) : std::nullopt;
      if (!gemapte_proef || std::any_of(gemapte_proef->begin(), gemapte_proef->end(), is_verboden_in_host)) {
        return std::nullopt;
      }
      host = per_label(ontsleuteld);
    }
  }
  if (std::any_of(host.begin(), host.end(), is_verboden_in_host)) return std::nullopt;
  if (eindigt_op_getal(host)) return ipv4(host);
  while (!host.empty() && host.back() == '.') host.pop_back();
  zonder_www(host);
  if (host.find('.') == std::string::npos || host.front() == '.') return std::nullopt;
  if (lezing == Lezing::regel) {
    if (!std::all_of(host.begin(), host.end(), is_regelteken)) return std::nullopt;
    // What is answered must read as the same rule when it is typed: without its trailing dots
    // "example.0x.." would end in a number, and mapping may make a name longer.
    if (eindigt_op_getal(host)) return ipv4(host);
    if (aantal_scalars(host) > kLangsteNaam) return std::nullopt;
  }
  return host;
}

std::optional<Adres> ontleed(std::string_view invoer, Lezing lezing) {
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

  // A browser takes a backslash in a web address for a slash.
  const auto autoriteit_eind = rest.find_first_of("/?#\\");
  std::string_view autoriteit = rest.substr(0, autoriteit_eind);
  const std::string_view na_autoriteit =
      autoriteit_eind == std::string_view::npos ? std::string_view{} : rest.substr(autoriteit_eind);

  std::string_view gebruiker;
  if (const auto apenstaart = autoriteit.rfind('@'); apenstaart != std::string_view::npos) {
    gebruiker = autoriteit.substr(0, apenstaart);
    autoriteit = autoriteit.substr(apenstaart + 1);
  }
  if (!met_schema && is_persoonsadres(gebruiker)) return std::nullopt;
  std::optional<std::string> host;
  const HostEnPoort delen = splits_poort_af(autoriteit);
  if (const auto haakjes = haakjes_vorm(delen.host)) {
    host = lees_ipv6_host(*haakjes, delen.poort);
  } else {
    if (!met_schema && !poort_zonder_schema_klopt(autoriteit)) return std::nullopt;
    if (const auto dubbel = autoriteit.find(':'); dubbel != std::string_view::npos) {
      autoriteit = autoriteit.substr(0, dubbel);
    }
    host = lees_host(autoriteit, lezing);
  }
  if (!host) return std::nullopt;

  const std::string_view pad = na_autoriteit.substr(0, na_autoriteit.find_first_of("?#"));
  return Adres{std::move(*host), normaliseer_pad(pad)};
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

std::optional<Adres> ontleed_adres(std::string_view invoer) { return ontleed(invoer, Lezing::adres); }

std::optional<std::string> normaliseer_site(std::string_view invoer) {
  auto adres = ontleed(invoer, Lezing::regel);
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
  // A stored rule is read as leniently as an address, since an earlier version or another device
  // may have written it. One whose host is no name that a browser loads keeps its own text: it
  // stays on the list and matches no address.
  auto domein = lees_host(host, Lezing::adres);
  return SiteRegel{std::string(regel), domein ? std::move(*domein) : std::string(host), std::string(pad)};
}

std::string SiteRegel::vorm() const { return domein + ascii_klein(pad); }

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
