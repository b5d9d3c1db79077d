#pragma once

// The sync service on the network: HTTP POST routes under /v1/ and the WebSocket /v1/live on one
// port, plain HTTP on loopback, or TLS when given a certificate and a key. Every request reads
// within a deadline and under size caps for its header and body; answers to requests that are
// not POST, and answers other than 2xx, close the connection.
//
// Connections, as a service on the open internet meets them (a source is an IPv4 address or an
// IPv6 /64, as for the guessing limits):
// - At start the process's descriptor limit is raised to what the system allows.
// - A connection that has not sent a complete request header within `stiltijd` (after opening,
//   or after its previous answer) is closed, unless it is a live socket.
// - A connection is a device's only while it is being served: a complete request that shows a
//   device's token (at most `verzoekenPerApparaat` of one device at once), or an open live
//   socket. Everything else is a stranger's and counts against its source's `maxPerBron`: a
//   request still arriving, whatever token it shows; a connection waiting for a next request;
//   an admission waiting to hear whether its device joined; a device's requests beyond what one
//   device needs at once. A device's live socket and its sync never count there, so many devices
//   behind one address all get in.
// - Its source's cap may shed a stranger's connection, except while a complete request on it is
//   being answered within what one device needs. Shedding an admission's wait answers the
//   admission at once.
// - A crowd behind one address may arrive at once: a source may go over its cap while there is
//   room, for `bronGeduld`; past that its slowest connections go, down to the cap, also when a
//   new one of the source arrives: those that wait (for a next request, or an admission's) before
//   a request still arriving, so a slow upload outlasts its address's idle connections.
// - A token is free, so at the cap in all no place is kept for what it carries. Every connection
//   but a live socket counts against its source, and once a request on it showed a device's
//   token, also against that device's group. An admission's wait is cut short first; else, among
//   the sources and groups holding the most, the place first in this order gives way, across all
//   of them and never by name: an answer its client has not read for `leesGeduld`, then one that
//   waits, then a request still arriving, then one being served (an answer being read, however
//   slowly, included); within each, the oldest. A device from a source holding few always gets
//   in, also among thousands of sources holding one each (see verdeler.h).
// - Answers are built one at a time, shared by source as the places are: a source's requests
//   wait their turn behind other sources', so that one address's many groups get no more than
//   its share of the building, while a source asking little (an office's small syncs) is built
//   almost at once (see Bouwbeurten in verdeler.h).
// - A group's syncs are built one at a time, in the order they came; the others wait their turn.
//   None is built for a client that is gone by then (it reset the connection or closed its side).
// - Live sockets: at most `livePerVuur` per group, and in all a quarter of the cap below it, so
//   requests always find room. When those are full, a device from a source holding fewer live
//   sockets than the source with the most (by two or more) takes the newest one of that source,
//   which closes with 1013; otherwise its handshake gets 503. A live socket the service closes
//   (replaced by a newer one of its device, or making room) counts as a stranger's until gone.
//
// Fault injection for tests (a fixed status, body, delay or hold for the next N requests of a route, a
// skewed service time, refused live handshakes, live sockets closed with a code, unanswered live
// pings, a text of choice on the live sockets) only works when
// the server was started with `storingen`; otherwise those calls do nothing.
//
// Thread-safe. The server owns its threads; stop() (or the destructor) ends them and drops every
// connection. Asio stays inside server.cpp.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dienst/dienst.h"
#include "dienst/verdeler.h"

namespace torvel::dienst {

struct ServerInstellingen {
  std::string adres = "127.0.0.1";
  std::uint16_t poort = 0;  // 0: any free port
  std::optional<std::filesystem::path> certificaat;  // PEM chain; with `sleutel`, TLS
  std::optional<std::filesystem::path> sleutel;
  unsigned draden = 2;
  std::chrono::milliseconds leestijd{10'000};  // per request, header and body together
  std::size_t maxLichaam = 1 << 20;
  std::size_t maxKop = 8 * 1024;
  bool storingen = false;
  bool logboek = true;  // one line per request on standard error (route and status only)
  std::size_t maxVerbindingen = 4096;  // open connections in all (live sockets included)
  std::size_t maxPerBron = 32;         // connections from one source that carry no device
  std::size_t livePerVuur = 64;        // live sockets of one group
  std::chrono::milliseconds stiltijd{5'000};  // for each request's header; see above
  // How long a source may hold more connections without a device than `maxPerBron` (a crowd
  // behind one address that arrives at once); then its slowest go, down to the cap. 0: at once.
  std::chrono::milliseconds bronGeduld{2'000};
  // How long an answer may lie unread (nothing taken by its client) before its place is the first
  // to give way, until it is written; an answer being read, however slowly, is being served.
  std::chrono::milliseconds leesGeduld{2'000};
  std::size_t verzoekenPerApparaat = 4;  // requests of one device served at once in a device's place
  std::size_t reserve = 48;            // descriptors kept free below the process's limit
  std::size_t livePerApparaat = 1;     // live sockets of one device; a newer one closes the oldest
  std::chrono::milliseconds aannemenPauze{100};  // wait after a failed accept
  // How long an admission waits to say whether the admitted device joined; a device that has not
  // polled by then is told as admitted.
  std::chrono::milliseconds keurWacht{6'000};
  bool verhoogDescriptors = true;                // raise the soft descriptor limit to the hard one
  // With `storingen` only: the address a connection is counted and limited under, given its peer's
  // address (so tests can stand IPv6 networks in for loopback addresses).
  std::function<std::string(const std::string&)> bronAdres;
};

// What the next `aantal` requests of one route get instead of their answer.
struct Storing {
  unsigned aantal = 1;
  std::optional<unsigned> status;      // answer with this status...
  std::optional<std::string> lichaam;  // ...and this body (default: a small JSON object)
  std::chrono::milliseconds vertraging{0};  // wait this long first (then answer normally unless status)
  // ...and then until this is set, so a test decides when the answer goes, whatever the load.
  std::shared_ptr<const std::atomic<bool>> totDat;
  // The wait comes while the request holds the service's turn to build answers, as a slow build.
  bool bouwend = false;
};

class Server {
 public:
  // Binds and starts serving. Throws std::runtime_error with the reason when it cannot (a port in
  // use, an unreadable certificate, plain HTTP asked on an address that is not loopback).
  Server(std::shared_ptr<Dienst> dienst, ServerInstellingen instellingen);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t poort() const;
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
  // Test views: how many connections' places are in a stand now; how many times a connection from
  // the source of `bron` began to wait (after its answer for a next request, or in an admission's
  // wait; counted with `storingen` only).
  std::size_t plaatsen_in(Stand stand) const;
  std::size_t wachtend_geboekt(const std::string& bron) const;

  // Test view: how many live sockets are open now.
  std::size_t live_sockets() const;
  // Test view: how many connections are open now, and the cap in all after the reserve.
  std::size_t open_verbindingen() const;
  std::size_t verbindingen_grens() const;

 private:
  struct Binnen;
  std::shared_ptr<Binnen> binnen_;
};

}  // namespace torvel::dienst
