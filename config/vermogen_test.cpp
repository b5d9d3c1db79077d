/*
 * Tests the command permission authority. A single Rechtengezag, built once by maak() without
 * arguments, is checked for exactly which commands it grants and to which window labels. It is
 * also checked for how beoordeel judges a call by command identifier, window label, webview label
 * and whether the page's origin is the program's own. beoordeel returns an Oordeel variant: a
 * family command, the program's own command, or a refusal with its message. behandel judges the
 * same way, then passes a granted call to one of two receivers and turns their result into an
 * optional error answer. Further tests cover origin matching, label patterns, and authorities
 * built from other permission lists.
 */
#include "config/vermogen.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// The built-in commands that the pages of the three windows may call, in byte order.
const std::vector<std::string> kToegestaan = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|versie_schil",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_focus",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
};

// Built on first use and shared by every test; std::get throws if maak() yields its error string
// instead of an authority, so a broken default set fails the first test that touches it.
const Rechtengezag& gezag() {
  static const Rechtengezag gezag = std::get<Rechtengezag>(Rechtengezag::maak());
  return gezag;
}

// Turns label patterns back into their source text, in their order, so a whole grant can be
// compared against a plain list of strings.
std::vector<std::string> teksten(const std::vector<LabelPatroon>& patronen) {
  std::vector<std::string> uit;
  for (const LabelPatroon& p : patronen) {
    uit.push_back(p.tekst());
  }
  return uit;
}

// The list itself must hold 98 sorted identifiers. Keys are then gathered in iteration order, so
// the comparison with kToegestaan checks both the set of granted commands and that toegestaan()
// yields them in byte order. Each command must have exactly one grant, for the window patterns
// hoofd, mini and schild with no webview patterns, and nothing may be on the denied side.
TEST(Vermogen, AchtennegentigOpdrachtenInByteVolgorde) {
  ASSERT_EQ(kToegestaan.size(), 98u);
  ASSERT_TRUE(std::is_sorted(kToegestaan.begin(), kToegestaan.end()));
  std::vector<std::string> sleutels;
  for (const auto& [id, toekenningen] : gezag().toegestaan()) {
    sleutels.push_back(id);
    ASSERT_EQ(toekenningen.size(), 1u) << id;
    EXPECT_EQ(teksten(toekenningen[0].vensters),
              (std::vector<std::string>{"hoofd", "mini", "schild"}));
    EXPECT_TRUE(toekenningen[0].webviews.empty());
  }
  EXPECT_EQ(sleutels, kToegestaan);
  EXPECT_TRUE(gezag().geweigerd().empty());
}

// One row of the judgement table: the command id, the label used as both window and webview label,
// whether the origin is the program's own, and the expected outcome. An empty familie means a
// refusal unless eigen marks it as the program's own command.
struct Geval {
  std::string_view id;
  std::string_view venster;
  bool lokaal;
  std::string_view familie;  // empty: not a granted built-in command
  std::string_view opdracht;
  bool eigen = false;
};

// Reduces an Oordeel to one string, so a single EXPECT_EQ checks both which alternative came back
// and its contents; a Geweigerd yields its error text unchanged.
std::string beschrijf(const Oordeel& o) {
  if (const auto* f = std::get_if<FamilieOpdracht>(&o)) {
    return "familie " + std::string(f->familie) + " " + std::string(f->opdracht);
  }
  if (const auto* e = std::get_if<EigenOpdracht>(&o)) {
    return "eigen " + std::string(e->naam);
  }
  return std::get<Geweigerd>(o).fout;
}

// Table-driven check of beoordeel. The row for plugin:window|set_title from hoofd expects "Command
// plugin:window|set_title not allowed by ACL", although the window family exists. The row for
// beeld from the unlisted label proef still expects "eigen beeld": only built-in commands depend
// on the window label, and only a foreign origin refuses the program's own.
TEST(Vermogen, OordeelPerVensterEnHerkomst) {
  const Geval gevallen[] = {
      {"plugin:window|start_dragging", "mini", true, "window", "start_dragging"},
      {"plugin:window|close", "hoofd", true, "window", "close"},
      {"plugin:window|internal_toggle_maximize", "hoofd", true, "window",
       "internal_toggle_maximize"},
      {"plugin:event|listen", "schild", true, "event", "listen"},
      {"plugin:app|versie_schil", "mini", true, "app", "versie_schil"},
      {"plugin:resources|close", "schild", true, "resources", "close"},
      // Has a permission, but is not granted.
      {"plugin:window|set_title", "hoofd", true, {}, {}},
      {"plugin:window|toggle_maximize", "hoofd", true, {}, {}},
      {"plugin:webview|print", "hoofd", true, {}, {}},
      {"plugin:window|set_focusable", "hoofd", true, {}, {}},
      // Plugins the pages never reach.
      {"plugin:autostart|enable", "hoofd", true, {}, {}},
      {"plugin:global-shortcut|register", "hoofd", true, {}, {}},
      {"plugin:notification|show", "hoofd", true, {}, {}},
      {"plugin:updater|check", "hoofd", true, {}, {}},
      // Exact, case-sensitive identifiers.
      {"plugin:window", "hoofd", true, {}, {}},
      {"plugin:window|", "hoofd", true, {}, {}},
      {"plugin:Window|close", "hoofd", true, {}, {}},
      {"plugin:window|close|extra", "hoofd", true, {}, {}},
      {"plugin:window|close ", "hoofd", true, {}, {}},
      {"plugin:core:window|close", "hoofd", true, {}, {}},
      // Other window labels get no built-in command, but keep the program's own.
      {"plugin:window|close", "Hoofd", true, {}, {}},
      {"plugin:window|close", "hoofd2", true, {}, {}},
      {"plugin:window|close", "", true, {}, {}},
      {"plugin:window|close", "proef", true, {}, {}},
      {"beeld", "proef", true, {}, {}, true},
      {"beeld", "hoofd", true, {}, {}, true},
      {"bestaat_niet", "schild", true, {}, {}, true},
      // A page of any other origin may call nothing.
      {"plugin:event|listen", "hoofd", false, {}, {}},
      {"beeld", "hoofd", false, {}, {}},
      {"start_ronde", "mini", false, {}, {}},
  };
  for (const Geval& g : gevallen) {
    // The same label is passed as window and webview label, so each row tests the label alone; the
    // last test below varies the two separately.
    const Oordeel o = gezag().beoordeel(g.id, {g.venster, g.venster, g.lokaal});
    std::string verwacht;
    // The expected outcome follows from the row: a family pair wins, then the own-command flag,
    // and otherwise the exact refusal message built from the id.
    if (!g.familie.empty()) {
      verwacht = "familie " + std::string(g.familie) + " " + std::string(g.opdracht);
    } else if (g.eigen) {
      verwacht = "eigen " + std::string(g.id);
    } else {
      verwacht = "Command " + std::string(g.id) + " not allowed by ACL";
    }
    EXPECT_EQ(beschrijf(o), verwacht) << g.id << " in " << g.venster;
  }
}

// behandel reaches a receiver only for a call it would grant: the first receiver gets family
// commands, the second the program's own by name. A nullopt answer means a receiver took the call.
// A receiver returning false becomes "Command <id> not found". A refused call returns the ACL
// message without calling either receiver, which the empty ontvangen lists of the last three rows
// check.
TEST(Vermogen, BehandelStuurtDoorOfAntwoordtZelf) {
  // Records every receiver call, so each row can check which receiver was reached and with what.
  std::vector<std::string> ontvangen;
  const Ontvangers ontvangers{
      [&](const FamilieOpdracht& f) {
        ontvangen.push_back(std::string(f.familie) + "|" + std::string(f.opdracht));
        EXPECT_EQ(f.toekenningen.size(), 1u);
        // menu|popup is in the granted list, yet this receiver reports false, so its row expects
        // "not found" even though the ACL allowed it.
        return f.opdracht != "popup";  // a granted command the shell does not have
      },
      [&](std::string_view naam) {
        ontvangen.push_back(std::string(naam));
        // Only beeld counts as existing here: bestaat_niet and the empty id reach this receiver as
        // own commands from a local page. They come back as not found, the empty id as "Command
        // not found" with two spaces.
        return naam == "beeld";
      },
  };
  const Aanroeper hoofd{"hoofd", "hoofd", true};
  // The same labels as hoofd but a foreign origin, which refuses even the program's own commands.
  const Aanroeper vreemd{"hoofd", "hoofd", false};
  const struct {
    std::string_view id;
    Aanroeper aanroeper;
    std::optional<std::string> antwoord;
    std::vector<std::string> ontvangen;
  } gevallen[] = {
      {"plugin:window|close", hoofd, std::nullopt, {"window|close"}},
      {"beeld", hoofd, std::nullopt, {"beeld"}},
      {"bestaat_niet", hoofd, "Command bestaat_niet not found", {"bestaat_niet"}},
      {"", hoofd, "Command  not found", {""}},
      {"plugin:menu|popup", hoofd, "Command plugin:menu|popup not found", {"menu|popup"}},
      {"plugin:window|set_title", hoofd, "Command plugin:window|set_title not allowed by ACL", {}},
      {"beeld", vreemd, "Command beeld not allowed by ACL", {}},
      {"plugin:event|listen", vreemd, "Command plugin:event|listen not allowed by ACL", {}},
  };
  for (const auto& g : gevallen) {
    // Cleared per row, since both receivers append across calls.
    ontvangen.clear();
    EXPECT_EQ(gezag().behandel(g.id, g.aanroeper, ontvangers), g.antwoord) << g.id;
    EXPECT_EQ(ontvangen, g.ontvangen) << g.id;
  }
}

// is_eigen_herkomst matches an origin against the listed ones as exact text: another port, the
// host name localhost, https, or a trailing slash each fail, and so do "null" and the empty
// origin.
TEST(Vermogen, EigenHerkomst) {
  const std::vector<std::string> eigen = {"http://127.0.0.1:41234"};
  const struct {
    std::string_view herkomst;
    bool lokaal;
  } gevallen[] = {
      {"http://127.0.0.1:41234", true},
      {"http://127.0.0.1:41235", false},
      {"http://localhost:41234", false},
      {"https://127.0.0.1:41234", false},
      {"http://127.0.0.1:41234/", false},
      {"http://evil.example", false},
      {"null", false},
      {"", false},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(is_eigen_herkomst(g.herkomst, eigen), g.lokaal) << g.herkomst;
  }
  // An empty origin is refused even against a list holding only the empty string, so equal text
  // alone is not enough there.
  EXPECT_FALSE(is_eigen_herkomst("", std::vector<std::string>{""}));
}

// Patterns match the whole label, case-sensitive. "*" matches any run of characters, including
// none. "?" matches exactly one character. Brackets form no character class: "[a]" does not match
// "a". "*ab" against "aab" shows that a star can give back characters it first took, and the empty
// pattern matches only the empty label.
TEST(LabelPatroon, HeleLabelHoofdlettergevoelig) {
  const struct {
    std::string_view patroon, label;
    bool past;
  } gevallen[] = {
      {"hoofd", "hoofd", true},   {"hoofd", "Hoofd", false},  {"hoofd", "hoofd2", false},
      {"hoofd", "hoof", false},   {"hoofd", "", false},       {"", "", true},
      {"proef-*", "proef-1", true}, {"proef-*", "proef-", true}, {"proef-*", "proef", false},
      {"*", "", true},            {"*", "wat dan ook", true}, {"?", "a", true},
      {"?", "", false},           {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
      {"*ab", "aab", true},       {"a**", "a", true},         {"[a]", "a", false},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(LabelPatroon(g.patroon).past(g.label), g.past) << g.patroon << " ~ " << g.label;
  }
}

// maak takes a name, window patterns, webview patterns and permission names, and fails with a
// message naming the unknown permission, here core:window:allow-fly.
TEST(Vermogen, AnderVermogen) {
  const std::string_view vensters[] = {"proef-*"};
  const std::string_view onbekend[] = {"core:window:allow-close", "core:window:allow-fly"};
  const auto fout = Rechtengezag::maak({"kapot", vensters, {}, onbekend});
  ASSERT_TRUE(std::holds_alternative<std::string>(fout));
  EXPECT_EQ(std::get<std::string>(fout), "vermogen kapot: onbekend recht core:window:allow-fly");

  // A command that is both allowed and denied is refused; a wildcard label pattern matches.
  const std::string_view rechten[] = {"core:window:allow-close", "core:window:allow-hide",
                                      "core:window:deny-close"};
  // deny-close outweighs allow-close for the same command, so close is refused even for a matching
  // label. hide is granted to proef-1 through the pattern proef-* even with an empty webview
  // label. hoofd does not match the pattern and is refused.
  const auto gemaakt = Rechtengezag::maak({"proef", vensters, {}, rechten});
  ASSERT_TRUE(std::holds_alternative<Rechtengezag>(gemaakt));
  const auto& proef = std::get<Rechtengezag>(gemaakt);
  EXPECT_TRUE(std::holds_alternative<Geweigerd>(
      proef.beoordeel("plugin:window|close", {"proef-1", "proef-1", true})));
  EXPECT_TRUE(std::holds_alternative<FamilieOpdracht>(
      proef.beoordeel("plugin:window|hide", {"proef-1", "", true})));
  EXPECT_TRUE(std::holds_alternative<Geweigerd>(
      proef.beoordeel("plugin:window|hide", {"hoofd", "", true})));
}

// With only webview patterns, a call is granted when the second label, the webview's, matches,
// whatever the window label is; the same text as window label alone is refused.
TEST(Vermogen, WebviewLabelVolstaatAlsDatPatroonPast) {
  const std::string_view webviews[] = {"paneel"};
  const std::string_view rechten[] = {"core:event:allow-listen"};
  const auto proef = std::get<Rechtengezag>(Rechtengezag::maak({"proef", {}, webviews, rechten}));
  EXPECT_TRUE(std::holds_alternative<FamilieOpdracht>(
      proef.beoordeel("plugin:event|listen", {"ander", "paneel", true})));
  EXPECT_TRUE(std::holds_alternative<Geweigerd>(
      proef.beoordeel("plugin:event|listen", {"paneel", "ander", true})));
}

}  // namespace
}  // namespace torvel
