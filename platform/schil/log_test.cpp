#include "platform/schil/log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/schil/testhulp.h"

namespace torvel::schil {
namespace {

using namespace std::chrono_literals;

TEST(Logrem, EenRegelEnDanEenTellingPerMinuut) {
  Logrem rem;
  const auto t0 = Logrem::Klok::time_point{} + 1h;
  struct Stap {
    std::chrono::milliseconds na;
    std::optional<std::string> regel;
  };
  const Stap stappen[] = {
      {0ms, "fout 0"},
      {1ms, std::nullopt},
      {30s, std::nullopt},
      {59'999ms, std::nullopt},
      // A minute after the last line written: this one goes out with the count.
      {60s, "fout 4 (3 dergelijke meldingen weggelaten sinds de vorige)"},
      {61s, std::nullopt},
      {120s, "fout 6 (1 dergelijke melding weggelaten sinds de vorige)"},
      // A quiet stretch: the next line goes out whole, nothing was left out.
      {600s, "fout 7"},
  };
  int i = 0;
  for (const Stap& s : stappen) {
    EXPECT_EQ(rem.laat_door("fout " + std::to_string(i), t0 + s.na), s.regel) << i;
    ++i;
  }
}

TEST(Logrem, EenVloedGeeftEenRegelInHetLog) {
  Logvanger vanger;
  Logrem rem;
  for (int i = 0; i < 10'000; ++i) rem.log(LogNiveau::waarschuwing, kSchilDoel, "verkeerde sleutel");
  EXPECT_EQ(vanger.regels(), std::vector<std::string>{"verkeerde sleutel"});
}

}  // namespace
}  // namespace torvel::schil
