#include "app/blokkade/site_oordeel.h"

#include <array>
#include <vector>

#include "kern/catalogus.h"
#include "kern/tekst.h"
#include "torvel/vangnet_domeinen.h"

namespace torvel {
namespace {

// Words that contain a keyword but are ordinary places and names; they are blanked first.
constexpr std::array<std::string_view, 3> kUitzonderingen{"milford", "milfield", "pornic"};
// Caught anywhere in the host, even inside a longer label.
constexpr std::array<std::string_view, 9> kWoorddelen{"porn", "hentai", "xvideo", "xnxx", "sexcam",
                                                      "camgirl", "nsfw", "fuck", "milf"};
// Caught as the last label.
constexpr std::array<std::string_view, 5> kTopLabels{"xxx", "porn", "sex", "adult", "sexy"};
// Caught as any whole label: "sex" inside "essex" is no hit.
constexpr std::array<std::string_view, 3> kLabels{"sex", "seks", "xxx"};

template <std::size_t N>
bool een_van(std::string_view waarde, const std::array<std::string_view, N>& rijen) {
  for (std::string_view rij : rijen) {
    if (rij == waarde) return true;
  }
  return false;
}

// Every occurrence of `woord` in `tekst` replaced by one "-".
std::string streep_door(std::string_view tekst, std::string_view woord) {
  std::string uit;
  for (std::size_t begin = 0;;) {
    const auto plek = tekst.find(woord, begin);
    uit.append(tekst.substr(begin, plek == std::string_view::npos ? std::string_view::npos : plek - begin));
    if (plek == std::string_view::npos) return uit;
    uit.push_back('-');
    begin = plek + woord.size();
  }
}

bool is_eigen_pagina(std::string_view adres, std::uint16_t poort) {
  if (adres.starts_with("http://")) adres.remove_prefix(7);
  for (const std::string& eigen : {tekst("127.0.0.1:{}", poort), tekst("localhost:{}", poort)}) {
    if (adres.starts_with(eigen) && (adres.size() == eigen.size() || adres[eigen.size()] == '/')) return true;
  }
  return false;
}

}  // namespace

std::span<const std::string_view> vangnet_domeinen() { return kVangnetDomeinen; }

// The keywords too read the host as mapped, the name the browser loads: "freeｐｏｒｎ.net" and a
// soft hyphen inside "porn" are caught like the plain word.
bool vangnet_treffer(const Adres& adres) {
  static const std::vector<SiteRegel> domeinen = [] {
    std::vector<SiteRegel> bereid;
    for (std::string_view domein : kVangnetDomeinen) bereid.push_back(bereid_regel(domein));
    return bereid;
  }();
  for (const SiteRegel& domein : domeinen) {
    if (site_past(domein, adres)) return true;
  }
  std::string kopie = adres.host;
  for (std::string_view uitzondering : kUitzonderingen) kopie = streep_door(kopie, uitzondering);
  for (std::string_view deel : kWoorddelen) {
    if (kopie.find(deel) != std::string::npos) return true;
  }
  const std::string_view host = adres.host;
  const auto laatste_punt = host.rfind('.');
  if (een_van(laatste_punt == std::string_view::npos ? host : host.substr(laatste_punt + 1), kTopLabels)) return true;
  for (std::size_t begin = 0;;) {
    const auto punt = host.find('.', begin);
    if (een_van(host.substr(begin, punt == std::string_view::npos ? std::string_view::npos : punt - begin), kLabels)) {
      return true;
    }
    if (punt == std::string_view::npos) return false;
    begin = punt + 1;
  }
}

SiteUitslag site_oordeel(std::string_view adres, std::uint16_t poort, bool vangnet, bool slot_dicht,
                         std::span<const SiteRegel> sites) {
  if (is_eigen_pagina(adres, poort)) return GeenOordeel::eigenPagina;
  const auto ontleed = ontleed_adres(adres);
  if (!ontleed) return GeenOordeel::geenSite;
  if (vangnet && vangnet_treffer(*ontleed)) return SiteOordeel{ontleed->host, std::nullopt, true};
  if (slot_dicht) {
    for (const SiteRegel& regel : sites) {
      if (!site_past(regel, *ontleed)) continue;
      const auto naam = catalogus_naam(regel.vorm());
      // The page itself, not its source: the lock page can only send the user back to a web page.
      const std::string_view pagina = zonder_bronweergave(adres);
      std::string terug = heeft_schema(trim(pagina)) ? std::string(pagina) : tekst("https://{}", pagina);
      return SiteOordeel{naam ? std::string(*naam) : regel.tekst, std::move(terug), false};
    }
  }
  return GeenOordeel::niets;
}

}  // namespace torvel
