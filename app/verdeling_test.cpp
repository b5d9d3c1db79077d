#include "app/verdeling.h"

#include <gtest/gtest.h>

#include "app/opdracht_testhulp.h"

namespace torvel {
namespace {

using proef::nee;
using proef::ok;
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

TEST(Verdeling, ProefAntwoordtNullOpElkeActie) {
  OpdrachtOpstelling o;
  for (const char* actie : {"rondAf", "bijnaKlaar", "tegoed", "", "iets anders"}) {
    EXPECT_EQ(o.roep("proef", tekst(R"({{"actie":"{}"}})", actie)), ok()) << actie;
  }
  EXPECT_EQ(o.roep("proef", "{}"), nee("invalid args `actie` for command `proef`: command proef missing required key actie"));
  EXPECT_TRUE(o.journaal().regels_van("venster.stuur_alle").empty());
}

}  // namespace
}  // namespace torvel
