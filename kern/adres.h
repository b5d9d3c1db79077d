#pragma once

// Site rules and web addresses. A site rule is a host name alone, or a host name, a slash and a
// path (a rule for one part of a site). A host name is read as a browser reads it: first mapped
// by UTS #46 (so capitals, full-width letters, a full stop of any width, a soft hyphen and the
// "xn--" form of an international name are what the plain name is), then tidied (trailing dots
// and leading "www." labels go). A name that ends in a number is an IPv4 address, written in
// dotted decimals as a browser makes it. Rules and addresses go through the same steps, so every
// spelling of one site is one rule.
//
// A host in brackets is an IPv6 address; one that is IPv4-mapped ("[::ffff:192.168.0.1]",
// "[::ffff:c0a8:1]") reaches the IPv4 computer and is read as that IPv4 address, any other is no
// site.
//
// An address is read as leniently as a browser loads it: a label the mapping refuses (an "xn--"
// label that cannot be decoded, a character newer than our Unicode tables) is kept in its ASCII
// form, mapped and composed as a browser with newer tables maps it, so the rest of the name is
// still judged. A typed rule is refused when no browser would load its name, and when the name is
// longer than 1,000 characters, before or after it is mapped.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvel {

struct Adres {
  std::string host;  // as mapped; has a '.', no leading '.', nothing a browser forbids in a host
  std::string pad;   // starts with '/', no query or fragment, case kept

  friend bool operator==(const Adres&, const Adres&) = default;
};

// None when the text is not a web address this program can block: no http(s), or a host that no
// browser loads (a character a host may not hold, an IPv4 address beyond its range, nothing left
// once tidied). A "view-source:" in front shows the page of the address
// behind it, so that address is read. User information in front of the host
// ("naam:wachtwoord@") is passed over, with or without a scheme.
std::optional<Adres> ontleed_adres(std::string_view tekst);

// What the user typed as a rule: the host alone, or host and path without trailing slashes.
// The host as `ontleed_adres` gives it: readable Unicode, one spelling per site. What it gives,
// typed again, gives itself. Stricter than
// addresses: the name must map, unless it is ASCII alone (a browser then does not map it), and
// hold only the letters of a site name (ASCII letters and digits, '-', '_', '.', non-ASCII).
std::optional<std::string> normaliseer_site(std::string_view tekst);

// The address behind any "view-source:" prefixes of the trimmed text; the text unchanged when it
// has none.
std::string_view zonder_bronweergave(std::string_view tekst);

// Whether the text opens with a scheme: letters, digits, '+', '-' or '.' up to its first "://".
bool heeft_schema(std::string_view tekst);

// A site rule made ready to be held against many addresses: its host is mapped once, as
// leniently as an address, since an earlier version or another device may have stored it.
struct SiteRegel {
  std::string tekst;   // the rule as stored
  std::string domein;  // the host as ontleed_adres writes it; the stored host when it is no name
  std::string pad;     // the rule's path without trailing slashes; empty for the whole site
  // The site as the lock holds it: stored spellings of one site give the same text, and so do
  // the cases of one path ("YouTube.com/Shorts" is "youtube.com/shorts"), which it locks alike.
  std::string vorm() const;
};
SiteRegel bereid_regel(std::string_view regel);
std::vector<SiteRegel> bereid_regels(std::span<const std::string> regels);

bool site_past(const SiteRegel& regel, const Adres& adres);
// For a single test; a caller with many rules prepares them.
bool site_past(std::string_view regel, const Adres& adres);

}  // namespace torvel
