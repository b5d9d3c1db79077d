#pragma once

// How the service shares its building of answers, beside the limits of begrenzer.h: whose answer
// is built next (Bouwbeurten). Plain bookkeeping on numbers and keys, without sockets or clocks, so
// that a test can drive it with thousands of sources.
//
// Ties are broken by the order the service gave its requests (a counter), never by
// a name: a name can be chosen by whoever makes it, an order cannot.
//
// Not thread-safe: the server calls it under its own mutex.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvel::dienst {

// One level of turns to build: its members (the networks, or the sources of one network) take
// turns by start-time fair queueing on a virtual clock of their own, so that each gets the same
// share of building time. A member's standing is where its last build ended on the clock; it is
// kept while the member waits, builds or rests (those that rest up to a bound, see `vergeet`).
//
// A member without standing, one never seen or forgotten, is a newcomer: newcomers wait together
// as one member, each in its order of arrival, and a newcomer gains a standing of its own by its
// first build. So members that keep arriving share one member's turns however many they are, and
// a member that has built before never waits behind more than one of theirs at a time.
class Beurtenrij {
 public:
  // `lid` has a request waiting. Nothing changes for a member that waits or builds already.
  void wacht(const std::string& lid);
  // Whose turn it is, if anyone waits; the member then builds until `klaar`.
  std::string kies();
  // The build of the member chosen last is done and cost `kosten`; `wachtNog`: it has more.
  void klaar(std::int64_t kosten, bool wachtNog);

  bool wacht_iemand() const { return !rij_.empty() || nieuwenPlek_.has_value(); }
  std::size_t rustend() const { return rustend_.size(); }
  std::size_t leden() const { return leden_.size(); }
  // Forgets one member that rests (there must be one), and returns it: the one with the least
  // standing, which is one whose standing the clock has passed, if any, so that it loses nothing
  // but being known. A member still ahead of the clock passes its lead to the newcomers, since it
  // comes back as one of them: forgetting never lets anyone build sooner than it would have.
  std::string vergeet();

 private:
  enum class Staat { Rust, Wacht, Bezig };
  struct Lid {
    std::int64_t af = 0;
    bool bekend = false;
    Staat staat = Staat::Rust;
  };
  // A place in line: the start on the clock, then the order in which it became first.
  using Plek = std::pair<std::int64_t, std::uint64_t>;
  struct Bezig {
    std::string lid;
    std::int64_t start = 0;
    bool alsNieuwe = false;  // built on the newcomers' turn
  };
  void nieuwen_in_de_rij();

  std::map<std::string, Lid> leden_;
  std::map<Plek, std::string> rij_;  // members with standing that wait
  std::deque<std::string> nieuwen_;  // newcomers that wait, in order of arrival
  // The newcomers' place in line, while some wait and none of them builds on their turn.
  std::optional<Plek> nieuwenPlek_;
  std::int64_t nieuwenAf_ = 0;  // the newcomers' standing
  std::set<std::pair<std::int64_t, std::string>> rustend_;  // members that rest, by standing
  std::optional<Bezig> bezig_;
  std::int64_t klok_ = 0;  // the start of the last build begun
  std::uint64_t teller_ = 0;
};

// Whose answer is built next. The service builds one answer at a time (its store has one lock), and
// shares that work by network first (a /24 or a /48, see net_sleutel) and by source within a
// network, each a level of turns as Beurtenrij keeps them. So many addresses of one network get
// no more than any other network's share however they take turns, a source asking little (an
// office of small syncs behind one address) is built almost at once, a source alone gets every
// turn, and none waits for a turn nobody uses.
class Bouwbeurten {
 public:
  // At most `maxRustend` networks, and as many sources across them, keep their standing while
  // they rest.
  explicit Bouwbeurten(std::size_t maxRustend = 10'000) : maxRustend_(std::max<std::size_t>(maxRustend, 1)) {}

  // A request of `bron` (a source key, bron_sleutel, or an address) asks its turn; whether it may
  // build at once. Otherwise it gets it from `klaar`.
  bool vraag(std::uint64_t verzoek, const std::string& bron);
  // The build going on is done and cost `kosten` (any unit, the same every time); the request
  // that may build now, if one waits.
  std::optional<std::uint64_t> klaar(std::int64_t kosten);

  std::size_t wachtend() const { return wachtend_; }
  // Networks and sources whose standing is kept (for a test that nothing grows without bound).
  std::size_t bronnen() const { return netten_.leden() + bronLeden_; }

 private:
  struct Net {
    Beurtenrij bronnen;
    std::map<std::string, std::deque<std::uint64_t>> rijen;  // the waiting requests by source
    std::size_t rustend = 0;                                // as counted in `opRustend_`
  };
  void tel_rustend(const std::string& net);
  void vergeet_net(const std::string& net);

  Beurtenrij netten_;
  std::map<std::string, Net> net_;
  // Networks by their sources that rest, so that a full table forgets in the network that holds
  // the most, and one network's many addresses cannot push out another network's few.
  std::set<std::pair<std::size_t, std::string>> opRustend_;
  std::size_t rustendeBronnen_ = 0;
  std::size_t bronLeden_ = 0;  // the sources kept, across all networks
  std::optional<std::pair<std::string, std::string>> bezig_;  // network and source building
  std::size_t wachtend_ = 0;
  std::size_t maxRustend_;
};

}  // namespace torvel::dienst
