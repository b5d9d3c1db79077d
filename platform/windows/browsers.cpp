/*
 * Decides which known browsers are installed by gathering evidence from four sources: running
 * processes, StartMenuInternet registrations, App Paths entries and program folders named by
 * environment variables. browsers_zoeken takes the process snapshot and the registered set once.
 * It then asks browser_paden about each table row, which tries the set lookups before reading the
 * registry and the disk. Registry strings pass through lees_registertekst, which turns an
 * unreadable or blank value into none, so missing evidence only drops that source. The permission
 * calls answer nietNodig for any id.
 */
#include "platform/windows/browsers.h"

#include "kern/tekst.h"
#include "kern/unicode.h"
#include "platform/windows/namen.h"
#include "platform/windows/paden.h"
#include "platform/windows/proces.h"

namespace torvel::windows {

namespace {

// Every pairing is tried, machine before user and 64-bit before 32-bit. Each pairing alone can be
// the evidence: the tests register only in 32 bits or only for the user.
constexpr Wortel kWortels[] = {Wortel::lokale_machine, Wortel::huidige_gebruiker};
constexpr Weergave kWeergaven[] = {Weergave::bits64, Weergave::bits32};
constexpr std::string_view kRegistraties = "SOFTWARE\\Clients\\StartMenuInternet";

// Any readable metadata counts as existing, whether it is a file or a folder.
bool bestaat(const Systeem& systeem, std::string_view pad) {
  return systeem.bestanden->soort(naar_utf16(pad)).has_value();
}

// Walks at most kMaxRegistraties indices. An index whose name is neither found nor the end, such
// as a name too long for kNaamBuffer, is skipped rather than ending the walk, so one bad name does
// not hide later sub-keys.
std::vector<std::u16string> subsleutels(Register& reg, Sleutel sleutel) {
  std::vector<std::u16string> namen;
  for (std::uint32_t i = 0; i < kMaxRegistraties; ++i) {
    std::u16string naam;
    const auto o = reg.subsleutel(sleutel, i, kNaamBuffer, naam);
    if (o == Opsomming::einde) break;
    if (o == Opsomming::gevonden) namen.push_back(std::move(naam));
  }
  return namen;
}

// The value counts only when, after trimming and quote removal, it names an existing path.
// Arguments are not stripped, so "C:\Chrome\chrome.exe --x" fails the existence check.
bool in_app_paths(const Systeem& systeem, std::string_view exe) {
  const auto pad = tekst("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\{}", exe);
  for (Wortel w : kWortels) {
    for (Weergave v : kWeergaven) {
      const auto waarde = lees_registertekst(*systeem.register_, w, pad, v);
      if (!waarde) continue;
      std::string_view kaal = trim(*waarde);
      while (!kaal.empty() && kaal.front() == '"') kaal.remove_prefix(1);
      while (!kaal.empty() && kaal.back() == '"') kaal.remove_suffix(1);
      if (bestaat(systeem, kaal)) return true;
    }
  }
  return false;
}

// Joins each folder variable with each of the row's sub-paths and stops at the first that exists.
// An unset variable skips its folder, so a browser installed only there is not found.
bool in_programmamap(const Systeem& systeem, const BekendeBrowser& rij) {
  for (std::u16string_view var : {u"ProgramFiles", u"ProgramFiles(x86)", u"ProgramW6432", u"LOCALAPPDATA"}) {
    const auto map = systeem.omgeving->variabele(var);
    if (!map) continue;
    for (std::string_view onder : rij.paden) {
      if (bestaat(systeem, verbind_pad(van_utf16(*map), onder))) return true;
    }
  }
  return false;
}

}  // namespace

std::string_view stand_naam(ToestemmingStand stand) {
  switch (stand) {
    case ToestemmingStand::gegeven:
      return "gegeven";
    case ToestemmingStand::geweigerd:
      return "geweigerd";
    case ToestemmingStand::nogNietGevraagd:
      return "nogNietGevraagd";
    case ToestemmingStand::nietActief:
      return "nietActief";
    case ToestemmingStand::nietNodig:
      return "nietNodig";
  }
  // Reached only for a value outside the enumerators.
  return "nietNodig";
}

std::string_view plek_naam(ToestemmingPlek plek) {
  return plek == ToestemmingPlek::automatisering ? "automatisering" : "toegankelijkheid";
}

// The text is cut at its first zero. A value that is blank after trimming counts as absent, but a
// non-blank value is returned untrimmed.
std::optional<std::string> lees_registertekst(Register& reg, Wortel wortel, std::string_view pad, Weergave weergave) {
  const auto waarde = reg.lees_tekst(wortel, naar_utf16(pad), weergave, kWaardeBuffer);
  if (!waarde) return std::nullopt;
  auto uit = van_utf16(std::u16string_view(*waarde).substr(0, waarde->find(u'\0')));
  if (trim(uit).empty()) return std::nullopt;
  return uit;
}

// An unquoted command is searched in a lower-case copy, so ".EXE" also matches, and the cut uses
// the same position in the original. For example, "C:\Apps\Fire.EXE -osint -url %1" gives
// "C:\Apps\Fire.EXE". A command without ".exe" is returned whole.
std::optional<std::string> programma_uit_opdracht(std::string_view opdracht) {
  const std::string_view s = trim(opdracht);
  if (!s.empty() && s.front() == '"') {
    const auto sluit = s.find('"', 1);
    if (sluit == std::string_view::npos) return std::nullopt;
    // The inner text is trimmed: `" C:\a b\x.exe " --flag` gives "C:\a b\x.exe", keeping the inner
    // space. `""` or a quoted run of blanks leaves nothing and gives none.
    const std::string_view pad = trim(s.substr(1, sluit - 1));
    if (pad.empty()) return std::nullopt;
    return std::string(pad);
  }
  const auto exe = ascii_klein(s).find(".exe");
  if (exe == std::string::npos) return std::string(s);
  return std::string(s.substr(0, exe + 4));
}

// Each root and view key is closed right after its sub-key names are read, before any value is
// read by full path; the tests check that no key stays open. Only commands whose program exists
// contribute. A registered browser outside the table enters the set but matches no row later.
std::set<std::string> geregistreerde_browsers(const Systeem& systeem) {
  std::set<std::string> namen;
  Register& reg = *systeem.register_;
  for (Wortel w : kWortels) {
    for (Weergave v : kWeergaven) {
      const auto sleutel = reg.open(w, naar_utf16(kRegistraties), v);
      if (!sleutel) continue;
      const auto subs = subsleutels(reg, *sleutel);
      reg.sluit(*sleutel);
      for (const auto& sub : subs) {
        const auto opdracht = lees_registertekst(
            reg, w, tekst("{}\\{}\\shell\\open\\command", kRegistraties, van_utf16(sub)), v);
        if (!opdracht) continue;
        const auto pad = programma_uit_opdracht(*opdracht);
        if (!pad || !bestaat(systeem, *pad)) continue;
        if (auto exe = exe_naam(*pad)) namen.insert(std::move(*exe));
      }
    }
  }
  return namen;
}

// The checks short-circuit: the two set lookups first, then App Paths, then the program folders.
// actief comes only from the process set, so a browser found by its files alone is reported
// inactive.
std::optional<GevondenBrowser> browser_paden(const Systeem& systeem, const BekendeBrowser& rij,
                                             const std::set<std::string>& lopend,
                                             const std::set<std::string>& geregistreerd) {
  const std::string exe(rij.exe);
  const bool gevonden = lopend.contains(exe) || geregistreerd.contains(exe) || in_app_paths(systeem, exe) ||
                        in_programmamap(systeem, rij);
  if (!gevonden) return std::nullopt;
  return GevondenBrowser{exe, std::string(rij.naam), rij.soort, rij.adresbalk, lopend.contains(exe)};
}

// The process ids are dropped and duplicate names merge in the set. Results follow table order
// whatever the order of the evidence.
std::vector<GevondenBrowser> browsers_zoeken(const Systeem& systeem) {
  std::set<std::string> lopend;
  for (auto& [pid, exe] : proceslijst(*systeem.processen)) lopend.insert(std::move(exe));
  const auto geregistreerd = geregistreerde_browsers(systeem);
  std::vector<GevondenBrowser> lijst;
  for (const auto& rij : bekende_browsers()) {
    if (auto b = browser_paden(systeem, rij, lopend, geregistreerd)) lijst.push_back(std::move(*b));
  }
  return lijst;
}

// Asking changes nothing here: it only reports the state, which is nietNodig.
ToestemmingStand toestemming_vragen_windows(std::string_view id) { return toestemming_stand_windows(id); }

ToestemmingStand toestemming_stand_windows(std::string_view) { return ToestemmingStand::nietNodig; }

}  // namespace torvel::windows
