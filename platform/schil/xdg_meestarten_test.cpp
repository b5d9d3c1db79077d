#include "platform/schil/xdg_meestarten.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace torvel::schil {
namespace {

namespace fs = std::filesystem;

Omgeving omgeving(std::map<std::string, std::string> waarden) {
  return [waarden](const char* naam) -> std::optional<std::string> {
    auto it = waarden.find(naam);
    if (it == waarden.end()) return std::nullopt;
    return it->second;
  };
}

std::string lees(const fs::path& pad) {
  std::ifstream in(pad);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder under the test's temporary folder, removed afterwards.
class TijdelijkeMap {
 public:
  TijdelijkeMap()
      : pad_(fs::temp_directory_path() /
             ("torvel-xdg-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(pad_);
  }
  ~TijdelijkeMap() { fs::remove_all(pad_); }
  const fs::path& pad() const { return pad_; }

 private:
  fs::path pad_;
};

TEST(XdgMeestarten, KiestDeAutostartmap) {
  struct Geval {
    std::map<std::string, std::string> omgeving;
    std::optional<fs::path> map;
  };
  const Geval gevallen[] = {
      {{{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/a"}}, fs::path("/x/conf/autostart")},
      {{{"HOME", "/home/a"}}, fs::path("/home/a/.config/autostart")},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/a"}}, fs::path("/home/a/.config/autostart")},
      // A relative XDG_CONFIG_HOME is invalid and ignored.
      {{{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/a"}}, fs::path("/home/a/.config/autostart")},
      {{{"HOME", "relatief"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(autostart_map(omgeving(g.omgeving)), g.map);
  }
}

TEST(XdgMeestarten, SchrijftEenDesktopbestandMetDeJuisteOpdracht) {
  auto inhoud = desktop_bestand("/opt/torvel/torvel", {"--verborgen"});
  ASSERT_TRUE(inhoud.gelukt());
  EXPECT_EQ(inhoud.waarde(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Torvel\n"
            "Exec=\"/opt/torvel/torvel\" --verborgen\n"
            "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");

  struct Geval {
    std::string programma;
    std::string exec;
  };
  const Geval gevallen[] = {
      {"/home/a b/torvel", "Exec=\"/home/a b/torvel\" --verborgen"},
      {"/home/$x/100%/t", "Exec=\"/home/\\\\$x/100%%/t\" --verborgen"},
      {"/a\"b/t", "Exec=\"/a\\\\\"b/t\" --verborgen"},
      {"/a\\b/t", "Exec=\"/a\\\\\\\\b/t\" --verborgen"},  // a backslash takes four
      {"/a`b/t", "Exec=\"/a\\\\`b/t\" --verborgen"},
      {"/opt/t\xC3\xABrvel", "Exec=\"/opt/t\xC3\xABrvel\" --verborgen"},
  };
  for (const auto& g : gevallen) {
    auto t = desktop_bestand(g.programma, {"--verborgen"});
    ASSERT_TRUE(t.gelukt()) << g.programma;
    EXPECT_NE(t.waarde().find("\n" + g.exec + "\n"), std::string::npos) << t.waarde();
  }
  EXPECT_NE(
      desktop_bestand("/t", {"a b", "", "x;y"}).waarde().find("Exec=\"/t\" \"a b\" \"\" \"x;y\"\n"),
      std::string::npos);

  for (const std::string& slecht : {std::string("/a\nb"), std::string("/a\rb"),
                                    std::string("/a\0b", 4), std::string("/a\xFF")}) {
    EXPECT_FALSE(desktop_bestand(slecht, {"--verborgen"}).gelukt());
  }
  EXPECT_FALSE(desktop_bestand("/t", {"x\ny"}).gelukt());
}

TEST(XdgMeestarten, ZetAanEnUit) {
  TijdelijkeMap tmp;
  XdgMeestarten meestarten(tmp.pad() / "autostart", "/opt/torvel/torvel", {"--verborgen"});
  const fs::path bestand = tmp.pad() / "autostart" / "torvel.desktop";
  EXPECT_EQ(meestarten.bestand(), bestand);

  EXPECT_FALSE(meestarten.is_aan().waarde());
  ASSERT_TRUE(meestarten.zet_uit().gelukt());  // off already
  ASSERT_TRUE(meestarten.zet_aan().gelukt());  // also makes the folder
  EXPECT_TRUE(meestarten.is_aan().waarde());
  EXPECT_EQ(lees(bestand), desktop_bestand("/opt/torvel/torvel", {"--verborgen"}).waarde());
  EXPECT_FALSE(fs::exists(bestand.string() + ".tmp"));

  // Switched off in the desktop's own settings.
  for (std::string regel : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    std::ofstream(bestand) << "[Desktop Entry]\nType=Application\n" << regel << "\n";
    EXPECT_FALSE(meestarten.is_aan().waarde()) << regel;
    ASSERT_TRUE(meestarten.zet_aan().gelukt());
    EXPECT_TRUE(meestarten.is_aan().waarde());
  }
  // The same key in another group does not count.
  std::ofstream(bestand) << "[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n";
  EXPECT_TRUE(meestarten.is_aan().waarde());

  ASSERT_TRUE(meestarten.zet_uit().gelukt());
  EXPECT_FALSE(fs::exists(bestand));
  EXPECT_FALSE(meestarten.is_aan().waarde());
}

TEST(XdgMeestarten, PriveMappenEnGeenKoppelingVolgen) {
  TijdelijkeMap tmp;
  fs::create_directories(tmp.pad());
  const fs::path thuis = tmp.pad() / "thuis";
  const auto map = autostart_map(omgeving({{"HOME", thuis.string()}}));
  ASSERT_TRUE(map.has_value());
  XdgMeestarten meestarten(map, "/opt/torvel/torvel", {"--verborgen"});

  // Under umask 000 nobody else may write in the folders made, or they could plant an entry
  // that runs as this user at login.
  const mode_t oud = ::umask(0);
  fs::create_directories(thuis);
  const auto aan = meestarten.zet_aan();
  ::umask(oud);
  ASSERT_TRUE(aan.gelukt());
  for (const fs::path& gemaakt : {thuis / ".config", thuis / ".config" / "autostart"}) {
    EXPECT_EQ(fs::status(gemaakt).permissions() & fs::perms::all, fs::perms::owner_all) << gemaakt;
  }

  // A link placed at the temporary name is replaced, not written through.
  const fs::path doelwit = tmp.pad() / "ander-bestand";
  std::ofstream(doelwit) << "niet van jou";
  fs::create_symlink(doelwit, *meestarten.bestand() += ".tmp");
  ASSERT_TRUE(meestarten.zet_aan().gelukt());
  EXPECT_EQ(lees(doelwit), "niet van jou");
  EXPECT_EQ(lees(*meestarten.bestand()), desktop_bestand("/opt/torvel/torvel", {"--verborgen"}).waarde());
}

TEST(XdgMeestarten, ZonderMapOfMetOnschrijfbareMap) {
  XdgMeestarten zonder(std::nullopt, "/t", {"--verborgen"});
  EXPECT_FALSE(zonder.zet_aan().gelukt());
  EXPECT_FALSE(zonder.is_aan().gelukt());

  TijdelijkeMap tmp;
  fs::create_directories(tmp.pad());
  std::ofstream(tmp.pad() / "geen-map") << "x";  // a file where the folder should be
  XdgMeestarten geblokkeerd(tmp.pad() / "geen-map", "/t", {"--verborgen"});
  EXPECT_FALSE(geblokkeerd.zet_aan().gelukt());
}

}  // namespace
}  // namespace torvel::schil
