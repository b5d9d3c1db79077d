/*
 * Checks the command-line helpers of proces.cpp with tables of cases: the precedence of the role
 * words, restart arguments at the integer limits, the clamp of the wait table, the start options,
 * and the stripping of the replaced-file marker. Starting processes is not exercised here.
 */
#include "app/proces.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Proces, RolVolgtDeVoorrangVanDeWoorden) {
  struct Geval {
    Argumenten argumenten;
    Rol rol;
  };
  // In the last case nothing equals a word exactly, so "--waakhond=1" and "--aflossingen" leave
  // the application role.
  const Geval gevallen[] = {
      {{"torvel"}, Rol::toepassing},
      {{"torvel", "--verborgen"}, Rol::toepassing},
      {{"torvel", "--waakhond"}, Rol::waakhond},
      {{"torvel", "--waakhond", "--aflossing"}, Rol::aflossing},
      {{"torvel", "--aflossing", "--zichtbaar"}, Rol::aflossing},
      {{"--waakhond"}, Rol::waakhond},  // the program path counts as an argument too
      {{"torvel", "--waakhond=1", "--aflossingen"}, Rol::toepassing},
  };
  // The last argument names the failing case; every row has at least one argument.
  for (const auto& g : gevallen) EXPECT_EQ(kies_rol(g.argumenten), g.rol) << g.argumenten.back();
}

TEST(Proces, LeesHerstart) {
  struct Geval {
    const char* argument;
    Herstart verwacht;
  };
  // uint32 max and int64 min and max are read, while one past each fails. A sign is accepted only
  // where allowed, and a missing part, a stray character or a leading space gives {0, 0}.
  const Geval gevallen[] = {
      {"--herstart=3:1700000000000", {1700000000000, 3}},
      {"--herstart=+2:-5", {-5, 2}},
      {"--herstart=4294967295:+0", {0, 4294967295u}},
      {"--herstart=1:-9223372036854775808", {INT64_MIN, 1}},
      {"--herstart=1:9223372036854775807", {INT64_MAX, 1}},
      {"--herstart=2", {}},
      {"--herstart=:5", {}},
      {"--herstart=2:", {}},
      {"--herstart=-1:5", {}},
      {"--herstart=4294967296:5", {}},
      {"--herstart=1:9223372036854775808", {}},
      {"--herstart=1:-9223372036854775809", {}},
      {"--herstart=+:5", {}},
      {"--herstart=1:-", {}},
      {"--herstart=1:5x", {}},
      {"--herstart= 1:5", {}},
      {"--herstart=", {}},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(lees_herstart({"torvel", g.argument}), g.verwacht) << g.argument;
  }
  // Only the first such argument counts, even when it is unreadable.
  EXPECT_EQ(lees_herstart({"torvel", "--herstart=x", "--herstart=1:2"}), Herstart{});
  EXPECT_EQ(lees_herstart({"torvel"}), Herstart{});
}

TEST(Proces, HerstartWachttijdGroeit) {
  const std::pair<std::uint32_t, int> gevallen[] = {{0, 500},     {1, 500},     {2, 2000},
                                                    {3, 5000},    {4, 15000},   {5, 30000},
                                                    {6, 60000},   {7, 60000},   {UINT32_MAX, 60000}};
  // UINT32_MAX shows that the clamp keeps the index inside the table.
  for (auto [poging, ms] : gevallen) EXPECT_EQ(herstart_wachttijd(poging).count(), ms) << poging;
}

TEST(Proces, OpstartOpties) {
  const OpstartOpties gewoon = lees_opstart_opties({"torvel"});
  EXPECT_FALSE(gewoon.verborgen);
  EXPECT_EQ(gewoon.poging, 0u);
  // Hidden and attempt are read independently from the same list, and the time 99 is not part of
  // the options.
  const OpstartOpties terug = lees_opstart_opties({"torvel", "--verborgen", "--herstart=2:99"});
  EXPECT_TRUE(terug.verborgen);
  EXPECT_EQ(terug.poging, 2u);
  // An unreadable restart argument gives attempt 0.
  EXPECT_EQ(lees_opstart_opties({"torvel", "--herstart=zomaar"}).poging, 0u);
}

TEST(Proces, EigenPadZonderMarkeringVanVervangenBestand) {
  EXPECT_EQ(schoon_exe_pad("/opt/torvel/torvel (deleted)"), "/opt/torvel/torvel");
  EXPECT_EQ(schoon_exe_pad("/opt/torvel/torvel"), "/opt/torvel/torvel");
  // A marker in the middle stays, as only a suffix is removed.
  EXPECT_EQ(schoon_exe_pad("/opt/x (deleted) y"), "/opt/x (deleted) y");
}

}  // namespace
}  // namespace torvel
