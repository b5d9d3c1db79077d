#include "kern/zone.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::utc;

std::int64_t offset(const Zone& zone, Tijd t) { return zone.offset_seconden(t); }

std::vector<unsigned char> lees(const std::string& pad) {
  std::ifstream in(pad, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Zone, DeRegelsLopenDoorNaDeLaatsteOvergangInHetBestand) {
  // The zone files list transitions up to 2037; their closing rule carries daylight time on.
  struct Geval {
    const char* zone;
    Tijd t;
    std::int64_t offset;
  };
  const Geval gevallen[] = {
      {"Europe/Amsterdam", utc(2026, 7, 15, 12), 7200},
      {"Europe/Amsterdam", utc(2038, 1, 15, 12), 3600},
      {"Europe/Amsterdam", utc(2038, 3, 28, 1) - 1000, 3600},
      {"Europe/Amsterdam", utc(2038, 3, 28, 1), 7200},
      {"Europe/Amsterdam", utc(2038, 7, 15, 12), 7200},
      {"Europe/Amsterdam", utc(2038, 10, 31, 1) - 1000, 7200},
      {"Europe/Amsterdam", utc(2038, 10, 31, 1), 3600},
      {"Europe/Amsterdam", utc(2100, 7, 1), 7200},
      // The south: daylight time runs over the new year, standard time in July.
      {"Pacific/Auckland", utc(2038, 7, 15, 12), 43200},
      {"Pacific/Auckland", utc(2038, 12, 25), 46800},
      {"Pacific/Auckland", utc(2039, 1, 1, 12), 46800},
      {"America/New_York", utc(2045, 7, 4, 16), -14400},
      {"America/New_York", utc(2045, 12, 1), -18000},
      // No daylight time at all.
      {"Asia/Tokyo", utc(2040, 7, 1), 32400},
      {"Asia/Kolkata", utc(2040, 1, 1), 19800},
      // Before the first transition: the zone's first standard time, local mean time here.
      {"Europe/Amsterdam", utc(1800, 1, 1), 1172},
  };
  for (const auto& g : gevallen) EXPECT_EQ(offset(test::zone(g.zone), g.t), g.offset) << g.zone << " " << g.t;
}

TEST(Zone, EenRegeltekstZoalsTzHemGeeft) {
  struct Geval {
    const char* tekst;
    Tijd t;
    std::int64_t offset;
  };
  const Geval gevallen[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2038, 7, 15), 7200},
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2038, 1, 15), 3600},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", utc(2038, 7, 15), 43200},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", utc(2038, 12, 31, 23), 46800},
      {"<+0330>-3:30", utc(2030, 5, 1), 12600},
      {"<-03>3", utc(2030, 5, 1), -10800},
      {"JST-9", utc(2030, 5, 1), 32400},
      {"UTC0", utc(2030, 5, 1), 0},
      // Daylight time without its changes follows the rules of the United States.
      {"EST5EDT", utc(2030, 7, 1), -14400},
      {"EST5EDT", utc(2030, 1, 1), -18000},
      // Day of the year counted without 29 February, and from 0 with it.
      {"XXX0YYY,J60/0,J61/0", utc(2028, 3, 1, 12), 3600},
      {"XXX0YYY,59/0,60/0", utc(2028, 2, 29, 12), 3600},
      {"XXX0YYY,59/0,60/0", utc(2028, 3, 1, 12), 0},
  };
  for (const auto& g : gevallen) {
    const auto zone = Zone::uit_regeltekst(g.tekst);
    ASSERT_TRUE(zone) << g.tekst;
    EXPECT_EQ(offset(*zone, g.t), g.offset) << g.tekst << " " << g.t;
  }

  // The rule text at the end of Amsterdam's file gives the file's own offsets in every hour.
  const auto tekst = Zone::uit_regeltekst("CET-1CEST,M3.5.0,M10.5.0/3");
  const Zone bestand = test::zone("Europe/Amsterdam");
  for (Tijd t = utc(2000, 1, 1); t < utc(2037, 12, 31); t += 3'600'000) {
    ASSERT_EQ(offset(*tekst, t), offset(bestand, t)) << t;
  }

  for (const char* fout : {"", "CE", "CET", "CET-1CEST,M3.5.0", "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.6.0,M10.5.0",
                           "CET-25", "CET-1x", "<CE>-1", "Europe/Nergens", "CET-1CEST,M3.5.0,M10.5.0/3 "}) {
    EXPECT_FALSE(Zone::uit_regeltekst(fout)) << fout;
  }
}

TEST(Zone, BestandenMetSchrikkelsecondenEnOudeEnKapotteBestanden) {
  // The "right/" files count leap seconds in their times, and the C library subtracts them: 27
  // since 2017.
  const auto rechts = Zone::genaamd("right/Europe/Amsterdam");
  ASSERT_TRUE(rechts);
  EXPECT_EQ(offset(*rechts, utc(2026, 7, 15)), 7200 - 27);
  EXPECT_EQ(offset(*rechts, utc(2038, 7, 15)), 7200 - 27);
  EXPECT_EQ(offset(*rechts, utc(1971, 1, 1)), 3600);

  // A file of the first version holds 32-bit times and no closing rule.
  auto bytes = lees(std::string(kZoneMap) + "/Europe/Amsterdam");
  ASSERT_GT(bytes.size(), 44u);
  bytes[4] = 0;
  const auto oud = Zone::uit_zonebestand(bytes, "oud");
  ASSERT_TRUE(oud);
  EXPECT_EQ(offset(*oud, utc(2026, 7, 15)), 7200);
  EXPECT_EQ(oud->naam(), "oud");

  // Cut short anywhere, or not a zone file at all: refused, never read past the end.
  const auto heel = lees(std::string(kZoneMap) + "/Europe/Amsterdam");
  for (std::size_t lengte : {std::size_t{0}, std::size_t{4}, std::size_t{43}, std::size_t{44}, std::size_t{100},
                             heel.size() / 2}) {
    EXPECT_FALSE(Zone::uit_zonebestand(std::span(heel).first(lengte), "kort")) << lengte;
  }
  std::vector<unsigned char> geen(heel.begin(), heel.end());
  geen[0] = 'X';
  EXPECT_FALSE(Zone::uit_zonebestand(geen, "geen"));
  EXPECT_FALSE(Zone::genaamd("Europe/Nergens"));
  EXPECT_FALSE(Zone::genaamd("Europe"));  // a folder
  EXPECT_FALSE(Zone::genaamd(""));
}

TEST(Zone, EersteMomentVanEenLokaleKloktijd) {
  const Zone ams = test::zone("Europe/Amsterdam");
  const auto lokaal = [](int jaar, unsigned maand, unsigned dag, int uur, int minuut) {
    return utc(jaar, maand, dag, uur, minuut) / 1000;
  };
  struct Geval {
    const char* naam;
    std::int64_t lokaal;
    std::optional<std::int64_t> moment;
  };
  const Geval gevallen[] = {
      {"gewoon", lokaal(2038, 7, 15, 12, 0), utc(2038, 7, 15, 10) / 1000},
      {"overgeslagen", lokaal(2038, 3, 28, 2, 30), std::nullopt},
      {"dubbel: de eerste", lokaal(2038, 10, 31, 2, 30), utc(2038, 10, 31, 0, 30) / 1000},
      {"dubbel in de lijst", lokaal(2026, 10, 25, 2, 30), utc(2026, 10, 25, 0, 30) / 1000},
  };
  for (const auto& g : gevallen) EXPECT_EQ(ams.eerste_moment(g.lokaal), g.moment) << g.naam;
  EXPECT_EQ(Zone::vaste_offset(-3600).eerste_moment(0), 3600);
  EXPECT_EQ(Zone::vaste_offset(-3600).naam(), "UTC-01:00");
}

}  // namespace
}  // namespace torvel
