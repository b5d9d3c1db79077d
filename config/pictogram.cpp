/*
 * Reads the window icon through a PictogramBron: it clamps the size, loads, copies the colour
 * bitmap, takes alpha from the mask only when all alpha is zero, and swaps to RGBA. The release
 * always runs, on every return path.
 */
#include "config/pictogram.h"

#include <algorithm>
#include <cstddef>

#include "kern/tekst.h"

namespace torvel {
namespace {

// A Win32 error code in the HRESULT form, as the system reports it for a failed call.
std::uint32_t als_hresult(std::uint32_t fout) {
  // A zero code, or one already carrying the high bit, is returned unchanged. Otherwise the low 16
  // bits are wrapped, so 5 becomes 0x80070005.
  if (fout == 0 || (fout & 0x80000000u) != 0) return fout;
  return (fout & 0xFFFFu) | 0x80070000u;
}

PictogramFout systeemfout(PictogramBron& bron, std::string tekst_zonder_code) {
  const std::uint32_t fout = bron.laatste_fout();
  // When the source reported no error, the caller's descriptive text is kept under the generic
  // code. Otherwise the text shows the code, such as "systeemfout 0x80070005".
  if (fout == 0) return {kAlgemeneFout, std::move(tekst_zonder_code)};
  return {als_hresult(fout), tekst("systeemfout {:#010x}", als_hresult(fout))};
}

// Reads one bitmap of the loaded icon; none when fewer scan lines than its height were copied.
std::variant<std::vector<std::uint8_t>, PictogramFout> lees_bitmap(PictogramBron& bron, bool masker,
                                                                   std::uint32_t breedte,
                                                                   std::uint32_t hoogte) {
  // A 32x32 icon needs 32*32*4 = 4096 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(breedte) * hoogte * 4);
  const std::uint32_t gekopieerd = bron.kopieer_regels(masker, pixels);
  if (gekopieerd != hoogte) {
    return systeemfout(bron, tekst("GetDIBits copied {} of {} scan lines", gekopieerd, hoogte));
  }
  return pixels;
}

}  // namespace

std::uint32_t pictogram_maat(std::int32_t metriek) {
  return metriek <= 0 ? 32u : static_cast<std::uint32_t>(metriek);
}

bool alfa_nodig(std::span<const std::uint8_t> kleur) {
  // Only every fourth byte, the alpha, is checked. An empty buffer counts as needing the mask.
  for (std::size_t i = 3; i < kleur.size(); i += 4) {
    if (kleur[i] != 0) return false;
  }
  return true;
}

void alfa_uit_masker(std::span<std::uint8_t> kleur, std::span<const std::uint8_t> masker) {
  const std::size_t n = std::min(kleur.size(), masker.size()) / 4;
  // Only the mask pixel's first byte decides. Pixels past the shorter buffer keep their alpha.
  for (std::size_t p = 0; p < n; ++p) kleur[p * 4 + 3] = masker[p * 4] == 0 ? 255 : 0;
}

void bgra_naar_rgba(std::span<std::uint8_t> pixels) {
  // A trailing partial pixel of fewer than 4 bytes is left as it is.
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
}

std::variant<Afbeelding, PictogramFout> lees_vensterpictogram(PictogramBron& bron) {
  const std::uint32_t breedte = pictogram_maat(bron.systeem_breedte());
  const std::uint32_t hoogte = pictogram_maat(bron.systeem_hoogte());
  // Keeps the pixel buffer within what a size_t and the scan-line count can describe.
  if (breedte > 4096 || hoogte > 4096) {
    return PictogramFout{kAlgemeneFout, tekst("icon size {}x{} is too large", breedte, hoogte)};
  }
  // The destructor calls geef_vrij on every return below, including right after a failed laad,
  // which the interface permits.
  struct Vrijgave {
    PictogramBron& bron;
    ~Vrijgave() { bron.geef_vrij(); }
  } vrijgave{bron};

  if (!bron.laad(kPictogramBron, breedte, hoogte)) return systeemfout(bron, "LoadImageW failed");
  if (!bron.heeft_kleur()) return PictogramFout{kMonochroomFout, "monochrome icons are not supported"};

  auto kleur = lees_bitmap(bron, false, breedte, hoogte);
  if (auto* fout = std::get_if<PictogramFout>(&kleur)) return std::move(*fout);
  auto& pixels = std::get<std::vector<std::uint8_t>>(kleur);
  // The mask is read only when the colour bitmap carries no alpha at all.
  if (alfa_nodig(pixels)) {
    auto masker = lees_bitmap(bron, true, breedte, hoogte);
    if (auto* fout = std::get_if<PictogramFout>(&masker)) return std::move(*fout);
    alfa_uit_masker(pixels, std::get<std::vector<std::uint8_t>>(masker));
  }
  // The swap leaves byte 3 alone, so the alpha taken from the mask survives.
  bgra_naar_rgba(pixels);
  return Afbeelding{std::move(pixels), breedte, hoogte};
}

}  // namespace torvel
