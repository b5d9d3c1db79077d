/*
 * Splits Windows path strings into components and recognises local absolute paths; vouw gives the
 * lower-case key names are compared by. lokaal_pad checks the "X:\" prefix and passes the rest to
 * padstukken.
 */
#include "platform/nep/pad.h"

#include "kern/unicode.h"

namespace torvel::nep {

std::vector<std::string> padstukken(std::string_view pad) {
  std::vector<std::string> uit;
  std::size_t begin = 0;
  // Running to i == size emits the component after the last separator too; "a\..\b" gives just
  // "b".
  for (std::size_t i = 0; i <= pad.size(); ++i) {
    if (i < pad.size() && pad[i] != '\\' && pad[i] != '/') continue;
    const auto stuk = pad.substr(begin, i - begin);
    begin = i + 1;
    if (stuk.empty() || stuk == ".") continue;
    if (stuk == "..") {
      // A ".." at the root is ignored instead of leaving it.
      if (!uit.empty()) uit.pop_back();
      continue;
    }
    uit.emplace_back(stuk);
  }
  return uit;
}

std::optional<LokaalPad> lokaal_pad(std::string_view pad) {
  if (pad.size() < 3 || pad[1] != ':' || (pad[2] != '\\' && pad[2] != '/')) return std::nullopt;
  const char letter = pad[0];
  if (!((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z'))) return std::nullopt;
  LokaalPad uit;
  // A lower-case drive letter becomes upper case: 'c' gives 'C'.
  uit.schijf = static_cast<char>(letter >= 'a' ? letter - 'a' + 'A' : letter);
  uit.stukken = padstukken(pad.substr(3));
  return uit;
}

std::string vouw(std::string_view naam) { return klein_unicode(naam); }

}  // namespace torvel::nep
