#pragma once

// The sync service on the network: HTTP POST routes under /v1/ and the WebSocket /v1/live, plain
// HTTP on a loopback port or on a Unix socket. As it runs for real, nginx stands in front
// (scripts/dienst.sh) and holds the connection edge: TLS, connections and rates per source and
// network, time-outs, answers buffered for slow readers. The service judges only what it alone
// knows: tokens, a group's bounds, whose answer is built next, the groups a source may make, the
// live sockets of a group and of a device.
//
// - On the Unix socket, where only the proxy connects, the client's address is the `X-Real-IP`
//   header, which the proxy sets to the address it was connected from. A request without one, or
//   with one that is not one IP address, or given twice, gets 400: taking the peer instead would
//   put every client of the proxy under the proxy's one address, where one client's limits would
//   stop them all. On a loopback port (the program's own tests) it is always the peer's address,
//   and the header means nothing.
// - Every request reads within `leestijd` from its first byte and under size caps for its header
//   and body, a safety net behind the proxy's own; a connection waits `stiltijd` for a next one.
//   Answers to requests that are not POST, and answers other than 2xx, close the connection.
// - Answers are built off the io threads (`bouwers`), so accepting, reading and writing never wait
//   behind a build or the service's lock; so are the token checks and the live sockets' calls.
// - Answers are built one at a time, shared by source (see Bouwbeurten in verdeler.h); a group's
//   syncs one at a time in the order they came, and none for a client that is gone by then (it
//   reset the connection or closed its side).
// - Live sockets: at most `livePerVuur` per group (a 503 beyond), and `livePerApparaat` per device:
//   a newer one closes the oldest of its device with 1000. A device taken out of its group (or
//   a wiped group) has its sockets closed with the removal's code, also one whose handshake
//   crossed the removal, and they hear nothing of the group after it.
//
// Fault injection for tests (a fixed status, body, delay or hold for the next N requests of a route, a
// skewed service time, refused live handshakes, live sockets closed with a code, unanswered live
// pings, a text of choice on the live sockets) only works when
// the server was started with `storingen`; otherwise those calls do nothing.
//
// Thread-safe. The server owns its threads; stop() (or the destructor) ends them, drops every
// connection and every request waiting for its turn, and removes its Unix socket file. Asio stays inside server.cpp.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dienst/dienst.h"

namespace torvel::dienst {

struct ServerInstellingen {
  std::string adres = "127.0.0.1";  // a loopback address: the service speaks plain HTTP only
  std::uint16_t poort = 0;           // 0: any free port
  // A Unix socket to listen on (mode 0600), for the proxy in front, instead of `adres`:`poort`. A
  // socket file left by a service that is gone is replaced; anything else at the path is refused.
  std::optional<std::filesystem::path> socketPad;
  // The group that may connect to the socket besides its owner (mode 0660 then): the proxy's
  // workers'. The service must be a member.
  std::optional<std::string> socketGroep;
  unsigned draden = 2;   // io threads: accept, read, write
  unsigned bouwers = 4;  // threads that check tokens and build answers
  std::chrono::milliseconds leestijd{10'000};  // per request, header and body together
  std::size_t maxLichaam = 1 << 20;
  std::size_t maxKop = 8 * 1024;
  bool storingen = false;
  bool logboek = true;  // one line per request on standard error (route and status only)
  std::size_t livePerVuur = 64;  // live sockets of one group
  // How long a connection waits for its next request; longer than the proxy keeps an idle
  // connection to the service, so that the proxy is the one that closes it.
  std::chrono::milliseconds stiltijd{75'000};
  std::size_t livePerApparaat = 1;  // live sockets of one device; a newer one closes the oldest
  std::chrono::milliseconds aannemenPauze{100};  // wait after a failed accept
  // How long an admission waits to say whether the admitted device joined; a device that has not
  // polled by then is told as admitted.
  std::chrono::milliseconds keurWacht{6'000};
  bool verhoogDescriptors = true;  // raise the soft descriptor limit to the hard one
};

// What the next `aantal` requests of one route get instead of their answer.
struct Storing {
  unsigned aantal = 1;
  std::optional<unsigned> status;      // answer with this status...
  std::optional<std::string> lichaam;  // ...and this body (default: a small JSON object)
  std::chrono::milliseconds vertraging{0};  // wait this long first (then answer normally unless status)
  // ...and then until this is set, so a test decides when the answer goes, whatever the load.
  std::shared_ptr<const std::atomic<bool>> totDat;
  // The wait comes while the request holds the service's turn to build answers, and holds its
  // thread as a slow build under the service's lock does.
  bool bouwend = false;
  std::shared_ptr<std::atomic<bool>> begonnen;  // set when the wait begins
};

class Server {
 public:
  // Binds and starts serving. Throws std::runtime_error with the reason (in Dutch) when it cannot:
  // a port in use, an address that is not loopback, a socket path that holds something else.
  Server(std::shared_ptr<Dienst> dienst, ServerInstellingen instellingen);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t poort() const;  // 0 when it listens on its Unix socket only
  void stop();

  void zet_storing(const std::string& pad, Storing storing);
  void zet_scheve_klok(std::int64_t ms);
  void weiger_handdruk(unsigned aantal);
  void sluit_live(std::uint16_t code);  // every open live socket
  void zwijg_live(bool zwijgen);        // leave live "ping"s unanswered, or answer them again
  void stuur_live(const std::string& tekst);  // a text to every open live socket

  // Test view: how many POST requests reached a route, or "ping" texts the live sockets (counted
  // with `storingen` only).
  std::size_t ontvangen(const std::string& pad) const;
  // Test view: how many answers the service built for a route (counted with `storingen` only).
  std::size_t gebouwd(const std::string& pad) const;

  // Test views: the sources of the last answers built, in order (kept with `storingen` only); how
  // many requests wait for their turn to build.
  std::vector<std::string> bouwvolgorde() const;
  std::size_t wachtend_op_bouw() const;
  // Test view: how many live sockets are open now.
  std::size_t live_sockets() const;
  // Test view: how many connections are open now (live sockets included).
  std::size_t open_verbindingen() const;

 private:
  struct Binnen;
  std::shared_ptr<Binnen> binnen_;
};

}  // namespace torvel::dienst
