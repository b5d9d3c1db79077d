// The search for a browser window's address bar, with its per-window memory and back-off.

#include <algorithm>
#include <deque>
#include <string>

#include "kern/unicode.h"
#include "platform/windows/uia.h"
#include "platform/windows/uia_log.h"
#include "platform/windows/venster.h"

namespace torvel::windows {
namespace {

constexpr std::uint8_t kSoortChromium = static_cast<std::uint8_t>(BrowserSoort::chromium);
constexpr std::uint8_t kSoortFirefox = static_cast<std::uint8_t>(BrowserSoort::firefox);

constexpr std::uint32_t kMaxUitgeklapt = 160;
constexpr std::uint32_t kMaxZoekDiepte = 24;
constexpr std::uint64_t kMisserBasis = 400;  // ms, doubled per miss up to 12.8 s
constexpr std::uint64_t kLaterOpnieuw = 300;
constexpr std::size_t kOpruimGrens = 24;

enum class Keuze : std::uint8_t { raak, kandidaat, uitklappen, werkbalk, overslaan };

bool bevat(std::string_view tekst, std::string_view deel) { return tekst.find(deel) != std::string_view::npos; }

Keuze oordeel(const ElementInfo& e, std::uint8_t soort, std::uint32_t diepte, bool uit_voorrang) {
  if (e.besturing == kDocument && (soort != kSoortFirefox || diepte >= 2)) return Keuze::overslaan;
  if (e.automatieId == "RootWebArea") return Keuze::overslaan;
  if (e.klasse.rfind("Chrome_RenderWidgetHost", 0) == 0 || !e.eigenVensterklasse.empty()) return Keuze::overslaan;
  if (soort == kSoortChromium) {
    if ((e.besturing == kKeuzelijst || e.besturing == kBewerkveld) &&
        (bevat(e.klasse, "Omnibox") || bevat(e.klasse, "AddressTextfield"))) {
      return Keuze::raak;
    }
    if (e.besturing == kBewerkveld) return uit_voorrang ? Keuze::kandidaat : Keuze::overslaan;
  } else if (soort == kSoortFirefox) {
    if (e.automatieId == "urlbar-input") return Keuze::raak;
  } else {
    return Keuze::overslaan;
  }
  switch (e.besturing) {
    case kWerkbalk:
      return Keuze::werkbalk;
    case kKeuzelijst:
    case kEigen:
    case kGroep:
    case kDocument:
    case kVensterType:
    case kPaneel:
    case kAppbalk:
    case 0:
      return Keuze::uitklappen;
    default:
      return Keuze::overslaan;
  }
}

struct Ingang {
  Element element;
  std::uint32_t diepte = 0;
  std::uint32_t groep = 0;
};

std::string tekst_of_leeg(const std::optional<std::u16string>& t) { return t ? van_utf16(*t) : std::string(); }

}  // namespace

bool is_pictogramvak(std::string_view id) {
  return id == "tracking-protection-icon-container" || id == "trust-icon-container";
}

ElementInfo beschrijf_element(Vensterlijst& vensters, UiaElement& element, Hwnd browser) {
  ElementInfo info;
  const Hwnd eigen = element.eigen_venster().value_or(0);
  info.besturing = element.besturing().value_or(0);
  info.klasse = tekst_of_leeg(element.klasse());
  info.automatieId = tekst_of_leeg(element.automatie_id());
  if (eigen != 0 && eigen != browser) info.eigenVensterklasse = vensterklasse(vensters, eigen);
  return info;
}

std::string lees_waarde(UiaElement& element) { return tekst_of_leeg(element.waarde()); }

ZoekUitkomst zoek_adresbalk_in_boom(const Systeem& systeem, Automatie& a, Hwnd venster, std::uint8_t soort,
                                    std::uint64_t termijn) {
  Monotoon& klok = *systeem.monotoon;
  const std::uint64_t begin = klok.ms();
  auto wortel = a.automatie->element_van_venster(venster, CacheVerzoek::zoek);
  if (!wortel.ok()) {
    if (wortel.druk()) {
      uia_debug("venster {:#x} antwoordt niet; de adresbalk zoeken we zo opnieuw", venster);
      return LaterOpnieuw{};
    }
    uia_debug("venster {:#x} is niet te lezen: {:#x}", venster, static_cast<std::uint32_t>(wortel.code));
    return NietGevonden{};
  }
  std::deque<Ingang> voorrang;
  std::deque<Ingang> gewoon{{wortel.waarde, 0, 0}};
  Element kandidaat;
  Element tabbladen;
  std::uint32_t teller = 0;
  std::uint32_t uitgeklapt = 0;
  std::optional<AdresbalkVondst> raak;
  ZoekUitkomst uit = NietGevonden{};
  for (;;) {
    Ingang ingang;
    bool uit_voorrang = false;
    if (!voorrang.empty()) {
      ingang = std::move(voorrang.front());
      voorrang.pop_front();
      uit_voorrang = true;
    } else if (kandidaat || gewoon.empty()) {
      break;
    } else {
      ingang = std::move(gewoon.front());
      gewoon.pop_front();
      ingang.groep = 0;
    }
    if (uitgeklapt >= kMaxUitgeklapt) {
      uia_debug("zoeken naar de adresbalk afgebroken na {} elementen", uitgeklapt);
      break;
    }
    if (klok.ms() >= termijn) {
      uia_debug("zoeken naar de adresbalk afgebroken na {} elementen: de tijd is om", uitgeklapt);
      return LaterOpnieuw{};
    }
    ++uitgeklapt;
    auto kinderen = ingang.element->kinderen(CacheVerzoek::zoek, kMaxKinderen);
    if (!kinderen.ok()) {
      if (kinderen.druk()) {
        uia_debug("zoeken naar de adresbalk afgebroken na {} elementen: de browser antwoordt niet", uitgeklapt);
        uia_debug("adresbalk in venster {:#x}: nog niet gevonden, de browser antwoordde niet na {} elementen in {}ms",
                  venster, uitgeklapt, klok.ms() - begin);
        return LaterOpnieuw{};
      }
      uia_spoor("{}kinderen niet te lezen: {:#x}", std::string(2 * ingang.diepte, ' '),
                static_cast<std::uint32_t>(kinderen.code));
      continue;
    }
    const std::uint32_t diepte = ingang.diepte + 1;
    const auto& lijst = kinderen.waarde;
    for (const Element& kind : lijst) {
      if (!kind) continue;
      const ElementInfo info = beschrijf_element(*systeem.vensters, *kind, venster);
      if (soort == kSoortFirefox && !tabbladen && info.automatieId == "tabbrowser-tabpanels") tabbladen = kind;
      const Keuze keuze = oordeel(info, soort, diepte, uit_voorrang);
      if (keuze == Keuze::raak) {
        raak = AdresbalkVondst{kind, nullptr, nullptr, nullptr, false};
        for (const Element& broer : lijst) {
          if (!broer) continue;
          if (soort == kSoortChromium && !raak->pictogram && bevat(tekst_of_leeg(broer->klasse()), "LocationIcon")) {
            raak->pictogram = broer;
          }
          if (soort == kSoortFirefox && is_pictogramvak(tekst_of_leeg(broer->automatie_id()))) raak->pictogramvak = true;
        }
        if (soort == kSoortFirefox) raak->ouder = ingang.element;
        break;
      }
      if (keuze == Keuze::kandidaat) {
        if (kandidaat && teller != 0 && ingang.groep != teller) continue;
        kandidaat = kind;
        ++teller;
        if (diepte < kMaxZoekDiepte) voorrang.push_back({kind, diepte, teller});
      } else if (keuze == Keuze::uitklappen || keuze == Keuze::werkbalk) {
        if (diepte >= kMaxZoekDiepte) continue;
        if (keuze == Keuze::werkbalk || uit_voorrang) {
          voorrang.push_back({kind, diepte, ingang.groep});
        } else {
          gewoon.push_back({kind, diepte, 0});
        }
      }
    }
    if (raak) break;
  }
  const char* hoe = "niet gevonden";
  if (raak) {
    raak->tabbladen = tabbladen;
    uit = *raak;
  } else if (kandidaat) {
    uit = AdresbalkVondst{kandidaat, nullptr, tabbladen, nullptr, false};
  }
  if (const auto* vondst = std::get_if<AdresbalkVondst>(&uit)) {
    hoe = vondst->pictogram   ? "gevonden, met het pictogram ernaast"
          : vondst->tabbladen ? "gevonden, met het vak van de tabbladen"
                              : "gevonden";
  }
  uia_debug("adresbalk in venster {:#x}: {} na {} elementen in {}ms", venster, hoe, uitgeklapt, klok.ms() - begin);
  return uit;
}

Element vind_adresbalk(const Systeem& systeem, Automatie& a, Hwnd venster, std::uint8_t soort, std::uint64_t termijn) {
  if (const auto balk = a.adresbalken.find(venster); balk != a.adresbalken.end()) return balk->second.balk;
  const std::uint64_t nu = systeem.monotoon->ms();
  if (const auto mis = a.missers.find(venster); mis != a.missers.end() && nu < mis->second.volgendePoging) {
    return nullptr;
  }
  if (a.adresbalken.size() + a.missers.size() >= kOpruimGrens) {
    const auto weg = [&](Hwnd h) { return h == 0 || !systeem.vensters->bestaat(h); };
    std::erase_if(a.adresbalken, [&](const auto& paar) { return weg(paar.first); });
    std::erase_if(a.missers, [&](const auto& paar) { return weg(paar.first); });
  }
  ZoekUitkomst uitkomst = zoek_adresbalk_in_boom(systeem, a, venster, soort, termijn);
  if (auto* vondst = std::get_if<AdresbalkVondst>(&uitkomst)) {
    a.missers.erase(venster);
    Adresbalk nieuw;
    nieuw.balk = vondst->balk;
    nieuw.pictogram = vondst->pictogram;
    nieuw.tabbladen = vondst->tabbladen;
    nieuw.ouder = vondst->ouder;
    nieuw.pictogramvak = vondst->pictogramvak;
    nieuw.documentNietVoor = nu;
    a.adresbalken.insert_or_assign(venster, std::move(nieuw));
    return vondst->balk;
  }
  Misser& mis = a.missers.try_emplace(venster, Misser{nu, 0}).first->second;
  if (std::holds_alternative<LaterOpnieuw>(uitkomst)) {
    mis.volgendePoging = nu + kLaterOpnieuw;
    return nullptr;
  }
  if (mis.poging < UINT32_MAX) ++mis.poging;
  const std::uint64_t wacht = kMisserBasis << std::min<std::uint32_t>(mis.poging - 1, 5);
  mis.volgendePoging = nu + wacht;
  uia_debug("geen adresbalk in venster {:#x} (poging {}), opnieuw over {}ms", venster, mis.poging, wacht);
  return nullptr;
}

TabbladLezing adres_van_tabblad(UiaElement& tabbladen) {
  const auto fout = [](const auto& uitslag) {
    return TabbladLezing{std::nullopt, UiaUitslag<Leeg>{uitslag.stand, {}, uitslag.code, uitslag.duur}};
  };
  auto panelen = tabbladen.kinderen(CacheVerzoek::vol, kMaxKinderen);
  if (!panelen.ok()) return fout(panelen);
  std::deque<std::pair<Element, std::uint32_t>> rij;
  for (const Element& paneel : panelen.waarde) {
    if (!paneel) continue;
    const auto klasse = paneel->klasse();
    if (!klasse) continue;
    const std::string naam = van_utf16(*klasse);
    std::size_t pos = 0;
    while (pos < naam.size()) {
      const std::size_t eind = std::min(naam.find_first_of(" \t\n\f\r", pos), naam.size());
      if (std::string_view(naam).substr(pos, eind - pos) == "deck-selected") {
        rij.emplace_back(paneel, 1);
        break;
      }
      pos = eind + 1;
    }
  }
  std::optional<std::string> terugval;
  for (std::uint32_t uitgeklapt = 0; !rij.empty() && uitgeklapt < 12; ++uitgeklapt) {
    auto [element, diepte] = std::move(rij.front());
    rij.pop_front();
    auto kinderen = element->kinderen(CacheVerzoek::vol, kMaxKinderen);
    if (!kinderen.ok()) return fout(kinderen);
    for (const Element& kind : kinderen.waarde) {
      if (!kind) continue;
      const std::int32_t type = kind->besturing().value_or(0);
      if (type == kDocument) {
        std::string waarde = lees_waarde(*kind);
        if (kind->heeft_focus().value_or(false)) return TabbladLezing{std::move(waarde), std::nullopt};
        if (!terugval) terugval = std::move(waarde);
      } else if ((type == kEigen || type == kGroep || type == kPaneel || type == 0) && diepte < 4) {
        rij.emplace_back(kind, diepte + 1);
      }
    }
  }
  return TabbladLezing{std::move(terugval), std::nullopt};
}

}  // namespace torvel::windows
