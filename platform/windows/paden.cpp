/*
 * Checks paths from the page: is_lokaal_pad judges shape and characters without asking the system,
 * mag_openen adds a drive-type query on the path's root, and verbind_pad joins a folder and a
 * name.
 */
#include "platform/windows/paden.h"

#include <string>

#include "kern/tekst.h"
#include "kern/unicode.h"

namespace torvel::windows {

namespace {

constexpr std::size_t kMaxPad = 32767;  // UTF-16 units of the longest path Windows takes

}  // namespace

bool is_lokaal_pad(std::string_view pad) {
  if (pad.size() < 3 || !is_ascii_letter(pad[0]) || pad[1] != ':' || (pad[2] != '\\' && pad[2] != '/')) return false;
  if (!is_geldig_utf8(pad) || naar_utf16(pad).size() > kMaxPad) return false;
  // Scanning from index 2 skips the drive's own colon, so any later ':' is refused.
  for (std::size_t i = 2; i < pad.size(); ++i) {
    const auto c = static_cast<unsigned char>(pad[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (std::string_view("<>\"|?*:").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

bool mag_openen(Bestanden& bestanden, std::string_view pad) {
  if (!is_lokaal_pad(pad)) return false;
  // The root is "X:\" whichever separator the path itself used.
  const std::u16string wortel = {static_cast<char16_t>(pad[0]), u':', u'\\'};
  return bestanden.schijfsoort(wortel) != Schijfsoort::netwerk;
}

std::string verbind_pad(std::string_view map, std::string_view naam) {
  std::string uit(map);
  if (!uit.empty() && uit.back() != '\\' && uit.back() != '/') uit += '\\';
  uit.append(naam);
  return uit;
}

}  // namespace torvel::windows
