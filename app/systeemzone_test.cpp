/*
 * Checks zoek_systeem_zone against a table of TZ and TZDIR settings and against default zone files
 * that are missing or unreadable. Each case compares the offset at a chosen time and the exact
 * warning text, so a change in lookup order or wording shows up here.
 */
#include "app/systeemzone.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "app/proef.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

using test::utc;

constexpr const char* kGeenWaarschuwing = "";

TEST(SysteemZone, TzZoalsDeCBibliotheekHemLeest) {
  proef::TijdelijkeMap map;
  std::filesystem::create_directories(map.pad() / "Eigen");
  // Putting a copy of the Tokyo zone under a private folder gives the TZDIR cases a name that
  // resolves only through TZDIR.
  std::filesystem::copy_file(std::string(kZoneMap) + "/Asia/Tokyo", map.pad() / "Eigen" / "Zone");

  struct Geval {
    std::optional<std::string> tz;
    std::optional<std::string> tzdir;
    Tijd t;
    std::int64_t offset;
    const char* waarschuwing;
  };
  const Geval gevallen[] = {
      {"Europe/Amsterdam", {}, utc(2038, 7, 15, 12), 7200, kGeenWaarschuwing},
      {":Europe/Amsterdam", {}, utc(2038, 1, 15, 12), 3600, kGeenWaarschuwing},
      {":Pacific/Auckland", {}, utc(2038, 7, 15, 12), 43200, kGeenWaarschuwing},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {}, utc(2038, 7, 15, 12), 7200, kGeenWaarschuwing},
      {std::string(kZoneMap) + "/Asia/Tokyo", {}, utc(2038, 7, 15, 12), 32400, kGeenWaarschuwing},
      {"right/Europe/Amsterdam", {}, utc(2026, 7, 15, 12), 7200 - 27, kGeenWaarschuwing},
      // TZDIR moves the folder of zone names, as it does for the C library.
      {"Eigen/Zone", map.pad().string(), utc(2030, 1, 1), 32400, kGeenWaarschuwing},
      {"Eigen/Zone", "", utc(2030, 1, 1), 0, "de tijdzone uit TZ (Eigen/Zone) is niet te lezen; de tijden gaan in UTC"},
      // Empty, or a colon alone: UTC, as asked.
      {"", {}, utc(2038, 7, 15, 12), 0, kGeenWaarschuwing},
      {":", {}, utc(2038, 7, 15, 12), 0, kGeenWaarschuwing},
      {":Nergens/Niets", {}, utc(2038, 7, 15, 12), 0,
       "de tijdzone uit TZ (Nergens/Niets) is niet te lezen; de tijden gaan in UTC"},
      {"Europe/Amsterdam\n2026-01-01 00:00:00 ERROR nep", {}, 0, 0,
       "de tijdzone uit TZ (Europe/Amsterdam\\n2026-01-01 00:00:00 ERROR nep) is niet te lezen; de tijden gaan in UTC"},
  };
  for (const auto& g : gevallen) {
    // Every case sets tz, so the default path is never read; a path that does not exist keeps the
    // results independent of this computer's own zone.
    const SysteemZone z = zoek_systeem_zone({g.tz, g.tzdir, "/bestaat/niet"});
    EXPECT_EQ(z.zone.offset_seconden(g.t), g.offset) << *g.tz;
    EXPECT_EQ(z.waarschuwing.value_or(""), g.waarschuwing) << *g.tz;
  }
}

TEST(SysteemZone, ZonderTzDeZoneVanDeComputer) {
  proef::TijdelijkeMap map;
  const auto link = map.pad() / "localtime";

  // A link into the files with leap seconds is read as the C library reads it.
  std::filesystem::create_symlink(std::string(kZoneMap) + "/right/Pacific/Auckland", link);
  // With TZ unset, the default path is the only source, so the symlink's target decides the zone.
  SysteemZone z = zoek_systeem_zone({{}, {}, link.string()});
  EXPECT_FALSE(z.waarschuwing);
  EXPECT_EQ(z.zone.offset_seconden(utc(2038, 7, 15, 12)), 43200 - 27);

  // Gone, or not a zone file: UTC, and the reason.
  std::filesystem::remove(link);
  z = zoek_systeem_zone({{}, {}, link.string()});
  EXPECT_EQ(z.zone.offset_seconden(utc(2038, 7, 15, 12)), 0);
  EXPECT_EQ(z.waarschuwing, "de tijdzone van de computer (" + link.string() + ") is niet te lezen; de tijden gaan in UTC");
  // A file that exists but is not a zone file must still give a warning.
  proef::schrijf_bestand(link, "geen zonebestand");
  EXPECT_TRUE(zoek_systeem_zone({{}, {}, link.string()}).waarschuwing);
}

}  // namespace
}  // namespace torvel
