/*
 * Table tests for the seen-lists: each case copies a start list, applies gezien_erbij or
 * al_gezien, and compares the outcome, naming the case or time on failure.
 */
#include "kern/gezien.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using Lijst = std::vector<Tijd>;

TEST(Gezien, ErbijHoudtDeAchtLaatste) {
  const Lijst acht = {10, 20, 30, 40, 50, 60, 70, 80};
  struct Geval {
    const char* naam;
    Lijst lijst;
    Tijd t;
    Lijst na;
  };
  // For "ouder dan alles bij volle lijst", 5 is inserted and then dropped as the oldest of nine,
  // so the list comes out unchanged; for the ten-entry list, 5 is already present and only the
  // trim to the last eight happens.
  const Geval gevallen[] = {
      {"leeg", {}, 5, {5}},
      {"ertussen", {10, 30}, 20, {10, 20, 30}},
      {"al aanwezig", {10, 30}, 30, {10, 30}},
      {"nieuwste bij volle lijst", acht, 90, {20, 30, 40, 50, 60, 70, 80, 90}},
      {"ouder dan alles bij volle lijst", acht, 5, acht},
      {"ertussen bij volle lijst", acht, 45, {20, 30, 40, 45, 50, 60, 70, 80}},
      {"te lange lijst wordt ingekort", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, {3, 4, 5, 6, 7, 8, 9, 10}},
      {"ongesorteerd uit een bestand", {30, 10, 30, 20}, 25, {10, 20, 25, 30}},
  };
  for (const auto& g : gevallen) {
    Lijst lijst = g.lijst;
    gezien_erbij(lijst, g.t);
    EXPECT_EQ(lijst, g.na) << g.naam;
  }
}

TEST(Gezien, AlGezien) {
  const Lijst acht = {10, 20, 30, 40, 50, 60, 70, 80};
  struct Geval {
    Lijst lijst;
    Tijd t;
    bool gezien;
  };
  // With eight entries, 5 is older than the oldest (10) and counts as seen, while 45 falls between
  // entries and is not.
  const Geval gevallen[] = {
      {{}, 5, false},       {{10, 20}, 20, true}, {{10, 20}, 5, false},  // not full: older is unknown
      {acht, 5, true},      {acht, 10, true},     {acht, 45, false},
      {acht, 90, false},
  };
  for (const auto& g : gevallen) EXPECT_EQ(al_gezien(g.lijst, g.t), g.gezien) << g.t;
}

}  // namespace
}  // namespace torvel
