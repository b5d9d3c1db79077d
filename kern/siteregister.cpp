/*
 * Keeps SiteRegister's copy of the site list, each entry's form, the form-to-holder map and a
 * version in step, and records appends and removals so that verschil_sinds can replay them. volg
 * sorts an unseen list into a removal-and-append change or a whole takeover. voeg_toe and haal_weg
 * call volg first, then change the Bureaublad and the register together. Each change bumps
 * versie_, and onthoud stores it within grens_, dropping whole versions from the front and raising
 * oldest_.
 */
#include "kern/siteregister.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "kern/adres.h"

namespace torvel {
namespace {

// Removes the elements at the places where `weg` is true, keeping the order of the rest, and
// gives them back in order. Moves strings, copies none.
std::vector<std::string> haal_plekken_weg(std::vector<std::string>& rij, const std::vector<bool>& weg) {
  // `weg` must be at least as long as `rij`. naar trails i, so kept entries slide down in place:
  // {a,b,c} with weg {0,1,0} returns {b} and leaves {a,c}.
  std::vector<std::string> weggehaald;
  std::size_t naar = 0;
  for (std::size_t i = 0; i < rij.size(); ++i) {
    if (weg[i]) {
      weggehaald.push_back(std::move(rij[i]));
    } else {
      if (naar != i) rij[naar] = std::move(rij[i]);
      ++naar;
    }
  }
  rij.resize(naar);
  return weggehaald;
}

// The same compaction, discarding the removed elements instead of returning them.
void laat_plekken_weg(std::vector<std::string>& rij, const std::vector<bool>& weg) {
  std::size_t naar = 0;
  for (std::size_t i = 0; i < rij.size(); ++i) {
    if (weg[i]) continue;
    if (naar != i) rij[naar] = std::move(rij[i]);
    ++naar;
  }
  rij.resize(naar);
}

}  // namespace

void SiteRegister::volg(const std::vector<std::string>& sites) {
  // An equal list keeps the version, so verschil_sinds(versie()) stays an empty change.
  if (sites == sites_) return;
  // An empty register has nothing to match against, so it takes the list whole.
  if (sites_.empty() || !volg_als_wijziging(sites)) neem_geheel(sites);
}

void SiteRegister::neem_geheel(const std::vector<std::string>& sites) {
  // A rule held before keeps its form: only the rules new to the register are worked out.
  std::unordered_map<std::string_view, std::size_t> bekend;
  // try_emplace keeps the first index of a repeated text, so the form reused is the one at that
  // index.
  for (std::size_t i = 0; i < sites_.size(); ++i) bekend.try_emplace(sites_[i], i);
  std::vector<std::string> vormen;
  vormen.reserve(sites.size());
  for (const std::string& site : sites) {
    const auto gevonden = bekend.find(site);
    vormen.push_back(gevonden != bekend.end() ? vormen_[gevonden->second] : bereid_regel(site).vorm());
  }
  bekend.clear();
  houder_.clear();
  // try_emplace makes the first entry with a form its holder, as houder_ requires.
  for (std::size_t i = 0; i < sites.size(); ++i) houder_.try_emplace(vormen[i], sites[i]);
  vormen_ = std::move(vormen);
  sites_ = sites;
  // A whole takeover cannot be told as a change, so the record is dropped and oldest_ moves up to
  // the new version.
  ++versie_;
  vergeet_wijzigingen();
}

bool SiteRegister::volg_als_wijziging(const std::vector<std::string>& sites) {
  // The held list as a subsequence of the new one, matched from the front: what it skips was
  // removed, what follows its end was appended.
  std::vector<bool> weg(sites_.size(), false);
  // Greedy match from the front: held {a,b,c} against new {a,c,d} matches a and c, marks b
  // removed, and leaves j = 2, so d is the append.
  std::size_t j = 0;
  std::size_t aantal_weg = 0;
  for (std::size_t i = 0; i < sites_.size(); ++i) {
    if (j < sites.size() && sites_[i] == sites[j]) {
      ++j;
    } else {
      weg[i] = true;
      ++aantal_weg;
    }
  }
  // A page removes every entry equal to a removed one, so a text both kept and removed cannot be
  // told as a change.
  if (aantal_weg > 0) {
    // Held {a,b,a} against {b,a} marks the first a removed but keeps the second; a text both kept
    // and removed gives false, and volg then takes the list whole.
    std::unordered_set<std::string_view> weg_teksten;
    for (std::size_t i = 0; i < sites_.size(); ++i) {
      if (weg[i]) weg_teksten.insert(sites_[i]);
    }
    for (std::size_t i = 0; i < sites_.size(); ++i) {
      if (!weg[i] && weg_teksten.contains(sites_[i])) return false;
    }
  }

  // Forms whose holder goes: another spelling that stays takes them over.
  std::unordered_set<std::string> los;
  // Runs before the compaction, while i still indexes vormen_; each form whose holder is removed
  // is freed.
  for (std::size_t i = 0; i < sites_.size(); ++i) {
    if (!weg[i]) continue;
    const auto houder = houder_.find(vormen_[i]);
    if (houder != houder_.end() && houder->second == sites_[i]) {
      los.insert(vormen_[i]);
      houder_.erase(houder);
    }
  }
  std::vector<std::string> weggehaald = haal_plekken_weg(sites_, weg);
  laat_plekken_weg(vormen_, weg);
  if (!los.empty()) {
    // The first remaining entry with a freed form becomes its holder.
    for (std::size_t i = 0; i < sites_.size(); ++i) {
      if (los.contains(vormen_[i])) houder_.try_emplace(vormen_[i], sites_[i]);
    }
  }

  // Everything in the new list past the matched prefix is appended; j never exceeds sites.size().
  std::vector<std::string> erbij(sites.begin() + static_cast<std::ptrdiff_t>(j), sites.end());
  std::vector<std::string> erbij_vormen;
  erbij_vormen.reserve(erbij.size());
  for (const std::string& site : erbij) {
    std::string vorm = bereid_regel(site).vorm();
    houder_.try_emplace(vorm, site);
    sites_.push_back(site);
    vormen_.push_back(vorm);
    erbij_vormen.push_back(std::move(vorm));
  }
  ++versie_;
  // A change larger than the bound cannot be stored, so the record is dropped, yet the list is
  // still taken over as a change.
  if (weggehaald.size() + erbij.size() > grens_) {
    vergeet_wijzigingen();
    return true;
  }
  // Removals are stored before appends under one version, so a replay removes and then appends, in
  // the order SiteVerschil defines.
  if (!weggehaald.empty()) onthoud(false, std::move(weggehaald));
  if (!erbij.empty()) onthoud(true, std::move(erbij), std::move(erbij_vormen));
  return true;
}

std::vector<std::string> SiteRegister::voeg_toe(Bureaublad& b, const std::vector<std::string>& regels) {
  // volg first, so sites_ mirrors b.sites before both grow in step.
  volg(b.sites);
  std::vector<std::string> opgeschreven;
  opgeschreven.reserve(regels.size());
  std::vector<std::string> erbij;
  std::vector<std::string> erbij_vormen;
  for (const std::string& regel : regels) {
    std::string vorm = bereid_regel(regel).vorm();
    // Each rule returns the holder of its form: the rule itself when its form is new, otherwise
    // the entry already holding it, including an earlier rule in the same call.
    const auto [plek, nieuw] = houder_.try_emplace(vorm, regel);
    if (nieuw) {
      b.sites.push_back(regel);
      sites_.push_back(regel);
      vormen_.push_back(vorm);
      erbij.push_back(regel);
      erbij_vormen.push_back(std::move(vorm));
    }
    opgeschreven.push_back(plek->second);
  }
  // The version moves only when something was appended.
  if (!erbij.empty()) {
    ++versie_;
    onthoud(true, std::move(erbij), std::move(erbij_vormen));
  }
  return opgeschreven;
}

bool SiteRegister::haal_weg(Bureaublad& b, const std::vector<std::string>& regels) {
  volg(b.sites);
  // Named texts are matched byte for byte against held entries; every held entry sharing a form
  // with a match is removed.
  const std::unordered_set<std::string_view> genoemd(regels.begin(), regels.end());
  std::unordered_set<std::string> weg_vormen;
  for (std::size_t i = 0; i < sites_.size(); ++i) {
    if (genoemd.contains(sites_[i])) weg_vormen.insert(vormen_[i]);
  }
  // Nothing matched: no change, no version bump.
  if (weg_vormen.empty()) return false;
  std::vector<bool> weg(sites_.size(), false);
  for (std::size_t i = 0; i < sites_.size(); ++i) weg[i] = weg_vormen.contains(vormen_[i]);
  // After volg, b.sites equals sites_, so the same mask fits both.
  laat_plekken_weg(b.sites, weg);
  std::vector<std::string> weggehaald = haal_plekken_weg(sites_, weg);
  laat_plekken_weg(vormen_, weg);
  // Every entry with these forms is gone, so their holders go too.
  for (const std::string& vorm : weg_vormen) houder_.erase(vorm);
  ++versie_;
  onthoud(false, std::move(weggehaald));
  return true;
}

void SiteRegister::onthoud(bool erbij, std::vector<std::string> sites, std::vector<std::string> vormen) {
  // One change bigger than the whole bound is forgotten with the rest.
  if (sites.size() > grens_) {
    vergeet_wijzigingen();
    return;
  }
  onthouden_ += sites.size();
  wijzigingen_.push_back(Wijziging{versie_, erbij, std::move(sites), std::move(vormen)});
  // The changes that led to one version go together: half of them tells nothing.
  while (onthouden_ > grens_) {
    const std::uint64_t versie = wijzigingen_.front().versie;
    while (!wijzigingen_.empty() && wijzigingen_.front().versie == versie) {
      onthouden_ -= wijzigingen_.front().sites.size();
      wijzigingen_.pop_front();
    }
    oudste_ = versie;
  }
}

void SiteRegister::vergeet_wijzigingen() {
  wijzigingen_.clear();
  onthouden_ = 0;
  oudste_ = versie_;
}

std::optional<SiteVerschil> SiteRegister::verschil_sinds(std::uint64_t sinds) const {
  // sinds must lie between the oldest version that can be told and the current one.
  if (sinds < oudste_ || sinds > versie_) return std::nullopt;
  // Entries appended since and still there, in order, with their forms; and every text removed.
  std::vector<std::pair<std::string_view, std::string_view>> erbij;
  std::vector<std::string_view> weg;
  std::unordered_set<std::string_view> weg_gezien;
  for (const Wijziging& w : wijzigingen_) {
    if (w.versie <= sinds) continue;
    if (w.erbij) {
      for (std::size_t i = 0; i < w.sites.size(); ++i) erbij.emplace_back(w.sites[i], w.vormen[i]);
      continue;
    }
    const std::unordered_set<std::string_view> nu_weg(w.sites.begin(), w.sites.end());
    // A later removal cancels earlier appends of the same text, and it still counts in weg for the
    // older list.
    std::erase_if(erbij, [&](const auto& e) { return nu_weg.contains(e.first); });
    for (const std::string& site : w.sites) {
      if (weg_gezien.insert(site).second) weg.push_back(site);
    }
  }
  SiteVerschil uit;
  // The views point into wijzigingen_; they are copied into owned strings before returning.
  uit.weg.assign(weg.begin(), weg.end());
  uit.erbij.reserve(erbij.size());
  uit.erbijVormen.reserve(erbij.size());
  for (const auto& [site, vorm] : erbij) {
    uit.erbij.emplace_back(site);
    uit.erbijVormen.emplace_back(vorm);
  }
  return uit;
}

}  // namespace torvel
