#pragma once

// Site rules and web addresses. A site rule is a host name alone, or a host name, a slash and a
// path (a rule for one part of a site). Host names compare as the name system sees them: without
// regard to ASCII case, and an international name in its Unicode form equal to its "xn--" form.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvel {

struct Adres {
  std::string host;  // lower-case ASCII, digits, '-', '.', non-ASCII; has a '.', no leading '.'
  std::string pad;   // starts with '/', no query or fragment, case kept

  friend bool operator==(const Adres&, const Adres&) = default;
};

// None when the text is not a web address this program can block. A "view-source:" in front
// shows the page of the address behind it, so that address is read. User information in front
// of the host ("naam:wachtwoord@") is passed over, with or without a scheme.
std::optional<Adres> ontleed_adres(std::string_view tekst);

// What the user typed as a rule: the host alone, or host and path without trailing slashes.
// The host keeps the spelling `ontleed_adres` gives it (Unicode stays Unicode).
std::optional<std::string> normaliseer_site(std::string_view tekst);

// The address behind any "view-source:" prefixes of the trimmed text; the text unchanged when it
// has none.
std::string_view zonder_bronweergave(std::string_view tekst);

// Whether the text opens with a scheme: letters, digits, '+', '-' or '.' up to its first "://".
bool heeft_schema(std::string_view tekst);

// A host as the name system resolves it: an international name in its ASCII ("xn--") form, so
// "münchen.de" and "xn--mnchen-3ya.de" give the same text. An ASCII host comes back unchanged, and
// so does a name the mapping refuses: it still equals itself.
std::string dns_naam(std::string_view host);

// A site rule made ready to be held against many addresses: its host is mapped once.
struct SiteRegel {
  std::string tekst;   // the rule as stored
  std::string domein;  // dns_naam of the rule's host
  std::string pad;     // the rule's path without trailing slashes; empty for the whole site
};
SiteRegel bereid_regel(std::string_view regel);
std::vector<SiteRegel> bereid_regels(std::span<const std::string> regels);

// An address made ready likewise: its host through dns_naam.
struct DnsAdres {
  std::string host;
  std::string pad;
};
DnsAdres dns_adres(const Adres& adres);

bool site_past(const SiteRegel& regel, const DnsAdres& adres);
// For a single test; a caller with many rules or addresses prepares them.
bool site_past(std::string_view regel, const Adres& adres);

}  // namespace torvel
