#include "config/context.h"

#include <fmt/format.h>
#include <sodium.h>

#include <gtest/gtest.h>

#include "config/identiteit.h"

namespace torvel {
namespace {

TEST(Context, DraagtDeIdentiteitVanHetProgramma) {
  auto pictogram = ingebouwd_pictogram();
  const Context c = maak_context(*pictogram);
  EXPECT_EQ(c.configuratie.productnaam, "Torvel");
  EXPECT_EQ(c.configuratie.versie, "1.0.0");
  EXPECT_EQ(c.configuratie.identificatie, "com.ovrand.torvel.desktop");
  EXPECT_EQ(c.pakket.naam, c.configuratie.productnaam);
  EXPECT_EQ(vergelijk_versies(c.pakket.versie, Versie{1, 0, 0, "", ""}), 0);
  EXPECT_EQ(c.pakket.korte_naam, "torvel");
  EXPECT_EQ(c.pakket.beschrijving.size(), 57u);
}

TEST(Context, BijwerkerInstellingenHebbenPreciesDeDrieSleutels) {
  const auto instellingen = bijwerk_instellingen();
  std::vector<std::string> sleutels;
  for (const auto& [sleutel, waarde] : instellingen.items()) sleutels.push_back(sleutel);
  EXPECT_EQ(sleutels, (std::vector<std::string>{"pubkey", "requireSignedVersion", "windows"}));
  EXPECT_EQ(instellingen["requireSignedVersion"], true);
  EXPECT_EQ(instellingen["windows"].dump(), R"({"installMode":"passive"})");
  auto pictogram = ingebouwd_pictogram();
  EXPECT_EQ(maak_context(*pictogram).configuratie.plugins.dump(),
            nlohmann::ordered_json({{"updater", instellingen}}).dump());
}

// The key is the Base64 of a minisign public-key file: an untrusted comment line naming the key
// id, then the Base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 public key.
TEST(Context, BijwerkSleutelIsEenMinisignSleutelbestand) {
  const std::string_view b64 = bijwerk_sleutel();
  ASSERT_EQ(b64.size(), 152u);
  std::string bestand(b64.size(), '\0');
  std::size_t lengte = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(bestand.data()), bestand.size(),
                              b64.data(), b64.size(), nullptr, &lengte, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  bestand.resize(lengte);
  const std::string kop = "untrusted comment: minisign public key ";
  ASSERT_EQ(bestand.rfind(kop, 0), 0u) << bestand;
  const std::size_t eind_kop = bestand.find('\n');
  ASSERT_EQ(eind_kop, kop.size() + 16);
  const std::string regel = bestand.substr(eind_kop + 1, bestand.size() - eind_kop - 2);
  ASSERT_EQ(bestand.back(), '\n');
  unsigned char sleutel[64];
  ASSERT_EQ(sodium_base642bin(sleutel, sizeof sleutel, regel.data(), regel.size(), nullptr,
                              &lengte, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  ASSERT_EQ(lengte, 42u);
  EXPECT_EQ(sleutel[0], 'E');
  EXPECT_EQ(sleutel[1], 'd');
  // The key id in the comment is the little-endian id in upper-case hexadecimal.
  std::string id;
  for (int i = 9; i >= 2; --i) id += fmt::format("{:02X}", sleutel[i]);
  EXPECT_EQ(bestand.substr(kop.size(), 16), id);
}

TEST(Context, VensterpictogramKomtUitHetIngebouwdeBeeld) {
  auto pictogram = ingebouwd_pictogram();
  const Context c = maak_context(*pictogram);
  ASSERT_TRUE(c.vensterpictogram.has_value());
  const Afbeelding& beeld = *c.vensterpictogram;
  EXPECT_EQ(beeld.breedte, 32u);
  EXPECT_EQ(beeld.hoogte, 32u);
  ASSERT_EQ(beeld.rgba.size(), 32u * 32u * 4u);
  // A flame: transparent in the top corner, an opaque warm colour (more red than blue) low in
  // the middle.
  EXPECT_EQ(beeld.rgba[3], 0);
  const std::size_t midden = (24 * 32 + 16) * 4;
  EXPECT_EQ(beeld.rgba[midden + 3], 255);
  EXPECT_GT(beeld.rgba[midden], beeld.rgba[midden + 2]);
}

}  // namespace
}  // namespace torvel
