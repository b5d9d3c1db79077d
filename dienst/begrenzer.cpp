#include "dienst/begrenzer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "kern/reken.h"

namespace torvel::dienst {

Begrenzer::Begrenzer(Emmer emmer, std::size_t maxSleutels)
    : emmer_{emmer.inhoud, std::max<std::int64_t>(emmer.perStuk, 1)},
      diepte_(maal_sat(emmer.inhoud, emmer_.perStuk)),
      maxSleutels_(std::max<std::size_t>(maxSleutels, 1)),
      overloop_(kI64Min) {}

std::int64_t Begrenzer::stand(std::int64_t vol, std::int64_t nu) const {
  // Counting never puts a bucket further ahead than one that is empty now: one that is, was
  // counted by a clock that has since gone back, and it gets one event, so no key stays locked
  // out for long.
  if (vol > plus_sat(nu, diepte_)) return plus_sat(nu, min_sat(diepte_, emmer_.perStuk));
  return std::max(vol, nu);
}

std::int64_t Begrenzer::na(std::int64_t vol, std::int64_t nu, std::int64_t gewicht) const {
  return std::min(plus_sat(stand(vol, nu), maal_sat(gewicht, emmer_.perStuk)), plus_sat(nu, diepte_));
}

bool Begrenzer::heeft_ruimte(std::int64_t vol, std::int64_t nu, std::int64_t gewicht) const {
  return gewicht <= std::int64_t{emmer_.inhoud} &&
         min_sat(plus_sat(stand(vol, nu), maal_sat(gewicht, emmer_.perStuk)), nu) <= diepte_;
}

bool Begrenzer::past(std::int64_t nu) const {
  return vol_.size() < maxSleutels_ || (!opVol_.empty() && opVol_.begin()->first <= nu);
}

void Begrenzer::ruim_op(std::int64_t nu) {
  // A full bucket says nothing a missing one does not.
  while (!opVol_.empty() && opVol_.begin()->first <= nu) {
    vol_.erase(opVol_.begin()->second);
    opVol_.erase(opVol_.begin());
  }
}

bool Begrenzer::vrij(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht) const {
  if (gewicht <= 0) return true;
  if (const auto it = vol_.find(sleutel); it != vol_.end()) return heeft_ruimte(it->second, nu, gewicht);
  if (past(nu)) return gewicht <= std::int64_t{emmer_.inhoud};
  return heeft_ruimte(overloop_, nu, gewicht);
}

void Begrenzer::tel(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht) {
  if (gewicht <= 0) return;
  if (auto it = vol_.find(sleutel); it != vol_.end()) {
    opVol_.erase({it->second, sleutel});
    it->second = na(it->second, nu, gewicht);
    opVol_.emplace(it->second, sleutel);
    return;
  }
  ruim_op(nu);
  if (vol_.size() < maxSleutels_) {
    const std::int64_t vol = na(kI64Min, nu, gewicht);
    vol_.emplace(sleutel, vol);
    opVol_.emplace(vol, sleutel);
  } else {
    overloop_ = na(overloop_, nu, gewicht);
  }
}

bool Begrenzer::neem(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht) {
  if (!vrij(sleutel, nu, gewicht)) return false;
  tel(sleutel, nu, gewicht);
  return true;
}

BronGrens::BronGrens(Emmer perBron, Emmer perNet, std::size_t maxSleutels)
    : bron_(perBron, maxSleutels), net_(perNet, maxSleutels) {}

bool BronGrens::vrij(const std::string& adres, std::int64_t nu, std::int64_t gewicht) const {
  return bron_.vrij(bron_sleutel(adres), nu, gewicht) && net_.vrij(net_sleutel(adres), nu, gewicht);
}

void BronGrens::tel(const std::string& adres, std::int64_t nu, std::int64_t gewicht) {
  bron_.tel(bron_sleutel(adres), nu, gewicht);
  net_.tel(net_sleutel(adres), nu, gewicht);
}

bool BronGrens::neem(const std::string& adres, std::int64_t nu, std::int64_t gewicht) {
  if (!vrij(adres, nu, gewicht)) return false;
  tel(adres, nu, gewicht);
  return true;
}

namespace {

struct Adres {
  std::array<unsigned char, 16> b{};
  bool v4 = false;  // then b[12..15] hold it
};

std::optional<Adres> lees_adres(const std::string& tekst) {
  Adres a;
  if (inet_pton(AF_INET, tekst.c_str(), a.b.data() + 12) == 1) {
    a.v4 = true;
    return a;
  }
  if (inet_pton(AF_INET6, tekst.c_str(), a.b.data()) != 1) return std::nullopt;
  // An IPv4 address seen through an IPv6 socket is that IPv4 address.
  a.v4 = a.b[10] == 0xff && a.b[11] == 0xff && std::all_of(a.b.begin(), a.b.begin() + 10, [](auto x) { return x == 0; });
  return a;
}

std::string v4_tekst(const Adres& a, bool net) {
  return std::to_string(a.b[12]) + "." + std::to_string(a.b[13]) + "." + std::to_string(a.b[14]) + "." +
         (net ? "0/24" : std::to_string(a.b[15]));
}

std::string v6_tekst(const Adres& a, int groepen) {
  std::string uit;
  char groep[8];
  for (int i = 0; i < groepen; ++i) {
    std::snprintf(groep, sizeof groep, "%02x%02x:", a.b[2 * i], a.b[2 * i + 1]);
    uit += groep;
  }
  return uit + ":/" + std::to_string(groepen * 16);
}

}  // namespace

std::string bron_sleutel(const std::string& adres) {
  const auto a = lees_adres(adres);
  if (!a) return adres;
  return a->v4 ? v4_tekst(*a, false) : v6_tekst(*a, 4);
}

std::string net_sleutel(const std::string& adres) {
  const auto a = lees_adres(adres);
  if (!a) return adres;
  return a->v4 ? v4_tekst(*a, true) : v6_tekst(*a, 3);
}

}  // namespace torvel::dienst
