#include "kern/syncverzoek.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kern/feit.h"
#include "kern/sectie.h"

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
// members it does not know survive; then the received ones it cannot read at all, as they came.
// Another device's opening times are never left out of what goes back.
Json tijdvakken_terug(const Json& ontvangen, const Json& eigen) {
  if (!ontvangen.is_array() || !eigen.is_array()) return eigen;
  std::vector<bool> genomen(ontvangen.size(), false);
  Json uit = Json::array();
  for (const Json& vak : eigen) {
    Json w = vak;
    for (std::size_t i = 0; i < ontvangen.size(); ++i) {
      const Json& r = ontvangen[i];
      if (genomen[i] || !tijdvak_uit_json(r) || r.at("id") != vak.value("id", Json())) continue;
      w = r;
      for (const auto& [sleutel, waarde] : vak.items()) w[sleutel] = waarde;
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

}  // namespace

Json te_sturen_waarde(const Boek& boek, std::string_view naam, const Json& sectie) {
  const auto ruw = boek.ruw.find(std::string(naam));
  if (ruw == boek.ruw.end() || !ruw->second.is_object() || !sectie.is_object()) return sectie;
  Json uit = ruw->second;
  for (const auto& [sleutel, waarde] : sectie.items()) {
    const auto oud = ruw->second.find(sleutel);
    if (naam == "config" && sleutel == "tijdvakken" && oud != ruw->second.end()) {
      uit[sleutel] = tijdvakken_terug(*oud, waarde);
    } else {
      uit[sleutel] = waarde;
    }
  }
  return uit;
}

SyncVerzoek bouw_syncverzoek(const Boek& boek, const Staat& staat, const Bureaublad& bureaublad, Tijd now,
                             std::string_view appVersie) {
  SyncVerzoek verzoek;
  SyncPakket& pakket = verzoek.pakket;
  const std::span<const Feit> feiten(boek.wachtrij.data(), std::min(boek.wachtrij.size(), kFeitenPerVerzoek));
  for (const Feit& f : feiten) pakket.feiten.push_back(f.k);

  std::map<std::string, nlohmann::ordered_json> registers;  // sorted by name
  for (const std::string_view naam : gewijzigde_secties(boek, staat, bureaublad, now)) {
    const std::string sleutel(naam);
    Json waarde = *sectie_waarde(naam, staat, bureaublad, now);
    const auto basis = boek.basis.find(sleutel);
    nlohmann::ordered_json bod;
    bod["w"] = nlohmann::ordered_json(te_sturen_waarde(boek, naam, waarde));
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
