#pragma once

// A front end of the test's own choosing, packed as the build step packs the real one.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "config/inpakker/comprimeer.h"
#include "config/middelen.h"
#include "config/vingerafdruk.h"

namespace torvel {

class ProefMiddelen {
 public:
  // Files as key and content; every key ending in ".js" gets its fingerprint, in this order.
  explicit ProefMiddelen(const std::vector<std::pair<std::string, std::string>>& bestanden) {
    for (const auto& [sleutel, inhoud] : bestanden) {
      voeg_toe(sleutel, comprimeer(inhoud), inhoud.size());
      if (sleutel.ends_with(".js")) {
        hashes_.push_back(script_hash(inhoud));
      }
    }
    hash_views_.assign(hashes_.begin(), hashes_.end());
  }
  ProefMiddelen(const ProefMiddelen&) = delete;  // the table points into its own storage
  ProefMiddelen& operator=(const ProefMiddelen&) = delete;

  // An entry whose stored stream and stated size are given as they are.
  void voeg_toe(std::string sleutel, std::string gegevens, std::size_t grootte) {
    const std::string& k = teksten_.emplace_back(std::move(sleutel));
    const std::string& g = teksten_.emplace_back(std::move(gegevens));
    tabel_.push_back(Middel{k, {reinterpret_cast<const unsigned char*>(g.data()), g.size()},
                            grootte});
  }

  Middelen middelen() const { return Middelen(tabel_, hash_views_); }
  const std::vector<std::string_view>& hashes() const { return hash_views_; }

 private:
  std::deque<std::string> teksten_;  // stable addresses for the views in the table
  std::vector<Middel> tabel_;
  std::vector<std::string> hashes_;
  std::vector<std::string_view> hash_views_;
};

}  // namespace torvel
