#include "platform/windows/adrestekst.h"

#include <gtest/gtest.h>

namespace torvel::windows {
namespace {

TEST(Adrestekst, Normaliseer) {
  const struct {
    const char* in;
    const char* normaal;
    const char* kaal;
  } gevallen[] = {
      {"  HTTPS://www.Voorbeeld.nl/  ", "Voorbeeld.nl", "Voorbeeld.nl"},
      {"http://WWW.voorbeeld.nl///", "voorbeeld.nl", "voorbeeld.nl"},
      {"https://http://voorbeeld.nl", "http://voorbeeld.nl", "http://voorbeeld.nl"},
      {"www.www.a.nl", "www.a.nl", "www.a.nl"},
      {"a.nl/pad/?q=1#deel", "a.nl/pad/?q=1#deel", "a.nl/pad"},
      {"a.nl/pad#x?y/", "a.nl/pad#x?y", "a.nl/pad"},
      {"\u00a0https://", "", ""},
      {"", "", ""},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(normaliseer_adres(g.in), g.normaal) << g.in;
    EXPECT_EQ(kaal_adres(g.in), g.kaal) << g.in;
  }
  EXPECT_EQ(zonder_voorvoegsel("HtTp://x", "http://"), "x");
  EXPECT_EQ(zonder_voorvoegsel("htt", "http://"), std::nullopt);
}

TEST(Adrestekst, ZonderProcentcodes) {
  EXPECT_EQ(zonder_procentcodes("a%2Fb%2fc"), "a/b/c");
  EXPECT_EQ(zonder_procentcodes("caf%C3%A9"), "caf\u00e9");
  EXPECT_EQ(zonder_procentcodes("50%"), "50%");
  EXPECT_EQ(zonder_procentcodes("%4"), "%4");
  EXPECT_EQ(zonder_procentcodes("%zz%41"), "%zzA");
  EXPECT_EQ(zonder_procentcodes("a%FFb%41"), "a%FFb%41");  // not UTF-8: all left as written
}

TEST(Adrestekst, ZelfdeAdres) {
  const struct {
    const char* a;
    const char* b;
    bool zelfde;
  } gevallen[] = {
      {"HTTPS://www.Voorbeeld.NL/", "voorbeeld.nl", true},
      {"http://voorbeeld.nl", "https://voorbeeld.nl", true},
      {"voorbeeld.nl%2Fpad", "voorbeeld.nl/pad", true},
      {"voorbeeld.nl/%4", "voorbeeld.nl/%4", true},
      {"voorbeeld.nl/%4", "voorbeeld.nl/4", false},
      {"voorbeeld.nl/%FF", "voorbeeld.nl/%ff", true},
      {"https://http://a.nl", "a.nl", false},
      {"", "", false},
      {"  ", "  ", false},
      {"https://", "http://", false},
  };
  for (const auto& g : gevallen) EXPECT_EQ(zelfde_adres(g.a, g.b), g.zelfde) << g.a << " | " << g.b;
}

}  // namespace
}  // namespace torvel::windows
