#include "config/inpakker/comprimeer.h"

#include <brotli/encode.h>

namespace torvel {

std::string comprimeer(std::string_view bytes) {
  std::size_t ruimte = BrotliEncoderMaxCompressedSize(bytes.size());
  if (ruimte == 0) {  // the encoder gives no bound for empty or very large input
    ruimte = bytes.size() + 1024;
  }
  std::string uit(ruimte, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                             &ruimte, reinterpret_cast<uint8_t*>(uit.data()))) {
    return {};
  }
  uit.resize(ruimte);
  return uit;
}

}  // namespace torvel
