#include "kern/adres.h"

#include <gtest/gtest.h>

#include <ostream>

#include "kern/tekst.h"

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
      {"https://www.www.example.org/", Adres{"example.org", "/"}},  // every leading "www." goes
      {"https://WWW.www.ｗｗｗ.example.org/", Adres{"example.org", "/"}},
      {"www.com", Adres{"www.com", "/"}},  // but not the last one before the top-level label
      {"https://www.www.com/", Adres{"www.com", "/"}},
      {"www.xxx", Adres{"www.xxx", "/"}},
      {"。example.org", std::nullopt},
      {"ｗｗｗ。", std::nullopt},
      {"example。org", Adres{"example.org", "/"}},
      // A label the mapping refuses is kept in lower case in its ASCII form, and the rest of the
      // name still counts: browsers load such names (Chromium takes an "xn--" label it cannot
      // decode as it stands, and its Unicode tables are newer than ours). U+40000 stands for a
      // character our tables do not know yet.
      {"https://xn--zz.example.org/", Adres{"xn--zz.example.org", "/"}},
      {"https://XN--ZZ.Example.ORG/", Adres{"xn--zz.example.org", "/"}},
      {"https://\U00040000.example.org/", Adres{"xn--g57s.example.org", "/"}},
      {"https://xn--g57s.example.org/", Adres{"xn--g57s.example.org", "/"}},
      {"https://A\U00040000B.ｅxample.org/", Adres{"xn--ab-tx55d.example.org", "/"}},
      {"xn--zz.bücher.de", Adres{"xn--zz.bücher.de", "/"}},
      {"xn--zz.ＢÜＣＨＥＲ．de", Adres{"xn--zz.bücher.de", "/"}},
      {"a\u200db.com", Adres{"xn--ab-m1t.com", "/"}},  // a joiner where it may not stand
      // Mapped as newer tables map them: the capital sharp s is "ß", and the capitals of Unicode
      // 16 and 17 are their small letters.
      {"https://fa\u1E9E.de/", Adres{"fa\u00DF.de", "/"}},
      {"https://\U0001FAE9\u1E9E.example.org/", Adres{"xn--zca5020x.example.org", "/"}},
      {"https://\uA7CB.example.org/", Adres{"\u0264.example.org", "/"}},
      {"https://\uA7DC.example.org/", Adres{"\u019B.example.org", "/"}},
      {"https://\u1C89.example.org/", Adres{"xn--d4f.example.org", "/"}},
      {"https://\U00010D50.example.org/", Adres{"xn--dh0d.example.org", "/"}},
      {"https://\U00016EA0.example.org/", Adres{"xn--zs0f.example.org", "/"}},
      {"https://exa_mple.com", Adres{"exa_mple.com", "/"}},
      {"https://exa＿mple.org/", Adres{"exa_mple.org", "/"}},  // full-width '_' is '_'
      {"https://a*b!c.example.org/", Adres{"a*b!c.example.org", "/"}},
      // A browser decodes percent escapes in the host, and takes a backslash for a slash.
      {"https://ex%61mple.ORG/", Adres{"example.org", "/"}},
      {"https://example.org%2Fevil.net/", std::nullopt},
      {"https://evil.net\\@example.org/", Adres{"evil.net", "/@example.org/"}},
      {"example.org\\a\\\\b", Adres{"example.org", "/a/b"}},
      // What no host may hold, however it is written.
      {"https://exa\0mple.org/"s, std::nullopt},
      {"example.org／x", std::nullopt},          // full-width '/' is no path
      {"https://example.org：8080/", std::nullopt},
      {"https://exa<mple.org/", std::nullopt},
      // A name that ends in a number is an IPv4 address, read as a browser reads it.
      {"http://0x7f.0.0.1/", Adres{"127.0.0.1", "/"}},
      {"0177.0.0.1", Adres{"127.0.0.1", "/"}},
      {"127.1", Adres{"127.0.0.1", "/"}},
      {"010.0.0.1", Adres{"8.0.0.1", "/"}},
      {"10.0.258/x", Adres{"10.0.1.2", "/x"}},
      {"192.168.001.010", Adres{"192.168.1.8", "/"}},
      {"0300.0250.0.1", Adres{"192.168.0.1", "/"}},
      {"http://10.1:8080/", Adres{"10.0.0.1", "/"}},
      {"http://2130706433/", Adres{"127.0.0.1", "/"}},
      {"http://4294967295/", Adres{"255.255.255.255", "/"}},
      {"https://１２７．０．０．１/", Adres{"127.0.0.1", "/"}},
      {"http://0X7F.0x.0.1./", Adres{"127.0.0.1", "/"}},
      {"http://1.2.3.256/", std::nullopt},
      {"http://4294967296/", std::nullopt},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://1..2.3/", std::nullopt},
      {"http://256.1.1.1/", std::nullopt},
      {"http://0x100000000/", std::nullopt},
      {"http://099.1.1.1/", std::nullopt},
      {"https://example.123/", std::nullopt},
      {"https://example.0x/", std::nullopt},
      {"https://www.1.2.3.4/", std::nullopt},
      {"https://example.0xg/", Adres{"example.0xg", "/"}},
      {"https://1.2.example/", Adres{"1.2.example", "/"}},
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
      // An IPv4-mapped IPv6 host reaches the IPv4 computer: it is that address. Other IPv6 hosts
      // are no site.
      {"http://[::ffff:192.168.0.1]/", Adres{"192.168.0.1", "/"}},
      {"http://[::FFFF:C0A8:1]:8080/x?y", Adres{"192.168.0.1", "/x"}},
      {"https://a:b@[0:0:0:0:0:ffff:10.0.0.1]/", Adres{"10.0.0.1", "/"}},
      {"[::ffff:7f00:1]/pad", Adres{"127.0.0.1", "/pad"}},
      {"view-source:[::ffff:7f00:1]:8080", Adres{"127.0.0.1", "/"}},
      {"http://[::ffff:0.0.0.0]/", Adres{"0.0.0.0", "/"}},
      {"http://[::1]/", std::nullopt},
      {"http://[2001:db8::ffff:c0a8:1]/", std::nullopt},
      {"http://[::ffff:0:c0a8:1]/", std::nullopt},
      {"http://[::ffff:01.2.3.4]:/", Adres{"1.2.3.4", "/"}},
      {"http://[::ffff:0300.0250.0.0x1]/", Adres{"192.168.0.1", "/"}},
      {"http://[::ｆｆｆｆ:c0a8:1]/", Adres{"192.168.0.1", "/"}},
      {"http://[::ffff:08.2.3.4]/", std::nullopt},
      {"http://[::ffff:1.2.3]/", std::nullopt},
      {"http://[::ffff:1.2.3.4.]/", std::nullopt},
      {"http://[::ffff:1.2.3.256]/", std::nullopt},
      {"http://[::ffff:1.2.3.4.5]/", std::nullopt},
      {"http://[::ffff:c0a8:1%25eth0]/", std::nullopt},
      {"http://[::ffff::c0a8:1]/", std::nullopt},
      {"http://[0:0:0:0:0:ffff:c0a8:1:2]/", std::nullopt},
      {"http://[:ffff:c0a8:1]/", std::nullopt},
      {"http://[::ffff:c0a8:1:]/", std::nullopt},
      {"http://[::ffff:c0a8:1/", std::nullopt},
      {"http://[::ffff:c0a8:1]x/", std::nullopt},
      {"mailto:jan@[::ffff:c0a8:1]", std::nullopt},
      {"http://[" + std::string(2'000, ':') + "]/", std::nullopt},
      // A host in brackets is read through the widths and escapes of any host; the port is split
      // off at the last ':' after the last ASCII ']', as a browser does.
      {"http://\uFF3B::ffff:7f00:1\uFF3D:8999/", Adres{"127.0.0.1", "/"}},
      {"http://\uFE47::ffff:7f00:1\uFE48:80/", Adres{"127.0.0.1", "/"}},
      {"http://[%3A%3Affff:7f00:1]:8999/", Adres{"127.0.0.1", "/"}},
      {"http://[::ffff:7f00:%31]/", Adres{"127.0.0.1", "/"}},
      {"http://[::ffff:7f00:1%5D/x", Adres{"127.0.0.1", "/x"}},
      {"http://[::ffff:7f00:1]\u200b:8999/", Adres{"127.0.0.1", "/"}},
      {"http://\u200b[::ffff:7f00:1]/", Adres{"127.0.0.1", "/"}},
      {"http://[::ffff:7f00:1]\u00ad:8999/", Adres{"127.0.0.1", "/"}},
      {"\uFF3B::ffff:7f00:1\uFF3D:8999/pad", Adres{"127.0.0.1", "/pad"}},
      {"http://\uFF3B::ffff:7f00:1\uFF3D/", std::nullopt},  // its last ':' makes "1］" the port
      {"http://\uFF3B::1\uFF3D/", std::nullopt},
      {"http://%5B::ffff:7f00:1%5D/", std::nullopt},
      {"http://[::ffff:7f00:1]\u3002/", std::nullopt},
      {"http://[::ffff:7f00:1]%00:80/", std::nullopt},
      {"http://[::ffff:7f00:1]:8\u200b/", std::nullopt},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(ontleed_adres(g.invoer), g.verwacht) << g.invoer;
  }
  // Nothing before "://": parsed without a scheme, and the authority then holds a bare ':'.
  EXPECT_FALSE(ontleed_adres("://example.com"));
  // A host far longer than any a browser loads is judged in lower case as it stands, unmapped.
  const std::string lang = std::string(2'000, 'A') + ".Example.org";
  EXPECT_EQ(ontleed_adres("https://" + lang + "/"), (Adres{ascii_klein(lang), "/"}));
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
      // Every leading "www." goes: the rule is what its answer says, and typed again the same.
      {"www.www.example.org", "example.org"},
      {"https://www.www.www.example.org/a/", "example.org/a"},
      {"www.com", "www.com"},
      // A name of ASCII alone is loaded as it stands, an "xn--" label the mapping refuses too.
      {"xn--zz.de", "xn--zz.de"},
      {"XN--ZZ.example.org", "xn--zz.example.org"},
      {"exa_mple.org", "exa_mple.org"},
      {"exa＿mple.org", "exa_mple.org"},
      // A character our tables do not know yet: a browser with newer ones may load the name.
      {"\U00040000.example.org", "xn--g57s.example.org"},
      {"xn--g57s.example.org", "xn--g57s.example.org"},
      // A rule whose name no browser loads, or that names no site anyone means, is refused.
      {"a\u200db.com", std::nullopt},
      {"xn--zz.bücher.de", std::nullopt},
      {"\U000E0001.example.org", std::nullopt},  // known, and no part of a name
      {"a\uFFFFb.example.org", std::nullopt},     // never a character
      {"\U00040000\u200d.example.org", std::nullopt},
      // A refused label is mapped and composed as a browser with newer tables maps it.
      {"\U0001FAE9Ａ.example.org", "xn--a-cx5s.example.org"},
      {"\U0001FAE9e\u0301.ws", "xn--9ca5810x.ws"},
      {"\U0001FAE9\u00ADE\u0301.ws", "xn--9ca5810x.ws"},
      {"fa\u1E9E.de", "fa\u00DF.de"},
      {"\uA7CB.example.org", "\u0264.example.org"},
      {"\u1C89.example.org", "xn--d4f.example.org"},
      {"ex\xC3" "ample.org", std::nullopt},
      {"*.example.org", std::nullopt},
      {"a!b.example.org", std::nullopt},
      // An IPv4 rule in the dotted decimals the browser shows.
      {"0x7f.0.0.1", "127.0.0.1"},
      {"http://127.1/pad/", "127.0.0.1/pad"},
      {"010.0.0.1", "8.0.0.1"},
      {"10.0.258", "10.0.1.2"},
      {"192.168.001.010", "192.168.1.8"},
      {"0300.0250.0.1", "192.168.0.1"},
      {"10.1", "10.0.0.1"},
      {"１０.１", "10.0.0.1"},
      {"1.2.3.256", std::nullopt},
      {"example.123", std::nullopt},
      {"example.0x1", std::nullopt},
      // A long name is refused before it is mapped.
      {std::string(996, 'a') + ".com", std::string(996, 'a') + ".com"},
      {std::string(997, 'a') + ".com", std::nullopt},
      {std::string(990, 'a') + "．ｃｏｍ", std::string(990, 'a') + ".com"},  // characters count, not bytes
      {std::string(3'000, 'a') + ".com/pad", std::nullopt},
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

// What the program answers for a rule is what the user may type next: typed again, it is accepted
// and gives itself.
TEST(Adres, EenAntwoordIsDezelfdeRegel) {
  struct Geval {
    std::string invoer;
    std::optional<std::string> antwoord;
  };
  const Geval gevallen[] = {
      {"\U0001FAE9.bücher.de", "xn--b39h.bücher.de"},
      {"\U0001FAE9Ａ.bücher.de/Pad", "xn--a-cx5s.bücher.de/Pad"},
      {"xn--b39h.bücher.de", "xn--b39h.bücher.de"},
      {"sub.XN--B39H.bücher.de", "sub.xn--b39h.bücher.de"},
      {"xn--zz.bücher.de", std::nullopt},  // no browser decodes it, so none loads it in a name beside Unicode
      {"xn--b39h-.bücher.de", std::nullopt},
      {"example.0x..", std::nullopt},      // without its dots it would be an IPv4 address that is none
      {"www.example.0x..", std::nullopt},
      {"1.2.3.4..", "1.2.3.4"},
      {"http://[::ffff:c0a8:1]/a/", "192.168.0.1/a"},
      {"http://\uFF3B::ffff:7f00:1\uFF3D:8999/", "127.0.0.1"},
      {"[%3A%3Affff:7f00:1]", "127.0.0.1"},
      // A name of ASCII alone that the mapping refuses is answered as it stands: with its other
      // labels decoded it would be a name no browser loads.
      {"xn--zz.xn--bcher-kva.de", "xn--zz.xn--bcher-kva.de"},
      {"XN--ZZ.xn--BCHER-kva.de", "xn--zz.xn--bcher-kva.de"},
      {"xn--.xn--p1ai", "xn--.xn--p1ai"},
      {"\U0001FAE9\u1E9E.example.org", "xn--zca5020x.example.org"},
      {"a.nl/%4%31", "a.nl/%4%31"},  // not "%41", which would read as "A"
      {"a.nl/%%34%31", "a.nl/%%341"},
      {"a.nl/%4%3", "a.nl/%4%3"},
      {"a.nl/%41%42", "a.nl/AB"},
  };
  for (const auto& g : gevallen) {
    const auto antwoord = normaliseer_site(g.invoer);
    EXPECT_EQ(antwoord, g.antwoord) << g.invoer;
    if (antwoord) {
      EXPECT_EQ(normaliseer_site(*antwoord), antwoord) << g.invoer;
    }
  }
  // A name that the mapping makes longer than a browser loads: "㎒" is "mhz".
  std::string getypt;
  std::string gemapt;
  for (int i = 0; i < 300; ++i) {
    getypt += "\u3392";
    gemapt += "mhz";
  }
  EXPECT_EQ(normaliseer_site(getypt + ".nl"), gemapt + ".nl");
  EXPECT_FALSE(normaliseer_site(getypt + getypt + ".nl"));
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
      {"fa\u1E9E.de", "https://xn--fa-hia.de/", true},  // and so its capital since Unicode 15.1
      {"fa\u1E9E.de", "https://fass.de/", false},
      {"\U0001FAE9\u1E9E.example.org", "https://xn--zca5020x.example.org/", true},
      {"\uA7CB.example.org", "https://xn--3na.example.org/", true},
      {"\u1C89.example.org", "https://\u1C8A.example.org/", true},
      {"xn--zz.xn--bcher-kva.de", "https://xn--zz.b\u00FCcher.de/", true},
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
      // A label the mapping refuses does not open the site it belongs to.
      {"example.org", "https://xn--zz.example.org/", true},
      {"example.org", "https://xn--b39h.example.org/", true},
      {"example.org", "https://\U0001FAE9.example.org/", true},
      {"example.org", "https://xn--dh0d.example.org/x", true},
      {"example.org", "https://xn--zz.example.org.evil.net/", false},
      {"xn--zz.example.org", "https://XN--ZZ.example.org/", true},
      {"\U0001FAE9.example.org", "https://xn--b39h.example.org/", true},  // one label, in any form
      {"xn--b39h.example.org", "https://\U0001FAE9.example.org/", true},
      {"\U00040000.example.org", "https://xn--g57s.example.org/", true},
      {"\U0001FAE9Ａ.example.org", "https://xn--a-cx5s.example.org/", true},
      {"\U0001FAE9Ａ.example.org", "https://\U0001FAE9a.example.org/", true},
      {"\U0001FAE9e\u0301.ws", "https://xn--9ca5810x.ws/", true},
      {"xn--9ca5810x.ws", "https://\U0001FAE9E\u0301.ws/", true},
      // An IPv4 rule, in any of its spellings, holds the IPv6 form of its address.
      {"192.168.0.1", "http://[::ffff:192.168.0.1]/", true},
      {"0300.0250.0.1", "http://[::ffff:c0a8:1]/", true},
      {"3232235521", "http://[::ffff:c0a8:1]/x", true},
      {"10.1", "http://[::ffff:10.0.0.1]/", true},
      {"10.1", "http://[::ffff:10.0.0.2]/", false},
      {"xn--zz.example.org", "https://example.org/", false},
      {"127.0.0.1", "http://\uFF3B::ffff:7f00:1\uFF3D:8999/", true},
      {"127.0.0.1", "http://[%3A%3Affff:7f00:1]:8999/", true},
      // An IPv4 rule holds the address the browser makes of it, however either was written.
      {"127.0.0.1", "http://0x7f.0.0.1/", true},
      {"0x7f.0.0.1", "http://127.0.0.1/", true},  // as an earlier version stored it
      {"127.1", "http://2130706433/", true},
      {"10.1", "http://10.0.0.1/", true},
      {"192.168.001.010", "http://192.168.1.8/x", true},
      {"0300.0250.0.1", "http://192.168.0.1/", true},
      {"127.0.0.1", "http://127.0.0.10/", false},
      {"0.0.1", "http://10.0.0.1/", false},
      // A rule an earlier version stored with a "www." left: every leading one goes.
      {"www.example.org", "https://example.org/", true},
      {"www.example.org", "https://shop.example.org/", true},
  };
  for (const auto& g : gevallen) {
    const auto adres = ontleed_adres(g.adres);
    ASSERT_TRUE(adres) << g.adres;
    EXPECT_EQ(site_past(g.regel, *adres), g.past) << g.regel << " ~ " << g.adres;
  }
}

}  // namespace
}  // namespace torvel
