#include "dienst/verdeler.h"

#include <algorithm>
#include <utility>

#include "dienst/begrenzer.h"
#include "kern/reken.h"

namespace torvel::dienst {

void Beurtenrij::nieuwen_in_de_rij() {
  if (nieuwen_.empty() || nieuwenPlek_ || (bezig_ && bezig_->alsNieuwe)) return;
  nieuwenPlek_ = Plek{std::max(klok_, nieuwenAf_), teller_++};
}

void Beurtenrij::wacht(const std::string& lid) {
  auto [it, nieuw] = leden_.try_emplace(lid);
  Lid& l = it->second;
  if (!nieuw && l.staat != Staat::Rust) return;
  l.staat = Staat::Wacht;
  if (l.bekend) {
    rustend_.erase({l.af, lid});
    rij_.emplace(Plek{std::max(klok_, l.af), teller_++}, lid);
    return;
  }
  nieuwen_.push_back(lid);
  nieuwen_in_de_rij();
}

std::string Beurtenrij::kies() {
  Bezig b;
  if (nieuwenPlek_ && (rij_.empty() || *nieuwenPlek_ < rij_.begin()->first)) {
    b.start = nieuwenPlek_->first;
    b.lid = nieuwen_.front();
    nieuwen_.pop_front();
    nieuwenPlek_.reset();
    // A newcomer that nobody waits beside takes nothing from anyone: it builds on a turn of its
    // own, and the newcomers after it keep theirs.
    b.alsNieuwe = !nieuwen_.empty() || !rij_.empty();
  } else {
    const auto eerste = rij_.begin();
    b.start = eerste->first.first;
    b.lid = eerste->second;
    rij_.erase(eerste);
  }
  leden_[b.lid].staat = Staat::Bezig;
  klok_ = std::max(klok_, b.start);
  bezig_ = std::move(b);
  return bezig_->lid;
}

void Beurtenrij::klaar(std::int64_t kosten, bool wachtNog) {
  if (!bezig_) return;
  const Bezig b = *std::exchange(bezig_, std::nullopt);
  Lid& l = leden_[b.lid];
  l.af = plus_sat(b.start, std::max<std::int64_t>(kosten, 1));
  l.bekend = true;
  if (b.alsNieuwe) {
    nieuwenAf_ = std::max(nieuwenAf_, l.af);
    // The newcomers waited longer than this member's next request, which was not first before.
    nieuwen_in_de_rij();
  }
  if (wachtNog) {
    l.staat = Staat::Wacht;
    rij_.emplace(Plek{std::max(klok_, l.af), teller_++}, b.lid);
  } else {
    l.staat = Staat::Rust;
    rustend_.emplace(l.af, b.lid);
  }
  if (!wacht_iemand()) {
    // Nobody waits: the clock goes to where the last builds ended, so that every member starts
    // level again.
    klok_ = std::max({klok_, nieuwenAf_, rustend_.rbegin()->first});
  }
}

std::string Beurtenrij::vergeet() {
  const auto [af, lid] = *rustend_.begin();
  if (af > klok_) {
    nieuwenAf_ = std::max(nieuwenAf_, af);
    if (nieuwenPlek_) nieuwenPlek_->first = std::max(nieuwenPlek_->first, af);
  }
  rustend_.erase(rustend_.begin());
  leden_.erase(lid);
  return lid;
}

namespace {

// The network and the source a source key or an address stands for. The server gives the source
// key, which for IPv6 is an address text with its prefix length; any other text is a network of
// its own.
std::pair<std::string, std::string> net_en_bron(const std::string& bron) {
  const std::string adres = bron.substr(0, bron.find('/'));
  std::string net = net_sleutel(adres);
  if (net == adres) return {bron, bron};
  return {std::move(net), bron_sleutel(adres)};
}

}  // namespace

bool Bouwbeurten::vraag(std::uint64_t verzoek, const std::string& bron) {
  auto [net, sleutel] = net_en_bron(bron);
  Net& n = net_[net];
  bronLeden_ -= n.bronnen.leden();
  if (!bezig_) {
    // Nothing builds, so nothing waits: the request builds at once, on a turn like any other.
    netten_.wacht(net);
    netten_.kies();
    n.bronnen.wacht(sleutel);
    n.bronnen.kies();
    bronLeden_ += n.bronnen.leden();
    tel_rustend(net);
    bezig_.emplace(std::move(net), std::move(sleutel));
    return true;
  }
  n.rijen[sleutel].push_back(verzoek);
  ++wachtend_;
  n.bronnen.wacht(sleutel);
  bronLeden_ += n.bronnen.leden();
  netten_.wacht(net);
  tel_rustend(net);
  return false;
}

std::optional<std::uint64_t> Bouwbeurten::klaar(std::int64_t kosten) {
  if (!bezig_) return std::nullopt;
  const auto [net, bron] = *std::exchange(bezig_, std::nullopt);
  Net& n = net_[net];
  n.bronnen.klaar(kosten, n.rijen.contains(bron));
  netten_.klaar(kosten, n.bronnen.wacht_iemand());
  tel_rustend(net);
  while (netten_.rustend() > maxRustend_) vergeet_net(netten_.vergeet());
  if (!netten_.wacht_iemand()) return std::nullopt;

  std::string volgendNet = netten_.kies();
  Net& v = net_[volgendNet];
  std::string volgendeBron = v.bronnen.kies();
  const auto rij = v.rijen.find(volgendeBron);
  const std::uint64_t verzoek = rij->second.front();
  rij->second.pop_front();
  if (rij->second.empty()) v.rijen.erase(rij);
  --wachtend_;
  bezig_.emplace(std::move(volgendNet), std::move(volgendeBron));
  return verzoek;
}

void Bouwbeurten::tel_rustend(const std::string& net) {
  const auto herteld = [this](const std::string& naam, Net& n) {
    opRustend_.erase({n.rustend, naam});
    rustendeBronnen_ -= n.rustend;
    n.rustend = n.bronnen.rustend();
    rustendeBronnen_ += n.rustend;
    if (n.rustend > 0) opRustend_.emplace(n.rustend, naam);
  };
  herteld(net, net_[net]);
  while (rustendeBronnen_ > maxRustend_) {
    const std::string meeste = opRustend_.rbegin()->second;
    Net& n = net_[meeste];
    n.bronnen.vergeet();
    --bronLeden_;
    herteld(meeste, n);
  }
}

void Bouwbeurten::vergeet_net(const std::string& net) {
  const auto it = net_.find(net);
  if (it == net_.end()) return;
  opRustend_.erase({it->second.rustend, net});
  rustendeBronnen_ -= it->second.rustend;
  bronLeden_ -= it->second.bronnen.leden();
  net_.erase(it);
}

}  // namespace torvel::dienst
