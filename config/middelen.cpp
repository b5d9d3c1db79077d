#include "config/middelen.h"

#include <brotli/decode.h>

namespace torvel {

std::optional<std::string> Middelen::haal(std::string_view sleutel) const {
  // A front end has a few dozen files at most: a scan beats keeping an ordered index in step.
  for (const Middel& middel : tabel_) {
    if (middel.sleutel != sleutel) {
      continue;
    }
    std::string uit(middel.grootte, '\0');
    std::size_t lengte = uit.size();
    const auto resultaat =
        BrotliDecoderDecompress(middel.gegevens.size(), middel.gegevens.data(), &lengte,
                                reinterpret_cast<std::uint8_t*>(uit.data()));
    if (resultaat != BROTLI_DECODER_RESULT_SUCCESS || lengte != uit.size()) {
      return std::nullopt;
    }
    return uit;
  }
  return std::nullopt;
}

}  // namespace torvel
