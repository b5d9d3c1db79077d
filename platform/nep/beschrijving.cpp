/*
 * Builds a simulated desktop from a JSON text, carries out a test's JSON commands on it, and
 * reports its windows back as JSON. The small readers at the top check each member's type and
 * throw std::invalid_argument with a Dutch sentence. vul_bureau and bedien_bureau catch that
 * exception and JSON parse errors, and turn both into a Fout. vul_bureau fills the Bureau in a
 * fixed order: programs, then shortcuts, then processes with their windows, and last the requested
 * front window. bedien_bureau and vensters_verslag then find windows on that same Bureau by their
 * title.
 */
#include "platform/nep/beschrijving.h"

#include <nlohmann/json.hpp>

#include "kern/tekst.h"
#include "kern/unicode.h"
#include "platform/nep/pad.h"

namespace torvel::nep {
namespace {

using nlohmann::json;

// A member as a text; none when absent; throws a Dutch sentence for another type.
std::optional<std::string> tekst_van(const json& object, const char* sleutel) {
  const auto lid = object.find(sleutel);
  if (lid == object.end()) return std::nullopt;
  if (!lid->is_string()) throw std::invalid_argument(tekst("\"{}\" moet tekst zijn.", sleutel));
  return lid->get<std::string>();
}

// Reads a boolean member. An absent member gives `standaard`, and any other JSON type throws, so a
// value such as "ja" is refused rather than converted.
bool waar_van(const json& object, const char* sleutel, bool standaard) {
  const auto lid = object.find(sleutel);
  if (lid == object.end()) return standaard;
  if (!lid->is_boolean()) throw std::invalid_argument(tekst("\"{}\" moet true of false zijn.", sleutel));
  return lid->get<bool>();
}

// Every item is checked before the list is returned. A non-object anywhere in the list therefore
// throws before the caller has acted on any item. The static empty array keeps the returned
// reference valid after the call when the member is absent.
const json& lijst_van(const json& object, const char* sleutel) {
  static const json leeg = json::array();
  const auto lid = object.find(sleutel);
  if (lid == object.end()) return leeg;
  if (!lid->is_array()) throw std::invalid_argument(tekst("\"{}\" moet een lijst zijn.", sleutel));
  for (const auto& item : *lid) {
    if (!item.is_object()) throw std::invalid_argument(tekst("\"{}\" moet een lijst van objecten zijn.", sleutel));
  }
  return *lid;
}

// An absent or empty text throws "<waar> zonder "<sleutel>".", for example "Een programma zonder
// "pad".". A member that is present but not a string throws tekst_van's sentence instead.
std::string verplicht(const json& object, const char* sleutel, const char* waar) {
  auto waarde = tekst_van(object, sleutel);
  if (!waarde || waarde->empty()) throw std::invalid_argument(tekst("{} zonder \"{}\".", waar, sleutel));
  return *waarde;
}

// "#rrggbb": the program's icon resource in that one colour.
std::optional<Beeld> icoon_van(const json& programma) {
  const auto kleur = tekst_van(programma, "icoon");
  if (!kleur) return std::nullopt;
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::uint8_t rgb[3]{};
  // The loop condition tests `goed`, so checking stops at the first bad pair. For "#12345g" the
  // pair "5g" gives laag = -1 and the whole colour is refused. Any other length, or a missing '#',
  // fails before any pair is read.
  bool goed = kleur->size() == 7 && (*kleur)[0] == '#';
  for (std::size_t i = 0; goed && i < 3; ++i) {
    const int hoog = hex((*kleur)[1 + 2 * i]);
    const int laag = hex((*kleur)[2 + 2 * i]);
    goed = hoog >= 0 && laag >= 0;
    rgb[i] = static_cast<std::uint8_t>(hoog * 16 + laag);
  }
  if (!goed) throw std::invalid_argument(tekst("\"icoon\" moet een kleur als #rrggbb zijn, niet {}.", *kleur));
  // The pairs are read as red, green, blue but handed over blue first. "#102030" gives rgb =
  // {0x10, 0x20, 0x30}, so each pixel's bytes are 30 20 10 FF.
  return effen_beeld(64, rgb[2], rgb[1], rgb[0], 255);
}

Minimaliseren minimaliseren_van(const json& venster) {
  // An absent member means "gewoon". The match is exact and case-sensitive, so "Nooit" throws.
  const auto hoe = tekst_van(venster, "minimaliseren").value_or("gewoon");
  if (hoe == "gewoon") return Minimaliseren::gewoon;
  if (hoe == "alleenGedwongen") return Minimaliseren::alleenGedwongen;
  if (hoe == "nooit") return Minimaliseren::nooit;
  throw std::invalid_argument(tekst("Onbekende waarde voor \"minimaliseren\": {}.", hoe));
}

// A window's browser: its family and the page it shows.
void vul_browser(Bureau& bureau, windows::Hwnd venster, const json& v) {
  const auto lid = v.find("browser");
  if (lid == v.end()) return;
  if (!lid->is_object()) throw std::invalid_argument("\"browser\" moet een object zijn.");
  const std::string soort = verplicht(*lid, "soort", "Een browser");
  // Only "chromium" and "firefox" are accepted. The kind is checked before "adres", so a bad kind
  // is reported even when the address is also missing. The window has already been opened by the
  // caller, so after a throw it stays on the desktop.
  BrowserFamilie familie = BrowserFamilie::chromium;
  if (soort == "firefox") {
    familie = BrowserFamilie::firefox;
  } else if (soort != "chromium") {
    throw std::invalid_argument(tekst("Onbekende waarde voor \"soort\": {}.", soort));
  }
  bureau.uia->voeg_toe(venster, familie, verplicht(*lid, "adres", "Een browser"));
  if (waar_van(*lid, "volledigScherm", false)) bureau.uia->zet_volledig_scherm(venster, true);
}

// The top-level window with the title `titel`.
std::optional<windows::Hwnd> venster_met_titel(Bureau& bureau, const std::string& titel) {
  // Windows that have no state are skipped. When titles repeat, the first match in volgorde()
  // order wins.
  for (const windows::Hwnd hwnd : bureau.vensters->volgorde()) {
    const auto stand = bureau.vensters->stand(hwnd);
    if (stand && stand->titel == titel) return hwnd;
  }
  return std::nullopt;
}

}  // namespace

// Parse errors get a fixed Dutch prefix followed by the library's message. Sentences thrown by the
// readers are passed on unchanged. Steps that ran before a failure are not undone.
Uitkomst<Beschrijving> vul_bureau(Bureau& bureau, std::string_view tekst_json) {
  try {
    const json beschrijving = json::parse(tekst_json);
    if (!beschrijving.is_object()) return Fout{"De beschrijving van het bureaublad moet een JSON-object zijn."};
    for (const auto& p : lijst_van(beschrijving, "programmas")) {
      const auto pad = verplicht(p, "pad", "Een programma");
      bureau.installeer(pad, tekst_van(p, "naam"), icoon_van(p));
    }
    for (const auto& s : lijst_van(beschrijving, "snelkoppelingen")) {
      bureau.snelkoppeling(verplicht(s, "pad", "Een snelkoppeling"), verplicht(s, "doel", "Een snelkoppeling"),
                           tekst_van(s, "argumenten").value_or(""));
    }
    // A later window with the requested title overwrites an earlier match, so the last one opened
    // is the one brought to the front.
    std::optional<windows::Hwnd> vooraan;
    const auto gevraagd = tekst_van(beschrijving, "voorgrond");
    for (const auto& p : lijst_van(beschrijving, "processen")) {
      // "openbaar" defaults to true. The returned pid ties every window of this entry to this
      // process.
      const std::uint32_t pid = bureau.processen->start(verplicht(p, "pad", "Een proces"), waar_van(p, "openbaar", true));
      for (const auto& v : lijst_van(p, "vensters")) {
        NepVenster venster{pid, tekst_van(v, "titel").value_or("")};
        venster.zichtbaar = waar_van(v, "zichtbaar", true);
        // Without "klasse", the class that NepVenster already holds is kept.
        venster.klasse = tekst_van(v, "klasse").value_or(venster.klasse);
        venster.minimaliseren = minimaliseren_van(v);
        venster.hangt = waar_van(v, "hangt", false);
        const windows::Hwnd hwnd = bureau.vensters->open(std::move(venster));
        // The window is opened before its browser part is read, because the UI Automation
        // simulation is keyed by the window handle that open() returns.
        vul_browser(bureau, hwnd, v);
        // A window without "titel" is compared as an empty title.
        if (gevraagd && *gevraagd == tekst_van(v, "titel").value_or("")) vooraan = hwnd;
      }
    }
    // This check runs only after every process has been opened, so all windows have had their
    // chance to match. The desktop stays filled as far as it got.
    if (gevraagd && !vooraan) return Fout{tekst("Er is geen venster met de titel \"{}\".", *gevraagd)};
    // When no "voorgrond" is given, no click happens and the window order is left as opening made
    // it.
    if (vooraan) bureau.vensters->klik(*vooraan);
    // "verslag" and "besturing" are only passed back to the caller and are not used here.
    return Beschrijving{tekst_van(beschrijving, "verslag"), tekst_van(beschrijving, "besturing")};
  } catch (const json::exception& e) {
    return Fout{tekst("De beschrijving van het bureaublad is geen geldige JSON: {}", e.what())};
  } catch (const std::invalid_argument& e) {
    return Fout{e.what()};
  }
}

// Every check runs before anything changes, so a failed command leaves the desktop untouched.
// "klik" is tested first, so an object holding both "klik" and "ganaar" only clicks.
Uitkomst<bool> bedien_bureau(Bureau& bureau, std::string_view tekst_json) {
  try {
    const json daad = json::parse(tekst_json);
    if (!daad.is_object()) return Fout{"Wat de gebruiker doet moet een JSON-object zijn."};
    if (const auto titel = tekst_van(daad, "klik")) {
      const auto hwnd = venster_met_titel(bureau, *titel);
      if (!hwnd) return Fout{tekst("Er is geen venster met de titel \"{}\".", *titel)};
      bureau.vensters->klik(*hwnd);
      return true;
    }
    if (const auto pagina = tekst_van(daad, "ganaar")) {
      const std::string titel = verplicht(daad, "venster", "Een pagina openen");
      const auto hwnd = venster_met_titel(bureau, titel);
      // The window must also be known to the UI Automation simulation. A plain window with the
      // right title is refused as "geen browser".
      if (!hwnd || !bureau.uia->stand(*hwnd)) return Fout{tekst("Er is geen browser met de titel \"{}\".", titel)};
      bureau.uia->ga_naar(*hwnd, *pagina);
      return true;
    }
    return Fout{"Wat de gebruiker doet is \"klik\" of \"ganaar\"."};
  } catch (const json::exception& e) {
    return Fout{tekst("Wat de gebruiker doet is geen geldige JSON: {}", e.what())};
  } catch (const std::invalid_argument& e) {
    return Fout{e.what()};
  }
}

std::string vensters_verslag(Bureau& bureau) {
  json vensters = json::array();
  // The front window is read once, so exactly one entry in the report can be marked as front.
  const windows::Hwnd voorgrond = bureau.vensters->voorgrond();
  for (const windows::Hwnd hwnd : bureau.vensters->volgorde()) {
    const auto stand = bureau.vensters->stand(hwnd);
    if (!stand) continue;
    std::string exe;
    // A fresh snapshot is taken for each window. If none is available, "exe" stays empty. The name
    // is folded by vouw, so "Spel.exe" is reported as "spel.exe".
    for (const auto& regel : bureau.processen->momentopname().value_or(std::vector<windows::ProcesRegel>{})) {
      if (regel.pid == stand->pid) exe = vouw(van_utf16(regel.naam));
    }
    vensters.push_back({{"titel", stand->titel},
                        {"exe", exe},
                        {"geminimaliseerd", stand->geminimaliseerd},
                        {"voorgrond", hwnd == voorgrond}});
    // Only windows known as browsers get an "adres" key.
    if (const auto browser = bureau.uia->stand(hwnd)) vensters.back()["adres"] = browser->pagina;
  }
  // No indentation is used, and invalid UTF-8 is replaced instead of throwing. Object keys come
  // out in sorted order, so "adres" precedes "exe" and "titel" precedes "voorgrond".
  return vensters.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace torvel::nep
