#include "app/verdeling.h"

#include <gtest/gtest.h>

#include "app/opdracht_testhulp.h"

namespace torvel {
namespace {

using proef::OpdrachtOpstelling;

TEST(Verdeling, OnbekendeNamenStartenNiets) {
  OpdrachtOpstelling o;
  for (const char* naam : {"", "Proef", "proef ", " proef", "pro", "proe", "proeff", "PROEF", "abcdef",
                           "start-ronde", "Command"}) {
    bool geantwoord = false;
    EXPECT_FALSE(verdeel_opdracht(o.app(), naam, "{}", [&](bool, std::string) { geantwoord = true; })) << naam;
    EXPECT_FALSE(geantwoord) << naam;
  }
  EXPECT_EQ(opdracht_onbekend("Doof"), "Command Doof not found");
}

}  // namespace
}  // namespace torvel
