#pragma once

// The site list's derived values, kept in step with the list so that a change costs what it
// changes: each rule's form (SiteRegel::vorm), which entry holds a form, a version that moves with
// every change, and a bounded record of the recent changes as appends and removals.
//
// The register follows a list it does not own. It changes the list itself when the user adds or
// removes sites (voeg_toe, haal_weg: the same outcome as voeg_sites_toe and haal_sites_weg), and
// is told of any other change by `volg`, which compares the list with the copy it keeps: a list
// read from a file or laid over by another device is taken as it is, its forms worked out for the
// rules it did not hold. Not thread-safe; the state that holds it is read and written under its lock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kern/bureaublad.h"

namespace torvel {

// The net change of the list between two versions: remove every entry equal (byte for byte) to
// one in `weg` from the older list, then append `erbij` in order, and the newer list results.
struct SiteVerschil {
  std::vector<std::string> weg;
  std::vector<std::string> erbij;
  std::vector<std::string> erbijVormen;  // the form of each of erbij
  friend bool operator==(const SiteVerschil&, const SiteVerschil&) = default;
};

class SiteRegister {
 public:
  // How many entries the change record holds at most: past it the oldest changes are forgotten,
  // and a page that held a list from before them gets the list whole.
  static constexpr std::size_t kStandaardGrens = 100'000;

  SiteRegister() = default;
  explicit SiteRegister(std::size_t grens) : grens_(grens) {}

  // Brings the register in line with `sites`. Nothing to do when it holds that list already.
  void volg(const std::vector<std::string>& sites);

  // As voeg_sites_toe (kern/bureaublad.h), working out only the forms of `regels`.
  std::vector<std::string> voeg_toe(Bureaublad& b, const std::vector<std::string>& regels);
  // As haal_sites_weg (kern/bureaublad.h), using the forms it holds.
  bool haal_weg(Bureaublad& b, const std::vector<std::string>& regels);

  // The forms of the list it follows, in its order.
  const std::vector<std::string>& vormen() const { return vormen_; }
  // Moves with every change of the list; starts at 1 for a new register.
  std::uint64_t versie() const { return versie_; }
  // The net change from version `sinds` to now; none when that version is unknown or its
  // changes were forgotten or were no appends and removals.
  std::optional<SiteVerschil> verschil_sinds(std::uint64_t sinds) const;

 private:
  struct Wijziging {
    std::uint64_t versie = 0;  // the version this change led to
    bool erbij = false;        // appended, else removed
    std::vector<std::string> sites;
    std::vector<std::string> vormen;  // of an append: the form of each of sites
  };

  void neem_geheel(const std::vector<std::string>& sites);
  // Takes over a list that differs from the one held by removals and appends only; false when
  // it does not.
  bool volg_als_wijziging(const std::vector<std::string>& sites);
  void onthoud(bool erbij, std::vector<std::string> sites, std::vector<std::string> vormen = {});
  void vergeet_wijzigingen();

  std::size_t grens_ = kStandaardGrens;
  std::vector<std::string> sites_;   // the list as it was after the last change it saw
  std::vector<std::string> vormen_;  // the form of each of sites_
  std::unordered_map<std::string, std::string> houder_;  // a form -> the first entry with that form
  std::uint64_t versie_ = 1;
  std::uint64_t oudste_ = 1;  // the oldest version the record can tell the change since
  std::deque<Wijziging> wijzigingen_;
  std::size_t onthouden_ = 0;  // entries in wijzigingen_
};

}  // namespace torvel
