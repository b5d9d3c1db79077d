/*
 * Builds the list of programs the user can lock. It gathers candidates from Start-menu shortcuts
 * (the shared and the per-user folder) and from the processes behind visible app windows, then
 * drops shells, installers, helpers, documentation shortcuts, system-folder programs and nameless
 * entries. It keeps one candidate per executable id, chosen by a preference key, sorts by
 * lower-case name, removes this program itself and marks suggested ids. Shortcuts are read through
 * op_eigen_draad on kSchilDraad, and startmenu_apps starts and stops COM around that work. Disk,
 * shell, environment, process and window access all go through the Systeem interfaces passed in.
 */
#include "platform/windows/apps.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "kern/tekst.h"
#include "kern/unicode.h"
#include "platform/windows/draad.h"
#include "platform/windows/namen.h"
#include "platform/windows/paden.h"
#include "platform/windows/proces.h"
#include "platform/windows/venster.h"

namespace torvel::windows {

namespace {

// Executable ids that are always dropped. They must match the candidate's id exactly.
constexpr std::array<std::string_view, 19> kOverslaan = {
    "cmd.exe",         "powershell.exe",     "powershell_ise.exe",       "pwsh.exe",
    "conhost.exe",     "wscript.exe",        "cscript.exe",              "mshta.exe",
    "rundll32.exe",    "regsvr32.exe",       "msiexec.exe",              "control.exe",
    "mmc.exe",         "explorer.exe",       "applicationframehost.exe", "private_browsing.exe",
    "crashreporter.exe", "maintenanceservice.exe", "torvel.exe"};

// Tested against the start of each word in the executable stem: "unins000.exe" has the stem
// "unins000", which starts with "unins", so it is dropped.
constexpr std::array<std::string_view, 5> kInstallerVoorvoegsels = {"uninst", "unins", "setup", "install", "updat"};

// Searched as substrings of the lower-case shortcut name, so a phrase may span words and
// punctuation, as in "what's new".
constexpr std::array<std::string_view, 6> kNaamZinnen = {"command prompt", "opdrachtprompt", "release notes",
                                                         "read me",        "what's new",     "safe mode"};

// Only whole words match: "Bar Help" gives the words "bar" and "help" and is dropped, while
// "helper" would not match "help".
constexpr std::array<std::string_view, 18> kNaamWoorden = {
    "setup",   "readme",    "leesmij", "help",     "faq",    "manual", "docs",       "website",    "homepage",
    "changelog", "license", "licence", "licentie", "repair", "cmd",    "powershell", "pwsh",       "handleiding"};

// Prefixes of the words in a shortcut name: "documentation" starts with "documentat".
constexpr std::array<std::string_view, 6> kNaamVoorvoegsels = {"uninst",     "deinstall", "install",
                                                               "updat",      "documentat", "verwijder"};

// Ids marked as suggestions; is_voorgesteld compares them exactly.
constexpr std::array<std::string_view, 41> kVoorgesteld = {
    "com.hnc.discord",       "com.valvesoftware.steam",
    "net.whatsapp.whatsapp", "ru.keepcoder.telegram",
    "org.telegram.desktop",  "com.apple.mobilesms",
    "com.apple.tv",          "com.facebook.archon",
    "com.tinyspeck.slackmacgap", "com.epicgames.epicgameslauncher",
    "net.battle.app",        "com.riotgames.leagueoflegends.leagueclient",
    "com.riotgames.riotclient", "com.mojang.minecraftlauncher",
    "com.spotify.client",    "com.netflix.netflix",
    "com.zhiliaoapp.musically", "com.burbn.instagram",
    "com.atebits.tweetie2",  "com.reddit.reddit",
    "tv.twitch.studio",      "com.apple.news",
    "com.apple.stocks",      "discord.exe",
    "steam.exe",             "whatsapp.exe",
    "whatsapp.root.exe",     "telegram.exe",
    "slack.exe",             "epicgameslauncher.exe",
    "battle.net.exe",        "leagueclient.exe",
    "riotclientservices.exe", "minecraftlauncher.exe",
    "spotify.exe",           "netflix.exe",
    "tiktok.exe",            "instagram.exe",
    "twitch.exe",            "roblox.exe",
    "robloxplayerbeta.exe"};

// Linear search; the tables are small.
template <std::size_t N>
bool in(const std::array<std::string_view, N>& tabel, std::string_view s) {
  return std::find(tabel.begin(), tabel.end(), s) != tabel.end();
}

// The maximal runs of Unicode letters and digits.
std::vector<std::string_view> woorden(std::string_view s) {
  std::vector<std::string_view> uit;
  std::size_t pos = 0;
  std::size_t begin = std::string_view::npos;
  while (pos < s.size()) {
    const std::size_t hier = pos;
    if (is_letter_of_cijfer(lees_scalar(s, pos))) {
      if (begin == std::string_view::npos) begin = hier;
    } else if (begin != std::string_view::npos) {
      uit.push_back(s.substr(begin, hier - begin));
      begin = std::string_view::npos;
    }
  }
  // Closes a run that reaches the end of the string.
  if (begin != std::string_view::npos) uit.push_back(s.substr(begin));
  return uit;
}

template <std::size_t N>
bool woord_begint_met(const std::vector<std::string_view>& ws, const std::array<std::string_view, N>& voorvoegsels) {
  for (auto w : ws) {
    for (auto v : voorvoegsels) {
      if (w.starts_with(v)) return true;
    }
  }
  return false;
}

// Lower-cases the path and turns '/' into '\\', then requires a separator right after the folder,
// so "c:\\windowsapps\\x" is not under "c:\\windows". An empty folder matches nothing.
// `systeemmap` must already be lower-case and have no trailing separator.
bool onder_systeemmap(std::string_view pad, std::string_view systeemmap) {
  if (systeemmap.empty()) return false;
  std::string p = klein_unicode(pad);
  std::replace(p.begin(), p.end(), '/', '\\');
  return p.size() > systeemmap.size() && p.starts_with(systeemmap) && p[systeemmap.size()] == '\\';
}

// The checks on id and path apply to every candidate. The name checks apply only to shortcuts, so
// a running program keeps a display name such as "Help Center". An empty name drops either kind.
bool valt_af(const AppKandidaat& k, std::string_view systeemmap) {
  if (in(kOverslaan, k.id)) return true;
  if (k.id.size() < 4 || !k.id.ends_with(".exe")) return true;
  // The id ends in ".exe" at this point, so rfind finds that dot: "chrome_proxy.exe" gives the
  // stem "chrome_proxy".
  const std::string_view stam = std::string_view(k.id).substr(0, k.id.rfind('.'));
  if (stam.ends_with("_proxy")) return true;
  if (woord_begint_met(woorden(stam), kInstallerVoorvoegsels)) return true;
  if (onder_systeemmap(k.pad, systeemmap)) return true;
  if (k.uitStartmenu) {
    const std::string naam = klein_unicode(k.naam);
    for (auto zin : kNaamZinnen) {
      if (naam.find(zin) != std::string::npos) return true;
    }
    const auto ws = woorden(naam);
    for (auto w : ws) {
      if (in(kNaamWoorden, w)) return true;
    }
    if (woord_begint_met(ws, kNaamVoorvoegsels)) return true;
  }
  return k.naam.empty();
}

// Which of two candidates for one program stays: a shortcut before a window, without arguments
// before with, the shorter name, then the smaller lower-case name.
auto app_sleutel(const AppKandidaat& k) {
  return std::make_tuple(!k.uitStartmenu, k.heeftArgumenten, aantal_scalars(k.naam), klein_unicode(k.naam));
}

// Everything after the last '\\' or '/', or the whole path when it has neither.
std::string_view laatste_deel(std::string_view pad) {
  const auto p = pad.find_last_of("\\/");
  return p == std::string_view::npos ? pad : pad.substr(p + 1);
}

// Splits on both separators and drops empty and "." parts, so "C:\\X\\" and "C:/X/." compare
// equal. The comparison still depends on case.
std::vector<std::string_view> delen(std::string_view pad) {
  std::vector<std::string_view> uit;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= pad.size(); ++i) {
    if (i == pad.size() || pad[i] == '\\' || pad[i] == '/') {
      const auto deel = pad.substr(begin, i - begin);
      if (!deel.empty() && deel != ".") uit.push_back(deel);
      begin = i + 1;
    }
  }
  return uit;
}

// Cuts a buffer at its first NUL, or keeps it whole when there is none.
std::u16string_view tot_nul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

// The Start-menu folders, each once.
std::vector<std::string> startmenu_wortels(const Systeem& systeem) {
  struct Bron {
    BekendeMap map;
    std::u16string_view variabele;
  };
  std::vector<std::string> wortels;
  for (const Bron& b : {Bron{BekendeMap::gedeeldeProgrammas, u"ProgramData"}, Bron{BekendeMap::programmas, u"APPDATA"}}) {
    std::optional<std::string> wortel;
    if (auto m = systeem.shell->bekende_map(b.map); m && !m->empty()) {
      wortel = van_utf16(*m);
    } else if (auto v = systeem.omgeving->variabele(b.variabele)) {
      wortel = verbind_pad(van_utf16(*v), "Microsoft\\Windows\\Start Menu\\Programs");
    }
    if (!wortel) continue;
    const bool al_gezien = std::any_of(wortels.begin(), wortels.end(),
                                       [&](const std::string& w) { return delen(w) == delen(*wortel); });
    if (!al_gezien) wortels.push_back(std::move(*wortel));
  }
  return wortels;
}

// The program an updater shortcut starts: "--processStart Foo.exe", quoted or not.
std::optional<std::string> gestart_programma(std::string_view argumenten) {
  // The offset is found in a lowered copy and then used on the original, which relies on
  // ascii_klein keeping the length.
  const auto p = ascii_klein(argumenten).find("--processstart");
  if (p == std::string::npos) return std::nullopt;
  std::string_view rest = argumenten.substr(p + std::string_view("--processstart").size());
  while (!rest.empty() && (rest.front() == '=' || rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::string_view programma;
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    // Without a closing quote, find gives npos and the rest of the string is taken: "\"Foo.exe"
    // gives "Foo.exe".
    programma = rest.substr(0, rest.find('"'));
  } else {
    rest = trim(rest);
    std::size_t pos = 0;
    while (pos < rest.size()) {
      const std::size_t hier = pos;
      // Stops at the first whitespace scalar and resets pos to its start, so the blank is not
      // included. When there is no blank, pos ends at the size and the whole rest is taken.
      if (is_witruimte(lees_scalar(rest, pos))) {
        pos = hier;
        break;
      }
    }
    programma = rest.substr(0, pos);
    if (programma.empty()) return std::nullopt;
  }
  auto exe = exe_naam(programma);
  if (!exe || !exe->ends_with(".exe")) return std::nullopt;
  return exe;
}

// The program in the newest "app-*" folder beside the updater: the join that sorts last.
std::optional<std::string> nieuwste_app_map(const Systeem& systeem, std::string_view doel, std::string_view programma) {
  const auto scheiding = doel.find_last_of("\\/");
  if (scheiding == std::string_view::npos) return std::nullopt;
  const std::string map(doel.substr(0, scheiding));
  const auto inhoud = systeem.bestanden->lijst(naar_utf16(map));
  if (!inhoud) return std::nullopt;
  std::optional<std::string> beste_map;
  for (const auto& v : *inhoud) {
    const std::string naam = van_utf16(v.naam);
    if (!klein_unicode(naam).starts_with("app-")) continue;
    if (systeem.bestanden->soort(naar_utf16(verbind_pad(verbind_pad(map, naam), programma))) != Soort::bestand) continue;
    if (!beste_map || naam > *beste_map) beste_map = naam;
  }
  if (!beste_map) return std::nullopt;
  return verbind_pad(verbind_pad(map, *beste_map), programma);
}

}  // namespace

bool is_voorgesteld(std::string_view id) { return in(kVoorgesteld, id); }

// The root has depth 0. A subfolder is entered only while diepte < kMaxDiepte, so folders are
// searched down to depth 6. Folder links are never entered.
void zoek_snelkoppelingen(const Systeem& systeem, const std::string& map, int diepte, std::vector<std::string>& lijst) {
  const auto inhoud = systeem.bestanden->lijst(naar_utf16(map));
  if (!inhoud) return;
  for (const auto& v : *inhoud) {
    // Checked before each entry, so `lijst`, including whatever the caller put in it, never grows
    // past the cap. Outer levels return on their next entry too.
    if (lijst.size() >= kMaxSnelkoppelingen) return;
    const std::string naam = van_utf16(v.naam);
    if (v.isMap && !v.isKoppeling) {
      if (diepte < kMaxDiepte) zoek_snelkoppelingen(systeem, verbind_pad(map, naam), diepte + 1, lijst);
      continue;
    }
    const auto punt = naam.rfind('.');
    // Needs a non-empty stem before the dot. The extension is matched without case, so "Goed.LNK"
    // counts.
    if (punt == std::string::npos || punt == 0) continue;
    if (gelijk_ascii_zonder_case(std::string_view(naam).substr(punt + 1), "lnk")) lijst.push_back(verbind_pad(map, naam));
  }
}

// A shortcut gives a candidate only when it loads, has a non-blank target whose file name ends in
// ".exe", and that target exists. Its name is the cleaned stem of the shortcut file.
std::optional<AppKandidaat> lees_snelkoppeling(const Systeem& systeem, const std::string& pad) {
  const auto link = systeem.shell->laad_snelkoppeling(naar_utf16(pad));
  if (!link) return std::nullopt;
  const auto doel_breed = link->doel(kDoelBuffer);
  if (!doel_breed) return std::nullopt;
  const std::string doel = van_utf16(tot_nul(*doel_breed));
  const std::string argumenten = van_utf16(tot_nul(link->argumenten(kArgumentenBuffer).value_or(u"")));
  if (trim(doel).empty()) return std::nullopt;
  auto id = exe_naam(doel);
  if (!id || !id->ends_with(".exe")) return std::nullopt;
  if (!systeem.bestanden->soort(naar_utf16(doel))) return std::nullopt;
  const std::string_view bestandsnaam = laatste_deel(pad);
  if (bestandsnaam.empty()) return std::nullopt;
  AppKandidaat k{std::move(*id), schoon_app_naam(bestandsstam(bestandsnaam)), doel, !trim(argumenten).empty(), true};
  // Only a launcher.exe whose target path contains "\\opera" is renamed; any other launcher.exe
  // keeps its id.
  if (k.id == "launcher.exe" && klein_unicode(doel).find("\\opera") != std::string::npos) k.id = "opera.exe";
  // An updater shortcut stands for the program named after --processStart. Its path becomes the
  // newest app folder's copy, or the shortcut file when there is none, and the arguments no longer
  // count because they only name the program. Without --processStart the id stays update.exe and
  // valt_af later drops it through the "updat" prefix.
  if (k.id == "update.exe") {
    if (auto programma = gestart_programma(argumenten)) {
      k.pad = nieuwste_app_map(systeem, doel, *programma).value_or(pad);
      k.id = std::move(*programma);
      k.heeftArgumenten = false;
    }
  }
  return k;
}

std::vector<AppKandidaat> startmenu_apps(const Systeem& systeem) {
  // COM is stopped only when this call started it.
  const bool com = systeem.shell->com_start();
  std::vector<std::string> paden;
  for (const auto& wortel : startmenu_wortels(systeem)) zoek_snelkoppelingen(systeem, wortel, 0, paden);
  std::vector<AppKandidaat> kandidaten;
  for (const auto& pad : paden) {
    if (auto k = lees_snelkoppeling(systeem, pad)) kandidaten.push_back(std::move(*k));
  }
  if (com) systeem.shell->com_stop();
  return kandidaten;
}

// The first candidate for an id fixes its slot. A later duplicate replaces it only when its key is
// strictly smaller, so on equal keys the one found first stays. The stable sort then orders by
// lower-case name and breaks ties by id: "Beta" and "beta" give a.exe before b.exe.
std::vector<GevondenApp> kies_apps(const std::vector<AppKandidaat>& kandidaten, std::string_view systeemmap,
                                   const std::optional<std::string>& eigen_exe) {
  struct Gehouden {
    AppKandidaat k;
    std::string kleineNaam;
  };
  std::vector<Gehouden> gehouden;
  std::map<std::string, std::size_t, std::less<>> plek;  // id -> index in gehouden
  for (const auto& k : kandidaten) {
    if (valt_af(k, systeemmap)) continue;
    const auto [it, nieuw] = plek.try_emplace(k.id, gehouden.size());
    if (nieuw) {
      gehouden.push_back({k, klein_unicode(k.naam)});
    } else if (app_sleutel(k) < app_sleutel(gehouden[it->second].k)) {
      gehouden[it->second] = {k, klein_unicode(k.naam)};
    }
  }
  std::stable_sort(gehouden.begin(), gehouden.end(), [](const Gehouden& a, const Gehouden& b) {
    return std::tie(a.kleineNaam, a.k.id) < std::tie(b.kleineNaam, b.k.id);
  });
  std::vector<GevondenApp> apps;
  for (auto& [k, kleineNaam] : gehouden) {
    const std::string id = klein_unicode(k.id);
    // Leaves out this program's own id and, when it is known, the file name it runs as.
    if (id == kEigenId || (eigen_exe && id == *eigen_exe)) continue;
    apps.push_back(GevondenApp{std::move(k.id), std::move(k.naam), std::move(k.pad), is_voorgesteld(id)});
  }
  return apps;
}

// Shortcut candidates come first and window candidates after them. On an exe shared by both, the
// key keeps the shortcut anyway, and the window entry counts only when no shortcut survives.
std::vector<GevondenApp> apps_zoeken(const Systeem& systeem) {
  std::optional<std::string> eigen_exe;
  if (const auto eigen = systeem.omgeving->eigen_programma()) eigen_exe = exe_naam(van_utf16(*eigen));

  std::vector<AppKandidaat> kandidaten =
      op_eigen_draad(kSchilDraad, [&systeem] { return startmenu_apps(systeem); }).value_or(std::vector<AppKandidaat>{});

  std::vector<Hwnd> appvensters = bovenste_vensters(*systeem.vensters);
  // Only windows that pass is_appvenster add their processes.
  std::erase_if(appvensters, [&systeem](Hwnd v) { return !is_appvenster(*systeem.vensters, v); });
  for (auto& [pid, info] : processen_van_vensters(systeem, appvensters)) {
    kandidaten.push_back(AppKandidaat{std::move(info.exe), std::move(info.naam), std::move(info.pad), false, false});
  }

  // Falls back from SystemRoot to windir to this default. Trailing separators are trimmed and the
  // result is lower-cased, as onder_systeemmap requires.
  std::string systeemmap = "C:\\Windows";
  if (auto m = systeem.omgeving->variabele(u"SystemRoot")) {
    systeemmap = van_utf16(*m);
  } else if (auto w = systeem.omgeving->variabele(u"windir")) {
    systeemmap = van_utf16(*w);
  }
  while (!systeemmap.empty() && (systeemmap.back() == '\\' || systeemmap.back() == '/')) systeemmap.pop_back();
  return kies_apps(kandidaten, klein_unicode(systeemmap), eigen_exe);
}

}  // namespace torvel::windows
