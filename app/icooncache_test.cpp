/*
 * Checks the cache's two-level answer and its eviction order. An empty outer optional means
 * nothing is stored, and an empty inner one means the path is stored as having no icon. Eviction
 * goes by the order in which paths were first stored.
 */
#include "app/icooncache.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using Antwoord = std::optional<std::optional<std::string>>;

TEST(IcoonCache, BewaartGeenIcoonAlsAntwoordEnVervangtPerPad) {
  IcoonCache cache;
  EXPECT_EQ(cache.zoek("C:\\a.exe"), Antwoord{});
  cache.bewaar("C:\\a.exe", std::nullopt);
  EXPECT_EQ(cache.zoek("C:\\a.exe"), Antwoord{std::optional<std::string>{}});
  cache.bewaar("C:\\a.exe", "data:image/png;base64,AA==");
  EXPECT_EQ(cache.zoek("C:\\a.exe"), Antwoord{"data:image/png;base64,AA=="});
  EXPECT_EQ(cache.zoek("c:\\A.EXE"), Antwoord{});  // the key is the text as sent
  EXPECT_EQ(cache.grootte(), 1u);
}

TEST(IcoonCache, EenVolleTabelMaaktPlaatsVoorDeNieuwste) {
  IcoonCache cache(3);
  for (const char* pad : {"a", "b", "c"}) cache.bewaar(pad, pad);
  cache.bewaar("b", "B");  // replacing keeps the place in line
  cache.bewaar("d", "d");
  EXPECT_EQ(cache.grootte(), 3u);
  // a was stored first, so storing d pushes it out.
  EXPECT_EQ(cache.zoek("a"), Antwoord{});
  EXPECT_EQ(cache.zoek("b"), Antwoord{"B"});
  cache.bewaar("e", "e");
  // b is now the oldest, even though it was replaced after c was stored.
  EXPECT_EQ(cache.zoek("b"), Antwoord{});
  EXPECT_EQ(cache.zoek("c"), Antwoord{"c"});
  EXPECT_EQ(cache.zoek("d"), Antwoord{"d"});
  EXPECT_EQ(cache.zoek("e"), Antwoord{"e"});

  IcoonCache standaard;
  // kGrens + 10 distinct paths leave exactly kGrens entries.
  for (std::size_t i = 0; i < IcoonCache::kGrens + 10; ++i) standaard.bewaar("C:\\" + std::to_string(i), std::nullopt);
  EXPECT_EQ(standaard.grootte(), IcoonCache::kGrens);
}

}  // namespace
}  // namespace torvel
