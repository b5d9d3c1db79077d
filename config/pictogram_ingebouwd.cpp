#include <png.h>

#include <cstddef>
#include <cstring>

#include "config/pictogram.h"
#include "torvel/pictogram_png.h"

namespace torvel {
namespace {

// The embedded PNG, decoded, delivered the way the system hands over an icon: colour pixels in
// blue-green-red-alpha order and a mask that is black where the icon is opaque.
class IngebouwdPictogram final : public PictogramBron {
 public:
  std::int32_t systeem_breedte() override { return 32; }
  std::int32_t systeem_hoogte() override { return 32; }

  bool laad(int bron, std::uint32_t breedte, std::uint32_t hoogte) override {
    if (bron != kPictogramBron) return false;
    png_image beeld{};
    beeld.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&beeld, kPictogramPng, sizeof kPictogramPng)) return false;
    beeld.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> bron_pixels(PNG_IMAGE_SIZE(beeld));
    if (!png_image_finish_read(&beeld, nullptr, bron_pixels.data(), 0, nullptr)) {
      png_image_free(&beeld);
      return false;
    }
    // Nearest-neighbour scaling, as a system scales an icon it has no image of this size for.
    pixels_.assign(static_cast<std::size_t>(breedte) * hoogte * 4, 0);
    for (std::uint32_t y = 0; y < hoogte; ++y) {
      const std::size_t by = static_cast<std::size_t>(y) * beeld.height / hoogte;
      for (std::uint32_t x = 0; x < breedte; ++x) {
        const std::size_t bx = static_cast<std::size_t>(x) * beeld.width / breedte;
        std::memcpy(&pixels_[(static_cast<std::size_t>(y) * breedte + x) * 4],
                    &bron_pixels[(by * beeld.width + bx) * 4], 4);
      }
    }
    hoogte_ = hoogte;
    return true;
  }

  bool heeft_kleur() override { return true; }

  std::uint32_t kopieer_regels(bool masker, std::span<std::uint8_t> doel) override {
    if (doel.size() != pixels_.size()) return 0;
    if (!masker) {
      std::memcpy(doel.data(), pixels_.data(), doel.size());
    } else {
      for (std::size_t i = 0; i + 3 < doel.size(); i += 4) {
        const std::uint8_t m = pixels_[i + 3] >= 128 ? 0 : 255;
        doel[i] = doel[i + 1] = doel[i + 2] = m;
        doel[i + 3] = 0;
      }
    }
    return hoogte_;
  }

  std::uint32_t laatste_fout() override { return 0; }

  void geef_vrij() override {
    pixels_.clear();
    hoogte_ = 0;
  }

 private:
  std::vector<std::uint8_t> pixels_;
  std::uint32_t hoogte_ = 0;
};

}  // namespace

std::unique_ptr<PictogramBron> ingebouwd_pictogram() { return std::make_unique<IngebouwdPictogram>(); }

}  // namespace torvel
