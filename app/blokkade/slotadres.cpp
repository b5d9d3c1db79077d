/*
 * Builds and reads the lock-page address. Bytes are percent-encoded and decoded, and soort, naam
 * and terug are signed with a truncated HMAC-SHA-256 keyed by the lock secret. slot_adres cuts the
 * name and drops a long return address before it encodes and before it signs. That way the server,
 * which splits the query with vraagparen and decodes each part, can recompute the same signature
 * from what it reads. gelijk_geheim compares a given secret or signature with ours and never lets
 * an empty secret match.
 */
#include "app/blokkade/slotadres.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <array>

#include "kern/tekst.h"
#include "kern/unicode.h"

namespace torvel {
namespace {

// Upper-case digits for the escapes; the signature lowers them with ascii_klein.
constexpr std::string_view kHex = "0123456789ABCDEF";
constexpr std::size_t kHandtekeningBytes = 8;

// The bytes kept as they are. A space, "&", "=" or "+" is escaped, so it cannot split or change a
// query part.
bool blijft(unsigned char c) {
  return is_ascii_letter(static_cast<char>(c)) || is_ascii_cijfer(static_cast<char>(c)) || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// -1 marks a character that is not a hex digit, which procent_decodeer uses to leave an incomplete
// escape alone.
int hex_waarde(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string procent_codeer(std::string_view tekst) {
  std::string uit;
  uit.reserve(tekst.size());
  for (const char c : tekst) {
    const auto b = static_cast<unsigned char>(c);
    if (blijft(b)) {
      uit += c;
    } else {
      uit += '%';
      // High nibble, then low: a space (0x20) becomes "%20", and the two UTF-8 bytes of "é" become
      // "%C3%A9".
      uit += kHex[b >> 4];
      uit += kHex[b & 0x0F];
    }
  }
  return uit;
}

std::string procent_decodeer(std::string_view tekst) {
  std::string uit;
  uit.reserve(tekst.size());
  for (std::size_t i = 0; i < tekst.size(); ++i) {
    const char c = tekst[i];
    // A form-style "+" is read as a space, so a literal plus must arrive as "%2B", which
    // procent_codeer produces.
    if (c == '+') {
      uit += ' ';
    } else if (c == '%' && i + 2 < tekst.size() && hex_waarde(tekst[i + 1]) >= 0 && hex_waarde(tekst[i + 2]) >= 0) {
      uit += static_cast<char>(hex_waarde(tekst[i + 1]) * 16 + hex_waarde(tekst[i + 2]));
      i += 2;
    } else {
      uit += c;
    }
  }
  // Decoding per byte can leave broken UTF-8 such as a lone 0xC3; the round trip through UTF-16 is
  // what replaces it, so "%C3" comes back as U+FFFD.
  if (is_geldig_utf8(uit)) return uit;
  return van_utf16(naar_utf16(uit));
}

std::string hmac_sha256(std::string_view sleutel, std::string_view bericht) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int lengte = 0;
  // An empty key is padded like any other, but OpenSSL takes a null key for "reuse the last one".
  static constexpr unsigned char kLeeg = 0;
  const void* sleutel_bytes = sleutel.empty() ? static_cast<const void*>(&kLeeg) : sleutel.data();
  // The same for the message: an empty view may have a null data(), so a pointer to a static zero
  // byte is passed with length 0.
  static constexpr unsigned char kNiets = 0;
  const auto* bericht_bytes =
      bericht.empty() ? &kNiets : reinterpret_cast<const unsigned char*>(bericht.data());
  if (HMAC(EVP_sha256(), sleutel_bytes, static_cast<int>(sleutel.size()), bericht_bytes, bericht.size(), mac.data(),
           &lengte) == nullptr) {
    lengte = 0;  // never for SHA-256 with a key below 2 GiB
  }
  // 32 bytes for SHA-256; a failed call leaves lengte 0 and gives the empty text.
  return std::string(reinterpret_cast<const char*>(mac.data()), lengte);
}

std::string slot_handtekening(std::string_view sleutel, std::string_view soort, std::string_view naam,
                              std::string_view terug) {
  std::string bericht;
  bericht.reserve(soort.size() + naam.size() + terug.size() + 2);
  // The NUL separators make ("ab","c") and ("a","bc") different messages, which plain
  // concatenation would not.
  bericht.append(soort).append(1, '\0').append(naam).append(1, '\0').append(terug);
  const std::string mac = hmac_sha256(sleutel, bericht);
  std::string uit;
  // 8 of the 32 bytes, two lower-case hex digits each: a first byte 0x9b yields "9b", for 16
  // characters in all.
  for (std::size_t i = 0; i < kHandtekeningBytes && i < mac.size(); ++i) {
    const auto b = static_cast<unsigned char>(mac[i]);
    uit += ascii_klein(kHex[b >> 4]);
    uit += ascii_klein(kHex[b & 0x0F]);
  }
  return uit;
}

std::string slot_adres(std::uint16_t poort, const SiteOordeel& oordeel, std::string_view geheim) {
  // Only the safety net and the lock are told apart. soort is signed too, so one cannot be swapped
  // for the other under the same h.
  const std::string_view soort = oordeel.vangnet ? "vangnet" : "slot";
  const std::string_view naam = kort_af(oordeel.naam, kSlotNaamTekens);
  // Over 2000 bytes the return address is dropped, not cut, and the signature then covers the
  // empty text; exactly 2000 bytes is kept.
  const std::string_view terug =
      oordeel.terug && oordeel.terug->size() <= kSlotTerugBytes ? std::string_view(*oordeel.terug) : std::string_view{};
  std::string adres = tekst("http://127.0.0.1:{}/slot?soort={}&naam={}", poort, soort, procent_codeer(naam));
  if (!terug.empty()) adres += tekst("&terug={}", procent_codeer(terug));
  // The signature is over the cut, unencoded texts, which is what the server holds after decoding
  // the query.
  adres += tekst("&h={}", slot_handtekening(geheim, soort, naam, terug));
  return adres;
}

std::vector<std::pair<std::string, std::string>> vraagparen(std::string_view vraag) {
  std::vector<std::pair<std::string, std::string>> paren;
  while (!vraag.empty()) {
    // find gives npos when there is no "&"; min turns that into the end of the text.
    const std::size_t en = std::min(vraag.find('&'), vraag.size());
    const std::string_view deel = vraag.substr(0, en);
    // Skips the "&" as well, but never past the end, so the last part empties the view and ends
    // the loop.
    vraag.remove_prefix(std::min(en + 1, vraag.size()));
    if (deel.empty()) continue;
    // The split comes before decoding, so an encoded "%3D" never splits; only the first raw "="
    // does, and "c=x=y" gives the value "x=y".
    const std::size_t is = deel.find('=');
    if (is == std::string_view::npos) {
      paren.emplace_back(procent_decodeer(deel), std::string());
    } else {
      paren.emplace_back(procent_decodeer(deel.substr(0, is)), procent_decodeer(deel.substr(is + 1)));
    }
  }
  return paren;
}

std::string vraagwaarde(const std::vector<std::pair<std::string, std::string>>& paren, std::string_view sleutel) {
  for (const auto& [k, v] : paren) {
    // The first pair wins, and a later duplicate key is ignored. A missing key reads the same as
    // an empty value.
    if (k == sleutel) return v;
  }
  return {};
}

bool gelijk_geheim(std::string_view gegeven, std::string_view eigen) {
  // A secret that is not set (empty) opens nothing. sodium_memcmp takes the same time for a given
  // length wherever the bytes differ.
  return !eigen.empty() && gegeven.size() == eigen.size() &&
         sodium_memcmp(gegeven.data(), eigen.data(), eigen.size()) == 0;
}

}  // namespace torvel
