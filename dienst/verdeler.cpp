#include "dienst/verdeler.h"

#include <algorithm>
#include <utility>

#include "kern/reken.h"

namespace torvel::dienst {

void Plekken::wissel(const std::string& houder, const Sleutel& sleutel, bool erbij) {
  auto& eigen = houders_[houder];
  if (!eigen.empty()) {
    const auto rang = opAantal_.find(eigen.size());
    rang->second.erase({*eigen.begin(), houder});
    if (rang->second.empty()) opAantal_.erase(rang);
  }
  if (erbij) eigen.insert(sleutel);
  else eigen.erase(sleutel);
  if (eigen.empty()) houders_.erase(houder);
  else opAantal_[eigen.size()].emplace(*eigen.begin(), houder);
}

void Plekken::zet(std::uint64_t plek, Volgorde volgorde, const std::vector<std::string>& houders) {
  haal_weg(plek);
  plaatsen_.emplace(plek, Plaats{volgorde, houders});
  ++inStand_[static_cast<std::size_t>(volgorde.stand)];
  for (const std::string& houder : houders) wissel(houder, {volgorde, plek}, true);
}

void Plekken::haal_weg(std::uint64_t plek) {
  const auto it = plaatsen_.find(plek);
  if (it == plaatsen_.end()) return;
  for (const std::string& houder : it->second.houders) wissel(houder, {it->second.volgorde, plek}, false);
  --inStand_[static_cast<std::size_t>(it->second.volgorde.stand)];
  plaatsen_.erase(it);
}

std::optional<std::uint64_t> Plekken::wijkt() const {
  if (opAantal_.empty()) return std::nullopt;
  return opAantal_.begin()->second.begin()->first.second;
}

std::size_t Plekken::plaatsen_van(const std::string& houder) const {
  const auto it = houders_.find(houder);
  return it == houders_.end() ? 0 : it->second.size();
}

void Bouwbeurten::zet_klaar_voor_beurt(const std::string& bron) {
  eersten_.emplace(std::max(klok_, bronnen_[bron].af), teller_++, bron);
}

void Bouwbeurten::begin(const std::string& bron, std::int64_t start) {
  bezig_ = bron;
  bezigSinds_ = start;
  klok_ = std::max(klok_, start);
  // A source whose last build ended before the clock starts at the clock like a new one.
  while (!rustend_.empty() && rustend_.begin()->first <= klok_) {
    bronnen_.erase(rustend_.begin()->second);
    rustend_.erase(rustend_.begin());
  }
}

void Bouwbeurten::laat_rusten(const std::string& bron) {
  const std::int64_t af = bronnen_[bron].af;
  if (af <= klok_) {
    bronnen_.erase(bron);
    return;
  }
  rustend_.emplace(af, bron);
  if (rustend_.size() > maxRustend_) {
    bronnen_.erase(rustend_.begin()->second);
    rustend_.erase(rustend_.begin());
  }
}

bool Bouwbeurten::vraag(std::uint64_t verzoek, const std::string& bron) {
  auto [it, nieuw] = bronnen_.try_emplace(bron);
  if (!nieuw && it->second.rij.empty() && bezig_ != bron) rustend_.erase({it->second.af, bron});
  if (!bezig_) {
    begin(bron, std::max(klok_, it->second.af));
    return true;
  }
  it->second.rij.push_back(verzoek);
  ++wachtend_;
  if (it->second.rij.size() == 1 && bezig_ != bron) zet_klaar_voor_beurt(bron);
  return false;
}

std::optional<std::uint64_t> Bouwbeurten::klaar(std::int64_t kosten) {
  if (!bezig_) return std::nullopt;
  const std::string bron = *std::exchange(bezig_, std::nullopt);
  Bron& gedaan = bronnen_[bron];
  gedaan.af = plus_sat(bezigSinds_, std::max<std::int64_t>(kosten, 1));
  if (!gedaan.rij.empty()) zet_klaar_voor_beurt(bron);
  if (eersten_.empty()) {
    // Nobody waits: the clock goes to where the last builds ended, so that every source starts
    // level again and no count need be kept.
    klok_ = std::max(klok_, gedaan.af);
    if (!rustend_.empty()) klok_ = std::max(klok_, rustend_.rbegin()->first);
    rustend_.clear();
    bronnen_.clear();
    return std::nullopt;
  }
  if (gedaan.rij.empty()) laat_rusten(bron);
  const auto [start, volgorde, volgende] = *eersten_.begin();
  eersten_.erase(eersten_.begin());
  Bron& b = bronnen_[volgende];
  const std::uint64_t verzoek = b.rij.front();
  b.rij.pop_front();
  --wachtend_;
  begin(volgende, start);
  return verzoek;
}

}  // namespace torvel::dienst
