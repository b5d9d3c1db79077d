#pragma once

// The fingerprint by which a content security policy names a script: "'sha256-" and the standard
// Base64 form of the SHA-256 digest of the script's bytes, and a closing "'". Used both by the
// build step that packs the front end and by the program, so the two can never disagree.

#include <string>
#include <string_view>

namespace torvel {

// The standard Base64 form (with "=" padding) of the SHA-256 digest of `bytes`: 44 characters.
std::string sha256_base64(std::string_view bytes);

// "'sha256-<digest>'": 53 characters, as a policy source.
std::string script_hash(std::string_view bytes);

}  // namespace torvel
