#include "app/blokkade/slotverzoek.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using Stand = KopUitslag::Stand;

TEST(SlotVerzoek, KopUitDeBytesTotNuToe) {
  struct Geval {
    std::string in;
    Stand stand;
    std::size_t lengte;
  };
  const std::string kop = "GET /slot?a=b HTTP/1.1\r\nHost: x\r\n\r\n";
  const Geval gevallen[] = {
      {"", Stand::onvolledig, 0},
      {"GET /slot HTT", Stand::onvolledig, 0},
      {"GET /slot HTTP/1.1\r\nHost: x\r\n", Stand::onvolledig, 0},
      {kop, Stand::klaar, kop.size()},
      {kop + "{\"lichaam\":1}", Stand::klaar, kop.size()},  // what follows is the body's
      {"GET /slot HTTP/1.1\r\n" + std::string(kSlotKopGrens, 'a'), Stand::teGroot, 0},
      // A head of exactly the limit is read; one byte more is too large.
      {"GET /slot HTTP/1.1\r\nX: " + std::string(kSlotKopGrens - 27, 'a') + "\r\n\r\n", Stand::klaar, kSlotKopGrens},
      {"GET /slot HTTP/1.1\r\nX: " + std::string(kSlotKopGrens - 26, 'a') + "\r\n\r\n", Stand::teGroot, 0},
      {"GET /slot HTTP/1.1\r\nX: \x01\r\n\r\n", Stand::ongeldig, 0},
      {"GET /sl\tot HTTP/1.1\r\n\r\n", Stand::ongeldig, 0},
      {"G(T /slot HTTP/1.1\r\n\r\n", Stand::ongeldig, 0},
  };
  for (const Geval& g : gevallen) {
    const KopUitslag uit = lees_kop(g.in);
    EXPECT_EQ(uit.stand, g.stand) << g.in.substr(0, 60);
    EXPECT_EQ(uit.lengte, g.lengte) << g.in.substr(0, 60);
  }
  const KopUitslag uit = lees_kop(kop);
  EXPECT_EQ(uit.verzoek.methode, "GET");
  EXPECT_EQ(uit.verzoek.doel, "/slot?a=b");
  EXPECT_EQ(pad_van(uit.verzoek.doel), "/slot");
  EXPECT_EQ(vraag_van(uit.verzoek.doel), "a=b");
  EXPECT_EQ(kopwaarde(uit.verzoek, "HOST"), "x");
  EXPECT_EQ(kopwaarde(uit.verzoek, "Origin"), std::nullopt);
}

TEST(SlotVerzoek, ContentLength) {
  struct Geval {
    std::string_view waarde;
    std::optional<std::uint64_t> lengte;
  };
  const Geval gevallen[] = {
      {"12", 12}, {"+12", 12}, {" 0 ", 0}, {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt}, {"-1", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
      {"abc", std::nullopt}, {"1 2", std::nullopt}, {"++1", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const Geval& g : gevallen) EXPECT_EQ(lees_lengte(g.waarde), g.lengte) << '"' << g.waarde << '"';
}

}  // namespace
}  // namespace torvel
