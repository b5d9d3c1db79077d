#include "platform/windows/paden.h"

#include <gtest/gtest.h>

#include "platform/nep/bureau.h"

namespace torvel::windows {
namespace {

TEST(Paden, AlleenLokaleAbsolutePaden) {
  struct Geval {
    std::string pad;
    bool toegestaan;
  };
  const Geval gevallen[] = {
      {"C:\\Program Files\\Discord\\Discord.exe", true},
      {"d:/Spellen/Spel.exe", true},
      {"C:\\Program Files\\Zoë\\😀.exe", true},
      {"C:\\", true},
      {"\\\\server\\deel\\app.exe", false},           // network share
      {"//server/deel/app.exe", false},
      {"\\\\?\\C:\\app.exe", false},                   // device paths
      {"\\\\.\\C:\\app.exe", false},
      {"\\\\?\\UNC\\server\\deel\\app.exe", false},
      {"file:///C:/app.exe", false},                   // URLs
      {"https://example.com/app.exe", false},
      {"C:app.exe", false},                            // drive-relative
      {"\\Windows\\app.exe", false},                   // root-relative
      {"app.exe", false},
      {"", false},
      {"1:\\app.exe", false},
      {"C:\\app.exe:stroom", false},                   // alternate data stream
      {"C:\\a*.exe", false},
      {"C:\\a?.exe", false},
      {"C:\\a\"b.exe", false},
      {"C:\\a|b.exe", false},
      {"C:\\a<b>.exe", false},
      {"C:\\a\nb.exe", false},
      {std::string("C:\\a\0b.exe", 10), false},
      {"C:\\a\xFF.exe", false},                        // invalid UTF-8
      {"C:\\" + std::string(32764, 'a'), true},
      {"C:\\" + std::string(32765, 'a'), false},
  };
  for (const auto& g : gevallen) EXPECT_EQ(is_lokaal_pad(g.pad), g.toegestaan) << g.pad.substr(0, 60);
}

TEST(Paden, GeenNetwerkschijf) {
  nep::Bureau b;
  b.bestanden->zet_schijfsoort('Z', Schijfsoort::netwerk);
  EXPECT_TRUE(mag_openen(*b.bestanden, "C:\\Apps\\app.exe"));
  EXPECT_FALSE(mag_openen(*b.bestanden, "Z:\\Apps\\app.exe"));
  EXPECT_FALSE(mag_openen(*b.bestanden, "z:/Apps/app.exe"));
  EXPECT_FALSE(mag_openen(*b.bestanden, "\\\\server\\app.exe"));
}

}  // namespace
}  // namespace torvel::windows
