// The network side of the sync service on Boost.Beast. All of Asio and Beast stays in this file.

#include "dienst/server.h"

#include "dienst/verdeler.h"
#include "kern/tekst.h"

#include <fmt/core.h>
#include <fmt/std.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace torvel::dienst {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using unix_socket = asio::local::stream_protocol;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// The close code for a live socket that a newer one of the same device replaced.
constexpr std::uint16_t kSluitVervangen = 1000;
using Antwoord = http::response<http::string_body>;
using Verzoek = http::request<http::string_body>;

// One open live socket: its outgoing queue (texts, or a close code) and the timer its writer
// sleeps on. Touched only on the socket's strand.
struct LiveSessie {
  explicit LiveSessie(asio::any_io_executor ex) : wekker(std::move(ex)) {}
  std::string vuur;
  std::string apparaat;
  std::deque<std::variant<std::string, std::uint16_t>> uit;
  asio::steady_timer wekker;
  bool klaar = false;
};

// A request that waits for a turn, woken on its own executor.
struct Wachter {
  explicit Wachter(asio::any_io_executor ex) : wekker(std::move(ex), asio::steady_timer::time_point::max()) {}
  asio::steady_timer wekker;
  bool aanDeBeurt = false;  // guarded by the server's mutex
};

// Whether the client of a socket is gone: it reset the connection or closed its side, so no
// answer will be read.
bool client_weg(int fd) {
  pollfd p{.fd = fd, .events = POLLRDHUP, .revents = 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLRDHUP)) != 0;
}

void zet_in_rij(const std::shared_ptr<LiveSessie>& s, std::variant<std::string, std::uint16_t> item) {
  asio::post(s->wekker.get_executor(), [s, item = std::move(item)]() mutable {
    if (s->klaar) return;
    s->uit.push_back(std::move(item));
    s->wekker.cancel();
  });
}

std::int64_t systeem_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Antwoord maak_antwoord(unsigned status, std::string lichaam, unsigned versie) {
  Antwoord a{static_cast<http::status>(status), versie};
  a.set(http::field::content_type, "application/json");
  a.set(http::field::cache_control, "no-store");
  a.body() = std::move(lichaam);
  a.prepare_payload();
  return a;
}

std::optional<std::string> bearer(const Verzoek& v) {
  const auto it = v.find(http::field::authorization);
  if (it == v.end()) return std::nullopt;
  return bearer_token(it->value());
}

template <typename Stroom>
void sluit_schrijfkant(Stroom& stroom) {
  beast::error_code genegeerd;
  beast::get_lowest_layer(stroom).socket().shutdown(asio::socket_base::shutdown_send, genegeerd);
}

// The client's address of a request. On the Unix socket (`peer` empty), where only the proxy
// connects, it is the `X-Real-IP` header the proxy sets, which must be there. On a TCP port it is
// the peer's, whatever the request says: anyone who reaches the port can send any header. An IPv4
// address written as IPv6 is the IPv4 address, and a zone is dropped, so that one client has one
// text. None when the header is not one address.
std::optional<std::string> bron_van(const Verzoek& v, const std::string& peer) {
  std::string tekst = peer;
  if (peer.empty()) {
    const auto [begin, einde] = v.equal_range("X-Real-IP");
    if (begin == einde || std::next(begin) != einde) return std::nullopt;
    tekst = std::string(begin->value());
  }
  beast::error_code fout;
  const asio::ip::address adres = asio::ip::make_address(tekst, fout);
  if (fout) return std::nullopt;
  if (adres.is_v4()) return adres.to_string();
  const asio::ip::address_v6 v6(adres.to_v6().to_bytes());
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
  return v6.to_string();
}

// Makes room for a Unix socket at `pad`: a socket file that nothing answers on any more (a
// service that is gone) is removed; anything else is refused, so the service never removes a
// file that is not its kind, nor takes the place of a service still running.
void ruim_socketpad(const std::filesystem::path& pad) {
  if (pad.native().size() >= sizeof(sockaddr_un::sun_path)) {
    throw std::runtime_error(tekst("het socketpad {} is te lang", pad));
  }
  struct stat info {};
  if (::lstat(pad.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    throw std::runtime_error(tekst("het socketpad {} is niet te lezen: {}", pad, std::strerror(errno)));
  }
  if (!S_ISSOCK(info.st_mode)) throw std::runtime_error(tekst("{} bestaat al en is geen socket", pad));
  asio::io_context io;
  unix_socket::socket proef(io);
  beast::error_code fout;
  proef.connect(unix_socket::endpoint(pad.native()), fout);
  if (!fout) throw std::runtime_error(tekst("op {} luistert al een dienst", pad));
  if (fout != asio::error::connection_refused) {
    throw std::runtime_error(tekst("het socketpad {} is niet te gebruiken: {}", pad, fout.message()));
  }
  // Only the file looked at goes, not one that took its place meanwhile.
  struct stat nu {};
  if (::lstat(pad.c_str(), &nu) == 0 && nu.st_dev == info.st_dev && nu.st_ino == info.st_ino) ::unlink(pad.c_str());
}

}  // namespace

struct Server::Binnen {
  std::shared_ptr<Dienst> dienst;
  ServerInstellingen inst;

  mutable std::mutex mutex;  // a leaf
  std::map<std::string, Storing> storingen;             // guarded by mutex
  std::int64_t scheef = 0;                              // guarded by mutex
  unsigned weiger = 0;                                  // guarded by mutex
  std::vector<std::weak_ptr<LiveSessie>> sessies;       // guarded by mutex
  std::map<std::string, std::size_t> ontvangen;          // requests per route; guarded by mutex
  std::map<std::string, std::size_t> gebouwd;            // answers the service built per route; guarded by mutex
  std::map<std::string, std::size_t> livePerVuur;        // guarded by mutex
  std::map<std::string, std::size_t> livePerApparaat;    // guarded by mutex
  // Closings the live sockets were sent, numbered, all guarded by mutex: how many went out; those
  // that went out while a live handshake checked its token, kept until no such handshake can still
  // miss them; the closings numbered when each running handshake began its check.
  std::uint64_t sluitNummer = 0;
  std::deque<std::pair<std::uint64_t, LiveSluiting>> recenteSluitingen;
  std::multiset<std::uint64_t> handdrukken;
  // Turns, all guarded by mutex: the requests that wait for one, by number; whose answer is built
  // next; each group's syncs in the order they came (the first is the one being built).
  std::uint64_t volgende = 0;
  std::map<std::uint64_t, std::shared_ptr<Wachter>> wachters;
  Bouwbeurten bouwbeurten;
  std::map<std::string, std::deque<std::uint64_t>> syncRijen;
  std::deque<std::string> bouwvolgorde;  // the sources of the last answers built, with `storingen` only
  std::atomic<bool> zwijg{false};        // live "ping"s go unanswered
  std::atomic<std::size_t> open{0};      // connections

  // The builders' frames hold the io frames that wait for them, and those hold strands of the
  // builders: a frame destroyed with one context may end a strand of the other. So both contexts
  // drop their frames (shutdown) before either is destroyed (see stop).
  template <typename Context>
  struct Afsluitbaar : Context {
    using Context::Context;
    using asio::execution_context::shutdown;
  };
  std::optional<Afsluitbaar<asio::thread_pool>> bouwers;
  std::optional<Afsluitbaar<asio::io_context>> io;
  std::optional<tcp::acceptor> acceptor;
  std::optional<unix_socket::acceptor> socketAcceptor;
  std::optional<struct stat> socketBestand;  // the socket file made, to remove it at stop
  std::vector<std::thread> draden;
  std::atomic<bool> gestopt{false};
  std::uint16_t poort = 0;

  ~Binnen() {
    stop();
    bouwers.reset();
    acceptor.reset();
    socketAcceptor.reset();
    io.reset();
  }

  // Ends the threads, then every connection and every wait, so that nothing runs or waits on the
  // contexts before they go.
  void stop() {
    if (gestopt.exchange(true)) return;
    io->stop();
    for (auto& d : draden) {
      if (d.joinable()) d.join();
    }
    // Closed once no io thread runs, since an accept loop looks at its acceptor on any of them.
    beast::error_code genegeerd;
    if (acceptor) acceptor->close(genegeerd);
    if (socketAcceptor) socketAcceptor->close(genegeerd);
    bouwers->stop();
    bouwers->join();
    bouwers->shutdown();
    io->shutdown();
    // What waits for a turn has a timer of one of the contexts, which must still exist when it goes.
    std::map<std::uint64_t, std::shared_ptr<Wachter>> weg;
    {
      std::lock_guard slot(mutex);
      weg.swap(wachters);
    }
    weg.clear();
    if (struct stat nu {}; socketBestand && ::lstat(inst.socketPad->c_str(), &nu) == 0 &&
                           nu.st_dev == socketBestand->st_dev && nu.st_ino == socketBestand->st_ino) {
      ::unlink(inst.socketPad->c_str());
    }
  }

  // What `werk` gives, done on a builder's thread: an io thread never waits for the service's lock.
  // Each on a strand of its own, so that a turn's wake-up, posted there, runs only once the wait it
  // ends has begun.
  template <typename T>
  asio::awaitable<T> op_bouwer(asio::awaitable<T> werk) {
    return asio::co_spawn(asio::make_strand(bouwers->get_executor()), std::move(werk), asio::use_awaitable);
  }
  template <typename F>
  auto op_bouwer(F f) -> asio::awaitable<decltype(f())> {
    using T = decltype(f());
    return asio::co_spawn(asio::make_strand(bouwers->get_executor()),
                          [f = std::move(f)]() -> asio::awaitable<T> { co_return f(); }, asio::use_awaitable);
  }

  // A turn, held until it goes: then `geef` passes it on.
  class Beurt {
   public:
    explicit Beurt(std::function<void()> geef) : geef_(std::move(geef)) {}
    Beurt(Beurt&& b) noexcept : geef_(std::exchange(b.geef_, nullptr)) {}
    Beurt& operator=(Beurt&&) = delete;
    ~Beurt() {
      if (geef_) geef_();
    }

   private:
    std::function<void()> geef_;
  };

  // Waits for a turn: `vraag`, under mutex with this request's number, tells whether it may go at
  // once; otherwise it goes when `wek` is given its number.
  asio::awaitable<void> wacht_op_beurt(const std::function<bool(std::uint64_t)>& vraag) {
    auto wachter = std::make_shared<Wachter>(co_await asio::this_coro::executor);
    {
      std::lock_guard slot(mutex);
      const std::uint64_t nummer = volgende++;
      if (vraag(nummer)) co_return;
      wachters.emplace(nummer, wachter);
    }
    for (;;) {
      {
        std::lock_guard slot(mutex);
        if (wachter->aanDeBeurt) co_return;
      }
      co_await wachter->wekker.async_wait(kTuple);
    }
  }

  // Gives the turn to the request `nummer`, if any waits. Under mutex.
  void wek(std::optional<std::uint64_t> nummer) {
    if (!nummer) return;
    const auto it = wachters.find(*nummer);
    if (it == wachters.end()) return;
    auto wachter = std::move(it->second);
    wachters.erase(it);
    wachter->aanDeBeurt = true;
    // While the service stops, its coroutines are being destroyed and nothing waits any more.
    if (!gestopt) asio::post(wachter->wekker.get_executor(), [wachter] { wachter->wekker.cancel(); });
  }

  // A group's syncs are built one at a time, in the order they came: a full answer costs the
  // service its time under the service-wide lock, and a device needs one at a time, so a flood of
  // them on one token leaves the other groups' syncs as fast as before.
  asio::awaitable<Beurt> neem_sync_beurt(const std::string& groep) {
    co_await wacht_op_beurt([&](std::uint64_t nummer) {
      auto [rij, nieuw] = syncRijen.try_emplace(groep);
      if (!nieuw) rij->second.push_back(nummer);
      return nieuw;
    });
    co_return Beurt([this, groep] {
      std::lock_guard slot(mutex);
      const auto rij = syncRijen.find(groep);
      if (rij == syncRijen.end()) return;
      if (rij->second.empty()) {
        syncRijen.erase(rij);
        return;
      }
      const std::uint64_t volgende_sync = rij->second.front();
      rij->second.pop_front();
      wek(volgende_sync);
    });
  }

  // The turn to build an answer (see Bouwbeurten); what it took counts against the source.
  asio::awaitable<Beurt> neem_bouwbeurt(const std::string& bron) {
    co_await wacht_op_beurt([&](std::uint64_t nummer) { return bouwbeurten.vraag(nummer, bron); });
    co_return Beurt([this, begin = std::chrono::steady_clock::now()] {
      const auto kosten = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
      std::lock_guard slot(mutex);
      wek(bouwbeurten.klaar(kosten.count()));
    });
  }

  void log(unsigned status, std::string_view pad) const {
    if (inst.logboek) fmt::print(stderr, "torvel-dienst: {} {}\n", status, pad);
  }

  std::optional<Storing> neem_storing(const std::string& pad) {
    std::lock_guard slot(mutex);
    const auto it = storingen.find(pad);
    if (it == storingen.end()) return std::nullopt;
    Storing s = it->second;
    if (--it->second.aantal == 0) storingen.erase(it);
    return s;
  }

  std::vector<std::shared_ptr<LiveSessie>> open_sessies() {
    std::lock_guard slot(mutex);
    return open_sessies_binnen();
  }
  // Under mutex.
  std::vector<std::shared_ptr<LiveSessie>> open_sessies_binnen() {
    std::vector<std::shared_ptr<LiveSessie>> uit;
    std::erase_if(sessies, [](const auto& w) { return w.expired(); });
    for (const auto& w : sessies) {
      if (auto s = w.lock()) uit.push_back(std::move(s));
    }
    return uit;
  }

  void verspreid(const DienstAntwoord& a) {
    if (a.berichten.empty() && a.sluitingen.empty()) return;
    std::vector<std::shared_ptr<LiveSessie>> open;
    {
      std::lock_guard slot(mutex);
      for (const LiveSluiting& z : a.sluitingen) {
        const std::uint64_t nummer = sluitNummer++;
        if (!handdrukken.empty()) recenteSluitingen.emplace_back(nummer, z);
      }
      open = open_sessies_binnen();
    }
    for (const auto& s : open) {
      for (const LiveBericht& b : a.berichten) {
        if (s->vuur == b.vuur && s->apparaat != b.behalve) zet_in_rij(s, b.tekst);
      }
      for (const LiveSluiting& z : a.sluitingen) {
        if (s->vuur == z.vuur && (z.apparaat.empty() || s->apparaat == z.apparaat)) zet_in_rij(s, z.code);
      }
    }
  }

  // A device needs one live socket: the older ones of the same device go, oldest first. Holds no
  // session beyond the call, so a closed one ends as soon as its own coroutines do.
  void sluit_oudere(const std::shared_ptr<LiveSessie>& nieuw) {
    std::vector<std::shared_ptr<LiveSessie>> zelfde;
    for (auto& s : open_sessies()) {
      if (s != nieuw && s->apparaat == nieuw->apparaat) zelfde.push_back(std::move(s));
    }
    const std::size_t houden = std::max<std::size_t>(inst.livePerApparaat, 1) - 1;
    for (std::size_t i = 0; i + houden < zelfde.size(); ++i) zet_in_rij(zelfde[i], kSluitVervangen);
  }

  // A live handshake from before its token check until its socket is registered. A removal can
  // commit after the check let the socket in and send its closings before the socket is among
  // those that hear them; the closings numbered from the check's start on are kept for the
  // handshake meanwhile, so that it finds its own at registration.
  class Handdruk {
   public:
    explicit Handdruk(Binnen* b) : b_(b) {
      std::lock_guard slot(b_->mutex);
      begin_ = b_->sluitNummer;
      plek_ = b_->handdrukken.insert(begin_);
    }
    Handdruk(const Handdruk&) = delete;
    Handdruk& operator=(const Handdruk&) = delete;
    ~Handdruk() {
      if (b_ == nullptr) return;
      std::lock_guard slot(b_->mutex);
      laat_los();
    }

    // Registers the socket among those that hear their group, and ends the handshake: the code
    // of a closing for it that went out since the check began, if any.
    std::optional<std::uint16_t> registreer(const std::shared_ptr<LiveSessie>& s) {
      std::lock_guard slot(b_->mutex);
      b_->sessies.push_back(s);
      std::optional<std::uint16_t> code;
      for (const auto& [nummer, z] : b_->recenteSluitingen) {
        if (nummer >= begin_ && z.vuur == s->vuur && (z.apparaat.empty() || z.apparaat == s->apparaat)) {
          code = z.code;
          break;
        }
      }
      laat_los();
      return code;
    }

   private:
    // Under mutex. Drops the closings that no running handshake began before.
    void laat_los() {
      b_->handdrukken.erase(plek_);
      const std::uint64_t oudste = b_->handdrukken.empty() ? b_->sluitNummer : *b_->handdrukken.begin();
      while (!b_->recenteSluitingen.empty() && b_->recenteSluitingen.front().first < oudste) {
        b_->recenteSluitingen.pop_front();
      }
      b_ = nullptr;
    }

    Binnen* b_;
    std::uint64_t begin_ = 0;
    std::multiset<std::uint64_t>::iterator plek_;
  };

  // A live socket's count in its group and its device while it lives. A device that opens a new
  // socket replaces its own, so it never needs more room in its group.
  class LivePlek {
   public:
    static std::optional<LivePlek> neem(Binnen* b, const LiveSessie& s) {
      std::lock_guard slot(b->mutex);
      const auto groep = b->livePerVuur.find(s.vuur);
      if (!b->livePerApparaat.contains(s.apparaat) && groep != b->livePerVuur.end() &&
          groep->second >= b->inst.livePerVuur) {
        return std::nullopt;
      }
      ++b->livePerVuur[s.vuur];
      ++b->livePerApparaat[s.apparaat];
      return LivePlek(b, s.vuur, s.apparaat);
    }
    LivePlek(LivePlek&& p) noexcept
        : b_(std::exchange(p.b_, nullptr)), vuur_(std::move(p.vuur_)), apparaat_(std::move(p.apparaat_)) {}
    LivePlek& operator=(LivePlek&&) = delete;
    ~LivePlek() {
      if (b_ == nullptr) return;
      std::lock_guard slot(b_->mutex);
      if (--b_->livePerVuur[vuur_] == 0) b_->livePerVuur.erase(vuur_);
      if (--b_->livePerApparaat[apparaat_] == 0) b_->livePerApparaat.erase(apparaat_);
    }

   private:
    LivePlek(Binnen* b, std::string vuur, std::string apparaat)
        : b_(b), vuur_(std::move(vuur)), apparaat_(std::move(apparaat)) {}
    Binnen* b_;
    std::string vuur_;
    std::string apparaat_;
  };

  // An admission is answered once the admitted device picked up its token or can no longer join
  // (it asked a new code within its poll), or when the wait is over.
  asio::awaitable<void> wacht_op_afloop(DienstAntwoord& da, std::int64_t scheef_nu) {
    const auto einde = std::chrono::steady_clock::now() + inst.keurWacht;
    asio::steady_timer wekker(co_await asio::this_coro::executor);
    // The store is asked again when a join request or a device changed, and once a second for a
    // code that expires meanwhile.
    std::optional<std::uint64_t> gezien;
    auto gekeken = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < einde) {
      wekker.expires_after(std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(50),
                                                                          einde - std::chrono::steady_clock::now()));
      co_await wekker.async_wait(kTuple);
      const std::uint64_t stand = dienst->verzoeken_stand();
      const auto nu = std::chrono::steady_clock::now();
      if (gezien == stand && nu - gekeken < std::chrono::seconds(1)) continue;
      gezien = stand;
      gekeken = nu;
      if (auto a = dienst->afloop(*da.toelating, systeem_ms() + scheef_nu)) {
        da.status = a->status;
        da.lichaam = std::move(a->lichaam);
        break;
      }
    }
  }

  // What a fault asks of a request before its answer: a wait, and an answer of its own, if any. A
  // wait within the build holds its thread, as a build does.
  asio::awaitable<std::optional<Antwoord>> pas_storing_toe(const Storing& storing, const Verzoek& v, const std::string& pad) {
    if (storing.begonnen) storing.begonnen->store(true);
    if (storing.bouwend) {
      std::this_thread::sleep_for(storing.vertraging);
      while (storing.totDat && !storing.totDat->load() && !gestopt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    } else if (storing.vertraging.count() > 0 || storing.totDat) {
      asio::steady_timer wacht(co_await asio::this_coro::executor, storing.vertraging);
      co_await wacht.async_wait(kTuple);
      while (storing.totDat && !storing.totDat->load()) {
        wacht.expires_after(std::chrono::milliseconds(5));
        co_await wacht.async_wait(kTuple);
      }
    }
    if (!storing.status && !storing.lichaam) co_return std::nullopt;
    const unsigned status = storing.status.value_or(200);
    log(status, pad);
    co_return maak_antwoord(status, storing.lichaam.value_or(R"({"fout":"storing"})"), v.version());
  }

  // The answer to a POST request from `bron`, on a builder's thread. `weg` tells whether the
  // client is gone, so that no answer is built for it.
  asio::awaitable<Antwoord> beantwoord(const Verzoek& v, const std::string& bron, std::function<bool()> weg) {
    const std::string pad(v.target());
    if (inst.storingen) {
      std::lock_guard slot(mutex);
      if (ontvangen.size() < 64 || ontvangen.contains(pad)) ++ontvangen[pad];
    }
    std::optional<Beurt> beurt;
    if (pad == "/v1/sync") {
      if (const auto token = bearer(v)) {
        if (const LiveToegang toegang = dienst->live_toegang(*token); toegang.status == 200) {
          beurt.emplace(co_await neem_sync_beurt(toegang.vuur));
        }
      }
    }
    const auto storing = inst.storingen ? neem_storing(pad) : std::nullopt;
    if (storing && !storing->bouwend) {
      if (auto a = co_await pas_storing_toe(*storing, v, pad)) co_return std::move(*a);
    }
    std::optional<Beurt> bouw(co_await neem_bouwbeurt(bron));
    if (storing && storing->bouwend) {
      if (auto a = co_await pas_storing_toe(*storing, v, pad)) co_return std::move(*a);
    }
    std::int64_t scheef_nu = 0;
    {
      std::lock_guard slot(mutex);
      scheef_nu = scheef;
    }
    if (beurt && weg()) {
      // A client that went while it waited (or before) reads no answer: building one for it
      // would only take the time of those who will.
      log(499, pad);
      co_return maak_antwoord(503, R"({"fout":"weg"})", v.version());
    }
    DienstVerzoek dv{pad, bearer(v), v.body(), bron, systeem_ms() + scheef_nu};
    DienstAntwoord da = dienst->behandel(dv);
    if (inst.storingen) {
      std::lock_guard slot(mutex);
      if (gebouwd.size() < 64 || gebouwd.contains(pad)) ++gebouwd[pad];
      // Within the turn, so that the list is in the order of building.
      bouwvolgorde.push_back(bron);
      if (bouwvolgorde.size() > 1000) bouwvolgorde.pop_front();
    }
    // Spread within the turn: answers are built one at a time, so the live sockets hear the changes
    // in the order they were made, and a removed device's closing reaches its sockets before
    // anything a later request spreads to its group.
    verspreid(da);
    bouw.reset();
    beurt.reset();
    if (da.toelating) co_await wacht_op_afloop(da, scheef_nu);
    log(da.status, pad);
    co_return maak_antwoord(da.status, std::move(da.lichaam), v.version());
  }

  template <typename Stroom>
  asio::awaitable<void> schrijver(std::shared_ptr<websocket::stream<Stroom>> ws, std::shared_ptr<LiveSessie> s) {
    for (;;) {
      while (s->uit.empty()) {
        if (s->klaar) co_return;
        s->wekker.expires_at(asio::steady_timer::time_point::max());
        co_await s->wekker.async_wait(kTuple);
      }
      if (s->klaar) co_return;
      auto item = std::move(s->uit.front());
      s->uit.pop_front();
      if (const auto* tekst = std::get_if<std::string>(&item)) {
        ws->text(true);
        auto [fout, n] = co_await ws->async_write(asio::buffer(*tekst), kTuple);
        if (fout) s->klaar = true;
      } else {
        co_await ws->async_close(websocket::close_reason(std::get<std::uint16_t>(item)), kTuple);
        s->klaar = true;
      }
    }
  }

  template <typename Stroom>
  asio::awaitable<void> live(Stroom stroom, Verzoek v) {
    auto weiger_met = [&](unsigned status) -> asio::awaitable<void> {
      Antwoord a = maak_antwoord(status, R"({"fout":"geen live-verbinding"})", v.version());
      a.keep_alive(false);
      co_await http::async_write(stroom, a, kTuple);
      sluit_schrijfkant(stroom);
      log(status, "/v1/live");
    };
    if (v.target() != "/v1/live") co_return co_await weiger_met(404);
    bool weigeren = false;
    if (inst.storingen) {
      std::lock_guard slot(mutex);
      if (weiger > 0) {
        --weiger;
        weigeren = true;
      }
    }
    if (weigeren) co_return co_await weiger_met(503);
    const std::string token = bearer(v).value_or("");
    std::optional<Handdruk> handdruk;
    handdruk.emplace(this);
    // Named, not a temporary in the co_await, which GCC 12 may destroy twice.
    auto vraag_toegang = [this, token] { return dienst->live_toegang(token); };
    const LiveToegang toegang = co_await op_bouwer(std::move(vraag_toegang));
    if (toegang.status != 200) {
      handdruk.reset();
      co_return co_await weiger_met(toegang.status);
    }

    auto sessie = std::make_shared<LiveSessie>(stroom.get_executor());
    sessie->vuur = toegang.vuur;
    sessie->apparaat = toegang.apparaat;
    auto plek = LivePlek::neem(this, *sessie);
    if (!plek) {
      handdruk.reset();
      co_return co_await weiger_met(503);
    }

    auto ws = std::make_shared<websocket::stream<Stroom>>(std::move(stroom));
    beast::get_lowest_layer(*ws).expires_never();
    ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws->read_message_max(4096);
    // Registered before the handshake is answered, so nothing sent to the group after the client
    // sees the connection up is missed; what arrives meanwhile waits in the queue. A device taken
    // out of its group since its token was checked hears its closing now.
    if (const auto code = handdruk->registreer(sessie)) sessie->uit.push_back(*code);
    sluit_oudere(sessie);
    // Announcements sent while this device was not connected are lost for it: it hears the
    // group's version first, and syncs when it has fallen behind. A socket already told to close
    // hears nothing more of its group, and neither does one whose device was removed while its
    // closing is still on its way: the service answers no greeting for a device it no longer has.
    auto vraag_begroeting = [this, vuur = sessie->vuur, apparaat = sessie->apparaat] {
      return dienst->live_begroeting(vuur, apparaat);
    };
    auto begroeting = co_await op_bouwer(std::move(vraag_begroeting));
    const bool sluit = std::any_of(sessie->uit.begin(), sessie->uit.end(),
                                   [](const auto& item) { return std::holds_alternative<std::uint16_t>(item); });
    if (begroeting && !sluit) sessie->uit.push_front(std::move(*begroeting));
    if (auto [fout] = co_await ws->async_accept(v, kTuple); fout) {
      sessie->klaar = true;
      co_return;
    }
    log(101, "/v1/live");
    auto zet_live = [this, apparaat = sessie->apparaat](bool live) {
      return [this, apparaat, live] {
        dienst->zet_live(apparaat, live);
        return true;
      };
    };
    auto aan = zet_live(true);
    co_await op_bouwer(std::move(aan));
    asio::co_spawn(ws->get_executor(), schrijver(ws, sessie), [](std::exception_ptr) {});

    beast::flat_buffer buffer;
    for (;;) {
      buffer.clear();
      auto [fout, n] = co_await ws->async_read(buffer, kTuple);
      if (fout) break;
      const bool ping = ws->got_text() && beast::buffers_to_string(buffer.data()) == "ping";
      if (ping && inst.storingen) {
        std::lock_guard slot(mutex);
        ++ontvangen["ping"];
      }
      if (ping && !sessie->klaar && !zwijg) {
        sessie->uit.push_back(std::string("pong"));
        sessie->wekker.cancel();
      }
    }
    sessie->klaar = true;
    sessie->wekker.cancel();
    auto uit = zet_live(false);
    co_await op_bouwer(std::move(uit));
  }

  // Serves the requests of one connection; `peer` is the address it came from (empty on the Unix
  // socket).
  template <typename Stroom>
  asio::awaitable<void> bedien(Stroom stroom, std::string peer) {
    ++open;
    struct Telt {
      std::atomic<std::size_t>& open;
      ~Telt() { --open; }
    } telt{open};
    beast::flat_buffer buffer;
    for (;;) {
      // A connection may wait for its next request; once one begins, it has the read time.
      if (buffer.size() == 0) {
        beast::get_lowest_layer(stroom).expires_after(inst.stiltijd);
        auto [fout, n] = co_await stroom.async_read_some(buffer.prepare(4096), kTuple);
        if (fout) break;
        buffer.commit(n);
      }
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(inst.maxKop));
      parser.body_limit(inst.maxLichaam);
      beast::get_lowest_layer(stroom).expires_after(inst.leestijd);
      if (auto [fout, n] = co_await http::async_read(stroom, buffer, parser, kTuple); fout) {
        // An answer sent without reading the body closes the connection.
        if (fout == http::error::body_limit || fout == http::error::header_limit) {
          Antwoord a = maak_antwoord(fout == http::error::body_limit ? 413 : 431, R"({"fout":"te groot"})", 11);
          a.keep_alive(false);
          co_await http::async_write(stroom, a, kTuple);
        }
        break;
      }
      Verzoek v = parser.release();
      const auto bron = bron_van(v, peer);
      if (!bron) {
        log(400, v.target());
        Antwoord a = maak_antwoord(400, R"({"fout":"geen geldig X-Real-IP"})", v.version());
        a.keep_alive(false);
        co_await http::async_write(stroom, a, kTuple);
        break;
      }
      if (websocket::is_upgrade(v)) co_return co_await live(std::move(stroom), std::move(v));
      Antwoord a;
      if (v.method() != http::verb::post) {
        a = maak_antwoord(405, R"({"fout":"alleen POST"})", v.version());
      } else {
        const int fd = beast::get_lowest_layer(stroom).socket().native_handle();
        std::function<bool()> weg = [fd] { return client_weg(fd); };
        auto werk = beantwoord(v, *bron, std::move(weg));
        a = co_await op_bouwer(std::move(werk));
      }
      // Only a request that got somewhere keeps its connection.
      a.keep_alive(v.keep_alive() && v.method() == http::verb::post && a.result_int() >= 200 && a.result_int() <= 299);
      beast::get_lowest_layer(stroom).expires_after(inst.leestijd);
      if (auto [fout, n] = co_await http::async_write(stroom, a, kTuple); fout || !a.keep_alive()) break;
    }
    sluit_schrijfkant(stroom);
  }

  template <typename Acceptor, typename F>
  asio::awaitable<void> aanneem(Acceptor& acceptor, F peer_van) {
    asio::steady_timer pauze(co_await asio::this_coro::executor);
    for (;;) {
      auto [fout, socket] = co_await acceptor.async_accept(asio::make_strand(*io), kTuple);
      if (fout) {
        if (!acceptor.is_open()) co_return;
        // Out of descriptors, most likely: trying again at once would only spin.
        pauze.expires_after(inst.aannemenPauze);
        co_await pauze.async_wait(kTuple);
        continue;
      }
      std::string peer = peer_van(socket);
      const auto ex = socket.get_executor();
      using Protocol = typename Acceptor::protocol_type;
      asio::co_spawn(ex, bedien(beast::basic_stream<Protocol>(std::move(socket)), std::move(peer)),
                     [](std::exception_ptr) {});
    }
  }

  void luister_op_poort() {
    const auto adres = asio::ip::make_address(inst.adres);
    if (!adres.is_loopback()) {
      throw std::runtime_error("de dienst luistert alleen op loopback; https en het internet horen bij nginx ervoor");
    }
    acceptor.emplace(*io);
    const tcp::endpoint eind(adres, inst.poort);
    acceptor->open(eind.protocol());
    acceptor->set_option(asio::socket_base::reuse_address(true));
    acceptor->bind(eind);
    acceptor->listen();
    poort = acceptor->local_endpoint().port();
    asio::co_spawn(*io, aanneem(*acceptor, [](auto& s) {
      // Never empty, which would make it read as the proxy's socket: a peer gone already gets 400.
      beast::error_code fout;
      const auto eind = s.remote_endpoint(fout);
      return fout ? std::string("weg") : eind.address().to_string();
    }), [](std::exception_ptr) {});
  }

  // The socket file is made 0600 (or 0660 in `socketGroep`) before the socket listens, so no one
  // else ever connects.
  void luister_op_socket(const std::filesystem::path& pad) {
    std::optional<gid_t> groep;
    if (inst.socketGroep) {
      struct group g {};
      struct group* gevonden = nullptr;
      std::vector<char> buffer(16 * 1024);
      if (::getgrnam_r(inst.socketGroep->c_str(), &g, buffer.data(), buffer.size(), &gevonden) != 0 || !gevonden) {
        throw std::runtime_error(tekst("de groep {} voor de socket bestaat niet", *inst.socketGroep));
      }
      groep = gevonden->gr_gid;
    }
    ruim_socketpad(pad);
    socketAcceptor.emplace(*io);
    socketAcceptor->open();
    socketAcceptor->bind(unix_socket::endpoint(pad.native()));
    struct stat info {};
    if (::lstat(pad.c_str(), &info) == 0) socketBestand = info;
    if ((groep && ::lchown(pad.c_str(), static_cast<uid_t>(-1), *groep) != 0) ||
        ::chmod(pad.c_str(), groep ? 0660 : 0600) != 0) {
      throw std::runtime_error(tekst("het socketpad {} is niet af te schermen: {}", pad, std::strerror(errno)));
    }
    socketAcceptor->listen();
    asio::co_spawn(*io, aanneem(*socketAcceptor, [](auto&) { return std::string(); }),
                   [](std::exception_ptr) {});
  }
};

Server::Server(std::shared_ptr<Dienst> dienst, ServerInstellingen instellingen) : binnen_(std::make_shared<Binnen>()) {
  Binnen& b = *binnen_;
  b.dienst = std::move(dienst);
  b.inst = std::move(instellingen);
  b.io.emplace();
  b.bouwers.emplace(std::max(1u, b.inst.bouwers));
  if (rlimit grenzen{}; b.inst.verhoogDescriptors && getrlimit(RLIMIT_NOFILE, &grenzen) == 0 &&
                        grenzen.rlim_cur < grenzen.rlim_max) {
    grenzen.rlim_cur = grenzen.rlim_max;
    setrlimit(RLIMIT_NOFILE, &grenzen);  // when refused, the limit stays as it was
  }
  try {
    if (b.inst.socketPad) {
      b.luister_op_socket(*b.inst.socketPad);
    } else {
      b.luister_op_poort();
    }
  } catch (const boost::system::system_error& e) {
    b.gestopt = true;  // no thread runs yet
    throw std::runtime_error(tekst("kan niet luisteren: {}", e.code().message()));
  } catch (...) {
    b.gestopt = true;
    throw;
  }
  for (unsigned i = 0; i < std::max(1u, b.inst.draden); ++i) {
    b.draden.emplace_back([&b] {
      for (;;) {
        try {
          b.io->run();
          return;
        } catch (const std::exception& e) {
          fmt::print(stderr, "torvel-dienst: een handler faalde: {}\n", e.what());
        }
      }
    });
  }
}

Server::~Server() = default;

std::uint16_t Server::poort() const { return binnen_->poort; }
void Server::stop() { binnen_->stop(); }

void Server::zet_storing(const std::string& pad, Storing storing) {
  if (!binnen_->inst.storingen || storing.aantal == 0) return;
  std::lock_guard slot(binnen_->mutex);
  binnen_->storingen[pad] = std::move(storing);
}

void Server::zet_scheve_klok(std::int64_t ms) {
  if (!binnen_->inst.storingen) return;
  std::lock_guard slot(binnen_->mutex);
  binnen_->scheef = ms;
}

void Server::weiger_handdruk(unsigned aantal) {
  if (!binnen_->inst.storingen) return;
  std::lock_guard slot(binnen_->mutex);
  binnen_->weiger = aantal;
}

void Server::sluit_live(std::uint16_t code) {
  if (!binnen_->inst.storingen) return;
  for (const auto& s : binnen_->open_sessies()) zet_in_rij(s, code);
}

void Server::zwijg_live(bool zwijgen) {
  if (!binnen_->inst.storingen) return;
  binnen_->zwijg = zwijgen;
}

void Server::stuur_live(const std::string& tekst) {
  if (!binnen_->inst.storingen) return;
  for (const auto& s : binnen_->open_sessies()) zet_in_rij(s, tekst);
}

std::size_t Server::ontvangen(const std::string& pad) const {
  std::lock_guard slot(binnen_->mutex);
  const auto it = binnen_->ontvangen.find(pad);
  return it == binnen_->ontvangen.end() ? 0 : it->second;
}

std::size_t Server::gebouwd(const std::string& pad) const {
  std::lock_guard slot(binnen_->mutex);
  const auto it = binnen_->gebouwd.find(pad);
  return it == binnen_->gebouwd.end() ? 0 : it->second;
}

std::vector<std::string> Server::bouwvolgorde() const {
  std::lock_guard slot(binnen_->mutex);
  return {binnen_->bouwvolgorde.begin(), binnen_->bouwvolgorde.end()};
}

std::size_t Server::wachtend_op_bouw() const {
  std::lock_guard slot(binnen_->mutex);
  return binnen_->bouwbeurten.wachtend();
}

std::size_t Server::live_sockets() const { return binnen_->open_sessies().size(); }

std::size_t Server::open_verbindingen() const { return binnen_->open; }

}  // namespace torvel::dienst
