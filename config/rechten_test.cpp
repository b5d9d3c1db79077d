/*
 * Checks the shape of the permission table and how identifiers resolve against it: family order
 * and counts, the pairing of allow and deny permissions, byte order of names, exact lookups, and
 * the expansion of default sets, including core:default across the nine built-in families.
 */
#include "config/rechten.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Writes each result as family key, colon and name, the same form as the identifier that would
// name it directly.
std::vector<std::string> namen(const std::vector<OpgelostRecht>& rechten) {
  std::vector<std::string> uit;
  for (const OpgelostRecht& r : rechten) {
    uit.push_back(std::string(r.familie) + ":" + r.recht->naam);
  }
  return uit;
}

// The expected families are in map key byte order. Each permission count is twice the family's
// command count, and the counts add up to 388.
TEST(Manifesten, FamiliesInVolgordeMetHunAantallen) {
  const Manifesten manifesten;
  const struct {
    std::string_view sleutel;
    std::size_t rechten;
    std::size_t standaard;
  } verwacht[] = {
      {"autostart", 6, 3},      {"core", 0, 9},         {"core:app", 32, 8},
      {"core:event", 8, 4},     {"core:image", 10, 5},  {"core:menu", 44, 22},
      {"core:path", 16, 8},     {"core:resources", 2, 1}, {"core:tray", 24, 12},
      {"core:webview", 36, 4},  {"core:window", 158, 28}, {"global-shortcut", 10, 0},
      {"notification", 34, 17}, {"updater", 8, 4},
  };
  ASSERT_EQ(manifesten.families().size(), std::size(verwacht));
  std::size_t i = 0;
  std::size_t totaal = 0;
  // The map iterates in key order, so the i-th entry must match the i-th expected row.
  for (const auto& [sleutel, manifest] : manifesten.families()) {
    EXPECT_EQ(sleutel, verwacht[i].sleutel);
    EXPECT_EQ(manifest.rechten.size(), verwacht[i].rechten) << sleutel;
    // The name is "default" even for global-shortcut, whose set is empty.
    EXPECT_EQ(manifest.standaard.naam, "default");
    EXPECT_EQ(manifest.standaard.leden.size(), verwacht[i].standaard) << sleutel;
    totaal += manifest.rechten.size();
    ++i;
  }
  EXPECT_EQ(totaal, 388u);
}

// Every family: one allow and one deny permission per command, all allows before all denies in
// the same command order, and a default set of the family's own allow permissions.
TEST(Manifesten, ElkeOpdrachtEenToestaanEnEenWeigeren) {
  const Manifesten manifesten;
  for (const auto& [sleutel, manifest] : manifesten.families()) {
    // "allow-" sorts before "deny-", so the first half of each map holds the allows and the second
    // half the denies.
    const std::size_t helft = manifest.rechten.size() / 2;
    std::size_t i = 0;
    std::vector<std::string> toegestaan;
    for (const auto& [naam, recht] : manifest.rechten) {
      EXPECT_EQ(naam, recht.naam);
      const bool toestaan = i < helft;
      const auto& lijst = toestaan ? recht.toegestaan : recht.geweigerd;
      ASSERT_EQ(lijst.size(), 1u) << naam;
      EXPECT_TRUE((toestaan ? recht.geweigerd : recht.toegestaan).empty()) << naam;
      std::string verwacht = (toestaan ? "allow-" : "deny-") + lijst[0];
      std::replace(verwacht.begin(), verwacht.end(), '_', '-');
      EXPECT_EQ(naam, verwacht);
      if (toestaan) {
        toegestaan.push_back(lijst[0]);
      } else {
        // Both halves sort by the same converted command name, so the deny at position helft+k
        // pairs with the allow at k.
        EXPECT_EQ(lijst[0], toegestaan[i - helft]) << naam;
      }
      ++i;
    }
    // core is skipped because its members are identifiers of other families, not names in its own
    // map.
    if (sleutel != "core") {
      for (const std::string& lid : manifest.standaard.leden) {
        ASSERT_NE(manifest.rechten.find(lid), manifest.rechten.end()) << sleutel << " " << lid;
        EXPECT_TRUE(lid.starts_with("allow-")) << lid;
      }
    }
  }
}

TEST(Manifesten, VolgordeVanNamen) {
  const Manifesten manifesten;
  const auto positie = [&](std::string_view familie, std::string_view naam) {
    const auto& rechten = manifesten.familie(familie)->rechten;
    // Gives a name's index in map order. The pairs below must be direct neighbours, which shows
    // that converting underscores to hyphens keeps, for example, set-size before
    // set-size-constraints before set-skip-taskbar.
    return std::distance(rechten.begin(), rechten.find(naam));
  };
  const struct {
    std::string_view familie, eerder, later;
  } gevallen[] = {
      {"core:menu", "allow-remove", "allow-remove-at"},
      {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
      {"core:menu", "allow-is-enabled", "allow-items"},
      {"core:window", "allow-is-maximizable", "allow-is-maximized"},
      {"core:window", "allow-set-size", "allow-set-size-constraints"},
      {"core:window", "allow-set-size-constraints", "allow-set-skip-taskbar"},
      {"global-shortcut", "allow-register", "allow-register-all"},
      {"updater", "allow-download-and-install", "allow-install"},
      {"core:app", "allow-supports-multiple-windows", "allow-versie-schil"},
      {"core:app", "allow-versie-schil", "allow-version"},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(positie(g.familie, g.eerder) + 1, positie(g.familie, g.later)) << g.eerder;
  }
  const auto& menu = manifesten.familie("core:menu")->rechten;
  EXPECT_EQ(menu.begin()->first, "allow-append");
  // core:menu has 22 commands, so index 22 is the first deny.
  EXPECT_EQ(std::next(menu.begin(), 22)->first, "deny-append");
  EXPECT_EQ(menu.rbegin()->first, "deny-text");
  // core:window has 79 commands: its allows sit at 0 to 78, with unminimize last, and the first
  // deny follows at 79.
  EXPECT_EQ(positie("core:window", "deny-activity-name"), 79);
  EXPECT_EQ(positie("core:window", "allow-unminimize"), 78);
}

TEST(Manifesten, EenRechtDekAlleenZijnEigenOpdracht) {
  const Manifesten manifesten;
  const struct {
    std::string_view familie, naam;
    std::vector<std::string> toegestaan, geweigerd;
  } gevallen[] = {
      {"core:window", "allow-set-focus", {"set_focus"}, {}},
      {"core:window", "allow-set-size", {"set_size"}, {}},
      {"core:window", "allow-set-fullscreen", {"set_fullscreen"}, {}},
      {"core:window", "allow-set-title", {"set_title"}, {}},
      {"core:window", "deny-set-size", {}, {"set_size"}},
      {"core:window", "deny-set-title", {}, {"set_title"}},
      {"core:window", "allow-show", {"show"}, {}},
      {"notification", "allow-show", {"show"}, {}},
      {"core:webview", "allow-webview-position", {"webview_position"}, {}},
      {"core:webview", "allow-set-webview-position", {"set_webview_position"}, {}},
      {"core:tray", "allow-set-icon", {"set_icon"}, {}},
      {"core:menu", "allow-text", {"text"}, {}},
      {"core:resources", "deny-close", {}, {"close"}},
      {"updater", "allow-download-and-install", {"download_and_install"}, {}},
      {"core:app", "allow-versie-schil", {"versie_schil"}, {}},
  };
  // A permission covers only its own command. allow-webview-position does not cover
  // set_webview_position, and allow-show in core:window and in notification are separate entries.
  for (const auto& g : gevallen) {
    const Recht* recht = manifesten.recht(g.familie, g.naam);
    ASSERT_NE(recht, nullptr) << g.familie << " " << g.naam;
    EXPECT_EQ(recht->toegestaan, g.toegestaan) << g.naam;
    EXPECT_EQ(recht->geweigerd, g.geweigerd) << g.naam;
  }
}

TEST(Manifesten, ZoekenIsExact) {
  const Manifesten manifesten;
  EXPECT_NE(manifesten.familie("core"), nullptr);
  EXPECT_TRUE(manifesten.familie("core")->rechten.empty());
  // Lookups compare bytes exactly: case matters, a trailing colon or a bare "window" finds
  // nothing, and neither does the empty string.
  for (const std::string_view sleutel : {"app", "core:", "Core", "core:Window", "", "window"}) {
    EXPECT_EQ(manifesten.familie(sleutel), nullptr) << sleutel;
  }
  EXPECT_EQ(manifesten.recht("core:window", "allow-Close"), nullptr);
  // Names store hyphens, so the underscore form of a command is not a permission name.
  EXPECT_EQ(manifesten.recht("core:window", "allow_close"), nullptr);
  EXPECT_EQ(manifesten.recht("window", "allow-close"), nullptr);
}

TEST(Manifesten, OplossenVanIdentificaties) {
  const Manifesten manifesten;
  const struct {
    std::string_view identificatie;
    std::vector<std::string> verwacht;
  } gevallen[] = {
      {"core:window:allow-close", {"core:window:allow-close"}},
      {"core:resources:default", {"core:resources:allow-close"}},
      {"global-shortcut:default", {}},
      {"core:event:default",
       {"core:event:allow-listen", "core:event:allow-unlisten", "core:event:allow-emit",
        "core:event:allow-emit-to"}},
      {"core:webview:default",
       {"core:webview:allow-get-all-webviews", "core:webview:allow-webview-position",
        "core:webview:allow-webview-size", "core:webview:allow-internal-toggle-devtools"}},
      {"updater:default",
       {"updater:allow-check", "updater:allow-download", "updater:allow-install",
        "updater:allow-download-and-install"}},
  };
  // Default sets resolve in their listed order, not map order: core:event gives listen, unlisten,
  // emit, emit-to. An empty set resolves to an empty but present list.
  for (const auto& g : gevallen) {
    const auto opgelost = manifesten.los_op(g.identificatie);
    ASSERT_TRUE(opgelost) << g.identificatie;
    EXPECT_EQ(namen(*opgelost), g.verwacht) << g.identificatie;
  }
  // Each of these fails somewhere on the way: no colon, an unknown family key, an unknown or
  // wrongly cased name, or a trailing colon that leaves an empty name.
  for (const std::string_view onbekend :
       {"core:window", "core:window:allow-fly", "app:default", "core:", "default", "",
        "core:window:Allow-close", "core:default:default", "autostart:allow-enable:"}) {
    EXPECT_FALSE(manifesten.los_op(onbekend)) << onbekend;
  }
}

TEST(Manifesten, CoreDefaultBundeltDeNegenIngebouwdeFamilies) {
  const Manifesten manifesten;
  const auto opgelost = manifesten.los_op("core:default");
  ASSERT_TRUE(opgelost);
  // The nine default sets hold 8+4+28+4+8+5+1+22+12 = 92 permissions.
  ASSERT_EQ(opgelost->size(), 92u);
  std::vector<std::pair<std::string, int>> per_familie;
  for (const OpgelostRecht& r : *opgelost) {
    EXPECT_TRUE(r.recht->naam.starts_with("allow-")) << r.recht->naam;
    // A new group starts whenever the family key changes. Each family's permissions arrive in one
    // run, so the groups give per-family counts in resolution order.
    if (per_familie.empty() || per_familie.back().first != r.familie) {
      per_familie.emplace_back(r.familie, 0);
    }
    ++per_familie.back().second;
  }
  const std::vector<std::pair<std::string, int>> verwacht = {
      {"core:path", 8},    {"core:event", 4}, {"core:window", 28},
      {"core:webview", 4}, {"core:app", 8},   {"core:image", 5},
      {"core:resources", 1}, {"core:menu", 22}, {"core:tray", 12}};
  EXPECT_EQ(per_familie, verwacht);
  // core:path is resolved first and has 8 members, so positions 0 and 7 are its first and last.
  // The last member of core:tray ends the list.
  EXPECT_EQ(opgelost->front().recht->naam, "allow-resolve-directory");
  EXPECT_EQ((*opgelost)[7].recht->naam, "allow-is-absolute");
  EXPECT_EQ(opgelost->back().recht->naam, "allow-set-show-menu-on-left-click");
}

}  // namespace
}  // namespace torvel
