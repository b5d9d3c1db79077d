#pragma once

// Signatures of update packages, in minisign's format.
//
// The public key is the standard Base64 text of a minisign public-key file (an untrusted comment
// line, then the Base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key). A signature is
// the standard Base64 text of a minisign signature file: an untrusted comment line, the Base64 of
// the algorithm ("ED": Ed25519 over the BLAKE2b-512 hash of the file; "Ed": over the file itself),
// the key id and the 64-byte signature, a "trusted comment: " line, and the Base64 of the global
// signature over the signature and that comment. Both signatures must verify and the key ids
// must match.
//
// The signed version is a field "version:{version}" in the trusted comment, whose fields are
// separated by tabs or spaces (minisign's own are "timestamp:" and "file:").
//
// All functions are pure and thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/bijwerker/fout.h"

namespace torvel::bijwerker {

struct PubliekeSleutel {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> sleutel{};
};

// Fails with FoutSoort::instelling.
Resultaat<PubliekeSleutel> lees_publieke_sleutel(std::string_view base64);

// Verifies `inhoud` against the signature text and gives the trusted comment.
Resultaat<std::string> controleer_handtekening(const PubliekeSleutel& sleutel,
                                               std::string_view handtekening_base64,
                                               std::span<const std::uint8_t> inhoud);

// The value of the "version:" field; none when there is none. Two such fields are ambiguous and
// refused as a broken signature.
Resultaat<std::optional<std::string>> getekende_versie(std::string_view vertrouwd_commentaar);

// The whole check of a package: the signature verifies, and the version it was signed for equals
// the announced one. A named version that differs is always refused; a missing one only when
// `vereis_versie` holds. The two refusals carry the texts that the settings name.
std::optional<Fout> controleer_pakket(const PubliekeSleutel& sleutel, std::string_view handtekening_base64,
                                      std::span<const std::uint8_t> inhoud,
                                      std::string_view aangekondigde_versie, bool vereis_versie);

}  // namespace torvel::bijwerker
