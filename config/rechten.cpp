/*
 * Builds the permission manifests from constant tables and resolves capability identifiers against
 * them. The constructor walks kFamilies once. It turns each command into an allow- and a deny-
 * permission in that family's map and copies the default set's member names without checking them.
 * Afterwards the lookups and los_op only read the map. los_op splits an identifier at its last
 * colon and either returns the named permission or expands a default set member by member. It
 * recurses with a depth count, so a set that names itself ends in failure instead of looping.
 */
#include "config/rechten.h"

#include <span>

namespace torvel {
namespace {

using Namen = std::span<const std::string_view>;

// One family as the shell's plugins declare it: its commands in byte order and its default set.
struct FamilieBron {
  // Family key such as "core:window"; it also becomes the prefix of each identifier that los_op
  // builds from a bare default-set member.
  std::string_view sleutel;
  Namen opdrachten;
  // For "core" these are whole identifiers of other families; for all other families they are bare
  // permission names.
  Namen standaard;
};

// Each command yields two permissions, so these three commands give autostart its six.
constexpr std::string_view kAutostart[] = {"disable", "enable", "is_enabled"};
// Default sets keep this listed order, which is the order los_op returns them in, not the byte
// order of the commands.
constexpr std::string_view kAutostartStandaard[] = {"allow-enable", "allow-disable",
                                                    "allow-is-enabled"};

// Each member contains colons, so los_op resolves it as an identifier of its own. This order is
// the order of the 92 permissions that core:default yields, starting with core:path.
constexpr std::string_view kCoreStandaard[] = {
    "core:path:default",  "core:event:default",     "core:window:default",
    "core:webview:default", "core:app:default",     "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default"};

// "versie_schil" is the command that returns the shell's own version.
constexpr std::string_view kApp[] = {
    "app_hide",          "app_show",          "bundle_type",   "default_window_icon",
    "exit",              "fetch_data_store_identifiers",      "identifier",
    "name",              "register_listener", "remove_data_store", "remove_listener",
    "set_app_theme",     "set_dock_visibility", "supports_multiple_windows", "versie_schil",
    "version"};
constexpr std::string_view kAppStandaard[] = {
    "allow-version",     "allow-name",           "allow-versie-schil",
    "allow-identifier",  "allow-bundle-type",    "allow-register-listener",
    "allow-remove-listener", "allow-supports-multiple-windows"};

constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kEventStandaard[] = {"allow-listen", "allow-unlisten", "allow-emit",
                                                "allow-emit-to"};

constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kImageStandaard[] = {"allow-new", "allow-from-bytes",
                                                "allow-from-path", "allow-rgba", "allow-size"};

constexpr std::string_view kMenu[] = {
    "append",          "create_default",  "get",
    "insert",          "is_checked",      "is_enabled",
    "items",           "new",             "popup",
    "prepend",         "remove",          "remove_at",
    "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
    "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked",
    "set_enabled",     "set_icon",        "set_text",
    "text"};
constexpr std::string_view kMenuStandaard[] = {
    "allow-new",          "allow-append",        "allow-prepend",
    "allow-insert",       "allow-remove",        "allow-remove-at",
    "allow-items",        "allow-get",           "allow-popup",
    "allow-create-default", "allow-set-as-app-menu", "allow-set-as-window-menu",
    "allow-text",         "allow-set-text",      "allow-is-enabled",
    "allow-set-enabled",  "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked",
    "allow-set-icon"};

constexpr std::string_view kPath[] = {"basename",  "dirname", "extname", "is_absolute",
                                      "join",      "normalize", "resolve", "resolve_directory"};
constexpr std::string_view kPathStandaard[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
    "allow-dirname",           "allow-extname", "allow-basename",  "allow-is-absolute"};

// One command, so core:resources holds allow-close and deny-close and its default set resolves to
// allow-close alone.
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kResourcesStandaard[] = {"allow-close"};

constexpr std::string_view kTray[] = {
    "get_by_id",  "new",        "remove_by_id", "set_icon",
    "set_icon_as_template",     "set_icon_with_as_template", "set_menu",
    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title",
    "set_tooltip", "set_visible"};
constexpr std::string_view kTrayStandaard[] = {
    "allow-new",         "allow-get-by-id",    "allow-remove-by-id",
    "allow-set-icon",    "allow-set-menu",     "allow-set-tooltip",
    "allow-set-title",   "allow-set-visible",  "allow-set-temp-dir-path",
    "allow-set-icon-as-template", "allow-set-icon-with-as-template",
    "allow-set-show-menu-on-left-click"};

constexpr std::string_view kWebview[] = {
    "clear_all_browsing_data", "create_webview",     "create_webview_window",
    "get_all_webviews",        "internal_toggle_devtools", "print",
    "reparent",                "set_webview_auto_resize",  "set_webview_background_color",
    "set_webview_focus",       "set_webview_position",     "set_webview_size",
    "set_webview_zoom",        "webview_close",      "webview_hide",
    "webview_position",        "webview_show",       "webview_size"};
// Only four of the eighteen webview commands are in the default set.
constexpr std::string_view kWebviewStandaard[] = {
    "allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
    "allow-internal-toggle-devtools"};

constexpr std::string_view kWindow[] = {
    "activity_name",        "available_monitors",   "center",
    "close",                "create",               "current_monitor",
    "cursor_position",      "destroy",              "get_all_windows",
    "hide",                 "inner_position",       "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable",
    "is_decorated",         "is_enabled",           "is_focused",
    "is_fullscreen",        "is_maximizable",       "is_maximized",
    "is_minimizable",       "is_minimized",         "is_resizable",
    "is_visible",           "maximize",             "minimize",
    "monitor_from_point",   "outer_position",       "outer_size",
    "primary_monitor",      "request_user_attention", "scale_factor",
    "scene_identifier",     "set_always_on_bottom", "set_always_on_top",
    "set_background_color", "set_badge_count",      "set_badge_label",
    "set_closable",         "set_content_protected", "set_cursor_grab",
    "set_cursor_icon",      "set_cursor_position",  "set_cursor_visible",
    "set_decorations",      "set_effects",          "set_enabled",
    "set_focus",            "set_focusable",        "set_fullscreen",
    "set_fullscreen_on_monitor", "set_icon",        "set_ignore_cursor_events",
    "set_max_size",         "set_maximizable",      "set_min_size",
    "set_minimizable",      "set_overlay_icon",     "set_position",
    "set_progress_bar",     "set_resizable",        "set_shadow",
    "set_simple_fullscreen", "set_size",            "set_size_constraints",
    "set_skip_taskbar",     "set_theme",            "set_title",
    "set_title_bar_style",  "set_visible_on_all_workspaces", "show",
    "start_dragging",       "start_resize_dragging", "theme",
    "title",                "toggle_maximize",      "unmaximize",
    "unminimize"};
constexpr std::string_view kWindowStandaard[] = {
    "allow-get-all-windows",  "allow-scale-factor",    "allow-inner-position",
    "allow-outer-position",   "allow-inner-size",      "allow-outer-size",
    "allow-is-fullscreen",    "allow-is-minimized",    "allow-is-maximized",
    "allow-is-focused",       "allow-is-decorated",    "allow-is-resizable",
    "allow-is-maximizable",   "allow-is-minimizable",  "allow-is-closable",
    "allow-is-visible",       "allow-is-enabled",      "allow-title",
    "allow-current-monitor",  "allow-primary-monitor", "allow-monitor-from-point",
    "allow-available-monitors", "allow-cursor-position", "allow-theme",
    "allow-is-always-on-top", "allow-activity-name",   "allow-scene-identifier",
    "allow-internal-toggle-maximize"};

// This family has no default list, so its default set stays empty and global-shortcut:default
// resolves to no permissions while still succeeding.
constexpr std::string_view kGlobalShortcut[] = {"is_registered", "register", "register_all",
                                                "unregister", "unregister_all"};

constexpr std::string_view kNotification[] = {
    "batch",          "cancel",            "check_permissions",  "create_channel",
    "delete_channel", "get_active",        "get_pending",        "is_permission_granted",
    "list_channels",  "notify",            "permission_state",   "register_action_types",
    "register_listener", "remove_active",  "remove_listener",    "request_permission",
    "show"};
constexpr std::string_view kNotificationStandaard[] = {
    "allow-is-permission-granted", "allow-request-permission", "allow-notify",
    "allow-register-action-types", "allow-register-listener",  "allow-remove-listener",
    "allow-cancel",      "allow-get-pending",    "allow-remove-active",
    "allow-get-active",  "allow-check-permissions", "allow-show",
    "allow-batch",       "allow-list-channels",  "allow-delete-channel",
    "allow-create-channel", "allow-permission-state"};

constexpr std::string_view kUpdater[] = {"check", "download", "download_and_install", "install"};
constexpr std::string_view kUpdaterStandaard[] = {"allow-check", "allow-download",
                                                  "allow-install", "allow-download-and-install"};

// "core" has no commands, so its manifest holds only a default set and no permissions. The map
// orders the keys itself, so this listing order does not decide iteration order.
constexpr FamilieBron kFamilies[] = {
    {"autostart", kAutostart, kAutostartStandaard},
    {"core", {}, kCoreStandaard},
    {"core:app", kApp, kAppStandaard},
    {"core:event", kEvent, kEventStandaard},
    {"core:image", kImage, kImageStandaard},
    {"core:menu", kMenu, kMenuStandaard},
    {"core:path", kPath, kPathStandaard},
    {"core:resources", kResources, kResourcesStandaard},
    {"core:tray", kTray, kTrayStandaard},
    {"core:webview", kWebview, kWebviewStandaard},
    {"core:window", kWindow, kWindowStandaard},
    {"global-shortcut", kGlobalShortcut, {}},
    {"notification", kNotification, kNotificationStandaard},
    {"updater", kUpdater, kUpdaterStandaard},
};

// Only underscores change, and case is kept: ("allow-", "set_size_constraints") gives
// "allow-set-size-constraints". The permission keeps the raw command with underscores in
// toegestaan or geweigerd.
std::string rechtnaam(std::string_view voorvoegsel, std::string_view opdracht) {
  std::string naam(voorvoegsel);
  for (const char c : opdracht) {
    naam += c == '_' ? '-' : c;
  }
  return naam;
}

// A capability reaches the core default set through at most two sets; the limit only guards
// against a set that names itself.
constexpr int kMaxDiepte = 4;

}  // namespace

// insert_or_assign means a repeated command or family key replaces the earlier entry rather than
// failing. Default-set members are copied as given; one naming no permission only shows up when
// los_op fails on it.
Manifesten::Manifesten() {
  for (const FamilieBron& bron : kFamilies) {
    Manifest manifest;
    manifest.standaard.naam = "default";
    manifest.standaard.leden.assign(bron.standaard.begin(), bron.standaard.end());
    for (const std::string_view opdracht : bron.opdrachten) {
      Recht toestaan{rechtnaam("allow-", opdracht), {std::string(opdracht)}, {}};
      Recht weigeren{rechtnaam("deny-", opdracht), {}, {std::string(opdracht)}};
      manifest.rechten.insert_or_assign(toestaan.naam, std::move(toestaan));
      manifest.rechten.insert_or_assign(weigeren.naam, std::move(weigeren));
    }
    families_.insert_or_assign(std::string(bron.sleutel), std::move(manifest));
  }
}

// The transparent comparator lets a string_view be looked up without building a string; the match
// is exact, so "core:" or "Core" yields null.
const Manifest* Manifesten::familie(std::string_view sleutel) const {
  const auto it = families_.find(sleutel);
  return it == families_.end() ? nullptr : &it->second;
}

// Null when either the family or the name is missing; "core" has no permissions, so every name
// there yields null.
const Recht* Manifesten::recht(std::string_view familie, std::string_view naam) const {
  const Manifest* manifest = this->familie(familie);
  if (manifest == nullptr) {
    return nullptr;
  }
  const auto it = manifest->rechten.find(naam);
  return it == manifest->rechten.end() ? nullptr : &it->second;
}

// An empty vector, as for global-shortcut:default, differs from nullopt. Any partial results from
// a failed resolution are dropped here.
std::optional<std::vector<OpgelostRecht>> Manifesten::los_op(
    std::string_view identificatie) const {
  std::vector<OpgelostRecht> uit;
  if (!los_op(identificatie, 0, uit)) {
    return std::nullopt;
  }
  return uit;
}

bool Manifesten::los_op(std::string_view identificatie, int diepte,
                        std::vector<OpgelostRecht>& uit) const {
  // Taking the last colon splits "core:window:allow-close" into "core:window" and "allow-close",
  // and "core:default" into "core" and "default". An identifier without a colon, such as
  // "default", fails.
  const std::size_t dubbelepunt = identificatie.rfind(':');
  if (dubbelepunt == std::string_view::npos || diepte > kMaxDiepte) {
    return false;
  }
  // "autostart:allow-enable:" gives the key "autostart:allow-enable" and fails here, as does
  // "core:default:default". "core:window" gives key "core" with name "window" and fails at the
  // permission lookup instead.
  const auto familie_it = families_.find(identificatie.substr(0, dubbelepunt));
  if (familie_it == families_.end()) {
    return false;
  }
  // The key is taken from the map rather than from identificatie. The views stored in uit must
  // outlive the temporary strings that the recursion passes in.
  const std::string_view sleutel = familie_it->first;
  const Manifest& manifest = familie_it->second;
  const std::string_view naam = identificatie.substr(dubbelepunt + 1);
  if (naam != manifest.standaard.naam) {
    const auto recht = manifest.rechten.find(naam);
    if (recht == manifest.rechten.end()) {
      return false;
    }
    // The pointer points into the map, which the constructor alone fills, so it stays valid as
    // long as the table.
    uit.push_back({sleutel, &recht->second});
    return true;
  }
  // Bare names get the set's own key in front: "allow-listen" in core:event becomes
  // "core:event:allow-listen". Each nested level raises diepte, so core:default reaches its
  // permissions at depth 2.
  for (const std::string& lid : manifest.standaard.leden) {
    const bool gelukt = lid.find(':') == std::string::npos
                            ? los_op(std::string(sleutel) + ":" + lid, diepte + 1, uit)
                            : los_op(lid, diepte + 1, uit);
    // Stops at the first member that does not resolve. Entries already pushed stay in uit, and the
    // public overload discards them by returning nullopt.
    if (!gelukt) {
      return false;
    }
  }
  return true;
}

}  // namespace torvel
