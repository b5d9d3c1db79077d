#include "kern/syncverzoek.h"

#include <algorithm>
#include <map>
#include <span>
#include <string>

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

Json te_sturen_waarde(const Boek& boek, std::string_view naam, const Json& sectie) {
  const auto ruw = boek.ruw.find(std::string(naam));
  if (ruw == boek.ruw.end() || !ruw->second.is_object() || !sectie.is_object()) return sectie;
  Json uit = ruw->second;
  for (const auto& [sleutel, waarde] : sectie.items()) uit[sleutel] = waarde;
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
