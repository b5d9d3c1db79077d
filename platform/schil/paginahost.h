#pragma once

// The page host: the pages of the windows, served to a browser on 127.0.0.1 by one HTTP server,
// with one WebSocket per page for its command calls, their replies and the events of the native
// side, in one ordered stream (the messages: oproepen.h).
//
// Addresses, with P the port the host was given (a free one unless set):
//   http://127.0.0.1:P/<label>/...      the pages and files of window <label> (hoofd, mini,
//                                       schild): the embedded front end as Paginadienst serves
//                                       it, every page with the bridge script added to its head
//   http://127.0.0.1:P/<label>          redirects to /<label>/; "/" redirects to /hoofd/
//   http://127.0.0.1:P/assets/a.js      a file of the front end outside a window's folder, for
//                                       pages that name their files from the root; pages are
//                                       served under a window only (404 here)
//   http://127.0.0.1:P/_torvel/brug.js  the bridge script
//   http://127.0.0.1:P/favicon.ico      the program's icon, unless the front end has one
//   ws://127.0.0.1:P/_torvel/kanaal/<label>   the page's channel
// A page's address carries the run's secret in its fragment (adres()), which the browser never
// sends to a server: the bridge script reads it, takes it out of the address bar, and gives it
// as the channel's first message. A page opened without it gets no channel (the bridge reports
// "geen-sleutel" and the front end runs on its development mock).
//
// Refused: a Host header other than exactly "127.0.0.1:P" (421; this stops DNS rebinding), an
// Origin other than the host's own (403; a channel needs the Origin), a request with a body
// (413, answered without reading the body, then the connection closes), a method other than GET
// and HEAD (405), a wrong secret (the channel closes with 1008). Reads have deadlines, headers
// and messages have size caps (the welcome tells the page its cap, so the bridge can refuse a
// longer call itself and the channel stays open). The secret is never logged.
//
// What waits for a page stays bounded however large the program's lists grow and however long
// the page is busy: a snapshot ("beeld") is the whole latest state, so one that waits unsent is
// replaced by the newer one, in its place in the stream (a reply never overtakes the state its
// command made); every other event and every reply waits until it has gone out, and replies are
// bounded in number by max_lopend. A page that takes nothing for max_stilstand while something
// waits for it has stopped reading: its channel closes, and the bridge opens a new one.
//
// A channel beyond the limit of channels is closed with 1013 (try again later). Every accepted
// socket sends at once (TCP_NODELAY): a page's calls and replies are small and each waits for
// the one before. A message goes out in frames of up to 1 MiB, each in one write: few writes for
// a long message, and progress to be seen while it goes.
//
// A message on an open channel that is no call is refused when it names its call's number, else
// dropped and logged; the channel stays open. A page with too many calls waiting for their reply
// has the next ones refused until some are answered; a reply waits until it has gone out, so a
// page that stops reading has its calls refused rather than run for replies it never takes.
//
// Connections that have not shown the secret (every plain request, and a channel until its first
// message) have a short header deadline and a small pool of their own: when it is full, the
// oldest of them is closed to make room. So connections that only trickle can never keep a page
// from loading, nor take the place of a channel that showed the secret.
//
// Files carry an ETag made from their content; a request whose If-None-Match names it is
// answered 304 with the same headers (the policy header of a page included) and no body.
//
// Thread-safe: the host runs on a thread of its own ("torvel-pagina"). The dispatch and the
// window model are called on that thread. Events reach the host through Vensters::abonneer.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "config/serveren.h"
#include "config/vermogen.h"
#include "platform/schil/oproepen.h"
#include "platform/schil/resultaat.h"
#include "platform/schil/vensters.h"

namespace torvel::schil {

class PaginaHost {
 public:
  struct Opties {
    std::uint16_t poort = 0;  // 0: a free port
    // Deadline for each HTTP request's header (idle time between requests included) and for a
    // channel's secret: a page on this computer sends both at once, but a busy computer may take
    // its time to run the page.
    std::chrono::milliseconds leestijd{5'000};
    // Deadline for sending one answer, and for the handshake's reply.
    std::chrono::milliseconds schrijftijd{10'000};
    std::size_t max_onbekend = 32;        // open connections that have not shown the secret
    std::size_t max_kanalen = 64;         // channels that showed it
    std::size_t max_lopend = 128;         // calls of one channel waiting for their reply
    std::size_t max_bericht = 1 << 20;    // bytes of one message from a page
    // How long a page may take nothing of what waits for it before its channel closes. Far
    // longer than any busy moment of a page that still reads, whatever a message's length: it
    // counts from the last frame that went out, not from a message's start.
    std::chrono::milliseconds max_stilstand{60'000};
  };

  // Binds 127.0.0.1 and starts serving. `vensters` must outlive the host. Fails with a Dutch
  // sentence when the port cannot be had.
  static Resultaat<std::unique_ptr<PaginaHost>> start(Vensters& vensters, Paginadienst dienst,
                                                      std::shared_ptr<const Rechtengezag> gezag,
                                                      Verdeler verdeler, Opties opties);

  // Stops serving; open channels are cut. Replies that arrive later are dropped.
  ~PaginaHost();
  PaginaHost(const PaginaHost&) = delete;
  PaginaHost& operator=(const PaginaHost&) = delete;

  std::uint16_t poort() const;
  std::string herkomst() const;  // "http://127.0.0.1:P"
  // The address of a window's page, with the secret: give it only to the person at this
  // computer (never to the log).
  std::string adres(std::string_view venster) const;

  struct Binnen;

 private:
  PaginaHost(std::shared_ptr<Binnen> binnen, Vensters& vensters, std::uint64_t abonnement);

  std::shared_ptr<Binnen> binnen_;
  Vensters& vensters_;
  std::uint64_t abonnement_;
  std::thread draad_;
};

// Tells the person at this computer where the pages are: prints the main window's address on
// `uit` (one line) and writes every window's address, "label address" per line, to `bestand`,
// readable by this user alone (0600, also when it existed). The program's file is
// paginas_bestand() (app/mappen.h), in the private data folder. The secret never goes to the log.
Gelukt kondig_adressen_aan(const PaginaHost& host, const std::filesystem::path& bestand,
                           std::FILE* uit);

}  // namespace torvel::schil
