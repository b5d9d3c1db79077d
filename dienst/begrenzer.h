#pragma once

// Counts events per key (a source address, a group) in fixed windows and says when a key has
// used up its allowance. The table holds at most `maxSleutels` keys: when it is full, keys whose
// window has passed go first, then the key whose window started longest ago. A flood of new keys
// therefore only ever costs the oldest windows their count, never the whole table at once.
//
// Not thread-safe: the service calls it under its own mutex.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace torvel::dienst {

class Begrenzer {
 public:
  Begrenzer(unsigned perVenster, std::int64_t vensterMs, std::size_t maxSleutels = 10'000);

  // Whether `sleutel` may have one more event at `nu`; nothing is counted.
  bool vrij(const std::string& sleutel, std::int64_t nu) const;
  // Counts one event for `sleutel` at `nu`.
  void tel(const std::string& sleutel, std::int64_t nu);
  // vrij, and when so, tel.
  bool neem(const std::string& sleutel, std::int64_t nu);

  std::size_t sleutels() const { return standen_.size(); }

 private:
  struct Stand {
    std::int64_t begin = 0;
    unsigned aantal = 0;
  };
  bool verlopen(const Stand& s, std::int64_t nu) const;
  void maak_ruimte();

  unsigned perVenster_;
  std::int64_t vensterMs_;
  std::size_t maxSleutels_;
  std::map<std::string, Stand> standen_;
  std::set<std::pair<std::int64_t, std::string>> opBegin_;  // the same keys, by window start
};

// The part of a source address that counts as one source: an IPv4 address whole, an IPv6
// address by its first 64 bits (one household's network). Any other text is taken as it is.
std::string bron_sleutel(const std::string& adres);

}  // namespace torvel::dienst
