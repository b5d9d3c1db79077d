#include "kern/bureaublad.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using Apps = std::vector<AppRef>;
using Sites = std::vector<std::string>;

TEST(Bureaublad, AppsVergelijkenMetAsciiCaseFolding) {
  const Apps begin = {{"Discord.exe", "Discord"}, {"spel.exe", "Spel"}, {"DISCORD.EXE", "Discord 2"}, {"é.exe", "E"}};
  struct Geval {
    const char* naam;
    bool erbij;  // else weg
    std::string id;
    Apps verwacht;
  };
  const Geval gevallen[] = {
      {"erbij, bekend in andere letters", true, "discord.exe", begin},
      {"erbij, nieuw", true, "steam.exe", [&] {
         Apps a = begin;
         a.push_back({"steam.exe", "Nieuw"});
         return a;
       }()},
      {"erbij, leeg id", true, "", [&] {
         Apps a = begin;
         a.push_back({"", "Nieuw"});
         return a;
       }()},
      {"weg, alle schrijfwijzen tegelijk", false, "DiScOrD.ExE", {{"spel.exe", "Spel"}, {"é.exe", "E"}}},
      {"weg, alleen niet-ASCII anders", false, "É.exe", begin},
      {"weg, onbekend", false, "niets.exe", begin},
  };
  for (const auto& g : gevallen) {
    Bureaublad b;
    b.appsWindows = begin;
    const bool veranderd = g.erbij ? voeg_app_toe(b, g.id, "Nieuw") : haal_app_weg(b, g.id);
    EXPECT_EQ(b.appsWindows, g.verwacht) << g.naam;
    EXPECT_EQ(veranderd, b.appsWindows != begin) << g.naam;
  }
}

TEST(Bureaublad, SitesErbijEnWeg) {
  Bureaublad b;
  b.sites = {"youtube.com", "nu.nl", "reddit.com"};
  b.appsMacos = {{"com.x", "X"}};
  EXPECT_EQ(normaliseer_sites({" https://www.Reddit.com/ ", "geen site", "", "x.com", "x.com/", "http:/a", "bücher.de",
                               "xn--bcher-kva.de/Bücher//", "ｙｏｕｔｕｂｅ.com", "example.org。"}),
            (Sites{"reddit.com", "x.com", "x.com", "bücher.de", "bücher.de/Bücher", "youtube.com", "example.org"}));

  EXPECT_EQ(voeg_sites_toe(b, {"reddit.com", "x.com", "x.com", "amazon.nl"}),
            (Sites{"reddit.com", "x.com", "x.com", "amazon.nl"}));
  EXPECT_EQ(b.sites, (Sites{"youtube.com", "nu.nl", "reddit.com", "x.com", "amazon.nl"}));
  EXPECT_EQ(voeg_sites_toe(b, {"nu.nl"}), (Sites{"nu.nl"}));
  EXPECT_EQ(b.sites, (Sites{"youtube.com", "nu.nl", "reddit.com", "x.com", "amazon.nl"}));

  EXPECT_FALSE(haal_sites_weg(b, {"YouTube.com", "www.nu.nl", "reddit.com/", "elders.nl"}));
  EXPECT_FALSE(haal_sites_weg(b, {}));
  EXPECT_TRUE(haal_sites_weg(b, {"nu.nl", "x.com", "x.com"}));
  EXPECT_EQ(b.sites, (Sites{"youtube.com", "reddit.com", "amazon.nl"}));
  EXPECT_EQ(b.appsMacos, (Apps{{"com.x", "X"}}));
}

// A list written by an earlier version, or by another device of the group, may hold one site in
// several spellings. Each keeps locking; adding the site again adds nothing and answers the entry
// that holds it; removing one spelling removes the site.
TEST(Bureaublad, EenSiteInMeerSpellingen) {
  const Sites oud{"mÜnchen.de", "nu.nl", "xn--mnchen-3ya.de", "münchen.de/x", "münchen.de", "ｙｏｕｔｕｂｅ.com",
                  "a\u200db.com"};
  Bureaublad b;
  b.sites = oud;
  EXPECT_EQ(voeg_sites_toe(b, {"münchen.de", "youtube.com", "münchen.de/x", "bücher.de"}),
            (Sites{"mÜnchen.de", "ｙｏｕｔｕｂｅ.com", "münchen.de/x", "bücher.de"}));
  EXPECT_EQ(b.sites.size(), oud.size() + 1);

  EXPECT_FALSE(haal_sites_weg(b, {"MÜNCHEN.de", "youtube.com"}));  // not on the list as written
  EXPECT_TRUE(haal_sites_weg(b, {"xn--mnchen-3ya.de", "ｙｏｕｔｕｂｅ.com", "a\u200db.com"}));
  EXPECT_EQ(b.sites, (Sites{"nu.nl", "münchen.de/x", "bücher.de"}));
}

// The lock holds a path in any case, so the cases of one path are one site: adding it again
// answers the stored spelling, and removing that spelling leaves no case of it locking.
TEST(Bureaublad, EenPadInElkeCase) {
  Bureaublad b;
  b.sites = {"YouTube.com/Shorts", "youtube.com"};
  EXPECT_EQ(voeg_sites_toe(b, {"youtube.com/shorts", "youtube.com/SHORTS/x"}),
            (Sites{"YouTube.com/Shorts", "youtube.com/SHORTS/x"}));
  EXPECT_EQ(b.sites, (Sites{"YouTube.com/Shorts", "youtube.com", "youtube.com/SHORTS/x"}));
  b.sites.push_back("youtube.com/shorts");
  EXPECT_TRUE(haal_sites_weg(b, {"YouTube.com/Shorts"}));
  EXPECT_EQ(b.sites, (Sites{"youtube.com", "youtube.com/SHORTS/x"}));
}

}  // namespace
}  // namespace torvel
