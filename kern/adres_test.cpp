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
      {"https://WWW.MÜNCHEN.De/", Adres{"mÜnchen.de", "/"}},  // only ASCII letters are lowered
      // User information before the host is passed over, with or without password and scheme.
      {"https://a:b@example.org/", Adres{"example.org", "/"}},
      {"a:b@example.org", Adres{"example.org", "/"}},
      {"user:pass@example.com/x", Adres{"example.com", "/x"}},
      {"a:@example.org:8080/x", Adres{"example.org", "/x"}},
      {"allowed.com@example.org", Adres{"example.org", "/"}},
      {"a:b@localhost:3000", std::nullopt},
      {"a:b@example.org:80a", std::nullopt},
      // A source view reads the page behind it.
      {"view-source:https://example.org/a?b", Adres{"example.org", "/a"}},
      {"VIEW-SOURCE:www.example.org", Adres{"example.org", "/"}},
      {"view-source:view-source:example.org", Adres{"example.org", "/"}},
      {"view-source:a:b@example.org", Adres{"example.org", "/"}},
      {"view-source:", std::nullopt},
      {"view-source: example.org", std::nullopt},
      {"view-source:ftp://example.org", std::nullopt},
      {"view-source:about:blank", std::nullopt},
      {"http://localhost", std::nullopt},         // no dot
      {"localhost:3000", std::nullopt},           // bare name with a port
      {"example.com:80a", std::nullopt},
      {"example.com:", std::nullopt},
      {"ftp://example.com", std::nullopt},
      {"mailto:jan@example.com", std::nullopt},
      {"MAILTO:jan@example.com", std::nullopt},
      {"xmpp:jan@example.com", std::nullopt},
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
      {"bücher.de", "bücher.de"},  // kept as typed, not in its "xn--" form
      {"https://www.BÜCHER.de/", "bÜcher.de"},
      {"xn--bcher-kva.de", "xn--bcher-kva.de"},
      {"view-source:https://example.org/a/", "example.org/a"},
      {"a:b@example.org", "example.org"},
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
      // An international name in either form matches an address in either form.
      {"xn--mnchen-3ya.de", "https://münchen.de/", true},
      {"münchen.de", "xn--mnchen-3ya.de", true},
      {"MÜNCHEN.de", "sub.münchen.de/x", true},
      {"münchen.de", "MU\u0308NCHEN.de", true},        // decomposed, capitals
      {"xn--mnchen-3ya.de", "sub.xn--mnchen-3ya.de", true},
      {"bücher.de/Bücher", "xn--bcher-kva.de/bücher/1", true},
      {"münchen.de", "munchen.de", false},
      {"münchen.de", "xn--mnchen-3ya.de.evil.net", false},
      {"faß.de", "fass.de", false},                     // IDNA 2008 keeps the sharp s
      {"ab--c.münchen.de", "ab--c.xn--mnchen-3ya.de", true},
      {"example.com", "ｅxample.com", true},             // full-width letters map to ASCII
      {"a\u200db.com", "a\u200db.com", true},          // refused by the mapping: matches itself
      {"a\u200db.com", "ab.com", false},
  };
  for (const auto& g : gevallen) {
    const auto adres = ontleed_adres(g.adres);
    ASSERT_TRUE(adres) << g.adres;
    EXPECT_EQ(site_past(g.regel, *adres), g.past) << g.regel << " ~ " << g.adres;
  }
}

TEST(Adres, DnsNaam) {
  struct Geval {
    std::string host;
    std::string verwacht;
  };
  const Geval gevallen[] = {
      {"example.com", "example.com"},
      {"münchen.de", "xn--mnchen-3ya.de"},
      {"MÜNCHEN.de", "xn--mnchen-3ya.de"},
      {"xn--mnchen-3ya.de", "xn--mnchen-3ya.de"},
      {"sub.bücher.de", "sub.xn--bcher-kva.de"},
      {"-a.bücher.de", "-a.xn--bcher-kva.de"},  // hyphens are not held against a name, as in browsers
      {"a\u200db.com", "a\u200db.com"},         // a joiner where it may not stand
      {"xn--zz.bücher.de", "xn--zz.bücher.de"},  // a broken "xn--" label
  };
  for (const auto& g : gevallen) EXPECT_EQ(dns_naam(g.host), g.verwacht) << g.host;
}

}  // namespace
}  // namespace torvel
