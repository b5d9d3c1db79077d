#include "kern/siteregister.h"

#include <functional>
#include <map>
#include <unordered_set>

#include <gtest/gtest.h>

#include "kern/adres.h"

namespace torvel {
namespace {

using Sites = std::vector<std::string>;

Sites vormen_van(const Sites& sites) {
  Sites uit;
  for (const std::string& site : sites) uit.push_back(bereid_regel(site).vorm());
  return uit;
}

// What a page does with a change: remove every entry equal to one of weg, append erbij.
Sites pas_toe(Sites lijst, const SiteVerschil& v) {
  const std::unordered_set<std::string> weg(v.weg.begin(), v.weg.end());
  std::erase_if(lijst, [&](const std::string& s) { return weg.contains(s); });
  lijst.insert(lijst.end(), v.erbij.begin(), v.erbij.end());
  return lijst;
}

// One step on the list: through the register, and the same on a copy with the full
// recomputation of kern/bureaublad.h (or a list laid over it, as a file or another device does).
struct Stap {
  enum class Soort { erbij, weg, vervang } soort;
  Sites regels;
};

struct Reeks {
  const char* naam;
  Sites begin;
  std::vector<Stap> stappen;
};

using S = Stap::Soort;

// After every step: the list, the answers and the forms are those of the full recomputation, and
// every earlier version's change (where the register can tell it) turns that version's list into
// the current one, with the forms of what it appends.
void speel(const Reeks& r, std::size_t grens = SiteRegister::kStandaardGrens) {
  SiteRegister reg(grens);
  Bureaublad hier{r.begin, {}, {}};
  Bureaublad volledig{r.begin, {}, {}};
  reg.volg(hier.sites);
  std::map<std::uint64_t, Sites> versies{{reg.versie(), hier.sites}};
  for (std::size_t i = 0; i < r.stappen.size(); ++i) {
    const Stap& stap = r.stappen[i];
    const std::string waar = std::string(r.naam) + ", stap " + std::to_string(i + 1);
    const std::uint64_t voor = reg.versie();
    switch (stap.soort) {
      case S::erbij:
        EXPECT_EQ(reg.voeg_toe(hier, stap.regels), voeg_sites_toe(volledig, stap.regels)) << waar;
        break;
      case S::weg:
        EXPECT_EQ(reg.haal_weg(hier, stap.regels), haal_sites_weg(volledig, stap.regels)) << waar;
        break;
      case S::vervang:
        hier.sites = stap.regels;
        volledig.sites = stap.regels;
        reg.volg(hier.sites);
        break;
    }
    ASSERT_EQ(hier.sites, volledig.sites) << waar;
    EXPECT_EQ(reg.vormen(), vormen_van(volledig.sites)) << waar;
    // The version moves exactly when the list changed.
    EXPECT_EQ(reg.versie() != voor, versies.rbegin()->second != hier.sites) << waar;
    versies[reg.versie()] = hier.sites;
    for (const auto& [versie, lijst] : versies) {
      const auto verschil = reg.verschil_sinds(versie);
      if (!verschil) continue;
      EXPECT_EQ(pas_toe(lijst, *verschil), hier.sites) << waar << ", sinds versie " << versie;
      EXPECT_EQ(verschil->erbijVormen, vormen_van(verschil->erbij)) << waar << ", sinds versie " << versie;
    }
    const auto nu = reg.verschil_sinds(reg.versie());
    ASSERT_TRUE(nu) << waar;
    EXPECT_EQ(*nu, SiteVerschil{}) << waar;
  }
}

TEST(SiteRegister, GeeftWatDeVolledigeBerekeningGeeft) {
  const Reeks reeksen[] = {
      {"adds and repeats",
       {},
       {{S::erbij, {"a.nl", "b.nl", "a.nl"}}, {S::erbij, {"b.nl", "c.nl"}}, {S::erbij, {"c.nl"}}}},
      {"another spelling stands for its site",
       {"mÜnchen.de", "nu.nl", "xn--mnchen-3ya.de", "münchen.de/x"},
       {{S::erbij, {"münchen.de", "nu.nl/pad"}},
        {S::weg, {"xn--mnchen-3ya.de"}},
        {S::erbij, {"münchen.de"}},
        {S::weg, {"MÜNCHEN.de"}},
        {S::weg, {"münchen.de"}}}},
      {"a path in any case, and removal of what is not there",
       {"YouTube.com/Shorts", "ｅｉｇｅｎ.nl", "eigen.nl", "EIGEN.nl", "www.eigen.nl"},
       {{S::weg, {"youtube.com/shorts"}},
        {S::erbij, {"youtube.com/shorts", "youtube.com"}},
        {S::weg, {"YouTube.com/Shorts", "eigen.nl"}},
        {S::erbij, {"eigen.nl", "YouTube.com/Shorts"}}}},
      {"a site removed and added again goes to the end",
       {"a.nl", "b.nl", "c.nl"},
       {{S::weg, {"a.nl"}}, {S::erbij, {"a.nl"}}, {S::weg, {"a.nl", "c.nl"}}, {S::erbij, {"c.nl", "a.nl"}}}},
      {"byte-equal repeats from an older version",
       {"a.nl", "a.nl", "b.nl", "A.nl"},
       {{S::erbij, {"a.nl"}}, {S::weg, {"A.nl"}}, {S::erbij, {"a.nl", "b.nl"}}}},
      {"lists laid over by another device",
       {"a.nl", "b.nl"},
       {{S::vervang, {"a.nl", "b.nl", "c.nl"}},  // appended
        {S::vervang, {"b.nl", "c.nl"}},          // removed
        {S::vervang, {"c.nl", "b.nl"}},          // reordered
        {S::vervang, {"c.nl", "b.nl", "www.b.nl", "d.nl"}},
        {S::erbij, {"B.nl", "e.nl"}},
        {S::vervang, {"www.b.nl", "d.nl", "e.nl", "b.nl"}},  // the holder of b.nl's form went
        {S::erbij, {"b.nl"}},
        {S::weg, {"b.nl"}},
        {S::vervang, {}},
        {S::erbij, {"x.nl"}}}},
      {"a list with a repeat kept and removed cannot be told as a change",
       {"a.nl", "b.nl", "a.nl"},
       {{S::vervang, {"b.nl", "a.nl"}}, {S::erbij, {"c.nl"}}}},
  };
  for (const Reeks& r : reeksen) speel(r);
}

// The record keeps what its bound allows: older versions get the list whole, newer ones a change
// that still gives the list.
TEST(SiteRegister, HetVerslagBlijftBinnenZijnGrens) {
  const Reeks r{"bounded",
                {"a.nl"},
                {{S::erbij, {"b.nl", "c.nl"}},
                 {S::erbij, {"d.nl"}},
                 {S::weg, {"a.nl"}},
                 {S::erbij, {"e.nl", "f.nl", "g.nl", "h.nl"}},  // past the bound by itself
                 {S::erbij, {"i.nl"}},
                 {S::weg, {"b.nl"}}}};
  speel(r, 3);

  SiteRegister reg(3);
  Bureaublad b{{"a.nl"}, {}, {}};
  reg.volg(b.sites);
  const std::uint64_t begin = reg.versie();
  reg.voeg_toe(b, {"b.nl", "c.nl"});
  const std::uint64_t twee = reg.versie();
  reg.voeg_toe(b, {"d.nl"});
  EXPECT_TRUE(reg.verschil_sinds(begin));
  reg.voeg_toe(b, {"e.nl"});
  EXPECT_FALSE(reg.verschil_sinds(begin));
  EXPECT_TRUE(reg.verschil_sinds(twee));
  reg.voeg_toe(b, {"f.nl", "g.nl", "h.nl", "i.nl"});
  EXPECT_FALSE(reg.verschil_sinds(twee));
  EXPECT_FALSE(reg.verschil_sinds(reg.versie() + 1));
  EXPECT_TRUE(reg.verschil_sinds(reg.versie()));
}

// A list laid over that is no removal and append (a repeated text both kept and removed) is taken
// whole, and keeps no record from before; a reordered one is told as removals and appends.
TEST(SiteRegister, EenGeheelGenomenLijstVergeetHetVerslag) {
  SiteRegister reg;
  Bureaublad b{{"a.nl", "b.nl", "a.nl"}, {}, {}};
  reg.volg(b.sites);
  const std::uint64_t begin = reg.versie();
  reg.voeg_toe(b, {"c.nl"});
  ASSERT_TRUE(reg.verschil_sinds(begin));
  b.sites = {"b.nl", "a.nl", "c.nl"};
  reg.volg(b.sites);
  EXPECT_FALSE(reg.verschil_sinds(begin));
  EXPECT_EQ(reg.vormen(), vormen_van(b.sites));

  const std::uint64_t voor = reg.versie();
  b.sites = {"c.nl", "b.nl", "a.nl"};
  reg.volg(b.sites);
  EXPECT_EQ(reg.verschil_sinds(voor), (SiteVerschil{{"b.nl", "a.nl"}, {"b.nl", "a.nl"}, {"b.nl", "a.nl"}}));
}

}  // namespace
}  // namespace torvel
