#include "dienst/begrenzer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "kern/reken.h"

namespace torvel::dienst {

Begrenzer::Begrenzer(unsigned perVenster, std::int64_t vensterMs, std::size_t maxSleutels)
    : perVenster_(perVenster), vensterMs_(vensterMs), maxSleutels_(maxSleutels < 1 ? 1 : maxSleutels) {}

bool Begrenzer::verlopen(const Stand& s, std::int64_t nu) const {
  // A clock that went back starts a new window too, so no key stays locked out for long.
  return nu < s.begin || nu >= plus_sat(s.begin, vensterMs_);
}

bool Begrenzer::vrij(const std::string& sleutel, std::int64_t nu) const {
  const auto it = standen_.find(sleutel);
  if (it == standen_.end() || verlopen(it->second, nu)) return perVenster_ > 0;
  return it->second.aantal < perVenster_;
}

void Begrenzer::maak_ruimte() {
  // Windows are all as long, so the one that began first is the first to have passed.
  while (!opBegin_.empty() && standen_.size() >= maxSleutels_) {
    const auto oudste = opBegin_.begin();
    standen_.erase(oudste->second);
    opBegin_.erase(oudste);
  }
}

void Begrenzer::tel(const std::string& sleutel, std::int64_t nu) {
  auto it = standen_.find(sleutel);
  if (it == standen_.end()) {
    maak_ruimte();
    it = standen_.emplace(sleutel, Stand{nu, 0}).first;
    opBegin_.emplace(nu, sleutel);
  } else if (verlopen(it->second, nu)) {
    opBegin_.erase({it->second.begin, sleutel});
    it->second = Stand{nu, 0};
    opBegin_.emplace(nu, sleutel);
  }
  if (it->second.aantal < perVenster_) ++it->second.aantal;
}

bool Begrenzer::neem(const std::string& sleutel, std::int64_t nu) {
  if (!vrij(sleutel, nu)) return false;
  tel(sleutel, nu);
  return true;
}

std::string bron_sleutel(const std::string& adres) {
  std::array<unsigned char, 16> zes{};
  if (inet_pton(AF_INET6, adres.c_str(), zes.data()) != 1) return adres;
  // An IPv4 address seen through an IPv6 socket is that IPv4 address.
  const bool v4 = zes[10] == 0xff && zes[11] == 0xff &&
                  std::all_of(zes.begin(), zes.begin() + 10, [](unsigned char b) { return b == 0; });
  if (v4) return std::to_string(zes[12]) + "." + std::to_string(zes[13]) + "." + std::to_string(zes[14]) + "." +
                 std::to_string(zes[15]);
  char uit[40];
  std::snprintf(uit, sizeof uit, "%02x%02x:%02x%02x:%02x%02x:%02x%02x::/64", zes[0], zes[1], zes[2], zes[3], zes[4],
                zes[5], zes[6], zes[7]);
  return uit;
}

}  // namespace torvel::dienst
