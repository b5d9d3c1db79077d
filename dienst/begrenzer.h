#pragma once

// Limits per key (a source address, a network, a group) as buckets: a key may have `inhoud`
// events at once, and gets one back every `perStuk` ms (an event may weigh several, such as the
// kilobytes a request makes the service keep), so after a burst the wait for the next
// event is one `perStuk`, never longer. A key whose bucket is full again is forgotten.
//
// The table holds at most `maxSleutels` keys. A count that still limits its key is never dropped
// to make room: a new key that finds the table full of such counts shares a bucket with the other
// keys of its group (the caller's choice: a source's network) that do not fit, and that bucket
// limits them all together, as one key. A flood of new keys of a group therefore gets no more than
// one key's budget, whatever their number, while a newcomer of another group has a bucket of its
// own kind at once: a full table locks no one out for longer than its own bucket would. A key that
// later gets a place of its own starts from what its group's shared bucket holds, so moving in
// gives nothing back. The shared buckets are a table of `maxSleutels` groups too; keys whose group
// does not fit there either, and keys without a group, share one last bucket.
//
// Not thread-safe: the service calls it under its own mutex.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace torvel::dienst {

// The budget of one bucket: events at once, and the milliseconds for one to come back.
struct Emmer {
  unsigned inhoud = 0;
  std::int64_t perStuk = 60'000;
  friend bool operator==(const Emmer&, const Emmer&) = default;
};

class Begrenzer {
 public:
  explicit Begrenzer(Emmer emmer, std::size_t maxSleutels = 10'000);

  // Whether `sleutel` (of `groep`) may have an event of `gewicht` more at `nu`; nothing is
  // counted. Weight 0 is always free.
  bool vrij(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht = 1, const std::string& groep = {}) const;
  // Counts an event of `gewicht` for `sleutel` (of `groep`) at `nu` (an empty bucket stays empty).
  void tel(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht = 1, const std::string& groep = {});
  // vrij, and when so, tel.
  bool neem(const std::string& sleutel, std::int64_t nu, std::int64_t gewicht = 1, const std::string& groep = {});

  // Keys with a bucket of their own now (the shared ones not included).
  std::size_t sleutels() const { return eigen_.vol.size(); }

 private:
  // Buckets by key, each kept as the time at which it is full again.
  struct Tabel {
    std::map<std::string, std::int64_t> vol;
    std::set<std::pair<std::int64_t, std::string>> opVol;  // the same keys, by the time they are full
    // Whether a new key gets a place at `nu` (after dropping full ones).
    bool past(std::int64_t nu, std::size_t max) const;
    // A full bucket says nothing a missing one does not.
    void ruim_op(std::int64_t nu);
    void zet(const std::string& sleutel, std::int64_t tot);
  };
  // Which bucket counts for a key, and where it stands.
  enum class Plek { Eigen, NieuwEigen, Groep, NieuweGroep, Overloop };
  struct Keuze {
    Plek plek;
    std::int64_t vol;
  };
  Keuze kies(const std::string& sleutel, const std::string& groep, std::int64_t nu) const;

  // `stand` is the time a bucket is full again as it counts now.
  std::int64_t stand(std::int64_t vol, std::int64_t nu) const;
  bool heeft_ruimte(std::int64_t vol, std::int64_t nu, std::int64_t gewicht) const;
  std::int64_t na(std::int64_t vol, std::int64_t nu, std::int64_t gewicht) const;

  Emmer emmer_;
  std::int64_t diepte_;  // inhoud × perStuk: how far ahead of now an empty bucket is full again
  std::size_t maxSleutels_;
  Tabel eigen_;          // keys with a bucket of their own
  Tabel groepen_;        // the shared bucket of each group whose keys do not fit
  std::int64_t overloop_;  // shared by the keys whose group does not fit either, and those without one
};

// A limit on sources: one bucket per source (bron_sleutel) and a larger one per wider network
// (net_sleutel), so that many addresses of one network cannot each spend a source's budget. A
// source that does not fit in a full table shares one source's budget with the others of its
// network that do not fit.
class BronGrens {
 public:
  BronGrens(Emmer perBron, Emmer perNet, std::size_t maxSleutels);
  bool vrij(const std::string& adres, std::int64_t nu, std::int64_t gewicht = 1) const;
  void tel(const std::string& adres, std::int64_t nu, std::int64_t gewicht = 1);
  bool neem(const std::string& adres, std::int64_t nu, std::int64_t gewicht = 1);

 private:
  Begrenzer bron_;
  Begrenzer net_;
};

// The part of a source address that counts as one source: an IPv4 address whole, an IPv6
// address by its first 64 bits (one household's network). Any other text is taken as it is.
std::string bron_sleutel(const std::string& adres);
// The wider network of a source address: IPv4 by its first 24 bits, IPv6 by its first 48 (one
// site's allocation). Any other text is taken as it is.
std::string net_sleutel(const std::string& adres);

}  // namespace torvel::dienst
