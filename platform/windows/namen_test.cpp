/*
 * Table-driven checks of the naming functions: separators of both kinds, trimming, non-ASCII
 * lower-casing, trademark markers and signs, suffix order, the 64-character cut and the fallbacks
 * of weergavenaam.
 */
#include "platform/windows/namen.h"

#include <gtest/gtest.h>

namespace torvel::windows {
namespace {

TEST(Namen, ExeNaamIsHetLaatsteDeelInKleineLetters) {
  struct Geval {
    std::string_view pad;
    std::optional<std::string> exe;
  };
  const Geval gevallen[] = {
      {"C:\\Program Files\\Discord\\Discord.EXE", "discord.exe"},
      {"  C:/apps/Zoë.exe  ", "zoë.exe"},
      {"C:\\apps\\map\\\\//", "map"},
      {"ÄPP.EXE", "äpp.exe"},
      {"C:\\apps\\ \\", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(exe_naam(g.pad), g.exe) << g.pad;
}

TEST(Namen, SchoneAppNaam) {
  struct Geval {
    std::string_view invoer, uit;
  };
  const Geval gevallen[] = {
      {"Foo - Snelkoppeling", "Foo"},
      {"Foo - Shortcut", "Foo"},
      {"Foo (R) 2024.lnk", "Foo 2024"},
      {"Foo (c)", "Foo (c)"},
      {"Foo (C) Bar", "Foo Bar"},
      {"Foo\xC2\xAE Studio\xE2\x84\xA2", "Foo Studio"},       // ® and ™ dropped
      {"Foo\x01\x7F" "Bar", "FooBar"},                          // control characters dropped
      {"Foo\tBar\xC2\xA0 Baz", "Foo Bar Baz"},                  // white space kept, then joined
      {"  Foo.EXE ", "Foo"},
      {".exe", ".exe"},                                         // not longer than the suffix
      {"Foo.lnk.exe", "Foo.lnk"},                               // each suffix once, in order
      {std::string_view("(TM)(tm)(R)(r)"), ""},
  };
  for (const auto& g : gevallen) EXPECT_EQ(schoon_app_naam(g.invoer), g.uit) << g.invoer;
  const std::string lang(70, 'a');
  EXPECT_EQ(schoon_app_naam(lang), std::string(64, 'a'));
  EXPECT_EQ(schoon_app_naam(std::string(63, 'a') + " b"), std::string(63, 'a'));  // cut, then trimmed
}

TEST(Namen, StamEnWeergavenaam) {
  EXPECT_EQ(bestandsstam("notepad.exe"), "notepad");
  EXPECT_EQ(bestandsstam("a.b.c"), "a.b");
  EXPECT_EQ(bestandsstam(".profile"), ".profile");
  EXPECT_EQ(bestandsstam("geenpunt"), "geenpunt");
  EXPECT_EQ(weergavenaam(std::string("Discord\xE2\x84\xA2"), "discord.exe"), "Discord");
  // A description that cleans to empty falls back to the stem.
  EXPECT_EQ(weergavenaam(std::string("   "), "notepad.exe"), "notepad");
  // The stem "(R)" cleans to empty, so the executable name itself is returned.
  EXPECT_EQ(weergavenaam(std::nullopt, "(R).exe"), "(R).exe");
}

}  // namespace
}  // namespace torvel::windows
