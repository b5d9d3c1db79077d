#pragma once

// The one client of the sync service: its base address and HTTP settings, the watch of the
// current group token (for the live connection), the sync-now signal, the join-request counter
// and the last failure status shown to the user. One Net for the whole program, made by the
// set-up hook with nieuw_net and kept as managed state of the App; never replaced.
//
// Rules:
// - No request to the service is made while the state lock is held. net_verzoek runs the
//   transfer on the blocking pool; a task awaits it.
// - net_verzoek never logs and never retries; the caller chooses the message.
// - TLS peer and host verification are always on; redirects are never followed; a non-https
//   address is refused unless its host is loopback; a token with bytes outside 0x21-0x7E is never
//   sent; the reply is read up to a size cap.
// - Why a request got no usable answer (a certificate not trusted, a refused connection, a
//   time-out, a name not found, a 5xx) is logged as a warning once per new reason: a failure that
//   goes on is not logged again on every retry, and after an answer the next failure is new.
// - kopie_koppeling and meld_koppeling take the state lock only for their copy, never while the
//   watch's lock is held.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kern/boek.h"
#include "kern/json.h"
#include "kern/uitkomst.h"
#include "platform/schil/app.h"
#include "platform/schil/melder.h"
#include "platform/schil/taak.h"

namespace torvel {

struct Toestand;

// The HTTP client's settings. The time-outs and the CA file are injectable for tests.
struct HttpInstellingen {
  std::string gebruiker;                        // User-Agent; none when empty
  std::chrono::milliseconds verbinden{8'000};   // connect time-out
  std::chrono::milliseconds totaal{20'000};     // the whole request
  std::uint64_t maxBytes = 8ull << 20;          // the reply's body at most
  // The authorities trusted for the service instead of the system's (empty: the system's); the
  // program takes it from TORVEL_SYNC_CA.
  std::filesystem::path vertrouwdeCas;
};

struct Net {
  std::string adres;  // scheme and host, without trailing slash
  HttpInstellingen http;
  schil::Wacht<std::optional<std::string>> koppelingWacht;
  schil::Melder syncNu;
  std::atomic<std::uint64_t> verzoekGeneratie{0};
  std::atomic<std::uint16_t> laatsteFout{0};
  // The sections past what the group keeps that the user was told of, bit i for kSecties[i]: told
  // once while it stays past, again once it has fitted in between.
  std::atomic<std::uint32_t> voorbijGemeld{0};
  // The one permit to create a group: held across the request, so that two creations at once
  // make one group. nieuw_net gives it out once.
  schil::Melder vuurMaken;
  // The join poller's wait between polls; tests shorten it.
  std::chrono::milliseconds haalInterval{2'000};
  // The reason of the failure last logged, and the log's start-overs then; empty after an answer.
  mutable std::mutex redenSlot;
  mutable std::string gemeldeReden;       // guarded by redenSlot
  mutable std::uint64_t gemeldBijBegin = 0;  // guarded by redenSlot
};

// The failure of one request: no usable answer (no connection, transport or TLS failure, time-out,
// 5xx, a 2xx body that is no JSON), or another status outside 2xx.
struct NetFout {
  enum class Soort : std::uint8_t { verbinding, status };
  Soort soort = Soort::verbinding;
  std::uint16_t status = 0;
  static NetFout verbinding() { return {}; }
  static NetFout met_status(std::uint16_t s) { return {Soort::status, s}; }
  friend bool operator==(const NetFout&, const NetFout&) = default;
};

class NetAntwoord : public WaardeOf<Json, NetFout> {
 public:
  using WaardeOf<Json, NetFout>::WaardeOf;
  const NetFout& fout() const { return this->foutwaarde(); }
};

// A token can be a header value: not empty, only bytes 0x21-0x7E. Any other is never sent.
bool is_tokentekst(std::string_view token);
// A host that plain http and ws may reach.
bool is_loopback_host(std::string_view host);

// Logs why a request to the service got no usable answer, with `detail` beside it (the library's
// own words, which may differ from one try to the next), when `reden` is not the one logged last
// (or the log started over since); an empty `reden` says an answer came.
void meld_reden(const Net& net, std::string_view reden, std::string_view detail = {});

// The base address as built in: white space trimmed at both ends, every trailing "/" removed.
std::string basisadres(std::string_view ingebouwd);
// https, or http to a loopback host.
bool adres_toegestaan(std::string_view adres);

// The Net with the built-in address and the program's User-Agent. `adres` and `http` are for
// tests; the User-Agent is always the program's.
std::shared_ptr<Net> nieuw_net();
std::shared_ptr<Net> nieuw_net(std::string_view adres, HttpInstellingen http);

// One POST of `lichaam` (compact JSON) to adres + pad, with a bearer token when given. Blocking;
// for the blocking pool and for tests.
NetAntwoord post_json(const Net& net, std::string_view pad, const nlohmann::ordered_json& lichaam,
                      const std::optional<std::string>& token);

// post_json on the App's blocking pool.
schil::Taak<NetAntwoord> net_verzoek(std::shared_ptr<schil::App> app, std::shared_ptr<Net> net, std::string pad,
                                    nlohmann::ordered_json lichaam, std::optional<std::string> token);

// net_verzoek with the App's managed Net; Verbinding when none is managed.
schil::Taak<NetAntwoord> net_verzoek(std::shared_ptr<schil::App> app, std::string pad, nlohmann::ordered_json lichaam,
                                    std::optional<std::string> token);

// The Dutch sentence shown for a failure.
std::string fout_tekst(const NetFout& fout);

// A copy of the current coupling, under a short hold of the state lock.
std::optional<Koppeling> kopie_koppeling(schil::App& app);

// Announces the current token in koppelingWacht (receivers wake only when it changed) and wakes
// the sync task. The Net must be managed by now.
void meld_koppeling(schil::App& app);

// The local reset when the coupling still carries `token`: a new empty book, not live, status "no
// sync yet", published; then the missing token is announced. Whether it reset. A coupling that
// replaced the one a request was made with is never reset for that request's outcome.
bool reset_als_zelfde_token(schil::App& app, const std::string& token);
// That reset inside the lock; whether it reset. The caller publishes and then runs meld_koppeling.
bool reset_in(Toestand& t, const std::string& token);

// Leaves the group locally when the coupling still carries `token`: a new empty book, not live,
// status "no sync yet"; then announces the missing token and shows `tekst` as a warning. With
// another token nothing changes and nothing is shown (the state is still published).
void ontkoppel_als_zelfde_vuur(const std::shared_ptr<schil::App>& app, const std::string& token, std::string_view tekst);

// The wait before the next attempt after n failures: 2^min(n,6) s, at most 60 s, times a random
// factor from 0.75 to 1.25.
std::chrono::milliseconds wacht_terug(std::uint32_t n);

}  // namespace torvel
