#include "app/mappen.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Sets (or, with nullptr, removes) environment variables for one test and restores them after.
class Omgeving {
 public:
  void zet(const char* naam, const char* waarde) {
    const char* oud = std::getenv(naam);
    oud_.emplace_back(naam, oud ? std::optional<std::string>(oud) : std::nullopt);
    if (waarde) ::setenv(naam, waarde, 1);
    else ::unsetenv(naam);
  }
  ~Omgeving() {
    for (auto it = oud_.rbegin(); it != oud_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> oud_;
};

TEST(Mappen, XdgVariabelenEnAnderThuis) {
  struct Geval {
    const char* data;
    const char* staat;
    const char* runtime;
    std::string data_map, log_map, paginas;
  };
  // The runtime folder is no part of any of them: the page addresses lie in the private data folder.
  const std::string id = "com.ovrand.torvel.desktop";
  const Geval gevallen[] = {
      {"/x/data", "/x/staat", "/run/u", "/x/data/" + id, "/x/staat/" + id + "/logs", "/x/data/" + id + "/" + id + ".paginas"},
      {nullptr, nullptr, nullptr, "/thuis/.local/share/" + id, "/thuis/.local/state/" + id + "/logs",
       "/thuis/.local/share/" + id + "/" + id + ".paginas"},
      {"", "relatief", "ook/relatief", "/thuis/.local/share/" + id, "/thuis/.local/state/" + id + "/logs",
       "/thuis/.local/share/" + id + "/" + id + ".paginas"},
  };
  for (const auto& g : gevallen) {
    Omgeving omgeving;
    omgeving.zet("HOME", "/thuis");
    omgeving.zet("XDG_DATA_HOME", g.data);
    omgeving.zet("XDG_STATE_HOME", g.staat);
    omgeving.zet("XDG_RUNTIME_DIR", g.runtime);
    EXPECT_EQ(data_map(), g.data_map);
    EXPECT_EQ(log_map(), g.log_map);
    EXPECT_EQ(paginas_bestand(), g.paginas);
  }
}

}  // namespace
}  // namespace torvel
