#pragma once

// The default window icon, read from the executable's own icon resource.
//
// The resource is reached through `PictogramBron`, shaped like the single system calls that read
// an icon (system icon size, load, colour and mask bitmaps, scan-line copy, last error, release),
// so that the reading rules below hold for the Windows layer and for the embedded stand-in alike.
// Abstract so it can be mocked out for tests.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace torvel {

// An image as the shell takes it: 4 bytes a pixel in red-green-blue-alpha order, rows top down.
struct Afbeelding {
  std::vector<std::uint8_t> rgba;
  std::uint32_t breedte = 0;
  std::uint32_t hoogte = 0;
};

// Why no icon could be read: an error code in the HRESULT form and its text.
struct PictogramFout {
  std::uint32_t code = 0;
  std::string tekst;
};

inline constexpr std::uint32_t kAlgemeneFout = 0x80004005;       // E_FAIL
inline constexpr std::uint32_t kMonochroomFout = 0x80070032;     // ERROR_NOT_SUPPORTED as HRESULT
inline constexpr int kPictogramBron = 32512;                     // the application icon group

// The system calls of one icon read. Every call after a successful `laad` refers to that icon;
// `geef_vrij` releases whatever `laad` obtained and may be called when `laad` failed halfway.
class PictogramBron {
 public:
  virtual ~PictogramBron() = default;
  // The system's icon width and height; values of 0 or less are allowed (they mean "unknown").
  virtual std::int32_t systeem_breedte() = 0;
  virtual std::int32_t systeem_hoogte() = 0;
  // Loads icon `bron` at the given size and fetches its bitmaps; false on failure.
  virtual bool laad(int bron, std::uint32_t breedte, std::uint32_t hoogte) = 0;
  // False for a monochrome icon, which has only a mask.
  virtual bool heeft_kleur() = 0;
  // Copies the colour bitmap (or the mask) as 32-bit pixels, rows top down, into `doel`
  // (breedte x hoogte x 4 bytes, already sized); returns the number of scan lines copied.
  virtual std::uint32_t kopieer_regels(bool masker, std::span<std::uint8_t> doel) = 0;
  // The system's last error code (0: none reported).
  virtual std::uint32_t laatste_fout() = 0;
  virtual void geef_vrij() = 0;
};

// The icon built into the executable, the stand-in for the icon resource on this platform: the
// embedded image at 32 pixels square, scaled to the size asked for.
std::unique_ptr<PictogramBron> ingebouwd_pictogram();

// The icon size for a system metric: 32 when the system gives 0 or less.
std::uint32_t pictogram_maat(std::int32_t metriek);

// When every pixel of `kleur` has alpha 0, the alpha comes from the mask: 255 where the mask
// pixel's first byte is 0, else 0, for as many pixels as both buffers hold. Returns whether the
// mask was needed.
bool alfa_nodig(std::span<const std::uint8_t> kleur);
void alfa_uit_masker(std::span<std::uint8_t> kleur, std::span<const std::uint8_t> masker);

// Swaps bytes 0 and 2 of every pixel: the device's blue-green-red-alpha becomes red-green-blue-alpha.
void bgra_naar_rgba(std::span<std::uint8_t> pixels);

// The whole read: size, load, colour pixels, alpha from the mask when needed, byte order, release.
std::variant<Afbeelding, PictogramFout> lees_vensterpictogram(PictogramBron& bron);

}  // namespace torvel
