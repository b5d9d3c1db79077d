/*
 * Tests the settings and state types and their helpers: the defaults of Config and Staat, how
 * normaliseer_config clamps fields, and which opening times tijdvak_geldig accepts. It also covers
 * the vault falling back to sums when no opening time is valid, positional comparison of
 * opening-time lists, an empty Kern, the text form of fact ids and their JSON, and time-zone
 * offsets. The tests share no state: each builds its own Config or value.
 */
#include "kern/staat.h"

#include <gtest/gtest.h>

#include "kern/feit.h"
#include "kern/kern.h"
#include "kern/reken.h"
#include "kern/testhulp.h"
#include "kern/zone.h"

namespace torvel {
namespace {

using test::vak;

TEST(Config, StandaardwaardenKloppen) {
  const Config c;
  EXPECT_EQ(c.focusMinutes, 25);
  EXPECT_EQ(c.shortBreakMinutes, 5);
  EXPECT_EQ(c.longBreakMinutes, 15);
  EXPECT_EQ(c.earnMinutes, 10);
  EXPECT_EQ(c.dailyGoal, 4);
  EXPECT_FALSE(c.strictChips);
  EXPECT_EQ(c.slotModus, SlotModus::verdienen);
  EXPECT_TRUE(c.tijdvakken.empty());
  EXPECT_EQ(c.uitweg, Uitweg::sommen);
  EXPECT_EQ(c.sleutelMinuten, 5);
  EXPECT_FALSE(c.vangnet);

  const Staat s;
  EXPECT_EQ(s.phase, Fase::atHearth);
  EXPECT_FALSE(s.pauseEndsAt || s.roundStartedAt || s.roundEndsAt || s.scrollStartedAt || s.scrollEndsAt);
  EXPECT_EQ(s.streak + s.tegoedSeconds + s.totalRounds, 0);
  EXPECT_TRUE(s.stats.empty() && s.knownRoles.empty() && s.rondesGezien.empty() && s.sessiesGezien.empty());
  EXPECT_EQ(s.config, Config{});
}

// Each case sets one field of a default Config through a pointer to member, so one loop covers
// every field, and expects normaliseer_config to clamp it. The upper bound is 240 for focusMinutes
// and longBreakMinutes, 120 for shortBreakMinutes, earnMinutes and sleutelMinuten, and 24 for
// dailyGoal; the tested lower bound is 1. kI64Min and kI64Max check that the int64 extremes clamp
// without wrapping.
TEST(Config, NormaliserenKlemtElkVeld) {
  struct Geval {
    std::int64_t Config::*veld;
    std::int64_t invoer, verwacht;
  };
  const Geval gevallen[] = {
      {&Config::focusMinutes, 0, 1},       {&Config::focusMinutes, -5, 1},
      {&Config::focusMinutes, 1, 1},       {&Config::focusMinutes, 241, 240},
      {&Config::focusMinutes, 10000, 240}, {&Config::shortBreakMinutes, 121, 120},
      {&Config::shortBreakMinutes, 0, 1},  {&Config::longBreakMinutes, 500, 240},
      {&Config::earnMinutes, 200, 120},    {&Config::earnMinutes, kI64Min, 1},
      {&Config::dailyGoal, 30, 24},        {&Config::dailyGoal, 0, 1},
      {&Config::sleutelMinuten, 121, 120}, {&Config::sleutelMinuten, kI64Max, 120},
  };
  for (const auto& g : gevallen) {
    Config c;
    c.*g.veld = g.invoer;
    normaliseer_config(c);
    EXPECT_EQ(c.*g.veld, g.verwacht) << g.invoer;
  }
}

TEST(Config, GeldigheidVanOpeningstijden) {
  struct Geval {
    Tijdvak t;
    bool geldig;
  };
  // These cases pin the rules of tijdvak_geldig. It needs at least one day from 1 to 7, both
  // minutes from 0 to 1439, and at least 15 minutes open. Time is counted across midnight when the
  // end lies before the start: 1320 to 120 is 1440 - 1320 + 120 = 240 minutes. Huge and extreme
  // int64 minutes must be refused without overflow.
  const Geval gevallen[] = {
      {vak({2}, 600, 615), true},    {vak({2}, 600, 614), false},  // 14 minutes
      {vak({}, 600, 700), false},    {vak({2}, 600, 600), false},
      {vak({2}, 1320, 120), true},   // 22:00 to 02:00, 240 minutes
      {vak({7}, 1430, 5), true},     // 15 minutes across midnight
      {vak({7}, 1430, 4), false},
      // Days outside the week never come round; one day within it is enough.
      {vak({9}, 600, 700), false},   {vak({0, 8}, 600, 700), false},
      {vak({2, 9}, 600, 700), true},
      // Both minutes lie within the day, its first and last minute included. One outside it would
      // be looked for on the wrong day and never open: a vault would stay shut for good.
      {vak({2}, 0, 1439), true},     {vak({2}, 1439, 0), false},   // 1 minute across midnight
      {vak({2}, 1439, 30), true},    {vak({2}, 0, 15), true},
      {vak({2}, 0, 1440), false},    {vak({2}, 1440, 60), false},
      {vak({2}, -1, 60), false},     {vak({2}, 600, -1), false},
      {vak({1, 2, 3, 4, 5, 6, 7}, -55, -40), false},
      {vak({1, 2, 3, 4, 5, 6, 7}, 3000, 3060), false},
      {vak({1, 2, 3, 4, 5, 6, 7}, 1'000'000'000, 1'000'000'060), false},
      {vak({1, 2, 3, 4, 5, 6, 7}, -1'000'000'000, -999'999'940), false},
      {vak({1, 2, 3, 4, 5, 6, 7}, std::int64_t{1} << 62, (std::int64_t{1} << 62) + 60), false},
      {vak({2}, kI64Max - 60, kI64Max), false},
      {vak({2}, kI64Min, kI64Min + 60), false},
      {vak({2}, 600, kI64Min), false},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(tijdvak_geldig(g.t), g.geldig) << g.t.startMinuut << "-" << g.t.eindMinuut;
  }
}

// When no opening time is valid, normaliseer_config turns the vault exit into sums but keeps the
// invalid opening times stored. The lock mode and both flags set here stay as they were.
TEST(Config, KluisZonderGeldigeOpeningstijdWordtSommen) {
  const std::vector<Tijdvak> ongeldig = {vak({2}, 600, 614), vak({}, 600, 700), vak({3}, 600, 600)};
  Config c;
  c.uitweg = Uitweg::kluis;
  c.slotModus = SlotModus::schema;
  c.tijdvakken = ongeldig;
  c.strictChips = true;
  c.vangnet = true;
  normaliseer_config(c);
  EXPECT_EQ(c.uitweg, Uitweg::sommen);
  EXPECT_EQ(c.tijdvakken, ongeldig);  // invalid ones stay stored
  EXPECT_EQ(c.slotModus, SlotModus::schema);
  EXPECT_TRUE(c.strictChips && c.vangnet);

  // One outside the day, however near or far, is as good as none.
  for (const std::int64_t start : {std::int64_t{-55}, std::int64_t{3000}, std::int64_t{1'000'000'000}, std::int64_t{1} << 62}) {
    c.uitweg = Uitweg::kluis;
    // The list grows on each pass yet holds nothing valid, so the fallback to sums is taken every
    // time.
    c.tijdvakken.push_back(vak({1, 2, 3, 4, 5, 6, 7}, start, start + 15));
    normaliseer_config(c);
    EXPECT_EQ(c.uitweg, Uitweg::sommen) << start;
  }

  c.uitweg = Uitweg::kluis;
  // One valid opening time, 22:00 to 02:00 on day 2, keeps the vault despite the invalid ones
  // beside it.
  c.tijdvakken.push_back(vak({2}, 1320, 120));
  normaliseer_config(c);
  EXPECT_EQ(c.uitweg, Uitweg::kluis);
}

TEST(Config, OpeningstijdenBlijvenEnDeKluisZonderGeldigeValtTerug) {
  struct Geval {
    const char* naam;
    std::vector<Tijdvak> vakken;
    Uitweg uitweg;
    Uitweg uitwegNa;
  };
  const Geval gevallen[] = {
      {"alleen dag 9: de kluis zou nooit opengaan", {vak({9}, 600, 700)}, Uitweg::kluis, Uitweg::sommen},
      {"dag 9 naast een goede", {vak({9}, 600, 700), vak({2}, 600, 700)}, Uitweg::kluis, Uitweg::kluis},
      {"de hele dag op een minuut na", {vak({2}, 0, 1439)}, Uitweg::kluis, Uitweg::kluis},
      {"tot middernacht als minuut 1440", {vak({2}, 0, 1440)}, Uitweg::kluis, Uitweg::sommen},
      {"buiten de dag naast een goede", {vak({2}, -55, -40), vak({3}, 600, 700)}, Uitweg::kluis, Uitweg::kluis},
      {"alleen buiten de dag", {vak({2}, -55, -40), vak({3}, 3000, 3060)}, Uitweg::kluis, Uitweg::sommen},
      {"dag 0 zonder kluis", {vak({0}, 600, 700)}, Uitweg::streng, Uitweg::streng},
  };
  for (const auto& g : gevallen) {
    Config c;
    c.slotModus = SlotModus::schema;
    c.uitweg = g.uitweg;
    c.tijdvakken = g.vakken;
    c.focusMinutes = 999;  // nothing but the vault's fallback changes
    // kluis_zonder_tijdvak_terug returns true exactly when it changed the exit, and it does no
    // clamping, since focusMinutes stays 999. An exit other than the vault is left alone even with
    // only invalid days.
    EXPECT_EQ(kluis_zonder_tijdvak_terug(c), g.uitweg != g.uitwegNa) << g.naam;
    EXPECT_EQ(c.tijdvakken, g.vakken) << g.naam;
    EXPECT_EQ(c.uitweg, g.uitwegNa) << g.naam;
    EXPECT_EQ(c.focusMinutes, 999) << g.naam;
  }
}

// Lists compare element by element in order, so swapping two elements or changing one id makes
// them unequal.
TEST(Config, LijstenVanOpeningstijdenVergelijkenPerPositie) {
  const std::vector<Tijdvak> a = {vak({2, 3}, 600, 700), Tijdvak{"b", {4}, 0, 60}};
  std::vector<Tijdvak> b = a;
  EXPECT_EQ(a, b);
  std::swap(b[0], b[1]);
  EXPECT_NE(a, b);
  b = a;
  b[0].id = "T";
  EXPECT_NE(a, b);
}

TEST(Kern, NieuweKernIsLeeg) {
  const Kern k;
  EXPECT_TRUE(k.uitgaand.empty());
  EXPECT_TRUE(k.nieuweFeiten.empty());
  EXPECT_FALSE(k.gekoppeld);
  EXPECT_FALSE(k.gewijzigd);
  EXPECT_EQ(k.staat, Staat{});
}

// Each id is a one-letter prefix, a colon, then the number or name; feit_id_uniek writes its
// second number in hex, so 255 becomes ff. The JSON form lists every key in a fixed order, with a
// missing day as null and unset counts as 0.
TEST(Feit, IdsEnJsonVorm) {
  EXPECT_EQ(feit_id_uniek(5000, 255), "x:5000:ff");
  EXPECT_EQ(feit_id_uniek(-3, 0), "x:-3:0");
  EXPECT_EQ(feit_id_ronde(4000), "r:4000");
  EXPECT_EQ(feit_id_besteed(7), "s:7");
  EXPECT_EQ(feit_id_sessie(8), "f:8");
  EXPECT_EQ(feit_id_sleutel(9), "k:9");
  EXPECT_EQ(feit_id_doof(-10), "d:-10");
  EXPECT_EQ(feit_id_bagage("dev-1"), "b:dev-1");
  EXPECT_EQ(feit_id_bagage_dag("dev-1", "2026-03-29"), "b:dev-1:2026-03-29");

  Feit zonder_dag{.k = "s:1", .tg = -600};
  EXPECT_EQ(feit_naar_json(zonder_dag).dump(),
            R"({"k":"s:1","dag":null,"r":0,"a":0,"f":0,"e":0,"s":0,"sl":0,"tg":-600,"tt":0})");
  Feit met_dag{.k = "r:4000", .dag = "2026-12-14", .r = 1, .f = 25, .e = 10, .tg = 600, .tt = 1};
  EXPECT_EQ(feit_naar_json(met_dag).dump(),
            R"({"k":"r:4000","dag":"2026-12-14","r":1,"a":0,"f":25,"e":10,"s":0,"sl":0,"tg":600,"tt":1})");
}

// genaamd gives an empty result for an unknown zone name. For a known zone the offset follows the
// date, 3600 in winter and 7200 in summer for Amsterdam, while vaste_offset returns its own
// offset.
TEST(Zone, OffsetVolgtZomertijd) {
  const auto amsterdam = Zone::genaamd("Europe/Amsterdam");
  ASSERT_TRUE(amsterdam);
  EXPECT_EQ(amsterdam->offset_seconden(1'767'225'600'000), 3600);  // 2026-01-01 UTC
  EXPECT_EQ(amsterdam->offset_seconden(1'782'864'000'000), 7200);  // 2026-07-01 UTC
  EXPECT_EQ(Zone::vaste_offset(-18000).offset_seconden(0), -18000);
  EXPECT_FALSE(Zone::genaamd("Nergens/Land"));
  // Instants far outside the calendar do not throw.
  EXPECT_EQ(amsterdam->offset_seconden(kI64Max), amsterdam->offset_seconden(0));
}

}  // namespace
}  // namespace torvel
