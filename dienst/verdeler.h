#pragma once

// How the service shares what every connection needs, beside the limits of begrenzer.h: which
// connection gives up its place when the table is full (Plekken), and whose answer is built next
// (Bouwbeurten). Plain bookkeeping on numbers and keys, without sockets or clocks, so that a test
// can drive it with thousands of holders.
//
// Ties are broken by the order the service gave its connections and requests (a counter), never by
// a name: a name can be chosen by whoever makes it, an order cannot.
//
// Not thread-safe: the server calls it under its own mutex.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace torvel::dienst {

// Where a connection is in its request, in the order in which a full table takes places: an answer
// its client does not read first (it serves no one), then a connection that waits (for a next
// request, or for an admitted device), then a request still arriving, and a request being served
// (which includes an answer being read, however slowly) last.
enum class Stand {
  Ongelezen,
  Wacht,
  Komt,  // a request whose header is in and whose body is arriving
  Bediend,
};

// A place's stand, and since when (by the server's counter): the lowest gives way first.
struct Volgorde {
  Stand stand = Stand::Wacht;
  std::uint64_t sinds = 0;
  friend auto operator<=>(const Volgorde&, const Volgorde&) = default;
};

// The places of open connections under their holders (a source, a group). A full table takes from
// the holders with the most places; among those, the place first in the order of places across
// all of them, so that many holders of one place each (one address each) give way before a
// device's request whatever their names.
class Plekken {
 public:
  // Puts place `plek` (a connection's number) under `houders` in its order; a place already there
  // is moved.
  void zet(std::uint64_t plek, Volgorde volgorde, const std::vector<std::string>& houders);
  void haal_weg(std::uint64_t plek);

  // The place that gives way, if any.
  std::optional<std::uint64_t> wijkt() const;
  std::size_t plaatsen_van(const std::string& houder) const;
  std::size_t plaatsen() const { return plaatsen_.size(); }
  std::size_t plaatsen_in(Stand stand) const { return inStand_[static_cast<std::size_t>(stand)]; }

 private:
  struct Plaats {
    Volgorde volgorde;
    std::vector<std::string> houders;
  };
  using Sleutel = std::pair<Volgorde, std::uint64_t>;  // a place in the order, then by number
  void wissel(const std::string& houder, const Sleutel& sleutel, bool erbij);

  std::map<std::uint64_t, Plaats> plaatsen_;
  std::array<std::size_t, 4> inStand_{};
  std::map<std::string, std::set<Sleutel>> houders_;
  // Holders by their number of places, most first; within a number, by their first place.
  std::map<std::size_t, std::set<std::pair<Sleutel, std::string>>, std::greater<>> opAantal_;
};

// Whose answer is built next. The service builds one answer at a time (its store has one lock), and
// shares that work by source as the places are: each source's requests wait in their order, and
// the next to build is the first of the source that has had the least building time, counted as
// start-time fair queueing does (a virtual clock that moves with each build's start). So one
// address's many groups get no more than any other source's share, while a source asking little,
// such as an office of small syncs behind one address, is built almost at once; a source alone
// gets every turn, and none waits for a turn nobody uses.
class Bouwbeurten {
 public:
  // At most `maxRustend` sources that neither wait nor build keep their count; past that the one
  // nearest the clock is forgotten first, which changes its next turn least.
  explicit Bouwbeurten(std::size_t maxRustend = 10'000) : maxRustend_(std::max<std::size_t>(maxRustend, 1)) {}

  // A request of `bron` asks its turn; whether it may build at once. Otherwise it gets it from
  // `klaar`.
  bool vraag(std::uint64_t verzoek, const std::string& bron);
  // The build going on is done and cost `kosten` (any unit, the same every time); the request
  // that may build now, if one waits.
  std::optional<std::uint64_t> klaar(std::int64_t kosten);

  std::size_t wachtend() const { return wachtend_; }
  // Sources whose count is kept (for a test that nothing grows without bound).
  std::size_t bronnen() const { return bronnen_.size(); }

 private:
  struct Bron {
    std::deque<std::uint64_t> rij;
    std::int64_t af = 0;  // where the source's last build ended on the virtual clock
  };
  void zet_klaar_voor_beurt(const std::string& bron);
  void begin(const std::string& bron, std::int64_t start);
  void laat_rusten(const std::string& bron);

  std::map<std::string, Bron> bronnen_;
  // The first waiting request of each source but the one building: its start on the virtual
  // clock, then the order in which it became first.
  std::set<std::tuple<std::int64_t, std::uint64_t, std::string>> eersten_;
  std::optional<std::string> bezig_;  // the source whose build goes on
  std::int64_t bezigSinds_ = 0;
  std::int64_t klok_ = 0;  // the virtual clock: the start of the last build begun
  std::uint64_t teller_ = 0;
  std::size_t wachtend_ = 0;
  // Sources that neither wait nor build, but whose last build ends ahead of the clock: they come
  // back at that end, not at the clock. Forgotten once the clock passes it.
  std::set<std::pair<std::int64_t, std::string>> rustend_;
  std::size_t maxRustend_;
};

}  // namespace torvel::dienst
