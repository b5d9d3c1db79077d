/*
 * Answers a window's request for one of the embedded front-end files. serveer first checks the
 * window label, then turns the request target into a table key with sleutel_van, refusing unsafe
 * paths. It then tries that key and three fallbacks through the shared Voorraad, which
 * decompresses each file once and keeps its bytes with their fingerprint. The media type comes
 * from the key that was found, and pages also get the content security policy header.
 */
#include "config/serveren.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "config/vensters.h"
#include "config/vingerafdruk.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

// The key that empty paths map to and the last fallback of serveer.
constexpr std::string_view kPagina = "/index.html";
constexpr std::string_view kHtml = "text/html; charset=utf-8";

struct Soort {
  std::string_view extensie;
  std::string_view media_type;
};

// Searched in order with ASCII case ignored, so "PNG" matches "png". An extension missing here
// falls back to application/octet-stream.
constexpr Soort kSoorten[] = {
    {"html", kHtml},
    {"htm", kHtml},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
};

// Digits give 0 to 9; -1 marks a byte that is not hex, which decodeer_segment treats as a bad
// escape.
int hex_waarde(char c) {
  if (is_ascii_cijfer(c)) {
    return c - '0';
  }
  return is_ascii_hex(c) ? ascii_klein(c) - 'a' + 10 : -1;
}

// One path segment with its escapes decoded; absent for a bad escape or a byte that no name of
// ours holds and that could change how the path is read.
std::optional<std::string> decodeer_segment(std::string_view segment) {
  std::string uit;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    char c = segment[i];
    if (c == '%') {
      // Two bytes must follow the "%": "a%4" and "a%" are refused. A bad high digit makes laag -1
      // as well, so one test covers both.
      const int hoog = i + 2 < segment.size() ? hex_waarde(segment[i + 1]) : -1;
      const int laag = hoog >= 0 ? hex_waarde(segment[i + 2]) : -1;
      if (laag < 0) {
        return std::nullopt;
      }
      // "%61" gives 6 * 16 + 1 = 97, the byte 'a'.
      c = static_cast<char>(hoog * 16 + laag);
      i += 2;
    }
    const auto b = static_cast<unsigned char>(c);
    // Checked after decoding, so "%2f", "%5c" and "%00" are refused just like a literal "/", "\"
    // or control byte.
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') {
      return std::nullopt;
    }
    uit += c;
  }
  return uit;
}

// Decided by extension alone, so any key ending in ".html" or ".htm", in any case, counts as a
// page.
bool is_pagina(std::string_view sleutel) { return media_type(sleutel) == kHtml; }

}  // namespace

std::optional<std::string> sleutel_van(std::string_view doel) {
  // Query and fragment are dropped at the first "?" or "#", whichever comes first.
  doel = doel.substr(0, doel.find_first_of("?#"));
  if (doel.empty()) {
    return std::string(kPagina);
  }
  // Relative paths, absolute URLs and "*" are refused here.
  if (!doel.starts_with('/')) {
    return std::nullopt;
  }
  std::string sleutel;
  // Each pass drops the leading "/" and takes the text up to the next one. A trailing "/" thus
  // yields one last empty segment, which is skipped.
  while (!doel.empty()) {
    doel.remove_prefix(1);
    // find gives npos for the last segment; min turns that into the remaining length.
    const std::size_t einde = std::min(doel.find('/'), doel.size());
    const auto segment = decodeer_segment(doel.substr(0, einde));
    doel.remove_prefix(einde);
    // Compared after decoding, so "%2e%2e" is refused too. ".." is never resolved against earlier
    // segments.
    if (!segment || *segment == "..") {
      return std::nullopt;
    }
    // Empty and "." segments vanish: "//assets///app.js" and "/./assets/./app.js" both give
    // "/assets/app.js".
    if (!segment->empty() && *segment != ".") {
      sleutel += '/';
      sleutel += *segment;
    }
  }
  // A path of only slashes and dots, such as "/", reads as the page.
  return sleutel.empty() ? std::string(kPagina) : sleutel;
}

std::string_view media_type(std::string_view sleutel) {
  // With no "/", rfind gives npos, and npos + 1 wraps to 0, so the whole key is the name. Only the
  // last segment is searched for an extension: "/map.html/bestand" has none.
  const std::string_view naam = sleutel.substr(sleutel.rfind('/') + 1);
  // The last dot counts: "x.js.map" gives "map", "/.html" gives "html", and "/x." gives an empty
  // extension that nothing matches.
  const std::size_t punt = naam.rfind('.');
  if (punt != std::string_view::npos) {
    const std::string_view extensie = naam.substr(punt + 1);
    for (const Soort& soort : kSoorten) {
      if (gelijk_ascii_zonder_case(extensie, soort.extensie)) {
        return soort.media_type;
      }
    }
  }
  return "application/octet-stream";
}

// One decompressed file and its fingerprint.
struct Bewaard {
  std::string inhoud;
  std::string vingerafdruk;
};

// Held through a shared_ptr, so copies of a Paginadienst share one cache; the mutex guards only
// the map.
struct Paginadienst::Voorraad {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const Bewaard>, std::less<>> bestanden;  // by key

  // The file under `sleutel`, decompressed on its first use; none when the table has no such
  // file (or its stream is damaged: that is asked again, it costs nothing to keep).
  std::shared_ptr<const Bewaard> haal(const Middelen& middelen, std::string_view sleutel) {
    {
      // The lock covers just the lookup, so a slow decompression never blocks readers of files
      // already kept.
      std::lock_guard lock(mutex);
      if (const auto it = bestanden.find(sleutel); it != bestanden.end()) return it->second;
    }
    // Decompressed outside the lock; two first requests at once both do it, one copy is kept.
    auto inhoud = middelen.haal(sleutel);
    if (!inhoud) return nullptr;
    auto nieuw = std::make_shared<const Bewaard>(Bewaard{*inhoud, sha256_base64(*inhoud)});
    std::lock_guard lock(mutex);
    // If another thread stored the key first, try_emplace keeps that entry and returns it, so
    // every caller gets the same bytes and this copy is dropped.
    return bestanden.try_emplace(std::string(sleutel), std::move(nieuw)).first->second;
  }
};

// The policy header is built once, from the policy text and the table's script hashes.
Paginadienst::Paginadienst(Middelen middelen, std::string_view beleid)
    : middelen_(middelen),
      beleid_kop_(beleid_met_hashes(beleid, middelen.script_hashes())),
      voorraad_(std::make_shared<Voorraad>()) {}

Serveerantwoord Paginadienst::serveer(std::string_view venster, std::string_view doel) const {
  Serveerantwoord antwoord;
  // The window is checked before the path, so an unknown window gets 404 even for a refused path.
  if (std::find(kVensters.begin(), kVensters.end(), venster) == kVensters.end()) {
    antwoord.status = 404;
    antwoord.fout = tekst("unknown window: {}", venster);
    return antwoord;
  }
  const auto sleutel = sleutel_van(doel);
  if (!sleutel) {
    antwoord.status = 400;
    antwoord.fout = tekst("refused path: {}", doel);
    return antwoord;
  }
  // Tried in order. For "/hulp/", the key "/hulp" misses, "/hulp.html" misses and
  // "/hulp/index.html" is served. Any key that is still unknown ends at the page.
  const std::string pogingen[] = {*sleutel, *sleutel + ".html", *sleutel + "/index.html",
                                  std::string(kPagina)};
  for (const std::string& poging : pogingen) {
    const auto bewaard = voorraad_->haal(middelen_, poging);
    if (!bewaard) {
      continue;
    }
    // Types and headers follow the key that hit, not the request: "/uitleg" is served as
    // text/html.
    antwoord.media_type = media_type(poging);
    antwoord.koppen = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"}};
    if (is_pagina(poging)) {
      antwoord.koppen.emplace_back("Content-Security-Policy", beleid_kop_);
    }
    antwoord.inhoud = bewaard->inhoud;
    antwoord.vingerafdruk = bewaard->vingerafdruk;
    return antwoord;
  }
  // Reached only when even "/index.html" is missing from the table.
  antwoord.status = 404;
  antwoord.fout = tekst("asset not found: {}", *sleutel);
  return antwoord;
}

}  // namespace torvel
