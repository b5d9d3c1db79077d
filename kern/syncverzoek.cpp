#include "kern/syncverzoek.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "kern/feit.h"
#include "kern/sectie.h"
#include "kern/tekst.h"
#include "kern/vuurgrenzen.h"

namespace torvel {

std::vector<std::string_view> gewijzigde_secties(const Boek& boek, const Staat& staat, const Bureaublad& bureaublad,
                                                 Tijd now) {
  std::vector<std::string_view> uit;
  for (const std::string_view naam : kSecties) {
    if (sectie_gewijzigd(boek.basis, naam, staat, bureaublad, now)) uit.push_back(naam);
  }
  return uit;
}

namespace {

// The opening times to send: this program's, each laid over the received one with its id, so
// members it does not know survive, or that received one unchanged when it reads as this one; then
// the received ones it cannot read at all, as they came. Another device's opening times are never
// left out of what goes back.
Json tijdvakken_terug(const Json& ontvangen, const Json& eigen) {
  if (!ontvangen.is_array() || !eigen.is_array()) return eigen;
  std::vector<bool> genomen(ontvangen.size(), false);
  Json uit = Json::array();
  for (const Json& vak : eigen) {
    Json w = vak;
    const auto hier = tijdvak_uit_json(vak);
    for (std::size_t i = 0; i < ontvangen.size(); ++i) {
      const Json& r = ontvangen[i];
      const auto gelezen = genomen[i] ? std::nullopt : tijdvak_uit_json(r);
      if (!gelezen || r.at("id") != vak.value("id", Json())) continue;
      w = r;
      if (gelezen != hier) {
        for (const auto& [sleutel, waarde] : vak.items()) w[sleutel] = waarde;
      }
      genomen[i] = true;
      break;
    }
    uit.push_back(std::move(w));
  }
  for (const Json& r : ontvangen) {
    if (!tijdvak_uit_json(r)) uit.push_back(r);
  }
  return uit;
}

// `eigen` laid over `ruw`, member by member. A member left here as it came (this program reads the
// received one as `eigen` holds it, and so did the group's last agreed value `basis`, where there
// is one) goes back as it came; an object changed here is laid over in the same way, one level
// down; the opening times go by tijdvakken_terug.
Json leg_over(const Json& ruw, const Json& eigen, const Json& gelezen, const Json* basis, bool tijdvakken) {
  Json uit = ruw;
  for (const auto& [sleutel, waarde] : eigen.items()) {
    const auto oud = ruw.find(sleutel);
    if (oud == ruw.end()) {
      uit[sleutel] = waarde;
      continue;
    }
    const Json& alsGelezen = lid_van(gelezen, sleutel);
    const Json* basisLid = basis ? &lid_van(*basis, sleutel) : nullptr;
    if (zelfde_inhoud(waarde, alsGelezen) && (!basisLid || zelfde_inhoud(*basisLid, alsGelezen))) continue;
    if (oud->is_object() && waarde.is_object()) {
      uit[sleutel] = leg_over(*oud, waarde, alsGelezen, basisLid, false);
    } else if (tijdvakken && sleutel == "tijdvakken") {
      uit[sleutel] = tijdvakken_terug(*oud, waarde);
    } else {
      uit[sleutel] = waarde;
    }
  }
  return uit;
}

}  // namespace

Json te_sturen_waarde(const Boek& boek, std::string_view naam, const Json& sectie, const Staat& staat,
                      const Bureaublad& bureaublad, Tijd now) {
  const std::string sleutel(naam);
  const auto ruw = boek.ruw.find(sleutel);
  if (ruw == boek.ruw.end() || !ruw->second.is_object() || !sectie.is_object()) return sectie;
  // The received value as this program reads it, on the state as it is now. The block lists are
  // read and written apart from the rest of the state, and the rest apart from them, so only the
  // part the section lives in is copied: a long history or a long block list is not copied to
  // send the other.
  const bool blad = naam == "bureaublad";
  Staat gelezenStaat = blad ? Staat{} : staat;
  Bureaublad gelezenBlad = blad ? bureaublad : Bureaublad{};
  pas_sectie_toe(naam, ruw->second, gelezenStaat, gelezenBlad);
  const Json gelezen = sectie_waarde(naam, gelezenStaat, gelezenBlad, now).value_or(Json());
  const auto basis = boek.basis.find(sleutel);
  return leg_over(ruw->second, sectie, gelezen, basis == boek.basis.end() ? nullptr : &basis->second.w,
                  naam == "config");
}

namespace {

// The bytes of a text as the request's writer writes it, quotes included. A text of printable
// ASCII without a quote or a backslash is written as it is; any other is written alone to count it,
// so escapes and replaced invalid UTF-8 count exactly as the writer makes them.
std::size_t tekst_grootte(const std::string& s) {
  return kale_tekst(s) ? s.size() + 2 : Json(s).dump(-1, ' ', false, Json::error_handler_t::replace).size();
}

// The brackets and the commas between `n` elements.
std::size_t rij_grootte(std::size_t n) { return n == 0 ? 2 : n + 1; }

std::size_t apps_grootte(const std::vector<AppRef>& apps) {
  std::size_t n = rij_grootte(apps.size());
  for (const AppRef& a : apps) n += tekst_grootte(a.id) + tekst_grootte(a.naam) + sizeof(R"({"id":,"naam":})") - 1;
  return n;
}

const Json* lid(const Json& object, const char* sleutel) {
  const auto it = object.find(sleutel);
  return it == object.end() ? nullptr : &*it;
}

bool zelfde_tekst(const Json* w, const std::string& s) {
  return w && w->is_string() && w->get_ref<const std::string&>() == s;
}

bool zelfde_apps(const Json* w, const std::vector<AppRef>& apps) {
  if (!w || !w->is_array() || w->size() != apps.size()) return false;
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const Json& e = (*w)[i];
    if (!e.is_object() || e.size() != 2 || !zelfde_tekst(lid(e, "id"), apps[i].id) ||
        !zelfde_tekst(lid(e, "naam"), apps[i].naam)) {
      return false;
    }
  }
  return true;
}

// Whether `w` is, by zelfde_inhoud, the block lists' section value of `b`, read off the lists
// without making that value: for a list of many thousands of sites making it is most of the cost.
bool blad_is(const Json& w, const Bureaublad& b) {
  if (!w.is_object() || w.size() != 2) return false;
  const Json* apps = lid(w, "apps");
  const Json* sites = lid(w, "sites");
  if (!apps || !sites || !apps->is_object() || apps->size() != 2 || !zelfde_apps(lid(*apps, "macos"), b.appsMacos) ||
      !zelfde_apps(lid(*apps, "windows"), b.appsWindows) || !sites->is_array() || sites->size() != b.sites.size()) {
    return false;
  }
  for (std::size_t i = 0; i < b.sites.size(); ++i) {
    if (!zelfde_tekst(&(*sites)[i], b.sites[i])) return false;
  }
  return true;
}

}  // namespace

// {"apps":{"macos":[..],"windows":[..]},"sites":[..]}, as bureaublad_sectie_json in kern/sectie.cpp.
std::size_t blad_grootte(const Bureaublad& b) {
  std::size_t n = sizeof(R"({"apps":{"macos":,"windows":},"sites":})") - 1;
  n += apps_grootte(b.appsMacos) + apps_grootte(b.appsWindows) + rij_grootte(b.sites.size());
  for (const std::string& site : b.sites) n += tekst_grootte(site);
  return n;
}

// Counted member by member rather than written: a block list's value is hundreds of KB.
std::size_t bewaarde_grootte(const Json& waarde) {
  switch (waarde.type()) {
    case Json::value_t::string:
      return tekst_grootte(waarde.get_ref<const std::string&>());
    case Json::value_t::array: {
      std::size_t n = rij_grootte(waarde.size());
      for (const Json& e : waarde) n += bewaarde_grootte(e);
      return n;
    }
    case Json::value_t::object: {
      std::size_t n = rij_grootte(waarde.size()) + waarde.size();  // and a colon per member
      for (auto it = waarde.begin(); it != waarde.end(); ++it) n += tekst_grootte(it.key()) + bewaarde_grootte(*it);
      return n;
    }
    default:
      return waarde.dump(-1, ' ', false, Json::error_handler_t::replace).size();
  }
}

bool vuur_bewaart(std::string_view naam, const Json& w) {
  const vuurgrens::RegisterGrens* grens = vuurgrens::register_grens(naam);
  return grens && bewaarde_grootte(w) <= grens->grootte;
}

namespace {

// Whether the group keeps the value to send of a section whose value here is `sectie`. The value to
// send is made of members of `sectie` and of the raw value last received, each taken at most once
// (te_sturen_waarde), so their sizes added bound its size: only a list near its bound pays for
// laying the one over the other.
// `eigen` is the size of `sectie`, a section value, which is always an object.
bool bewaart_sectie(const Boek& boek, std::string_view naam, std::size_t eigen, const Json& sectie, const Staat& staat,
                    const Bureaublad& bureaublad, Tijd now) {
  const vuurgrens::RegisterGrens* grens = vuurgrens::register_grens(naam);
  if (!grens) return false;
  const auto ruw = boek.ruw.find(std::string(naam));
  if (ruw == boek.ruw.end() || !ruw->second.is_object()) return eigen <= grens->grootte;
  if (eigen + bewaarde_grootte(ruw->second) <= grens->grootte) return true;
  return vuur_bewaart(naam, te_sturen_waarde(boek, naam, sectie, staat, bureaublad, now));
}

bool bewaart_sectie(const Boek& boek, std::string_view naam, const Json& sectie, const Staat& staat,
                    const Bureaublad& bureaublad, Tijd now) {
  return bewaart_sectie(boek, naam, bewaarde_grootte(sectie), sectie, staat, bureaublad, now);
}

SectieStand bewaart_blad(const Boek& boek, std::size_t eigen, const Staat& staat, const Bureaublad& bureaublad,
                         Tijd now) {
  const Json sectie = *sectie_waarde("bureaublad", staat, bureaublad, now);
  return bewaart_sectie(boek, "bureaublad", eigen, sectie, staat, bureaublad, now) ? SectieStand::teSturen
                                                                                   : SectieStand::blijftHier;
}

// The most the value to send can take when the received value `ruw` is laid over the lists
// (leg_over): each of its members, one level down in an object both hold, is the received one or
// this program's, so the larger of the two bounds it. Read off the lists, without making their
// value; `eigenSites` is the size of their sites as written.
std::size_t hoogstens_gelegd(const Json& ruw, const Bureaublad& b, std::size_t eigenSites) {
  const auto leden = [](std::size_t aantal, std::size_t sleutels) { return rij_grootte(aantal) + aantal + sleutels; };
  const std::size_t macos = apps_grootte(b.appsMacos);
  const std::size_t windows = apps_grootte(b.appsWindows);
  std::size_t n = 0;
  std::size_t aantal = 0;
  std::size_t sleutels = 0;
  const auto lid_erbij = [&](const std::string& sleutel, std::size_t grootte) {
    ++aantal;
    sleutels += tekst_grootte(sleutel);
    n += grootte;
  };
  const Json* ruweApps = lid(ruw, "apps");
  std::size_t apps = 0;
  if (ruweApps && ruweApps->is_object()) {
    std::size_t a = 0;
    std::size_t a_aantal = 0;
    std::size_t a_sleutels = 0;
    for (auto it = ruweApps->begin(); it != ruweApps->end(); ++it) {
      const std::size_t eigen = it.key() == "macos" ? macos : it.key() == "windows" ? windows : 0;
      a += std::max(bewaarde_grootte(*it), eigen);
      ++a_aantal;
      a_sleutels += tekst_grootte(it.key());
    }
    for (const auto& [sleutel, eigen] : {std::pair<std::string, std::size_t>{"macos", macos}, {"windows", windows}}) {
      if (ruweApps->contains(sleutel)) continue;
      a += eigen;
      ++a_aantal;
      a_sleutels += tekst_grootte(sleutel);
    }
    apps = a + leden(a_aantal, a_sleutels);
  } else {
    const std::size_t eigen = macos + windows + leden(2, tekst_grootte("macos") + tekst_grootte("windows"));
    apps = ruweApps ? std::max(bewaarde_grootte(*ruweApps), eigen) : eigen;
  }
  const Json* ruweSites = lid(ruw, "sites");
  for (auto it = ruw.begin(); it != ruw.end(); ++it) {
    if (it.key() != "apps" && it.key() != "sites") lid_erbij(it.key(), bewaarde_grootte(*it));
  }
  lid_erbij("apps", apps);
  lid_erbij("sites", ruweSites ? std::max(bewaarde_grootte(*ruweSites), eigenSites) : eigenSites);
  return n + leden(aantal, sleutels);
}

// The block lists' stand read off the lists: their value is made only when the received value has
// to be laid over it, and the most it can take is past what the group keeps.
SectieStand blad_stand(const Boek& boek, const Staat& staat, const Bureaublad& bureaublad, Tijd now) {
  const auto basis = boek.basis.find("bureaublad");
  if (basis != boek.basis.end() && blad_is(basis->second.w, bureaublad)) return SectieStand::gelijk;
  const vuurgrens::RegisterGrens* grens = vuurgrens::register_grens("bureaublad");
  const std::size_t eigen = blad_grootte(bureaublad);
  const auto ruw = boek.ruw.find("bureaublad");
  const std::size_t ruwGrootte = ruw == boek.ruw.end() || !ruw->second.is_object() ? 0 : bewaarde_grootte(ruw->second);
  if (eigen + ruwGrootte <= grens->grootte) return SectieStand::teSturen;
  // What is sent holds the sites as they are here or, received as a list, as they came, which read
  // as these and are no shorter: then sites past the size alone never fit.
  const Json* ruweSites = ruwGrootte == 0 ? nullptr : lid(ruw->second, "sites");
  if (ruweSites && !ruweSites->is_array()) return bewaart_blad(boek, eigen, staat, bureaublad, now);
  std::size_t eigenSites = rij_grootte(bureaublad.sites.size());
  for (const std::string& site : bureaublad.sites) eigenSites += tekst_grootte(site);
  if (sizeof(R"({"sites":})") - 1 + eigenSites > grens->grootte) return SectieStand::blijftHier;
  if (ruwGrootte > 0 && hoogstens_gelegd(ruw->second, bureaublad, eigenSites) <= grens->grootte) {
    return SectieStand::teSturen;
  }
  return bewaart_blad(boek, eigen, staat, bureaublad, now);
}

}  // namespace

SectieStand sectie_stand(const Boek& boek, std::string_view naam, const Staat& staat, const Bureaublad& bureaublad,
                         Tijd now) {
  if (naam == "bureaublad") return blad_stand(boek, staat, bureaublad, now);
  const std::optional<Json> waarde = sectie_waarde(naam, staat, bureaublad, now);
  if (!waarde || !wijkt_af_van_basis(boek.basis, naam, *waarde)) return SectieStand::gelijk;
  return bewaart_sectie(boek, naam, *waarde, staat, bureaublad, now) ? SectieStand::teSturen : SectieStand::blijftHier;
}

bool sectie_te_sturen(const Boek& boek, std::string_view naam, const Staat& staat, const Bureaublad& bureaublad,
                      Tijd now) {
  return sectie_stand(boek, naam, staat, bureaublad, now) == SectieStand::teSturen;
}

bool voegt_openingstijden_toe_voorbij_grens(const Boek& boek, const Config& voor, const Config& na, Tijd now) {
  if (na.tijdvakken.size() <= voor.tijdvakken.size()) return false;
  // The settings' section is made of the settings alone.
  Staat staat;
  staat.config = na;
  const Bureaublad leeg;
  return !bewaart_sectie(boek, "config", *sectie_waarde("config", staat, leeg, now), staat, leeg, now);
}

std::string lijst_vol_tekst(std::string_view naam) {
  const vuurgrens::RegisterGrens* grens = vuurgrens::register_grens(naam);
  return tekst("Je {} is vol: haal er eerst een paar weg voordat je er meer toevoegt.",
               grens ? grens->lijst : naam);
}

std::string lijst_te_groot_tekst(std::string_view naam) {
  // The settings stay here whole, not only their opening times: "everything else" would not hold.
  if (naam == "config") {
    return "Je instellingen zijn door de vele openingstijden te groot om met je andere apparaten te delen; ze "
           "blijven op deze computer en al het andere wordt wel bijgewerkt.";
  }
  const vuurgrens::RegisterGrens* grens = vuurgrens::register_grens(naam);
  return tekst("Je {} is te groot om met je andere apparaten te delen; al het andere wordt wel bijgewerkt.",
               grens ? grens->lijst : naam);
}

SyncVerzoek bouw_syncverzoek(const Boek& boek, const Staat& staat, const Bureaublad& bureaublad, Tijd now,
                             std::string_view appVersie, std::span<const std::string_view> blijftHier) {
  SyncVerzoek verzoek;
  SyncPakket& pakket = verzoek.pakket;
  const std::span<const Feit> feiten(boek.wachtrij.data(), std::min(boek.wachtrij.size(), kFeitenPerVerzoek));
  for (const Feit& f : feiten) pakket.feiten.push_back(f.k);

  std::map<std::string, nlohmann::ordered_json> registers;  // sorted by name
  for (const std::string_view naam : kSecties) {
    if (std::find(blijftHier.begin(), blijftHier.end(), naam) != blijftHier.end()) {
      verzoek.voorbijGrens.push_back(naam);
      continue;
    }
    std::optional<Json> gemaakt = sectie_waarde(naam, staat, bureaublad, now);
    if (!gemaakt || !wijkt_af_van_basis(boek.basis, naam, *gemaakt)) continue;
    Json waarde = std::move(*gemaakt);
    const std::string sleutel(naam);
    Json w = te_sturen_waarde(boek, naam, waarde, staat, bureaublad, now);
    if (!vuur_bewaart(naam, w)) {
      verzoek.voorbijGrens.push_back(naam);
      continue;
    }
    const auto basis = boek.basis.find(sleutel);
    nlohmann::ordered_json bod;
    bod["w"] = nlohmann::ordered_json(std::move(w));
    bod["b"] = basis == boek.basis.end() ? 0 : basis->second.v;
    registers.emplace(sleutel, std::move(bod));
    pakket.registers.emplace(sleutel, std::move(waarde));
  }
  pakket.tijdperk = boek.tijdperk;
  pakket.wis = boek.wisGepland;

  nlohmann::ordered_json& lichaam = verzoek.lichaam;
  lichaam["versie"] = boek.versie;
  lichaam["tijdperk"] = boek.tijdperk;
  lichaam["feiten"] = feiten_naar_json(feiten);
  lichaam["registers"] = nlohmann::ordered_json::object();
  for (auto& [naam, bod] : registers) lichaam["registers"][naam] = std::move(bod);
  lichaam["wis"] = boek.wisGepland;
  lichaam["appVersie"] = std::string(appVersie);
  return verzoek;
}

}  // namespace torvel
