/*
 * Tests the icon pipeline in parts and end to end. Conversion, scaling, Base64 and PNG encoding
 * are checked on hand-built buffers; lees_png turns a data URL back into its chunk names and
 * decoded pixels. The search tests run app_icoon_zoeken on a simulated desktop from platform/nep,
 * giving each path its contents, and check afterwards that the fake shell reports no live objects
 * and no COM threads left.
 */
#include "platform/windows/icoon.h"

#include <png.h>
#include <sodium.h>

#include <gtest/gtest.h>

#include "platform/nep/bureau.h"

namespace torvel::windows {
namespace {

std::vector<std::uint8_t> pixel(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return {a, b, c, d}; }

TEST(Icoon, NaarRechteRgba) {
  struct Geval {
    const char* naam;
    std::vector<std::uint8_t> in, uit;  // blue-green-red-alpha in, red-green-blue-alpha out
  };
  // Worked through: half doorzichtig unpremultiplies blue 10, green 64, red 32 at alpha 128 to 20,
  // 128, 64, then swaps blue and red; begrensd would reach 510 and is capped at 255; doorzichtig
  // zeroes the colour.
  const Geval gevallen[] = {
      {"half doorzichtig", pixel(10, 64, 32, 128), pixel(64, 128, 20, 128)},
      {"doorzichtig", pixel(9, 9, 9, 0), pixel(0, 0, 0, 0)},
      {"dekkend", pixel(1, 2, 3, 255), pixel(3, 2, 1, 255)},
      {"begrensd", pixel(200, 0, 0, 100), pixel(0, 0, 255, 100)},
  };
  for (const auto& g : gevallen) {
    // Beside a fully transparent pixel, so the bitmap has an alpha channel.
    auto p = g.in;
    // That alpha of 1 is what makes naar_rechte_rgba see an alpha channel and unpremultiply each
    // case.
    p.insert(p.end(), {0, 0, 0, 1});
    naar_rechte_rgba(p);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 4), g.uit) << g.naam;
  }
  // Without any alpha: opaque where not black.
  std::vector<std::uint8_t> zonder = {0, 0, 0, 0, 0, 0, 7, 0};
  naar_rechte_rgba(zonder);
  // No pixel has alpha, so black pixel 0 gets alpha 0, and pixel 1, red 7 in BGRA order, becomes
  // 7, 0, 0, 255.
  EXPECT_EQ(zonder, (std::vector<std::uint8_t>{0, 0, 0, 0, 7, 0, 0, 255}));
}

TEST(Icoon, SchaaltMetBlokgemiddelden) {
  // 128 x 128: left half black, right half white; every target pixel averages a 2 x 2 box.
  std::vector<std::uint8_t> groot;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) groot.insert(groot.end(), 4, x < 64 ? 0 : 255);
  }
  const auto klein = schaal_naar_64(groot, 128, 128);
  ASSERT_EQ(klein.size(), kIcoonBytes);
  EXPECT_EQ(klein[0], 0);
  // Target column 31 averages source columns 62 and 63, still black; column 32 averages 64 and 65,
  // already white.
  EXPECT_EQ(klein[(31 * 64 + 31) * 4], 0);
  EXPECT_EQ(klein[(31 * 64 + 32) * 4], 255);

  // 48 x 48 up: each target pixel reads one source pixel (at least one row and column).
  std::vector<std::uint8_t> midden;
  for (int i = 0; i < 48 * 48; ++i) midden.insert(midden.end(), {static_cast<std::uint8_t>(i % 48), 1, 2, 255});
  const auto groter = schaal_naar_64(midden, 48, 48);
  // Target column 63 reads from 63 x 48 / 64 = 47 up to 48, the last source column, whose first
  // byte is 47.
  EXPECT_EQ(groter[(0 * 64 + 63) * 4], 47);
  EXPECT_EQ(groter[(5 * 64 + 1) * 4], 1);  // tx 1: source column 0 up to ceil(2 x 48 / 64) = 2: (0 + 1 + 1) / 2
  EXPECT_EQ(groter[3], 255);

  // 1 x 3: rounding half up.
  const std::vector<std::uint8_t> smal = {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(schaal_naar_64(smal, 1, 3)[0], 1);  // row 0 of 3 over 64 rows: source row 0 only
}

TEST(Icoon, Base64VolgensRfc4648) {
  struct Geval {
    std::string_view in, uit;
  };
  for (const Geval& g : std::initializer_list<Geval>{
           {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFB\xFF", "+/8="}}) {
    EXPECT_EQ(base64(std::span(reinterpret_cast<const std::uint8_t*>(g.in.data()), g.in.size())), g.uit) << g.in;
  }
}

// The PNG's chunk types in order, and its decoded RGBA pixels.
struct Png {
  std::vector<std::string> chunks;
  std::vector<std::uint8_t> rgba;
  png_uint_32 breedte = 0, hoogte = 0;
};

Png lees_png(const std::string& url) {
  Png uit;
  EXPECT_TRUE(url.starts_with(kPngVoorvoegsel));
  const std::string b64 = url.substr(kPngVoorvoegsel.size());
  EXPECT_EQ(b64.size() % 4, 0u);
  std::vector<std::uint8_t> bytes(b64.size());
  std::size_t lengte = 0;
  EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), b64.data(), b64.size(), nullptr, &lengte, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  bytes.resize(lengte);
  // Chunks start after the 8-byte PNG signature; each is a 4-byte big-endian length, a 4-byte
  // type, the data and a 4-byte CRC, hence the step of 12 + n.
  for (std::size_t p = 8; p + 8 <= bytes.size();) {
    const std::size_t n = (std::size_t{bytes[p]} << 24) | (bytes[p + 1] << 16) | (bytes[p + 2] << 8) | bytes[p + 3];
    uit.chunks.emplace_back(reinterpret_cast<const char*>(&bytes[p + 4]), 4);
    p += 12 + n;
  }
  png_image beeld{};
  beeld.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&beeld, bytes.data(), bytes.size()));
  uit.breedte = beeld.width;
  uit.hoogte = beeld.height;
  // The format is set after reading the header, so the pixels are delivered as 8-bit RGBA.
  beeld.format = PNG_FORMAT_RGBA;
  uit.rgba.resize(PNG_IMAGE_SIZE(beeld));
  EXPECT_TRUE(png_image_finish_read(&beeld, nullptr, uit.rgba.data(), 0, nullptr));
  return uit;
}

TEST(Icoon, PngMetAlleenDeNodigeStukken) {
  std::vector<std::uint8_t> rgba;
  // The first byte follows i, wrapping at 256, and alpha is 200, so a pixel mix-up or any change
  // to alpha would break the round trip.
  for (std::size_t i = 0; i < 64 * 64; ++i) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), 2, 3, 200});
  const auto png = schrijf_png(rgba);
  ASSERT_TRUE(png);
  const auto gelezen = lees_png(png_data_url(*png));
  ASSERT_GE(gelezen.chunks.size(), 3u);
  EXPECT_EQ(gelezen.chunks.front(), "IHDR");
  EXPECT_EQ(gelezen.chunks.back(), "IEND");
  for (std::size_t i = 1; i + 1 < gelezen.chunks.size(); ++i) EXPECT_EQ(gelezen.chunks[i], "IDAT");
  EXPECT_EQ(gelezen.breedte, 64u);
  EXPECT_EQ(gelezen.hoogte, 64u);
  EXPECT_EQ(gelezen.rgba, rgba);
  // Any size other than 64 x 64 x 4 bytes gives no PNG.
  EXPECT_EQ(schrijf_png(std::span(rgba).first(100)), std::nullopt);
}

TEST(Icoon, ZoekenLangsShellEnIcoonbron) {
  struct Geval {
    const char* naam;
    nep::Bestandsinhoud inhoud;
    bool gevonden;
    std::uint8_t rood;  // the red of the first pixel
  };
  const Geval gevallen[] = {
      {"shellbeeld 64", {{}, nep::effen_beeld(64, 1, 2, 3, 255)}, true, 3},
      {"shellbeeld 48", {{}, nep::effen_beeld(48, 1, 2, 30, 255)}, true, 30},
      {"shellbeeld 256", {{}, nep::effen_beeld(256, 1, 2, 40, 255)}, true, 40},
      {"shellbeeld te groot, dan de bron", {{}, nep::effen_beeld(1025, 1, 2, 3, 255), nep::effen_beeld(64, 0, 0, 9, 0)}, true, 9},
      {"alleen een bron zonder alfa", {{}, std::nullopt, nep::effen_beeld(64, 0, 0, 9, 0)}, true, 9},
      {"geen icoon", {}, false, 0},
  };
  for (const auto& g : gevallen) {
    nep::Bureau b;
    b.bestanden->zet_bestand("C:\\Apps\\app.exe", g.inhoud);
    const auto antwoord = app_icoon_zoeken(b.systeem(), "C:\\Apps\\app.exe");
    EXPECT_FALSE(antwoord.voorlopig) << g.naam;
    ASSERT_EQ(antwoord.url.has_value(), g.gevonden) << g.naam;
    if (antwoord.url) {
      const auto png = lees_png(*antwoord.url);
      ASSERT_EQ(png.rgba.size(), kIcoonBytes) << g.naam;
      EXPECT_EQ(png.rgba[0], g.rood) << g.naam;
      EXPECT_EQ(png.rgba[3], 255) << g.naam;
    }
    EXPECT_EQ(b.shell->levende_objecten(), 0u) << g.naam;
    EXPECT_EQ(b.shell->com_draden(), 0u) << g.naam;
  }
}

TEST(Icoon, WatNietGaatEnWatLaterKanGaan) {
  nep::Bureau b;
  const auto systeem = b.systeem();
  EXPECT_EQ(app_icoon_zoeken(systeem, "   "), IcoonAntwoord{});
  EXPECT_EQ(b.shell->beeldvragen(), 0u);  // no thread for a blank path
  // A file with neither a shell image nor a resource is a final no-icon, not voorlopig.
  EXPECT_EQ(app_icoon_zoeken(systeem, "C:\\Apps\\bestaat-niet.exe"), IcoonAntwoord{});

  // The icon resource needs the path with its zero in 260 wide characters.
  const std::string map = "C:\\" + std::string(240, 'm') + "\\";
  // map is 244 characters, so past is 259 and fits 260 units with its zero, while te_lang is 260
  // and is refused before extraction.
  const std::string past = map + std::string(259 - map.size() - 4, 'a') + ".exe";
  const std::string te_lang = map + std::string(260 - map.size() - 4, 'a') + ".exe";
  for (const auto& pad : {past, te_lang}) b.bestanden->zet_bestand(pad, {{}, std::nullopt, nep::effen_beeld(64, 0, 0, 9, 255)});
  EXPECT_TRUE(app_icoon_zoeken(systeem, past).url);
  EXPECT_EQ(app_icoon_zoeken(systeem, te_lang), IcoonAntwoord{});

  // The shell work failing on its thread is not the same as no icon.
  b.bestanden->zet_bestand("C:\\Apps\\app.exe", {{}, nep::effen_beeld(64, 1, 2, 3, 255)});
  b.shell->laat_beeld_werpen(1);
  EXPECT_EQ(app_icoon_zoeken(systeem, "C:\\Apps\\app.exe"), (IcoonAntwoord{std::nullopt, true}));
  // The one failure does not stick: the next search of the same file finds the icon.
  EXPECT_TRUE(app_icoon_zoeken(systeem, "C:\\Apps\\app.exe").url);
}

}  // namespace
}  // namespace torvel::windows
