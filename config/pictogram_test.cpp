/*
 * Tests how a window icon is read through the icon-source interface. A fake source stands in for
 * the system. It reports set metrics, records the size it was asked to load, and hands out fixed
 * colour and mask bitmaps with a chosen line count and error code. It also counts mask reads and
 * releases. Each test checks the image or error that comes back and that the source was released.
 */
#include "config/pictogram.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using Pixels = std::vector<std::uint8_t>;

// An icon source that hands out fixed bitmaps and records what was asked of it.
struct NepPictogram final : PictogramBron {
  std::int32_t breedte = 2, hoogte = 1;
  bool laden_lukt = true;
  bool kleur = true;
  Pixels kleur_pixels, masker_pixels;
  // The fields below are the sizes laad received. With ~0u as the line count, kopieer_regels
  // reports geladen_hoogte, so a full copy matches the loaded height.
  std::uint32_t kleur_regels = ~0u, masker_regels = ~0u;  // ~0u: all lines
  std::uint32_t fout = 0;

  std::uint32_t geladen_breedte = 0, geladen_hoogte = 0;
  int masker_gelezen = 0, vrijgegeven = 0;

  std::int32_t systeem_breedte() override { return breedte; }
  std::int32_t systeem_hoogte() override { return hoogte; }
  bool laad(int bron, std::uint32_t b, std::uint32_t h) override {
    EXPECT_EQ(bron, kPictogramBron);
    geladen_breedte = b;
    geladen_hoogte = h;
    return laden_lukt;
  }
  bool heeft_kleur() override { return kleur; }
  std::uint32_t kopieer_regels(bool masker, std::span<std::uint8_t> doel) override {
    const Pixels& bron = masker ? masker_pixels : kleur_pixels;
    if (masker) ++masker_gelezen;
    // Copies only as many bytes as both buffers hold, so a short bitmap leaves the rest of doel
    // untouched.
    std::copy_n(bron.begin(), std::min(bron.size(), doel.size()), doel.begin());
    const std::uint32_t regels = masker ? masker_regels : kleur_regels;
    return regels == ~0u ? geladen_hoogte : regels;
  }
  std::uint32_t laatste_fout() override { return fout; }
  void geef_vrij() override { ++vrijgegeven; }
};

TEST(Vensterpictogram, MaatVanHetSysteemOfStandaard32) {
  // Zero and negative metrics fall back to 32; a positive metric, even 1, is taken as it is.
  for (auto [metriek, maat] : {std::pair{0, 32u}, {-5, 32u}, {1, 1u}, {48, 48u}}) {
    EXPECT_EQ(pictogram_maat(metriek), maat) << metriek;
  }
  NepPictogram bron;
  bron.breedte = 0;
  bron.hoogte = -1;
  bron.kleur_pixels = Pixels(32 * 32 * 4, 7);
  const auto uitkomst = lees_vensterpictogram(bron);
  // A metric of 0 and one of -1 still give a 32 by 32 image, loaded at width 32. The bitmap is
  // filled with 7s, so every alpha is non-zero.
  ASSERT_TRUE(std::holds_alternative<Afbeelding>(uitkomst));
  EXPECT_EQ(std::get<Afbeelding>(uitkomst).breedte, 32u);
  EXPECT_EQ(std::get<Afbeelding>(uitkomst).hoogte, 32u);
  EXPECT_EQ(bron.geladen_breedte, 32u);
}

TEST(Vensterpictogram, EigenAlfaBlijftEnRoodEnBlauwWisselen) {
  NepPictogram bron;
  // Blue-green-red-alpha as the device delivers it; one pixel has alpha, so no mask is read.
  bron.kleur_pixels = {10, 20, 30, 0, 40, 50, 60, 128};
  const auto uitkomst = lees_vensterpictogram(bron);
  ASSERT_TRUE(std::holds_alternative<Afbeelding>(uitkomst));
  // Red and blue swap per pixel, so 10,20,30 becomes 30,20,10, and alpha 0 and 128 are kept.
  EXPECT_EQ(std::get<Afbeelding>(uitkomst).rgba, (Pixels{30, 20, 10, 0, 60, 50, 40, 128}));
  EXPECT_EQ(bron.masker_gelezen, 0);
  EXPECT_EQ(bron.vrijgegeven, 1);
}

TEST(Vensterpictogram, AlfaUitHetMaskerAlsAlleAlfaNulIs) {
  NepPictogram bron;
  bron.kleur_pixels = {1, 2, 3, 0, 4, 5, 6, 0};
  bron.masker_pixels = {0, 9, 9, 9, 255, 0, 0, 0};  // black: opaque; anything else: transparent
  const auto uitkomst = lees_vensterpictogram(bron);
  ASSERT_TRUE(std::holds_alternative<Afbeelding>(uitkomst));
  // The first mask pixel starts with 0 and gives alpha 255. The second starts with 255 and gives
  // alpha 0, although both hold other non-zero bytes.
  EXPECT_EQ(std::get<Afbeelding>(uitkomst).rgba, (Pixels{3, 2, 1, 255, 6, 5, 4, 0}));
  EXPECT_EQ(bron.masker_gelezen, 1);
}

TEST(Vensterpictogram, KorterMaskerLaatDeRestOpAlfaNul) {
  Pixels kleur = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
  // The mask covers one pixel only, so the second and third pixels keep alpha 0. An empty pixel
  // list counts as needing alpha.
  alfa_uit_masker(kleur, Pixels{0, 0, 0, 0});
  EXPECT_EQ(kleur, (Pixels{1, 1, 1, 255, 2, 2, 2, 0, 3, 3, 3, 0}));
  EXPECT_TRUE(alfa_nodig(Pixels{}));
}

TEST(Vensterpictogram, FoutenGevenGeenPictogramEnGevenAllesVrij) {
  struct Geval {
    const char* naam;
    void (*zet)(NepPictogram&);
    std::uint32_t code;
    const char* tekst;
  };
  // The code carries the system error in its low bits: 1813 is 0x715 and 5 is 0x5. With no system
  // error, 3 colour lines of height 4 give 0x80004005.
  const Geval gevallen[] = {
      {"monochroom", [](NepPictogram& b) { b.kleur = false; }, 0x80070032,
       "monochrome icons are not supported"},
      {"laden mislukt", [](NepPictogram& b) { b.laden_lukt = false; b.fout = 1813; }, 0x80070715,
       "systeemfout 0x80070715"},
      {"te weinig kleurregels zonder systeemfout",
       [](NepPictogram& b) { b.hoogte = 4; b.kleur_regels = 3; }, 0x80004005,
       "GetDIBits copied 3 of 4 scan lines"},
      {"masker onleesbaar",
       [](NepPictogram& b) { b.kleur_pixels = {1, 2, 3, 0}; b.masker_regels = 0; b.fout = 5; },
       0x80070005, "systeemfout 0x80070005"},
  };
  for (const auto& g : gevallen) {
    NepPictogram bron;
    g.zet(bron);
    const auto uitkomst = lees_vensterpictogram(bron);
    ASSERT_TRUE(std::holds_alternative<PictogramFout>(uitkomst)) << g.naam;
    EXPECT_EQ(std::get<PictogramFout>(uitkomst).code, g.code) << g.naam;
    EXPECT_EQ(std::get<PictogramFout>(uitkomst).tekst, g.tekst) << g.naam;
    // A failure still releases the source exactly once.
    EXPECT_EQ(bron.vrijgegeven, 1) << g.naam;
  }
}

}  // namespace
}  // namespace torvel
