/*
 * Reads minisign public keys and checks minisign signatures with libsodium. Key and signature each
 * arrive as Base64 of a whole file, so each is decoded, checked as UTF-8, split by regels, and its
 * binary lines decoded again. controleer_handtekening verifies the package signature and then the
 * global one over the signature and trusted comment. controleer_pakket reads the version with
 * getekende_versie only after both hold, then compares it with the announced one.
 */
#include "platform/bijwerker/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "kern/tekst.h"

namespace torvel::bijwerker {

namespace {

constexpr std::string_view kOnvertrouwd = "untrusted comment: ";
constexpr std::string_view kVertrouwd = "trusted comment: ";

// sodium_init returns 0 on the first success and 1 when already initialised; only a negative value
// means failure, so repeated calls are fine.
bool start_sodium() { return sodium_init() >= 0; }

// Standard Base64 with padding, nothing else around it.
std::optional<std::vector<std::uint8_t>> ontbase64(std::string_view tekst) {
  // Every 4 characters decode to at most 3 bytes, and 3 extra bytes leave room. Example: 56
  // characters give a 45-byte buffer for a 42-byte key.
  std::vector<std::uint8_t> bytes(tekst.size() / 4 * 3 + 3);
  std::size_t lengte = 0;
  const char* eind = nullptr;
  // No characters are passed as ignorable, and eind must reach the end. So whitespace, line ends
  // and trailing text are all refused.
  if (sodium_base642bin(bytes.data(), bytes.size(), tekst.data(), tekst.size(), nullptr, &lengte, &eind,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      eind != tekst.data() + tekst.size()) {
    return std::nullopt;
  }
  bytes.resize(lengte);
  return bytes;
}

// The lines of a key or signature file: LF ends a line, one CR before it is dropped, and empty
// lines at the end do not count.
std::vector<std::string_view> regels(std::string_view tekst) {
  std::vector<std::string_view> uit;
  while (!tekst.empty()) {
    const auto eind = tekst.find('\n');
    std::string_view regel = tekst.substr(0, eind);
    // A last line without its LF is still taken.
    tekst = eind == std::string_view::npos ? std::string_view{} : tekst.substr(eind + 1);
    if (regel.ends_with('\r')) regel.remove_suffix(1);
    uit.push_back(regel);
  }
  while (!uit.empty() && uit.back().empty()) uit.pop_back();
  return uit;
}

Fout vorm_fout(std::string_view wat) {
  return {FoutSoort::handtekening, tekst("De handtekening heeft een onbekende vorm: {}.", wat)};
}

}  // namespace

Resultaat<PubliekeSleutel> lees_publieke_sleutel(std::string_view base64) {
  const Fout ongeldig{FoutSoort::instelling,
                      "De publieke sleutel om nieuwe versies te controleren is ongeldig."};
  if (!start_sodium()) return Fout{FoutSoort::anders, "libsodium wilde niet starten."};
  const auto bestand = ontbase64(base64);
  if (!bestand) return ongeldig;
  const std::string_view bestandstekst(reinterpret_cast<const char*>(bestand->data()), bestand->size());
  if (!is_geldig_utf8(bestandstekst)) return ongeldig;
  const auto r = regels(bestandstekst);
  // A key file has exactly two lines: the untrusted comment and the Base64 key.
  if (r.size() != 2 || !r[0].starts_with(kOnvertrouwd)) return ongeldig;
  const auto sleutel = ontbase64(r[1]);
  // 42 bytes: the algorithm bytes, the 8-byte id at offset 2 and the 32-byte key at offset 10.
  if (!sleutel || sleutel->size() != 42 || std::memcmp(sleutel->data(), "Ed", 2) != 0) return ongeldig;
  PubliekeSleutel uit;
  std::memcpy(uit.id.data(), sleutel->data() + 2, uit.id.size());
  std::memcpy(uit.sleutel.data(), sleutel->data() + 10, uit.sleutel.size());
  return uit;
}

Resultaat<std::string> controleer_handtekening(const PubliekeSleutel& sleutel,
                                               std::string_view handtekening_base64,
                                               std::span<const std::uint8_t> inhoud) {
  if (!start_sodium()) return Fout{FoutSoort::anders, "libsodium wilde niet starten."};
  const auto bestand = ontbase64(handtekening_base64);
  if (!bestand) return Fout{FoutSoort::handtekening_tekst, "De handtekening is geen geldige Base64-tekst."};
  const std::string_view bestandstekst(reinterpret_cast<const char*>(bestand->data()), bestand->size());
  if (!is_geldig_utf8(bestandstekst)) {
    return Fout{FoutSoort::handtekening_tekst, "De handtekening is geen geldige UTF-8-tekst."};
  }

  const auto r = regels(bestandstekst);
  if (r.size() != 4) return vorm_fout("niet vier regels");
  if (!r[0].starts_with(kOnvertrouwd)) return vorm_fout("de eerste regel is geen commentaar");
  if (!r[2].starts_with(kVertrouwd)) return vorm_fout("de derde regel is geen vertrouwd commentaar");
  const auto handtekening = ontbase64(r[1]);
  const auto globaal = ontbase64(r[3]);
  // 2 algorithm bytes, 8 id bytes and the signature make 74 bytes, with libsodium's 64-byte
  // crypto_sign_BYTES.
  if (!handtekening || handtekening->size() != 2 + 8 + crypto_sign_BYTES) {
    return vorm_fout("de handtekening zelf");
  }
  if (!globaal || globaal->size() != crypto_sign_BYTES) return vorm_fout("de globale handtekening");

  const std::uint8_t* algoritme = handtekening->data();
  const bool voorgehasht = std::memcmp(algoritme, "ED", 2) == 0;
  if (!voorgehasht && std::memcmp(algoritme, "Ed", 2) != 0) return vorm_fout("een onbekend algoritme");
  // The id is compared before any verification, so a signature from another key gets its own text.
  if (std::memcmp(handtekening->data() + 2, sleutel.id.data(), sleutel.id.size()) != 0) {
    return Fout{FoutSoort::handtekening, "De handtekening is met een andere sleutel gezet."};
  }
  const std::uint8_t* sig = handtekening->data() + 10;

  int goed = -1;
  if (voorgehasht) {
    // For the hashed form, the package is hashed with BLAKE2b at the largest output, 64 bytes,
    // with no key, and that hash is verified instead of the package.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), inhoud.data(), inhoud.size(), nullptr, 0);
    goed = crypto_sign_verify_detached(sig, hash.data(), hash.size(), sleutel.sleutel.data());
  } else {
    goed = crypto_sign_verify_detached(sig, inhoud.data(), inhoud.size(), sleutel.sleutel.data());
  }
  if (goed != 0) return Fout{FoutSoort::handtekening, "De handtekening past niet bij het pakket."};

  const std::string_view commentaar = r[2].substr(kVertrouwd.size());
  // The global message is the 64 signature bytes followed by the comment. Changing the comment,
  // the version in it included, breaks it even while the package signature holds.
  std::vector<std::uint8_t> globaal_bericht(sig, sig + crypto_sign_BYTES);
  globaal_bericht.insert(globaal_bericht.end(), commentaar.begin(), commentaar.end());
  if (crypto_sign_verify_detached(globaal->data(), globaal_bericht.data(), globaal_bericht.size(),
                                  sleutel.sleutel.data()) != 0) {
    return Fout{FoutSoort::handtekening, "Het vertrouwde commentaar van de handtekening klopt niet."};
  }
  return std::string(commentaar);
}

Resultaat<std::optional<std::string>> getekende_versie(std::string_view vertrouwd_commentaar) {
  constexpr std::string_view kVeld = "version:";
  std::optional<std::string> versie;
  std::string_view rest = vertrouwd_commentaar;
  while (!rest.empty()) {
    // Each single tab or space ends a field, so a run of them gives empty fields, which are
    // skipped like any other field without the prefix.
    const auto eind = rest.find_first_of(" \t");
    const std::string_view veld = rest.substr(0, eind);
    rest = eind == std::string_view::npos ? std::string_view{} : rest.substr(eind + 1);
    // The prefix must start the field and match exactly: Version: or myversion: do not count.
    if (!veld.starts_with(kVeld)) continue;
    if (versie) return Fout{FoutSoort::handtekening, "De handtekening noemt meer dan één versie."};
    versie = std::string(veld.substr(kVeld.size()));
  }
  return versie;
}

std::optional<Fout> controleer_pakket(const PubliekeSleutel& sleutel, std::string_view handtekening_base64,
                                      std::span<const std::uint8_t> inhoud,
                                      std::string_view aangekondigde_versie, bool vereis_versie) {
  auto commentaar = controleer_handtekening(sleutel, handtekening_base64, inhoud);
  if (!commentaar) return commentaar.fout();
  auto versie = getekende_versie(commentaar.waarde());
  if (!versie) return versie.fout();
  // With no version field, the package passes unless vereis_versie holds. An empty value after
  // version: is a named version and is compared.
  if (!versie.waarde()) {
    if (!vereis_versie) return std::nullopt;
    return Fout{FoutSoort::geen_versie,
                "The update signature does not specify the version it was signed for, which "
                "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
                "`requireSignedVersion`."};
  }
  // Plain string equality: 1.1.0 and v1.1.0 differ.
  if (*versie.waarde() != aangekondigde_versie) {
    return Fout{FoutSoort::andere_versie,
                tekst("The update was signed for version {} but the update endpoint announced version {}. "
                      "The endpoint response may have been tampered with to force installing a "
                      "different release.",
                      *versie.waarde(), aangekondigde_versie)};
  }
  return std::nullopt;
}

}  // namespace torvel::bijwerker
