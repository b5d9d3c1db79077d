// The in-memory store: plain maps, and for a rollback the earlier value of every entry a
// transaction changes, so a request costs what it changes, not the size of the store.

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "dienst/opslag.h"

namespace torvel::dienst {
namespace {

// Holds every table. std::map keys sort by their fields in order, so all entries sharing a leading
// (vuur, tijdperk) in `feiten` and `dagen` sit next to each other; `dagen_aantal` and
// `van_tijdperk` rely on this for their range scans. `feiten` maps each key to its `nr`.
struct Gegevens {
  std::map<std::string, VuurRij> vuren;
  std::map<std::string, ApparaatRij> apparaten;
  std::map<std::pair<std::string, std::string>, RegisterRij> registers;
  std::map<std::tuple<std::string, std::int64_t, std::string>, std::int64_t> feiten;  // -> nr
  std::map<std::tuple<std::string, std::int64_t, std::string>, DagRij> dagen;
  std::map<std::string, VerzoekRij> verzoeken;
};

// Returns a copy of the value stored under `k`, or nullopt when the key is absent.
template <typename K, typename V>
std::optional<V> zoek(const std::map<K, V>& m, const K& k) {
  const auto it = m.find(k);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

class GeheugenOpslag final : public Opslag {
 public:
  // Starts an empty undo list; from here on every change made through `zet`, `wis` or `wis_als`
  // records how to restore the entry.
  void begin() override { terug_.emplace(); }
  // Keeps all changes by dropping the undo list.
  void bevestig() override { terug_.reset(); }
  void draai_terug() override {
    if (terug_) {
      // Restorers run newest first, so an entry changed twice ends with its value from before the
      // first change. For example, with the key absent, zet A then zet B records [erase, put back
      // A]; reversed, A is put back and then erased, leaving the key absent. Outside a transaction
      // nothing runs.
      for (auto it = terug_->rbegin(); it != terug_->rend(); ++it) (*it)();
    }
    terug_.reset();
  }

  std::optional<VuurRij> vuur(const std::string& id) override { return zoek(g_.vuren, id); }
  void zet_vuur(const VuurRij& rij) override { zet(g_.vuren, rij.id, rij); }

  std::optional<ApparaatRij> apparaat(const std::string& id) override { return zoek(g_.apparaten, id); }
  std::optional<ApparaatRij> apparaat_met_token(const std::string& hash) override {
    // An empty hash returns nothing, so devices without a token are never matched by this linear
    // scan.
    if (hash.empty()) return std::nullopt;
    for (const auto& [id, rij] : g_.apparaten) {
      if (rij.tokenHash == hash) return rij;
    }
    return std::nullopt;
  }
  // Scans every device; results come in id order.
  std::vector<ApparaatRij> apparaten(const std::string& vuur) override {
    std::vector<ApparaatRij> uit;
    for (const auto& [id, rij] : g_.apparaten) {
      if (rij.vuur == vuur) uit.push_back(rij);
    }
    return uit;
  }
  std::vector<ApparaatRij> apparaten_met_token() override {
    std::vector<ApparaatRij> uit;
    for (const auto& [id, rij] : g_.apparaten) {
      if (!rij.tokenHash.empty()) uit.push_back(rij);
    }
    return uit;
  }
  void zet_apparaat(const ApparaatRij& rij) override { zet(g_.apparaten, rij.id, rij); }
  void wis_apparaat(const std::string& id) override { wis(g_.apparaten, id); }

  // Scans every register and keeps those whose key starts with `vuur`.
  std::vector<RegisterRij> registers(const std::string& vuur) override {
    std::vector<RegisterRij> uit;
    for (const auto& [sleutel, rij] : g_.registers) {
      if (sleutel.first == vuur) uit.push_back(rij);
    }
    return uit;
  }
  void zet_register(const RegisterRij& rij) override { zet(g_.registers, {rij.vuur, rij.naam}, rij); }

  bool voeg_feit_toe(const std::string& vuur, std::int64_t tijdperk, const std::string& k, std::int64_t nr) override {
    const std::tuple sleutel{vuur, tijdperk, k};
    // An existing key returns false and keeps its earlier `nr`; only a new key is written and
    // recorded for undo.
    if (g_.feiten.contains(sleutel)) return false;
    zet(g_.feiten, sleutel, nr);
    return true;
  }
  std::int64_t feiten_aantal(const std::string& vuur, std::int64_t tijdperk) override {
    return static_cast<std::int64_t>(van_tijdperk(vuur, tijdperk).size());
  }
  void vergeet_oudste_feiten(const std::string& vuur, std::int64_t tijdperk, std::int64_t aantal) override {
    std::vector<std::pair<std::int64_t, std::string>> oud = van_tijdperk(vuur, tijdperk);
    // Pairs sort by `nr` first, so the smallest numbers come first. For example, with nrs 5, 2 and
    // 9 and `aantal` 2, the entries with nr 2 and 5 are removed.
    std::sort(oud.begin(), oud.end());
    // A negative `aantal` is clamped to 0 and removes nothing; an `aantal` above the count removes
    // all entries.
    oud.resize(std::min<std::size_t>(oud.size(), static_cast<std::size_t>(std::max<std::int64_t>(aantal, 0))));
    for (const auto& [nr, k] : oud) wis(g_.feiten, std::tuple{vuur, tijdperk, k});
  }
  void wis_tijdperken_voor(const std::string& vuur, std::int64_t tijdperk) override {
    // Removes, for this `vuur`, every fact and day from an epoch before `tijdperk`; each removal
    // can be undone.
    wis_als(g_.feiten, [&](const auto& f) { return std::get<0>(f.first) == vuur && std::get<1>(f.first) < tijdperk; });
    wis_als(g_.dagen, [&](const auto& d) { return d.second.vuur == vuur && d.second.tijdperk < tijdperk; });
  }

  std::vector<DagRij> dagen(const std::string& vuur, std::int64_t tijdperk, std::int64_t na) override {
    std::vector<DagRij> uit;
    for (const auto& [sleutel, rij] : g_.dagen) {
      // Keeps only days whose `v` is strictly greater than `na`, in key order.
      if (rij.vuur == vuur && rij.tijdperk == tijdperk && rij.v > na) uit.push_back(rij);
    }
    return uit;
  }
  std::optional<DagRij> dag(const std::string& vuur, std::int64_t tijdperk, const std::string& dag) override {
    return zoek(g_.dagen, std::tuple{vuur, tijdperk, dag});
  }
  std::int64_t dagen_aantal(const std::string& vuur, std::int64_t tijdperk) override {
    std::int64_t n = 0;
    // The empty string sorts before every other string, so this lower_bound lands on the first day
    // of the (vuur, tijdperk) range. Counting stops where the prefix changes.
    for (auto it = g_.dagen.lower_bound(std::tuple{vuur, tijdperk, std::string()});
         it != g_.dagen.end() && std::get<0>(it->first) == vuur && std::get<1>(it->first) == tijdperk; ++it) {
      ++n;
    }
    return n;
  }
  void zet_dag(const DagRij& rij) override { zet(g_.dagen, {rij.vuur, rij.tijdperk, rij.dag}, rij); }

  std::optional<VerzoekRij> verzoek(const std::string& code) override { return zoek(g_.verzoeken, code); }
  void zet_verzoek(const VerzoekRij& rij) override { zet(g_.verzoeken, rij.code, rij); }
  void wis_verzoek(const std::string& code) override { wis(g_.verzoeken, code); }
  void wis_verlopen_verzoeken(std::int64_t nu) override {
    wis_als(g_.verzoeken, [&](const auto& paar) {
      const VerzoekRij& v = paar.second;
      // A request counts as expired only when `verloopt` < `nu`; one that expires exactly at `nu`
      // stays.
      if (v.verloopt >= nu) return false;
      // If an expired request was never fetched and its device still has no token, that device is
      // removed too, through `wis` so a rollback restores it.
      if (const auto a = g_.apparaten.find(v.apparaat); v.opgehaald == 0 && a != g_.apparaten.end() &&
                                                         a->second.tokenHash.empty()) {
        wis(g_.apparaten, v.apparaat);
      }
      return true;
    });
  }

 private:
  Gegevens g_;
  // While a transaction runs: what puts back each entry it changed, in the order of the changes.
  std::optional<std::vector<std::function<void()>>> terug_;

  // Notes how to put back the entry `sleutel` of `m` as it is now, present or not.
  template <typename K, typename V>
  void onthoud(std::map<K, V>& m, const K& sleutel) {
    // Outside a transaction nothing is recorded.
    if (!terug_) return;
    if (const auto it = m.find(sleutel); it == m.end()) {
      // The key is captured by value and the map by reference; the map is a member of `g_`, so it
      // lives as long as the store does.
      terug_->push_back([&m, sleutel] { m.erase(sleutel); });
    } else {
      // Captures a copy of the current value to restore.
      terug_->push_back([&m, sleutel, oud = it->second] { m.insert_or_assign(sleutel, oud); });
    }
  }
  template <typename K, typename V>
  void zet(std::map<K, V>& m, const K& sleutel, const V& waarde) {
    onthoud(m, sleutel);
    m.insert_or_assign(sleutel, waarde);
  }
  template <typename K, typename V>
  void wis(std::map<K, V>& m, const K& sleutel) {
    onthoud(m, sleutel);
    m.erase(sleutel);
  }
  template <typename K, typename V, typename F>
  void wis_als(std::map<K, V>& m, F moet_weg) {
    for (auto it = m.begin(); it != m.end();) {
      if (moet_weg(*it)) {
        onthoud(m, it->first);
        // erase returns the next iterator, so the loop stays valid while it removes entries.
        it = m.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The ids of an epoch with their `nr`.
  std::vector<std::pair<std::int64_t, std::string>> van_tijdperk(const std::string& vuur, std::int64_t tijdperk) const {
    std::vector<std::pair<std::int64_t, std::string>> uit;
    // Uses the same prefix scan as `dagen_aantal`. It returns (nr, id) pairs so that sorting
    // orders them by `nr`.
    for (auto it = g_.feiten.lower_bound(std::tuple{vuur, tijdperk, std::string()});
         it != g_.feiten.end() && std::get<0>(it->first) == vuur && std::get<1>(it->first) == tijdperk; ++it) {
      uit.emplace_back(it->second, std::get<2>(it->first));
    }
    return uit;
  }
};

}  // namespace

// Each call creates a separate, empty store.
std::unique_ptr<Opslag> maak_geheugen_opslag() { return std::make_unique<GeheugenOpslag>(); }

}  // namespace torvel::dienst
