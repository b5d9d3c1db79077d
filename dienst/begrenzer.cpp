/*
 * Implements bucket limits in which each bucket is stored as the one time at which it would be
 * full again: counting an event moves that time forward by weight × perStuk, and time passing
 * catches up with it. kies picks a key's own bucket, its group's shared bucket, or the overflow
 * bucket, depending on what fits in the two bounded tables. vrij checks that bucket without
 * changing anything, and tel makes the same choice and writes the new time back, so neem runs vrij
 * and then tel with the same arguments and clock. BronGrens pairs a limiter per source with one
 * per network, and the address helpers derive both keys from IPv4 and IPv6 text.
 */
#include "dienst/begrenzer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "kern/reken.h"

namespace torvel::dienst {

// perStuk is raised to at least 1 ms and maxSleutels to at least 1. diepte_ saturates instead of
// overflowing. overloop_ starts at kI64Min, behind any clock, so stand treats it as empty.
Begrenzer::Begrenzer(Emmer emmer, std::size_t maxSleutels)
    : emmer_{emmer.inhoud, std::max<std::int64_t>(emmer.perStuk, 1)},
      diepte_(maal_sat(emmer.inhoud, emmer_.perStuk)),
      maxSleutels_(std::max<std::size_t>(maxSleutels, 1)),
      overloop_(kI64Min) {}

// Example with inhoud 5 and perStuk 1000, so diepte_ is 5000, at nu 10000: a stored 12000 stays
// (two events in use), a stored 8000 becomes 10000 (empty), and a stored 20000 exceeds 15000 and
// becomes 14000, leaving room for one event.
std::int64_t Begrenzer::stand(std::int64_t vol, std::int64_t nu) const {
  // Counting never puts a bucket further ahead than one that is empty now: one that is, was
  // counted by a clock that has since gone back, and it gets one event, so no key stays locked
  // out for long.
  if (vol > plus_sat(nu, diepte_)) return plus_sat(nu, min_sat(diepte_, emmer_.perStuk));
  return std::max(vol, nu);
}

// The new full time is capped at nu + diepte_, so a bucket never records more than full. With the
// numbers above, a stored 12000 and weight 2 give 14000.
std::int64_t Begrenzer::na(std::int64_t vol, std::int64_t nu, std::int64_t gewicht) const {
  return std::min(plus_sat(stand(vol, nu), maal_sat(gewicht, emmer_.perStuk)), plus_sat(nu, diepte_));
}

// A weight above inhoud never fits. Otherwise the bucket fits when its new full time lies at most
// diepte_ past now: from 14000 at nu 10000, weight 1 reaches 15000 and fits, while weight 2 would
// reach 16000 and does not.
bool Begrenzer::heeft_ruimte(std::int64_t vol, std::int64_t nu, std::int64_t gewicht) const {
  return gewicht <= std::int64_t{emmer_.inhoud} &&
         min_sat(plus_sat(stand(vol, nu), maal_sat(gewicht, emmer_.perStuk)), nu) <= diepte_;
}

// A full table still takes a new key when its earliest entry is already full at nu, because
// ruim_op drops that entry before the insert.
bool Begrenzer::Tabel::past(std::int64_t nu, std::size_t max) const {
  return vol.size() < max || (!opVol.empty() && opVol.begin()->first <= nu);
}

// opVol is ordered by time, so the loop stops at the first key that still limits, and only keys
// that say nothing are dropped.
void Begrenzer::Tabel::ruim_op(std::int64_t nu) {
  while (!opVol.empty() && opVol.begin()->first <= nu) {
    vol.erase(opVol.begin()->second);
    opVol.erase(opVol.begin());
  }
}

// vol and opVol must hold the same keys with the same times. On an update, the old pair is removed
// before the new one goes in; a stale pair left behind would later let ruim_op erase the key
// early.
void Begrenzer::Tabel::zet(const std::string& sleutel, std::int64_t tot) {
  auto [it, nieuw] = vol.try_emplace(sleutel, tot);
  if (!nieuw) {
    opVol.erase({it->second, sleutel});
    it->second = tot;
  }
  opVol.emplace(tot, sleutel);
}

Begrenzer::Keuze Begrenzer::kies(const std::string& sleutel, const std::string& groep, std::int64_t nu) const {
  // A key with a bucket of its own always uses it, whatever its group.
  if (const auto it = eigen_.vol.find(sleutel); it != eigen_.vol.end()) return {Plek::Eigen, it->second};
  // An empty group is never looked up, so keys without a group can only end in their own bucket or
  // the overflow.
  const auto g = groep.empty() ? groepen_.vol.end() : groepen_.vol.find(groep);
  const bool gedeeld = g != groepen_.vol.end();
  // What the key's group shared while it did not fit counts for the key when it moves in.
  if (eigen_.past(nu, maxSleutels_)) return {Plek::NieuwEigen, gedeeld ? g->second : kI64Min};
  if (gedeeld) return {Plek::Groep, g->second};
  // A new group bucket is made only for a named group and only while the group table has room;
  // everything else falls to the single overflow bucket.
  if (!groep.empty() && groepen_.past(nu, maxSleutels_)) return {Plek::NieuweGroep, kI64Min};
  return {Plek::Overloop, overloop_};
}

bool Begrenzer::vrij(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht, const std::string& groep) const {
  // Nonpositive weights are always free and, in tel, are counted nowhere.
  if (gewicht <= 0) return true;
  return heeft_ruimte(kies(sleutel, groep, nu).vol, nu, gewicht);
}

void Begrenzer::tel(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht, const std::string& groep) {
  if (gewicht <= 0) return;
  // The choice is made again here rather than passed on from vrij, so a caller must not change the
  // tables between its own vrij and tel.
  const Keuze k = kies(sleutel, groep, nu);
  const std::int64_t tot = na(k.vol, nu, gewicht);
  switch (k.plek) {
    case Plek::NieuwEigen:
      // The cleanup runs only for a newcomer, which past allowed on the assumption that expired
      // entries make room.
      eigen_.ruim_op(nu);
      [[fallthrough]];
    case Plek::Eigen:
      eigen_.zet(sleutel, tot);
      break;
    case Plek::NieuweGroep:
      groepen_.ruim_op(nu);
      [[fallthrough]];
    case Plek::Groep:
      groepen_.zet(groep, tot);
      break;
    case Plek::Overloop:
      // The overflow bucket has no table, so its time is written straight back.
      overloop_ = tot;
      break;
  }
}

bool Begrenzer::neem(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht, const std::string& groep) {
  if (!vrij(sleutel, nu, gewicht, groep)) return false;
  tel(sleutel, nu, gewicht, groep);
  return true;
}

BronGrens::BronGrens(Emmer perBron, Emmer perNet, std::size_t maxSleutels)
    : bron_(perBron, maxSleutels), net_(perNet, maxSleutels) {}

// The source's bucket, with its network as group, and the network's own bucket must both have
// room; tel then counts the event in both.
bool BronGrens::vrij(const std::string& adres, std::int64_t nu, std::int64_t gewicht) const {
  const std::string net = net_sleutel(adres);
  return bron_.vrij(bron_sleutel(adres), nu, gewicht, net) && net_.vrij(net, nu, gewicht);
}

void BronGrens::tel(const std::string& adres, std::int64_t nu, std::int64_t gewicht) {
  const std::string net = net_sleutel(adres);
  bron_.tel(bron_sleutel(adres), nu, gewicht, net);
  net_.tel(net, nu, gewicht);
}

bool BronGrens::neem(const std::string& adres, std::int64_t nu, std::int64_t gewicht) {
  // Checking both limiters before counting either keeps one limiter from counting an event the
  // other refuses.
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
  // An IPv4 address is stored in bytes 12 to 15, so both families share one layout and the helpers
  // below read it from the same place.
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

// Each 16-bit group is printed as four hex digits and a colon, so 2001:db8::1 with four groups
// gives "2001:0db8:0000:0000::/64".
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
  // Text that parses as neither family is its own key, unchanged.
  if (!a) return adres;
  return a->v4 ? v4_tekst(*a, false) : v6_tekst(*a, 4);
}

std::string net_sleutel(const std::string& adres) {
  const auto a = lees_adres(adres);
  if (!a) return adres;
  // Mapped IPv4 addresses take the IPv4 form here too, so one client yields the same keys over
  // either kind of socket.
  return a->v4 ? v4_tekst(*a, true) : v6_tekst(*a, 3);
}

}  // namespace torvel::dienst
