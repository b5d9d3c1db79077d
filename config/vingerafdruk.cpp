#include "config/vingerafdruk.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace torvel {

std::string sha256_base64(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // EVP_EncodeBlock writes 4 characters for every 3 bytes, rounded up, and a closing zero.
  unsigned char uit[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int lengte = EVP_EncodeBlock(uit, digest, SHA256_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(uit), static_cast<std::size_t>(lengte));
}

std::string script_hash(std::string_view bytes) {
  return "'sha256-" + sha256_base64(bytes) + "'";
}

}  // namespace torvel
