#pragma once

// Site rules and web addresses. A site rule is a host name alone, or a host name, a slash and a
// path (a rule for one part of a site). Host names compare without regard to ASCII case.

#include <optional>
#include <string>
#include <string_view>

namespace torvel {

struct Adres {
  std::string host;  // lower-case ASCII, digits, '-', '.', non-ASCII; has a '.', no leading '.'
  std::string pad;   // starts with '/', no query or fragment, case kept

  friend bool operator==(const Adres&, const Adres&) = default;
};

// None when the text is not a web address this program can block.
std::optional<Adres> ontleed_adres(std::string_view tekst);

// What the user typed as a rule: the host alone, or host and path without trailing slashes.
std::optional<std::string> normaliseer_site(std::string_view tekst);

bool site_past(std::string_view regel, const Adres& adres);

}  // namespace torvel
