#pragma once

// The front end stored in the executable: every file of the built front end as one Brotli stream
// under its path key, and the fingerprints of its scripts that the pages' policy must name.
//
// The table and the fingerprints are constants of the program, made by the build step
// (config/inpakker); a Middelen object only looks at them and never frees them. Every operation
// works on buffers of its own, so one object may be used from any thread at the same time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace torvel {

// One embedded file.
struct Middel {
  std::string_view sleutel;                 // its path, always beginning with "/"
  std::span<const unsigned char> gegevens;  // the file's bytes as one Brotli stream
  std::size_t grootte = 0;                  // the number of bytes after decompression
};

class Middelen {
 public:
  // Both spans must outlive the object; keys are unique. The fingerprints are those of the
  // script files, in table order.
  Middelen(std::span<const Middel> tabel, std::span<const std::string_view> script_hashes)
      : tabel_(tabel), script_hashes_(script_hashes) {}

  // The decompressed bytes stored under exactly `sleutel` (byte for byte, no case folding, so
  // "index.html" without its "/" is absent); absent too when the stored stream does not decode
  // to the size the table states. Nothing is cached: each call returns a buffer of its own.
  std::optional<std::string> haal(std::string_view sleutel) const;

  // Every entry in stored order, its data still compressed.
  std::span<const Middel> alle() const { return tabel_; }

  // The fingerprints a page's policy names. The build step refuses a page with a script written
  // inside it, so every page has the same ones: those of the script files.
  std::span<const std::string_view> script_hashes() const { return script_hashes_; }

 private:
  std::span<const Middel> tabel_;
  std::span<const std::string_view> script_hashes_;
};

// The front end that the build step packed into this executable: the built `ui/`, or the small
// stand-in page of config/fixture when the build was configured without the front end.
Middelen ingebouwde_middelen();

// The stand-in page of config/fixture, always; only in the library torvel_proefpagina, which the
// page host's tests and test server link.
Middelen proefpagina_middelen();

}  // namespace torvel
