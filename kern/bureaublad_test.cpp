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
                               "xn--bcher-kva.de/Bücher//"}),
            (Sites{"reddit.com", "x.com", "x.com", "bücher.de", "xn--bcher-kva.de/Bücher"}));

  EXPECT_TRUE(voeg_sites_toe(b, {"reddit.com", "x.com", "x.com", "amazon.nl"}));
  EXPECT_EQ(b.sites, (Sites{"youtube.com", "nu.nl", "reddit.com", "x.com", "amazon.nl"}));
  EXPECT_FALSE(voeg_sites_toe(b, {"nu.nl"}));

  EXPECT_FALSE(haal_sites_weg(b, {"YouTube.com", "www.nu.nl", "reddit.com/", "elders.nl"}));
  EXPECT_FALSE(haal_sites_weg(b, {}));
  EXPECT_TRUE(haal_sites_weg(b, {"nu.nl", "x.com", "x.com"}));
  EXPECT_EQ(b.sites, (Sites{"youtube.com", "reddit.com", "amazon.nl"}));
  EXPECT_EQ(b.appsMacos, (Apps{{"com.x", "X"}}));
}

}  // namespace
}  // namespace torvel
