#include "kern/adres.h"

#include <gtest/gtest.h>

#include <ostream>

namespace torvel {

void PrintTo(const Adres& adres, std::ostream* uit) { *uit << '{' << adres.host << ", " << adres.pad << '}'; }

namespace {

using namespace std::string_literals;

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
      // The host is mapped as a browser maps it, and tidied after: one spelling per site.
      {"https://WWW.MÜNCHEN.De/", Adres{"münchen.de", "/"}},
      {"xn--mnchen-3ya.de", Adres{"münchen.de", "/"}},
      {"MU\u0308NCHEN.de", Adres{"münchen.de", "/"}},  // decomposed
      {"ｙｏｕｔｕｂｅ.com/Watch", Adres{"youtube.com", "/Watch"}},
      {"freep\u00adorn.net", Adres{"freeporn.net", "/"}},  // a soft hyphen is no letter
      {"faß.de", Adres{"faß.de", "/"}},                     // kept, as IDNA 2008 keeps it
      {"-a.bücher.de", Adres{"-a.bücher.de", "/"}},         // hyphens are not held against a name
      {"example.org。", Adres{"example.org", "/"}},
      {"https://example.org．/x", Adres{"example.org", "/x"}},
      {"example.org｡｡", Adres{"example.org", "/"}},
      {"ｗｗｗ.example.org", Adres{"example.org", "/"}},
      {"https://ＷＷＷ．Example．org｡:8443/", Adres{"example.org", "/"}},
      {"münchen.de。", Adres{"münchen.de", "/"}},
      {"https://www.www.example.org/", Adres{"www.example.org", "/"}},  // one "www." goes
      {"。example.org", std::nullopt},
      {"ｗｗｗ。", std::nullopt},
      {"example。org", Adres{"example.org", "/"}},
      // Names no browser loads: the mapping refuses them, or leaves what no host may hold.
      {"a\u200db.com", std::nullopt},     // a joiner where it may not stand
      {"xn--zz.bücher.de", std::nullopt},  // a broken "xn--" label
      {"https://example.org\xff/", std::nullopt},
      {"https://ex\xC3" "ample.org/", std::nullopt},
      {"https://exa\0mple.org/"s, std::nullopt},
      {"https://exa＿mple.org/", std::nullopt},  // full-width '_' is '_'
      {"example.org／x", std::nullopt},          // full-width '/' is no path
      {"https://example.org：8080/", std::nullopt},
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
      // One readable spelling per site, whatever was typed.
      {"bücher.de", "bücher.de"},
      {"https://www.BÜCHER.de/", "bücher.de"},
      {"xn--bcher-kva.de", "bücher.de"},
      {"MÜNCHEN.de", "münchen.de"},
      {"xn--mnchen-3ya.de/Straat/", "münchen.de/Straat"},
      {"ｙｏｕｔｕｂｅ.com", "youtube.com"},
      {"example.org。", "example.org"},
      {"example.org．", "example.org"},
      {"münchen.de。", "münchen.de"},
      {"ｗｗｗ.example.org", "example.org"},
      {"。", std::nullopt},
      {"a\u200db.com", std::nullopt},
      {"view-source:https://example.org/a/", "example.org/a"},
      {"a:b@example.org", "example.org"},
      {"geen site", std::nullopt},
  };
  for (const auto& g : gevallen) {
    const auto regel = normaliseer_site(g.invoer);
    EXPECT_EQ(regel, g.verwacht) << g.invoer;
    if (!regel) continue;
    // Every accepted rule locks its own site, and reads the same when typed again.
    EXPECT_EQ(normaliseer_site(*regel), regel) << g.invoer;
    const auto eigen = ontleed_adres("https://" + *regel + "/");
    ASSERT_TRUE(eigen) << *regel;
    EXPECT_TRUE(site_past(*regel, *eigen)) << *regel;
  }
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
      {"example.org", "https://example.org。/", true},
      {"example.org", "https://ｗｗｗ．example．org/", true},
      {"example.org", "https://example.org.evil.net/", false},
      // Rules stored in other spellings by earlier versions or other devices hold their site too.
      {"example.org。", "https://example.org/", true},
      {"ｗｗｗ.example.org", "https://www.example.org/", true},
      {"ｗｗｗ.example.org", "https://example.org/a", true},
      {"mÜnchen.de", "https://münchen.de/", true},
      {"ｙｏｕｔｕｂｅ.com/shorts", "youtube.com/shorts/1", true},
      {"a\u200db.com", "ab.com", false},               // no name: stays on the list, opens nothing
  };
  for (const auto& g : gevallen) {
    const auto adres = ontleed_adres(g.adres);
    ASSERT_TRUE(adres) << g.adres;
    EXPECT_EQ(site_past(g.regel, *adres), g.past) << g.regel << " ~ " << g.adres;
  }
}

}  // namespace
}  // namespace torvel
