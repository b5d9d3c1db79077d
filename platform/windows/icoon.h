#pragma once

// The icon of a program as a 64 x 64 PNG in a data URL. The shell work (the shell's image of the
// file, else the icon resource drawn) runs on a short-lived thread of its own with its own COM
// apartment; conversion, scaling and the PNG encoding run on the caller's thread.
//
// Blocking: run app_icoon_zoeken on the blocking pool. No shared state; several icons may be
// made at once. Nothing is logged.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/systeem.h"

namespace torvel::windows {

inline constexpr std::uint32_t kIcoonMaat = 64;
inline constexpr std::size_t kIcoonBytes = kIcoonMaat * kIcoonMaat * 4;
inline constexpr std::int32_t kMaxBitmap = 1024;      // largest side accepted of a shell image
inline constexpr std::size_t kMaxExtractiePad = 260;  // wide characters, terminating zero included
inline constexpr std::string_view kPngVoorvoegsel = "data:image/png;base64,";

// A bitmap as the system hands it over: 4 bytes a pixel, rows top down, blue-green-red-alpha,
// the colours premultiplied by alpha.
struct IcoonPixels {
  std::vector<std::uint8_t> pixels;
  std::uint32_t breedte = 0;  // 1 to 1024
  std::uint32_t hoogte = 0;   // 1 to 1024
};

// The answer of a search. No url with `voorlopig` set: the work could not be done this time (its
// thread did not start or failed, the encoder failed), so a later try may give an icon; without
// it the file has no icon that can be made.
struct IcoonAntwoord {
  std::optional<std::string> url;
  bool voorlopig = false;
  friend bool operator==(const IcoonAntwoord&, const IcoonAntwoord&) = default;
};

// The shell's image of the file, else its first icon resource drawn; none when both fail. Runs
// COM on the calling thread.
std::optional<IcoonPixels> icoon_pixels(const Systeem& systeem, std::u16string_view pad);

// In place: premultiplied blue-green-red-alpha to straight red-green-blue-alpha; a bitmap without
// any alpha is opaque where it is not black.
void naar_rechte_rgba(std::span<std::uint8_t> pixels);

// Box-averaged to 64 x 64 (kIcoonBytes bytes).
std::vector<std::uint8_t> schaal_naar_64(std::span<const std::uint8_t> rgba, std::uint32_t breedte, std::uint32_t hoogte);

// A PNG of 64 x 64 straight RGBA pixels with only IHDR, IDAT and IEND; none when encoding fails.
std::optional<std::vector<std::uint8_t>> schrijf_png(std::span<const std::uint8_t> rgba);

// Standard Base64 (RFC 4648 alphabet, padded).
std::string base64(std::span<const std::uint8_t> bytes);

std::string png_data_url(std::span<const std::uint8_t> png);

// The whole search for one program path.
IcoonAntwoord app_icoon_zoeken(const Systeem& systeem, const std::string& pad);

}  // namespace torvel::windows
