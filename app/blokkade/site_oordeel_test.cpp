#include "app/blokkade/site_oordeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace torvel {
namespace {

constexpr std::uint16_t kPoort = 47123;

struct Geval {
  const char* adres;
  bool vangnet;
  bool dicht;
  SiteUitslag verwacht;
};

SiteOordeel slot(std::string naam, std::string terug) { return {std::move(naam), std::move(terug), false}; }
SiteOordeel net(std::string host) { return {std::move(host), std::nullopt, true}; }

TEST(SiteOordeel, Tabel) {
  // From "ｗｗｗ.example.org" on as an earlier version stored them: not yet mapped and tidied.
  const std::vector<std::string> regels{"youtube.com/shorts", "x.com",          "twitter.com",
                                       "voorbeeld.nl",       "youtube.com",    "xn--mnchen-3ya.de",
                                       "bücher.de",          "ｗｗｗ.example.org", "example.net。",
                                       "0300.0250.0.1",      "www.nu.nl"};
  const std::vector<SiteRegel> sites = bereid_regels(regels);
  const Geval gevallen[] = {
      // The lock page itself, in every spelling the browser may show.
      {"127.0.0.1:47123", true, true, GeenOordeel::eigenPagina},
      {"http://127.0.0.1:47123/slot?x=1", true, true, GeenOordeel::eigenPagina},
      {"localhost:47123/", true, true, GeenOordeel::eigenPagina},
      {"http://localhost:47123", true, true, GeenOordeel::eigenPagina},
      // Another port, a longer port and "https://" are judged like any address.
      {"127.0.0.1:47124/", true, true, GeenOordeel::niets},
      {"127.0.0.1:471234", true, true, GeenOordeel::niets},
      {"https://localhost:47123/", true, true, GeenOordeel::geenSite},
      {"about:blank", true, true, GeenOordeel::geenSite},
      // The safety net: a listed domain and its subdomains, keywords anywhere, exceptions blanked.
      {"https://www.pornhub.com/view", true, false, net("pornhub.com")},
      {"nl.xhamster.com", true, false, net("nl.xhamster.com")},
      {"myhentaiblog.net", true, false, net("myhentaiblog.net")},
      {"milford.com", true, false, GeenOordeel::niets},
      {"pornic-tourisme.fr", true, false, GeenOordeel::niets},
      {"milfordporn.com", true, false, net("milfordporn.com")},
      // Labels: "sex" only whole, top-level labels only last.
      {"essex.ac.uk", true, false, GeenOordeel::niets},
      {"sex.example.com", true, false, net("sex.example.com")},
      {"shop.adult", true, false, net("shop.adult")},
      {"adult.example.com", true, false, GeenOordeel::niets},
      {"a.xxx.nl", true, false, net("a.xxx.nl")},
      {"seks.nl", true, false, net("seks.nl")},
      // The keywords read the name the browser loads: full-width letters, a soft hyphen.
      {"https://freeｐｏｒｎ.net/", true, false, net("freeporn.net")},
      {"https://freep\u00adorn.net/", true, false, net("freeporn.net")},
      {"https://ＸＸＸ．example．com/", true, false, net("xxx.example.com")},
      {"shop.ａｄｕｌｔ。", true, false, net("shop.adult")},
      {"https://milf\u00adord.com/", true, false, GeenOordeel::niets},
      // A label the mapping refuses leaves the rest of the name to be judged.
      {"https://xn--zz.pornhub.com/", true, false, net("xn--zz.pornhub.com")},
      {"https://xn--g57s.pornhub.com/", true, false, net("xn--g57s.pornhub.com")},
      {"https://xn--zz.freeporn.net/", true, false, net("xn--zz.freeporn.net")},
      {"https://\U00040000.freeporn.net/", true, false, net("xn--g57s.freeporn.net")},
      {"https://xn--zz.milford.com/", true, false, GeenOordeel::niets},
      // Every name a browser loads is judged, one with an underscore too.
      {"https://free_porn.example/", true, false, net("free_porn.example")},
      {"https://www.xxx/", true, false, net("www.xxx")},
      // A safety-net hit wins over a rule and has no return address; the net reads the host alone.
      {"pornhub.com", true, true, net("pornhub.com")},
      {"voorbeeld.nl/pornhub", true, true, slot("voorbeeld.nl", "https://voorbeeld.nl/pornhub")},
      {"voorbeeld.nl/porn", false, true, slot("voorbeeld.nl", "https://voorbeeld.nl/porn")},
      // Rules: the catalogue's name (the earlier row when two hold the rule), else the rule text.
      {"https://www.youtube.com/shorts/abc", false, true, slot("YouTube Shorts", "https://www.youtube.com/shorts/abc")},
      {"m.youtube.com/watch", false, true, slot("YouTube", "https://m.youtube.com/watch")},
      {"twitter.com", false, true, slot("X", "https://twitter.com")},
      {"HTTP://X.com/home", false, true, slot("X", "HTTP://X.com/home")},
      {"ftp.voorbeeld.nl", false, true, slot("voorbeeld.nl", "https://ftp.voorbeeld.nl")},
      {"nietvoorbeeld.nl", false, true, GeenOordeel::niets},
      // An international name: the rule in either form holds the address in either form.
      {"münchen.de/x", false, true, slot("xn--mnchen-3ya.de", "https://münchen.de/x")},
      {"https://www.MÜNCHEN.de/", false, true, slot("xn--mnchen-3ya.de", "https://www.MÜNCHEN.de/")},
      {"xn--bcher-kva.de", false, true, slot("bücher.de", "https://xn--bcher-kva.de")},
      {"shop.bücher.de", false, true, slot("bücher.de", "https://shop.bücher.de")},
      {"bucher.de", false, true, GeenOordeel::niets},
      // A full stop and a "www." of any width, in the address or in a stored rule, are the ASCII ones.
      {"https://voorbeeld.nl。/", false, true, slot("voorbeeld.nl", "https://voorbeeld.nl。/")},
      {"https://ｗｗｗ．voorbeeld．nl/a", false, true, slot("voorbeeld.nl", "https://ｗｗｗ．voorbeeld．nl/a")},
      {"https://example.org/", false, true, slot("ｗｗｗ.example.org", "https://example.org/")},
      {"https://www.example.org/", false, true, slot("ｗｗｗ.example.org", "https://www.example.org/")},
      {"example.net", false, true, slot("example.net。", "https://example.net")},
      {"example.org.evil.net", false, true, GeenOordeel::niets},
      {"https://ｙｏｕｔｕｂｅ.com/", false, true, slot("YouTube", "https://ｙｏｕｔｕｂｅ.com/")},
      // A label the mapping refuses does not open the site it belongs to.
      {"https://xn--zz.example.org/", false, true, slot("ｗｗｗ.example.org", "https://xn--zz.example.org/")},
      {"https://xn--b39h.example.org/", false, true, slot("ｗｗｗ.example.org", "https://xn--b39h.example.org/")},
      {"https://\U0001FAE9.example.org/", false, true, slot("ｗｗｗ.example.org", "https://\U0001FAE9.example.org/")},
      {"https://xn--dh0d.example.org/", false, true, slot("ｗｗｗ.example.org", "https://xn--dh0d.example.org/")},
      {"https://xn--zz.bücher.de/", false, true, slot("bücher.de", "https://xn--zz.bücher.de/")},
      {"https://xn--zz.example.org.evil.net/", false, true, GeenOordeel::niets},
      // An IPv4 rule holds the address the browser makes of it, however either was written.
      {"http://192.168.0.1/", false, true, slot("0300.0250.0.1", "http://192.168.0.1/")},
      {"http://3232235521/x", false, true, slot("0300.0250.0.1", "http://3232235521/x")},
      {"http://192.168.0.10/", false, true, GeenOordeel::niets},
      // A rule stored with a "www." left holds its site, and keeps the catalogue's name.
      {"https://nu.nl/artikel", false, true, slot("NU.nl", "https://nu.nl/artikel")},
      // A source view is judged as its page, and sends the user back to the page.
      {"view-source:https://www.youtube.com/watch", false, true, slot("YouTube", "https://www.youtube.com/watch")},
      {"view-source:voorbeeld.nl/a", false, true, slot("voorbeeld.nl", "https://voorbeeld.nl/a")},
      {"view-source:https://www.pornhub.com/", true, false, net("pornhub.com")},
      // User information is passed over: the host after it counts, not the one in it.
      {"https://a:b@voorbeeld.nl/", false, true, slot("voorbeeld.nl", "https://a:b@voorbeeld.nl/")},
      {"a:b@voorbeeld.nl/", false, true, slot("voorbeeld.nl", "https://a:b@voorbeeld.nl/")},
      {"x.com@voorbeeld.nl", false, true, slot("voorbeeld.nl", "https://x.com@voorbeeld.nl")},
      {"x.com@nietvoorbeeld.nl", false, true, GeenOordeel::niets},
      {"a:b@pornhub.com", true, false, net("pornhub.com")},
      // A "://" later in the address is no scheme: the return address still gets one.
      {"voorbeeld.nl/?next=https://elders.example/x", false, true,
       slot("voorbeeld.nl", "https://voorbeeld.nl/?next=https://elders.example/x")},
      // The lock open: rules hold nothing; with the safety net off nothing at all.
      {"youtube.com", false, false, GeenOordeel::niets},
      {"youtube.com", true, false, GeenOordeel::niets},
      {"pornhub.com", false, false, GeenOordeel::niets},
      {"xxx.xxx", false, true, GeenOordeel::niets},
  };
  for (const Geval& g : gevallen) {
    EXPECT_EQ(site_oordeel(g.adres, kPoort, g.vangnet, g.dicht, sites), g.verwacht)
        << g.adres << " vangnet " << g.vangnet << " dicht " << g.dicht;
  }
  // Characters that our Unicode tables do not know yet and newer ones do: the safety net holds
  // them whichever tables the program runs with (the name shown then differs).
  for (const char* adres : {"https://xn--b39h.pornhub.com/", "https://\U0001FAE9.pornhub.com/",
                            "https://xn--dh0d.freeporn.net/", "https://\U00010D70.freeporn.net/"}) {
    const auto uitslag = site_oordeel(adres, kPoort, true, false, sites);
    ASSERT_TRUE(std::holds_alternative<SiteOordeel>(uitslag)) << adres;
    EXPECT_TRUE(std::get<SiteOordeel>(uitslag).vangnet) << adres;
  }
}

TEST(SiteOordeel, VangnetLijstIsKaalEnUniek) {
  const auto domeinen = vangnet_domeinen();
  EXPECT_EQ(domeinen.size(), 94u);
  std::vector<std::string_view> gesorteerd(domeinen.begin(), domeinen.end());
  std::sort(gesorteerd.begin(), gesorteerd.end());
  EXPECT_EQ(std::adjacent_find(gesorteerd.begin(), gesorteerd.end()), gesorteerd.end());
  for (std::string_view d : domeinen) {
    const auto adres = ontleed_adres(d);
    ASSERT_TRUE(adres) << d;
    EXPECT_EQ(adres->host, d);
    EXPECT_EQ(adres->pad, "/") << d;
  }
}

}  // namespace
}  // namespace torvel
