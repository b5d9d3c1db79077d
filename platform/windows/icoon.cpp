/*
 * Turns a program path into a 64 x 64 PNG data URL. app_icoon_zoeken runs icoon_pixels on a thread
 * of its own, which tries the shell's image of the file and then a drawn icon resource inside a
 * COM session. Back on the caller's thread the pixels are un-premultiplied and reordered, scaled
 * when not 64 x 64, PNG-encoded with libpng and Base64-encoded behind the data-URL prefix.
 */
#include "platform/windows/icoon.h"

#include <png.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>

#include "kern/tekst.h"
#include "kern/unicode.h"
#include "platform/windows/draad.h"

namespace torvel::windows {

namespace {

std::optional<IcoonPixels> shell_beeld(Shell& shell, std::u16string_view pad) {
  const auto bitmap = shell.afbeelding(pad, static_cast<int>(kIcoonMaat));
  if (!bitmap) return std::nullopt;
  std::optional<IcoonPixels> uit;
  const auto maat = shell.bitmap_maat(*bitmap);
  // Height may have either sign, but its magnitude must be 1 to kMaxBitmap; the 64-bit cast keeps
  // abs from overflowing. A 1025-wide image fails here, which leads to the icon resource.
  if (maat && maat->breedte >= 1 && maat->breedte <= kMaxBitmap && maat->hoogte != 0 &&
      std::abs(static_cast<std::int64_t>(maat->hoogte)) <= kMaxBitmap) {
    IcoonPixels p;
    p.breedte = static_cast<std::uint32_t>(maat->breedte);
    p.hoogte = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(maat->hoogte)));
    p.pixels.resize(std::size_t{p.breedte} * p.hoogte * 4);
    // The pixels count only when every row was copied; otherwise uit stays empty.
    if (shell.kopieer_bits(*bitmap, p.breedte, p.hoogte, p.pixels) == static_cast<int>(p.hoogte)) uit = std::move(p);
  }
  shell.verwijder_bitmap(*bitmap);
  return uit;
}

std::optional<IcoonPixels> getekend_icoon(Shell& shell, std::u16string_view pad) {
  // The path plus its terminating zero must fit in kMaxExtractiePad units: 259 units pass, 260 do
  // not.
  if (pad.size() + 1 > kMaxExtractiePad) return std::nullopt;
  Icoon icoon = 0;
  const std::uint32_t aantal = shell.pak_icoon(pad, static_cast<int>(kIcoonMaat), icoon);
  if (aantal == 0 || aantal == 0xFFFFFFFFu || icoon == 0) return std::nullopt;
  IcoonPixels p{std::vector<std::uint8_t>(kIcoonBytes), kIcoonMaat, kIcoonMaat};
  const bool getekend = shell.teken_icoon(icoon, static_cast<int>(kIcoonMaat), p.pixels);
  shell.vernietig_icoon(icoon);
  if (!getekend) return std::nullopt;
  return p;
}

// libpng reports failures by a long jump; only trivially destructible objects live in the frames
// it jumps over.
void schrijf_stuk(png_structp png, png_bytep data, png_size_t n) {
  auto* uit = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool gelukt = true;
  try {
    uit->insert(uit->end(), data, data + n);
  } catch (...) {
    gelukt = false;
  }
  // png_error is reached only after the catch block has ended, so its long jump, through png_faalt
  // back to the setjmp in codeer_png, does not leave an active handler.
  if (!gelukt) png_error(png, "geen geheugen");
}

void spoel(png_structp) {}
[[noreturn]] void png_faalt(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_waarschuwt(png_structp, png_const_charp) {}

bool codeer_png(const std::uint8_t* rgba, std::vector<std::uint8_t>* uit) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_faalt, png_waarschuwt);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when png_faalt jumps back on an error; that path and a missing info
  // struct both free what was made and report failure.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_bytep rijen[kIcoonMaat];
  for (std::uint32_t y = 0; y < kIcoonMaat; ++y) rijen[y] = const_cast<png_bytep>(rgba + std::size_t{y} * kIcoonMaat * 4);
  png_set_write_fn(png, uit, schrijf_stuk, spoel);
  png_set_IHDR(png, info, kIcoonMaat, kIcoonMaat, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rijen);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<IcoonPixels> icoon_pixels(const Systeem& systeem, std::u16string_view pad) {
  Shell& shell = *systeem.shell;
  const bool com = shell.com_start();
  auto uit = shell_beeld(shell, pad);
  if (!uit) uit = getekend_icoon(shell, pad);
  if (com) shell.com_stop();
  return uit;
}

void naar_rechte_rgba(std::span<std::uint8_t> pixels) {
  const std::size_t n = pixels.size() / 4;
  bool heeft_alfa = false;
  // Stops at the first nonzero alpha; a bitmap whose alphas are all zero is treated as having no
  // alpha channel.
  for (std::size_t i = 0; i < n && !heeft_alfa; ++i) heeft_alfa = pixels[i * 4 + 3] != 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* p = &pixels[i * 4];
    if (!heeft_alfa) {
      p[3] = (p[0] | p[1] | p[2]) != 0 ? 255 : 0;
    } else if (p[3] == 0) {
      p[0] = p[1] = p[2] = 0;
    } else if (p[3] != 255) {
      const unsigned a = p[3];
      // Un-premultiplies as c x 255 / a, rounded half up and capped at 255: blue 10 at alpha 128
      // gives (2550 + 64) / 128 = 20; blue 200 at alpha 100 would give 510, so 255.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::min(255u, (p[k] * 255u + a / 2) / a));
    }
    std::swap(p[0], p[2]);
  }
}

std::vector<std::uint8_t> schaal_naar_64(std::span<const std::uint8_t> rgba, std::uint32_t breedte, std::uint32_t hoogte) {
  std::vector<std::uint8_t> uit(kIcoonBytes, 0);
  const auto bereik = [](std::uint64_t doel, std::uint64_t maat) {
    const std::uint64_t van = doel * maat / kIcoonMaat;
    // Target index doel reads source rows or columns floor(doel x maat / 64) up to ceil((doel + 1)
    // x maat / 64), capped at maat and at least one wide: for maat 48 and doel 1, that is 0 up to
    // 2.
    const std::uint64_t tot = std::min(maat, ((doel + 1) * maat + kIcoonMaat - 1) / kIcoonMaat);
    return std::pair{van, std::max(tot, van + 1)};
  };
  for (std::uint32_t ty = 0; ty < kIcoonMaat; ++ty) {
    const auto [y0, y1] = bereik(ty, hoogte);
    for (std::uint32_t tx = 0; tx < kIcoonMaat; ++tx) {
      const auto [x0, x1] = bereik(tx, breedte);
      const std::uint64_t n = (y1 - y0) * (x1 - x0);
      std::uint64_t som[4] = {0, 0, 0, 0};
      for (std::uint64_t y = y0; y < y1; ++y) {
        for (std::uint64_t x = x0; x < x1; ++x) {
          for (int k = 0; k < 4; ++k) som[k] += rgba[(y * breedte + x) * 4 + k];
        }
      }
      for (int k = 0; k < 4; ++k) uit[(std::size_t{ty} * kIcoonMaat + tx) * 4 + k] = static_cast<std::uint8_t>((som[k] + n / 2) / n);
    }
  }
  return uit;
}

std::optional<std::vector<std::uint8_t>> schrijf_png(std::span<const std::uint8_t> rgba) {
  // codeer_png reads exactly 64 rows of 256 bytes, so any other size is refused.
  if (rgba.size() != kIcoonBytes) return std::nullopt;
  std::vector<std::uint8_t> uit;
  uit.reserve(kIcoonBytes / 2);
  if (!codeer_png(rgba.data(), &uit)) return std::nullopt;
  return uit;
}

std::string base64(std::span<const std::uint8_t> bytes) {
  // The encoded length counts the padded text plus a terminating zero: one input byte gives 4 + 1
  // = 5.
  std::string uit(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(uit.data(), uit.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  uit.pop_back();  // the terminating zero
  return uit;
}

std::string png_data_url(std::span<const std::uint8_t> png) { return std::string(kPngVoorvoegsel) + base64(png); }

IcoonAntwoord app_icoon_zoeken(const Systeem& systeem, const std::string& pad) {
  if (trim(pad).empty()) return {};
  const std::u16string breed = naar_utf16(pad);
  auto gedaan = op_eigen_draad(kSchilDraad, [&] { return icoon_pixels(systeem, breed); });
  // No result at all means the thread did not start or the work threw; a later try may succeed.
  if (!gedaan) return {std::nullopt, true};
  // The work ran but neither source gave pixels: a final no-icon.
  if (!*gedaan) return {};
  IcoonPixels& p = **gedaan;
  if (p.pixels.size() != std::size_t{p.breedte} * p.hoogte * 4) return {};
  naar_rechte_rgba(p.pixels);
  if (p.breedte != kIcoonMaat || p.hoogte != kIcoonMaat) p.pixels = schaal_naar_64(p.pixels, p.breedte, p.hoogte);
  const auto png = schrijf_png(p.pixels);
  if (!png) return {std::nullopt, true};
  return {png_data_url(*png), false};
}

}  // namespace torvel::windows
