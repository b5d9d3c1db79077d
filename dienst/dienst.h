#pragma once

// The sync service's logic, without any network: one POST request in, one answer out, plus what
// the live sockets of the group must hear. The HTTP and WebSocket server (server.h) calls it.
//
// Contract:
// - Thread-safe: requests are handled one at a time under one mutex, each in one transaction of
//   the store; a request that fails midway leaves nothing behind (500).
// - Tokens are at least 256 random bits; the store keeps only their SHA-256. Pairing secrets are
//   compared in constant time. No token or secret is ever logged.
// - Semantics the client's merge relies on: the group version rises with every change; a register
//   is accepted only when its `b` is its current version; a fact counts once per epoch by its
//   id, and only when sent for the current epoch (or with a wipe, which starts a new epoch); a
//   fact's day figures that the group does not keep (a day key that is no date, a new day past
//   the days it keeps) are left out while the fact still counts for the totals; 401
//   for an unknown token, which a removed device's is (its row goes with it, so a group keeps only
//   the devices it has), 410 for a wiped group. A group has at most vuurgrens::kMaxApparaten
//   devices, those admitted and not yet joined included; an admission past it is refused (409).
// - Limits, each answered with 429 (see DienstInstellingen), each a bucket that refills steadily:
//   look-ups of a code per source; wrong codes per source (look-up and admission together) and
//   per group (admission); new groups (in a minute and in a day) and new join requests per
//   source. No sync of a group is refused for what it makes the store keep: a group keeps what its
//   bounds allow, and what a source can make the service keep is the groups it may make in a day
//   at those bounds. Every limit per source has a larger one per wider network beside
//   it. Once a limit is reached, a right code gets 429 too, so the answers tell a guesser nothing
//   more. A source is an IPv4 address or an IPv6 /64 network; a wider network an IPv4 /24 or an
//   IPv6 /48.
// - A new join request withdraws only the asker's own earlier one, which it proves by sending
//   that request's code and secret (`vorige`); a request without that proof withdraws nothing.
//   The admitted device's poll gets the same token again for `ophaalGeldig` after its first
//   pick-up.
// - An admission (/v1/verzoek/keur) says what became of it: the server holds its answer until the
//   admitted device picked up its token or gave up its request (see `afloop`), or until the
//   server needs the connection's place, when it answers the admission as it stands.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "dienst/begrenzer.h"
#include "dienst/opslag.h"
#include "kern/vuurgrenzen.h"

namespace torvel::dienst {

struct DienstVerzoek {
  std::string pad;
  std::optional<std::string> token;  // from "Authorization: Bearer ..."
  std::string lichaam;
  std::string bron;  // the caller's address, for the rate limit
  std::int64_t nu = 0;
};

// A text for the live sockets of a group, except those of one device.
struct LiveBericht {
  std::string vuur;
  std::string behalve;  // device id, or empty
  std::string tekst;
};

// Close the live sockets of a whole group (apparaat empty) or of one device, with this code.
struct LiveSluiting {
  std::string vuur;
  std::string apparaat;
  std::uint16_t code = 0;
};

// A device admitted by its code, whose admitter waits to hear whether it joined.
struct Toelating {
  std::string code;
  std::string apparaat;
};

struct DienstAntwoord {
  unsigned status = 200;
  std::string lichaam;  // JSON text
  std::vector<LiveBericht> berichten;
  std::vector<LiveSluiting> sluitingen;
  std::optional<Toelating> toelating;  // set by a successful admission
};

// Who may open a live socket: the device and its group, or the HTTP status that refuses it.
struct LiveToegang {
  unsigned status = 200;
  std::string vuur;
  std::string apparaat;
};

// The budgets. A user who is told to wait a minute ("Even rustig aan. Probeer het over een minuut
// opnieuw.") can try again after a minute: every bucket gives one back within a minute or less,
// except the new groups a source makes past its first hundred in a day.
struct DienstInstellingen {
  std::int64_t codeGeldig = 10 * 60'000;         // how long a pairing code lives, ms
  std::int64_t ophaalGeldig = 24 * 60 * 60'000;  // how long a picked-up join answers the same again, ms
  Emmer bekijken{20, 3'000};                     // look-ups of a code per source: 20, then one every 3 s
  Emmer fouten{20, 60'000};                      // wrong codes per source: 20, then one a minute
  Emmer foutenPerVuur{20, 60'000};               // wrong codes admitted by one group: 20, then one a minute
  Emmer vuren{20, 60'000};                       // new groups per source: 20, then one a minute
  // New groups per source in a day: what the service keeps for one source is what its groups keep
  // at their bounds, so this many groups is at most 2 GB a day (kern/vuurgrenzen.h): a hundred,
  // then one every 28 minutes, 151 in any day.
  Emmer vurenPerDag{100, 86'400'000 / (vuurgrens::kBronVurenPerDag - 100) + 1};
  Emmer verzoeken{60, 60'000};                   // new join requests per source: 60, then one a minute
  // A wider network gets this many sources' budget (as many times more at once, and as many times
  // faster back: new groups 200, then one every 6 s), so that strangers who share it with an office
  // or a household cannot use it up without spending that many sources' budgets, and its wait is
  // never longer than a source's.
  unsigned netMaal = 10;
  std::size_t maxBronnen = 10'000;  // keys in each limit's table
};

class Dienst {
 public:
  Dienst(std::unique_ptr<Opslag> opslag, DienstInstellingen instellingen = {});
  Dienst(const Dienst&) = delete;
  Dienst& operator=(const Dienst&) = delete;

  DienstAntwoord behandel(const DienstVerzoek& verzoek);
  // Who a token lets in. Answered beside the lock that requests are handled under, so a check
  // never waits for an answer being built: it reads a table of every token the store holds, made
  // at start and kept as each request that makes, removes or wipes a device commits.
  LiveToegang live_toegang(const std::string& token) const;
  // What a live socket of a device of the group hears first: the group's current version, so that
  // a device that missed an announcement while it was not connected syncs at once. None for a
  // group that is gone or wiped, and for a device no longer in it: read under the lock its removal
  // commits under, so a greeting never carries the version a removal made.
  std::optional<std::string> live_begroeting(const std::string& vuur, const std::string& apparaat);

  // What became of an admission: the answer the admitter gets now that the admitted device
  // picked up its token (the admission's own answer) or can no longer join (404); none while it
  // has done neither.
  std::optional<DienstAntwoord> afloop(const Toelating& toelating, std::int64_t nu);

  // A number that changes whenever a join request was picked up or given up, or a device or group
  // removed, and at no other time: an admission's wait need not ask `afloop` again while it stays
  // the same (apart from a code that expires meanwhile). A poll that is told to wait changes nothing.
  std::uint64_t verzoeken_stand() const { return verzoekStand_.load(); }

  // The server tells which devices have a live socket open, for the device list.
  void zet_live(const std::string& apparaat, bool live);

 private:
  DienstAntwoord behandel_binnen(const DienstVerzoek& v);
  DienstAntwoord koppel_verzoek(const DienstVerzoek& v, const nlohmann::json& o);
  // Notes, for when the running request commits, who the device's token lets in as the store now
  // says. Under mutex_.
  void noteer_toegang(const ApparaatRij& apparaat);

  std::mutex mutex_;
  std::unique_ptr<Opslag> opslag_;  // guarded by mutex_
  DienstInstellingen instellingen_;
  // Limits, each guarded by mutex_; keyed by the caller's address or by group id.
  BronGrens bekeken_;
  BronGrens foutPerBron_;
  Begrenzer foutPerVuur_;
  BronGrens vuren_;
  BronGrens vurenPerDag_;
  BronGrens verzoeken_;
  std::map<std::string, int> live_;  // device -> open sockets; guarded
  // Token hash -> who it lets in (200, or 410 for a device of a wiped group); a hash it lacks
  // answers 401. Taken by live_toegang without mutex_, written after a commit under mutex_.
  mutable std::shared_mutex toegangSlot_;
  std::unordered_map<std::string, LiveToegang> toegang_;  // guarded by toegangSlot_
  std::vector<std::pair<std::string, LiveToegang>> toegangNieuw_;  // of the running request; under mutex_
  std::atomic<std::uint64_t> verzoekStand_{0};
  bool afloopVeranderd_ = false;  // this request changed what `afloop` reads; guarded by mutex_
};

// The token of an Authorization header's value "Bearer {token}"; none for any other value.
std::optional<std::string> bearer_token(std::string_view kopwaarde);

// SHA-256 of a text as lower-case hex: the stored form of tokens and secrets.
std::string hash_van(const std::string& geheim);
// 32 random bytes as lower-case hex.
std::string nieuw_token();

}  // namespace torvel::dienst
