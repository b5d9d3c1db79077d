#pragma once

// What the page host answers when a window asks for one of the program's own pages or files:
// the embedded front end, with the media type of each file and, for pages, the content security
// policy header carrying the fingerprints of the scripts.
//
// The answer does not depend on anything but the request, so one Paginadienst may serve every
// window from any thread at the same time. Each file is decompressed once, when it is first
// asked for, and its bytes are kept for the object's life (copies share them): the front end is
// a few dozen files, so what is kept is bounded by what the program carries.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/beleid.h"
#include "config/middelen.h"

namespace torvel {

struct Serveerantwoord {
  unsigned status = 200;  // 200, 400 (a path we refuse to read) or 404
  std::string media_type;
  std::vector<std::pair<std::string, std::string>> koppen;  // further headers, in this order
  std::string inhoud;
  // The SHA-256 of `inhoud` in Base64, for an entity tag: equal for equal content. Empty when the
  // status is not 200.
  std::string vingerafdruk;
  std::string fout;  // for the log when the status is not 200; never shown to the page
};

// The lookup key of a request target ("/assets/a.js?v=1" gives "/assets/a.js"): the query is
// dropped, escapes are decoded, empty and "." segments are skipped, an empty path is
// "/index.html". Absent for a target that is not an absolute path, holds a bad escape, a
// control byte or a backslash, or climbs with "..": such a request is refused, not guessed at.
std::optional<std::string> sleutel_van(std::string_view doel);

// The media type of a key by its extension (ASCII case ignored); text types carry UTF-8.
std::string_view media_type(std::string_view sleutel);

class Paginadienst {
 public:
  // `middelen` looks at program constants and is kept by value.
  explicit Paginadienst(Middelen middelen, std::string_view beleid = kBeleid);

  // The answer to a request of window `venster` for `doel`, the request target. Unknown windows
  // get 404. A key that the table does not hold is tried with ".html", then with "/index.html",
  // then the page "/index.html" is served instead; only when that too is missing the answer is
  // 404 with "asset not found: {}".
  Serveerantwoord serveer(std::string_view venster, std::string_view doel) const;

  // The policy header value that every page is sent with.
  const std::string& beleid_kop() const { return beleid_kop_; }

 private:
  struct Voorraad;

  Middelen middelen_;
  std::string beleid_kop_;
  std::shared_ptr<Voorraad> voorraad_;
};

}  // namespace torvel
