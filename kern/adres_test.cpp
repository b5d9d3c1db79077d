#include "kern/adres.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Adres, Ontleden) {
  struct Geval {
    std::string invoer;
    std::optional<Adres> verwacht;
  };
  const Geval gevallen[] = {
      {"HTTPS://WWW.Example.COM:8443/A//b/?q=1#frag", Adres{"example.com", "/A/b/"}},
      {"example.com", Adres{"example.com", "/"}},
      {"www.example.com.", Adres{"example.com", "/"}},
      {"http://user:geheim@example.com", Adres{"example.com", "/"}},
      {"  example.com/x  ", Adres{"example.com", "/x"}},
      {"example.com:8080/x", Adres{"example.com", "/x"}},
      {"example.com?x=1", Adres{"example.com", "/"}},
      {"example.com#top", Adres{"example.com", "/"}},
      {"sub.example.com/%7Euser/%41b%2F", Adres{"sub.example.com", "/~user/Ab%2F"}},
      {"example.com/a%2", Adres{"example.com", "/a%2"}},
      {"example.com/%zz", Adres{"example.com", "/%zz"}},
      {"http://www.", std::nullopt},
      {"bücher.de/x", Adres{"bücher.de", "/x"}},
      {"http://localhost", std::nullopt},         // no dot
      {"localhost:3000", std::nullopt},           // bare name with a port
      {"example.com:80a", std::nullopt},
      {"example.com:", std::nullopt},
      {"ftp://example.com", std::nullopt},
      {"mailto:jan@example.com", std::nullopt},
      {"user:pass@example.com", std::nullopt},
      {"exa mple.com", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
      {"https://", std::nullopt},
      {"https://.example.com", std::nullopt},
      {"https://exa_mple.com", std::nullopt},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(ontleed_adres(g.invoer), g.verwacht) << g.invoer;
  }
  // Nothing before "://": parsed without a scheme, and the authority then holds a bare ':'.
  EXPECT_FALSE(ontleed_adres("://example.com"));
}

TEST(Adres, NormaliseerSite) {
  struct Geval {
    std::string invoer;
    std::optional<std::string> verwacht;
  };
  const Geval gevallen[] = {
      {"youtube.com/shorts/", "youtube.com/shorts"},
      {"YouTube.COM", "youtube.com"},
      {"https://www.reddit.com///", "reddit.com"},
      {"reddit.com/r/Foo//", "reddit.com/r/Foo"},
      {"geen site", std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(normaliseer_site(g.invoer), g.verwacht) << g.invoer;
}

TEST(Adres, SiteRegelsPassen) {
  struct Geval {
    std::string regel;
    std::string adres;
    bool past;
  };
  const Geval gevallen[] = {
      {"example.com", "example.com", true},
      {"example.com", "m.sub.example.com/x", true},
      {"example.com", "badexample.com", false},
      {"example.com", "example.com.evil.net", false},
      {"sub.example.com", "example.com", false},
      {"Example.com", "example.com", true},             // host names ignore case
      {"EXAMPLE.COM/Shorts", "m.example.com/shorts", true},
      {"youtube.com/shorts", "m.youtube.com/shorts/123", true},
      {"youtube.com/shorts", "youtube.com/Shorts/abc", true},
      {"youtube.com/shorts", "youtube.com/shortsx", false},
      {"youtube.com/shorts", "youtube.com/", false},
      {"youtube.com/shorts/", "youtube.com/shorts", true},
      {"youtube.com/", "youtube.com/watch", true},      // a lone slash covers the whole site
      {"youtube.com/a/b", "youtube.com/a", false},
      {"example.com", "example.com:8443/x", true},      // ports never matter
  };
  for (const auto& g : gevallen) {
    const auto adres = ontleed_adres(g.adres);
    ASSERT_TRUE(adres) << g.adres;
    EXPECT_EQ(site_past(g.regel, *adres), g.past) << g.regel << " ~ " << g.adres;
  }
}

}  // namespace
}  // namespace torvel
