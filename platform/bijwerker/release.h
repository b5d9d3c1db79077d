#pragma once

// The release description that every check address serves: our own small JSON form.
//
//   {
//     "version": "1.2.0",                      required, a semantic version
//     "notes": "Wat er nieuw is.",             optional text (or null)
//     "pubDate": "2025-03-01T12:00:00Z",       optional text (or null), not interpreted
//     "platforms": {                           required; one member per platform
//       "linux-x86_64": {
//         "url": "https://.../download/...",   the package, https only
//         "signature": "dW50cnVzdGVk..."       Base64 of the package's minisign signature file
//       }
//     }
//   }
//
// Read strictly: the types above, no member twice in one object, at most kMaxDiepte levels of
// nesting. Members not named here are ignored, so that a later release may add some without
// shutting out the versions already in use; likewise only this platform's entry must be valid.

#include <optional>
#include <string>
#include <string_view>

#include "platform/bijwerker/fout.h"
#include "kern/versie.h"

namespace torvel::bijwerker {

// The platform name of this build in the description ("linux-x86_64", "linux-aarch64", ...).
extern const std::string_view kPlatform;

struct Release {
  std::string versie;
  Versie semver;
  std::optional<std::string> notities;
  std::optional<std::string> datum;
  std::string adres;         // the package for `platform`
  std::string handtekening;  // its signature
};

// Fails with FoutSoort::beschrijving, or FoutSoort::niet_https for a package address without it.
Resultaat<Release> lees_release(std::string_view json, std::string_view platform = kPlatform);

// True when `adres` parses as an absolute URL with the scheme https.
bool is_https_adres(std::string_view adres);

}  // namespace torvel::bijwerker
