#pragma once

// Brotli compression as the build step packs the front end; the tests pack their own tables the
// same way.

#include <string>
#include <string_view>

namespace torvel {

// One Brotli stream at the highest quality; empty when the encoder fails.
std::string comprimeer(std::string_view bytes);

}  // namespace torvel
