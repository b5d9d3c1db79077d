// The network side of the sync service on Boost.Beast. All of Asio and Beast stays in this file.

#include "dienst/server.h"

#include "dienst/begrenzer.h"
#include "dienst/verdeler.h"

#include <fmt/core.h>
#include <poll.h>
#include <sys/resource.h>

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace torvel::dienst {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// The close code for a live socket that a newer one of the same device replaced.
constexpr std::uint16_t kSluitVervangen = 1000;
// The close code for a live socket that made room for a device from a source holding fewer.
constexpr std::uint16_t kSluitVol = 1013;
using Antwoord = http::response<http::string_body>;
using Verzoek = http::request<http::string_body>;
using TlsStroom = beast::ssl_stream<beast::tcp_stream>;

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

// What an open connection carries, for the caps and for shedding.
enum class Rol {
  Vreemd,    // anything but the two below: counts against its source's cap
  Apparaat,  // a device's complete request, being served, within the requests a device needs at once
  Live,      // a device's live socket
  Los,       // no longer counted
};

// One open connection. Its counts live in the server's tables while `geteld`; shedding it
// removes them at once, and closes the socket on its own strand.
struct Verbinding {
  Verbinding(std::string b, asio::any_io_executor e, std::uint64_t n) : bron(std::move(b)), ex(std::move(e)), nummer(n) {}
  const std::string bron;  // the source key
  const asio::any_io_executor ex;
  const std::uint64_t nummer;  // order of opening
  // Guarded by the server's mutex.
  bool geteld = true;
  Rol rol = Rol::Vreemd;
  // May be shed by its source's cap: a stranger's that is not being served (see `zet_afwerpbaar`).
  bool afwerpbaar = false;
  bool keurt = false;  // sheddable as an admission's wait, which loses nothing when cut short
  bool geplaatst = false;  // listed among its holders' places (see `in_lijsten`)
  Stand stand = Stand::Wacht;
  // Since when in its stand, as a number in the order of the server's counter and as a time.
  std::uint64_t standSinds = 0;
  std::chrono::steady_clock::time_point standTijd;
  std::string groep;  // the group whose token its last complete request showed
  std::string vuur;
  std::string apparaat;
  std::shared_ptr<LiveSessie> sessie;
  // Touched only on the connection's strand.
  std::function<void()> sluit;  // closes the socket while the connection reads requests
  bool afgeworpen = false;

  Volgorde volgorde() const { return {stand, standSinds}; }
};

// A request that waits for its group's turn, woken on its own strand.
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
  beast::get_lowest_layer(stroom).socket().shutdown(tcp::socket::shutdown_send, genegeerd);
}

}  // namespace

struct Server::Binnen {
  std::shared_ptr<Dienst> dienst;
  ServerInstellingen inst;
  std::size_t grens = 0;  // connections in all, after the reserve of descriptors

  mutable std::mutex mutex;  // a leaf
  std::map<std::string, Storing> storingen;             // guarded by mutex
  std::int64_t scheef = 0;                              // guarded by mutex
  unsigned weiger = 0;                                  // guarded by mutex
  std::vector<std::weak_ptr<LiveSessie>> sessies;       // guarded by mutex
  std::map<std::string, std::size_t> ontvangen;          // requests per route; guarded by mutex
  std::map<std::string, std::size_t> gebouwd;            // answers the service built per route; guarded by mutex
  // The connection tables, all guarded by mutex.
  struct Bron {
    std::size_t vreemd = 0;  // connections in the role Vreemd
    std::map<Volgorde, std::shared_ptr<Verbinding>> afwerpbaar;  // the first to go first
    std::map<std::uint64_t, std::shared_ptr<Verbinding>> live;
  };
  std::size_t open = 0;
  std::size_t liveOpen = 0;
  std::size_t liveGrens = 0;  // live sockets in all: the cap in all less a quarter
  std::uint64_t volgende = 0;
  std::map<std::string, Bron> bronnen;
  std::set<std::pair<std::size_t, std::string>> opAfwerpbaar;  // sources by sheddable connections
  std::set<std::pair<std::size_t, std::string>> opLive;        // sources by live sockets
  std::map<std::string, std::size_t> livePerVuur;
  // Live sockets per device, by opening.
  std::map<std::string, std::map<std::uint64_t, std::shared_ptr<Verbinding>>> liveApparaten;
  std::map<std::string, std::size_t> bediend;  // requests in the role Apparaat, per device
  std::map<Volgorde, std::shared_ptr<Verbinding>> keurWachten;  // admissions' waits, the first to go first
  // Every place but a live socket, whatever it carries, under its source ("b " and the source key)
  // and, once a request showed a device's token, under that device's group ("g " and the group);
  // a full table takes from the holders with the most (see verdeler.h). By the connection's number.
  Plekken plekken;
  std::map<std::uint64_t, std::shared_ptr<Verbinding>> geplaatst;
  // Answers are built one at a time, shared by source; the requests waiting for their turn.
  Bouwbeurten bouwbeurten;
  std::map<std::uint64_t, std::shared_ptr<Wachter>> bouwWachters;
  // Per source, times a connection began to wait after an answer or in an admission; with
  // `storingen` only.
  std::map<std::string, std::size_t> wachtendGeboekt;
  std::deque<std::string> bouwvolgorde;  // the sources of the last answers built, with `storingen` only
  // Syncs of a group are built one at a time; those waiting for their turn, in order.
  std::map<std::string, std::deque<std::shared_ptr<Wachter>>> syncBeurten;
  std::atomic<bool> zwijg{false};                       // live "ping"s go unanswered

  std::optional<asio::ssl::context> tls;
  // Destroyed first (see ~Binnen), while everything the coroutine frames refer to still lives.
  std::optional<asio::io_context> io;
  std::optional<tcp::acceptor> acceptor;
  std::vector<std::thread> draden;
  std::atomic<bool> gestopt{false};
  std::uint16_t poort = 0;

  ~Binnen() {
    stop();
    acceptor.reset();
    io.reset();
  }

  void stop() {
    if (gestopt.exchange(true)) return;
    asio::post(*io, [this] {
      beast::error_code genegeerd;
      acceptor->close(genegeerd);
    });
    io->stop();
    for (auto& d : draden) {
      if (d.joinable()) d.join();
    }
  }

  // Keeps `set` ordered by the size of a source's `lijst` around a change of it.
  template <typename Lijst, typename F>
  static void herorden(std::set<std::pair<std::size_t, std::string>>& set, const std::string& bron, Lijst& lijst,
                       F wijzig) {
    if (!lijst.empty()) set.erase({lijst.size(), bron});
    wijzig();
    if (!lijst.empty()) set.emplace(lijst.size(), bron);
  }

  // The holders a connection's place counts under.
  static std::vector<std::string> houders_van(const Verbinding& v) {
    std::vector<std::string> uit{"b " + v.bron};
    if (!v.groep.empty()) uit.push_back("g " + v.groep);
    return uit;
  }

  // Takes a connection out of the ordered lists, before a change of what orders it. Under mutex.
  void uit_lijsten(const std::shared_ptr<Verbinding>& v) {
    if (v->afwerpbaar) {
      Bron& b = bronnen[v->bron];
      herorden(opAfwerpbaar, v->bron, b.afwerpbaar, [&] { b.afwerpbaar.erase(v->volgorde()); });
      if (v->keurt) keurWachten.erase(v->volgorde());
    }
    if (std::exchange(v->geplaatst, false)) {
      plekken.haal_weg(v->nummer);
      geplaatst.erase(v->nummer);
    }
  }

  // Puts it back, after the change. Under mutex.
  void in_lijsten(const std::shared_ptr<Verbinding>& v) {
    if (!v->geteld) return;
    if (v->afwerpbaar) {
      Bron& b = bronnen[v->bron];
      herorden(opAfwerpbaar, v->bron, b.afwerpbaar, [&] { b.afwerpbaar.emplace(v->volgorde(), v); });
      if (v->keurt) keurWachten.emplace(v->volgorde(), v);
    }
    if (v->rol != Rol::Live && v->rol != Rol::Los) {
      v->geplaatst = true;
      plekken.zet(v->nummer, v->volgorde(), houders_van(*v));
      geplaatst[v->nummer] = v;
    }
  }

  template <typename F>
  void herplaats(const std::shared_ptr<Verbinding>& v, F wijzig) {
    uit_lijsten(v);
    wijzig();
    in_lijsten(v);
  }

  void zet_stand(const std::shared_ptr<Verbinding>& v, Stand stand) {
    if (!v->geteld) return;
    herplaats(v, [&] {
      v->stand = stand;
      v->standSinds = volgende++;
      v->standTijd = std::chrono::steady_clock::now();
    });
  }

  void zet_groep(const std::shared_ptr<Verbinding>& v, const std::string& groep) {
    if (!v->geteld || v->groep == groep) return;
    herplaats(v, [&] { v->groep = groep; });
  }

  // A stranger's connection may be shed by its source's cap while it is not being served: while
  // its request is still arriving, while it waits for a next one, while an admission on it waits
  // for its device, and while it serves more requests of one device than a device needs at once.
  void zet_afwerpbaar(const std::shared_ptr<Verbinding>& v, bool ja) {
    if (!v->geteld || v->afwerpbaar == ja) return;
    herplaats(v, [&] {
      v->afwerpbaar = ja;
      if (!ja) v->keurt = false;
    });
  }

  void zet_rol(const std::shared_ptr<Verbinding>& v, Rol rol) {
    if (!v->geteld || v->rol == rol) return;
    uit_lijsten(v);
    Bron& b = bronnen[v->bron];
    if (v->rol == Rol::Vreemd) --b.vreemd;
    if (rol == Rol::Vreemd) ++b.vreemd;
    if (v->rol == Rol::Apparaat && --bediend[v->apparaat] == 0) bediend.erase(v->apparaat);
    if (rol == Rol::Apparaat) ++bediend[v->apparaat];
    if (v->rol == Rol::Live || rol == Rol::Live) {
      const bool erbij = rol == Rol::Live;
      herorden(opLive, v->bron, b.live, [&] {
        if (erbij) b.live.emplace(v->nummer, v);
        else b.live.erase(v->nummer);
      });
      if (erbij) {
        ++liveOpen;
        ++livePerVuur[v->vuur];
        liveApparaten[v->apparaat].emplace(v->nummer, v);
      } else {
        --liveOpen;
        if (--livePerVuur[v->vuur] == 0) livePerVuur.erase(v->vuur);
        auto& eigen = liveApparaten[v->apparaat];
        eigen.erase(v->nummer);
        if (eigen.empty()) liveApparaten.erase(v->apparaat);
      }
    }
    v->rol = rol;
    in_lijsten(v);
  }

  // For the test view. Under mutex.
  void boek_wachtend(const Verbinding& v) {
    if (inst.storingen && (wachtendGeboekt.size() < 64 || wachtendGeboekt.contains(v.bron))) ++wachtendGeboekt[v.bron];
  }

  // Takes a connection out of every count. Under mutex.
  void laat_los(const std::shared_ptr<Verbinding>& v) {
    if (!v->geteld) return;
    zet_afwerpbaar(v, false);
    zet_rol(v, Rol::Los);
    v->geteld = false;
    --open;
    const auto it = bronnen.find(v->bron);
    if (it != bronnen.end() && it->second.vreemd == 0 && it->second.live.empty() && it->second.afwerpbaar.empty())
      bronnen.erase(it);
  }

  // Frees a connection's place now and closes it on its own strand. Under mutex. Takes its own
  // reference, as the caller's may be the tables' own, which laat_los erases.
  void werp_af(std::shared_ptr<Verbinding> v) {
    laat_los(v);
    asio::post(v->ex, [v] {
      v->afgeworpen = true;
      if (v->sluit) v->sluit();
    });
  }

  // A live socket that is being closed by the service carries no device any more: it counts as a
  // stranger's until it is gone, and may be shed at once when the room is needed. Under mutex.
  void geef_op(const std::shared_ptr<Verbinding>& v) {
    zet_rol(v, Rol::Vreemd);
    zet_stand(v, Stand::Wacht);
    zet_afwerpbaar(v, true);
  }

  // A connection's place, counted while it lives. The server outlives every coroutine frame that
  // holds one (~Binnen destroys the io_context first).
  class Plek {
   public:
    Plek(Binnen* b, std::shared_ptr<Verbinding> v) : b_(b), v_(std::move(v)) {}
    Plek(Plek&& p) noexcept : b_(std::exchange(p.b_, nullptr)), v_(std::move(p.v_)) {}
    Plek& operator=(Plek&&) = delete;
    ~Plek() {
      if (b_ == nullptr) return;
      std::lock_guard slot(b_->mutex);
      b_->laat_los(v_);
    }
    const std::shared_ptr<Verbinding>& operator->() const { return v_; }
    const std::shared_ptr<Verbinding>& verbinding() const { return v_; }

   private:
    Binnen* b_;
    std::shared_ptr<Verbinding> v_;
  };

  // Whether a source's slowest sheddable connection has had its time, so that the source's cap
  // may take it. Under mutex.
  bool te_traag(const Bron& b, std::chrono::steady_clock::time_point nu) const {
    return !b.afwerpbaar.empty() && nu - b.afwerpbaar.begin()->second->standTijd >= inst.bronGeduld;
  }

  // Sources over their cap lose their slowest connections that have had their time, down to the
  // cap. Under mutex.
  void houd_bronnen_aan_hun_grens() {
    const auto nu = std::chrono::steady_clock::now();
    std::vector<std::string> teVeel;
    for (const auto& [aantal, bron] : opAfwerpbaar) {
      if (bronnen[bron].vreemd > inst.maxPerBron) teVeel.push_back(bron);
    }
    for (const std::string& bron : teVeel) {
      for (auto it = bronnen.find(bron); it != bronnen.end() && it->second.vreemd > inst.maxPerBron && te_traag(it->second, nu);
           it = bronnen.find(bron)) {
        werp_af(it->second.afwerpbaar.begin()->second);
      }
    }
  }

  std::optional<Plek> neem_plek(const std::string& bron, asio::any_io_executor ex) {
    std::lock_guard slot(mutex);
    // A crowd behind one address may arrive at once: the source's cap takes only connections
    // that had their time, and a new connection over the cap comes in while there is room.
    if (const auto it = bronnen.find(bron);
        it != bronnen.end() && it->second.vreemd >= inst.maxPerBron && te_traag(it->second, std::chrono::steady_clock::now())) {
      werp_af(it->second.afwerpbaar.begin()->second);
    }
    // At the cap in all, an admission's wait is cut short first (it is answered, so nothing is
    // lost); else the sources or groups that hold the most places give up their slowest,
    // whatever it carries: a device from a source holding few always gets in.
    if (open >= grens) {
      if (!keurWachten.empty()) werp_af(keurWachten.begin()->second);
      else if (const auto plek = plekken.wijkt()) werp_af(geplaatst.at(*plek));
      else return std::nullopt;
    }
    auto v = std::make_shared<Verbinding>(bron, std::move(ex), volgende++);
    ++open;
    ++bronnen[bron].vreemd;
    zet_stand(v, Stand::Wacht);
    zet_afwerpbaar(v, true);
    return Plek(this, std::move(v));
  }

  // Whether a device's live socket may open; it then counts as live. A full table makes room by
  // closing the newest live socket of the source with the most, when that holds two or more
  // more than this one's source.
  bool neem_live(const std::shared_ptr<Verbinding>& v, const std::shared_ptr<LiveSessie>& s) {
    std::lock_guard slot(mutex);
    if (!v->geteld) return false;
    // A device that opens a new socket replaces its own: that never needs more room.
    if (const auto eigen = liveApparaten.find(s->apparaat); eigen != liveApparaten.end()) {
      // Those this one replaces (see sluit_oudere) serve no device any more while they close.
      std::vector<std::shared_ptr<Verbinding>> oud;
      for (const auto& [nummer, ander] : eigen->second) oud.push_back(ander);
      const std::size_t houden = std::max<std::size_t>(inst.livePerApparaat, 1) - 1;
      for (std::size_t i = 0; i + houden < oud.size(); ++i) geef_op(oud[i]);
    } else {
      const auto groep = livePerVuur.find(s->vuur);
      if (groep != livePerVuur.end() && groep->second >= inst.livePerVuur) return false;
      if (liveOpen >= liveGrens) {
        const std::size_t eigen = bronnen[v->bron].live.size();
        if (opLive.empty() || opLive.rbegin()->first < eigen + 2) return false;
        Bron& rijkste = bronnen[opLive.rbegin()->second];
        const auto nieuwste = std::prev(rijkste.live.end())->second;
        if (nieuwste->sessie) zet_in_rij(nieuwste->sessie, kSluitVol);
        geef_op(nieuwste);
      }
    }
    v->vuur = s->vuur;
    v->apparaat = s->apparaat;
    v->sessie = s;
    zet_afwerpbaar(v, false);
    zet_rol(v, Rol::Live);
    return true;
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
    std::vector<std::shared_ptr<LiveSessie>> uit;
    std::erase_if(sessies, [](const auto& w) { return w.expired(); });
    for (const auto& w : sessies) {
      if (auto s = w.lock()) uit.push_back(std::move(s));
    }
    return uit;
  }

  void verspreid(const DienstAntwoord& a) {
    if (a.berichten.empty() && a.sluitingen.empty()) return;
    for (const auto& s : open_sessies()) {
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

  // An admission is answered once the admitted device picked up its token or can no longer join
  // (it asked a new code within its poll), or when the wait is over. The wait serves no device:
  // meanwhile the connection is a stranger's, and shedding it ends the wait, so the admission is
  // answered at once as it stands (admitted).
  asio::awaitable<void> wacht_op_afloop(DienstAntwoord& da, std::int64_t scheef_nu,
                                        const std::shared_ptr<Verbinding>& verbinding) {
    const auto einde = std::chrono::steady_clock::now() + inst.keurWacht;
    asio::steady_timer wekker(co_await asio::this_coro::executor);
    bool ingekort = false;
    auto sluit = std::exchange(verbinding->sluit, [&] {
      ingekort = true;
      wekker.cancel();
    });
    {
      std::lock_guard slot(mutex);
      zet_rol(verbinding, Rol::Vreemd);
      zet_stand(verbinding, Stand::Wacht);
      zet_afwerpbaar(verbinding, true);
      if (verbinding->afwerpbaar) herplaats(verbinding, [&] { verbinding->keurt = true; });
      boek_wachtend(*verbinding);
    }
    // The store is asked again when a join request or a device changed, and once a second for a
    // code that expires meanwhile.
    std::optional<std::uint64_t> gezien;
    auto gekeken = std::chrono::steady_clock::now();
    while (!ingekort && !verbinding->afgeworpen && std::chrono::steady_clock::now() < einde) {
      wekker.expires_after(std::chrono::milliseconds(50));
      co_await wekker.async_wait(kTuple);
      if (ingekort) break;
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
    verbinding->sluit = std::move(sluit);
    std::lock_guard slot(mutex);
    zet_afwerpbaar(verbinding, false);
    zet_stand(verbinding, Stand::Bediend);
  }

  // A group's syncs are built one at a time, in the order they came: a full answer costs the
  // service its time under the service-wide lock, and a device needs one at a time, so a flood of
  // them on one token leaves the other groups' syncs as fast as before. Waits for the group's turn
  // and holds it until the returned guard goes. Takes no turn for a request without a group.
  class SyncBeurt {
   public:
    SyncBeurt(Binnen* b, std::string groep) : b_(b), groep_(std::move(groep)) {}
    SyncBeurt(SyncBeurt&& o) noexcept : b_(std::exchange(o.b_, nullptr)), groep_(std::move(o.groep_)) {}
    SyncBeurt& operator=(SyncBeurt&&) = delete;
    ~SyncBeurt() {
      if (b_ != nullptr) b_->geef_sync_beurt(groep_);
    }

   private:
    Binnen* b_;
    std::string groep_;
  };

  asio::awaitable<SyncBeurt> neem_sync_beurt(const std::string& groep) {
    auto wachter = std::make_shared<Wachter>(co_await asio::this_coro::executor);
    {
      std::lock_guard slot(mutex);
      auto [rij, nieuw] = syncBeurten.try_emplace(groep);
      if (nieuw) co_return SyncBeurt(this, groep);
      rij->second.push_back(wachter);
    }
    for (;;) {
      {
        std::lock_guard slot(mutex);
        if (wachter->aanDeBeurt) co_return SyncBeurt(this, groep);
      }
      co_await wachter->wekker.async_wait(kTuple);
    }
  }

  // Passes a group's turn to the next sync that waits for it.
  void geef_sync_beurt(const std::string& groep) {
    std::lock_guard slot(mutex);
    const auto rij = syncBeurten.find(groep);
    if (rij == syncBeurten.end()) return;
    if (rij->second.empty()) {
      syncBeurten.erase(rij);
      return;
    }
    auto volgende_wachter = std::move(rij->second.front());
    rij->second.pop_front();
    volgende_wachter->aanDeBeurt = true;
    // While the service stops, its coroutines are being destroyed and nothing waits any more.
    if (!gestopt) asio::post(volgende_wachter->wekker.get_executor(), [volgende_wachter] { volgende_wachter->wekker.cancel(); });
  }

  // The turn to build an answer (see Bouwbeurten), held until the guard goes, which counts the
  // time it took against the source.
  class BouwBeurt {
   public:
    explicit BouwBeurt(Binnen* b) : b_(b), begin_(std::chrono::steady_clock::now()) {}
    BouwBeurt(BouwBeurt&& o) noexcept : b_(std::exchange(o.b_, nullptr)), begin_(o.begin_) {}
    BouwBeurt& operator=(BouwBeurt&&) = delete;
    ~BouwBeurt() {
      if (b_ == nullptr) return;
      const auto duur = std::chrono::steady_clock::now() - begin_;
      b_->geef_bouwbeurt(std::chrono::duration_cast<std::chrono::microseconds>(duur).count());
    }

   private:
    Binnen* b_;
    std::chrono::steady_clock::time_point begin_;
  };

  asio::awaitable<BouwBeurt> neem_bouwbeurt(const std::string& bron) {
    auto wachter = std::make_shared<Wachter>(co_await asio::this_coro::executor);
    {
      std::lock_guard slot(mutex);
      const std::uint64_t nummer = volgende++;
      if (bouwbeurten.vraag(nummer, bron)) co_return BouwBeurt(this);
      bouwWachters.emplace(nummer, wachter);
    }
    for (;;) {
      {
        std::lock_guard slot(mutex);
        if (wachter->aanDeBeurt) co_return BouwBeurt(this);
      }
      co_await wachter->wekker.async_wait(kTuple);
    }
  }

  void geef_bouwbeurt(std::int64_t kosten) {
    std::lock_guard slot(mutex);
    const auto volgende_verzoek = bouwbeurten.klaar(kosten);
    if (!volgende_verzoek) return;
    const auto it = bouwWachters.find(*volgende_verzoek);
    if (it == bouwWachters.end()) return;
    auto wachter = std::move(it->second);
    bouwWachters.erase(it);
    wachter->aanDeBeurt = true;
    if (!gestopt) asio::post(wachter->wekker.get_executor(), [wachter] { wachter->wekker.cancel(); });
  }

  // What a fault asks of a request before its answer: a wait, and an answer of its own, if any.
  asio::awaitable<std::optional<Antwoord>> pas_storing_toe(const Storing& storing, const Verzoek& v, const std::string& pad) {
    if (storing.vertraging.count() > 0 || storing.totDat) {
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

  // `weg` tells whether the client is gone, so that no answer is built for it.
  asio::awaitable<Antwoord> beantwoord(const Verzoek& v, const std::string& bron,
                                       const std::shared_ptr<Verbinding>& verbinding, std::function<bool()> weg) {
    const std::string pad(v.target());
    if (v.method() != http::verb::post) co_return maak_antwoord(405, R"({"fout":"alleen POST"})", v.version());
    if (inst.storingen) {
      std::lock_guard slot(mutex);
      if (ontvangen.size() < 64 || ontvangen.contains(pad)) ++ontvangen[pad];
    }
    std::optional<SyncBeurt> beurt;
    if (pad == "/v1/sync" && !verbinding->groep.empty()) beurt.emplace(co_await neem_sync_beurt(verbinding->groep));
    const auto storing = inst.storingen ? neem_storing(pad) : std::nullopt;
    if (storing && !storing->bouwend) {
      if (auto a = co_await pas_storing_toe(*storing, v, pad)) co_return std::move(*a);
    }
    std::optional<BouwBeurt> bouw(co_await neem_bouwbeurt(verbinding->bron));
    if (storing && storing->bouwend) {
      if (auto a = co_await pas_storing_toe(*storing, v, pad)) co_return std::move(*a);
    }
    std::int64_t scheef_nu = 0;
    {
      std::lock_guard slot(mutex);
      scheef_nu = scheef;
    }
    if (beurt && (verbinding->afgeworpen || weg())) {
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
      bouwvolgorde.push_back(verbinding->bron);
      if (bouwvolgorde.size() > 1000) bouwvolgorde.pop_front();
    }
    bouw.reset();
    beurt.reset();
    verspreid(da);
    if (da.toelating) co_await wacht_op_afloop(da, scheef_nu, verbinding);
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
  asio::awaitable<void> live(Stroom stroom, Verzoek v, std::shared_ptr<Verbinding> verbinding) {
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
    const auto token = bearer(v);
    const LiveToegang toegang = dienst->live_toegang(token.value_or(""));
    if (toegang.status != 200) co_return co_await weiger_met(toegang.status);

    auto sessie = std::make_shared<LiveSessie>(stroom.get_executor());
    sessie->vuur = toegang.vuur;
    sessie->apparaat = toegang.apparaat;
    if (!neem_live(verbinding, sessie)) co_return co_await weiger_met(503);

    auto ws = std::make_shared<websocket::stream<Stroom>>(std::move(stroom));
    verbinding->sluit = [ws] {
      beast::error_code genegeerd;
      beast::get_lowest_layer(*ws).socket().close(genegeerd);
    };
    beast::get_lowest_layer(*ws).expires_never();
    ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws->read_message_max(4096);
    // Registered before the handshake is answered, so nothing sent to the group after the client
    // sees the connection up is missed; what arrives meanwhile waits in the queue.
    {
      std::lock_guard slot(mutex);
      sessies.push_back(sessie);
    }
    sluit_oudere(sessie);
    // Announcements sent while this device was not connected are lost for it: it hears the
    // group's version first, and syncs when it has fallen behind.
    if (auto begroeting = dienst->live_begroeting(sessie->vuur)) sessie->uit.push_back(std::move(*begroeting));
    if (auto [fout] = co_await ws->async_accept(v, kTuple); fout) {
      sessie->klaar = true;
      verbinding->sluit = nullptr;
      co_return;
    }
    log(101, "/v1/live");
    dienst->zet_live(sessie->apparaat, true);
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
    verbinding->sluit = nullptr;
    dienst->zet_live(sessie->apparaat, false);
  }

  // The device and group whose token a complete request shows, if any.
  std::optional<LiveToegang> toegang_van(const Verzoek& v) {
    const auto token = bearer(v);
    if (!token) return std::nullopt;
    LiveToegang toegang = dienst->live_toegang(*token);
    if (toegang.status != 200) return std::nullopt;
    return toegang;
  }

  // A complete request is being served. Its place counts against its source, and a device's
  // against its group too, whatever it carries. A device's is out of its source's cap for
  // connections without a device, within the requests one device needs at once; beyond those it
  // stays a stranger's that the cap may shed. Under mutex.
  void bedien_verzoek(const std::shared_ptr<Verbinding>& v, const std::optional<LiveToegang>& toegang) {
    zet_stand(v, Stand::Bediend);
    zet_groep(v, toegang ? toegang->vuur : std::string());
    if (toegang) {
      const auto it = bediend.find(toegang->apparaat);
      if (it != bediend.end() && it->second >= inst.verzoekenPerApparaat) return;
      v->apparaat = toegang->apparaat;
    }
    zet_afwerpbaar(v, false);
    if (toegang) zet_rol(v, Rol::Apparaat);
  }

  // Writes an answer. While its client takes it, however slowly, the request is being served; one
  // whose client took nothing for `leesGeduld` counts as unread (the first place to give way) for
  // the rest of its writing: a client that comes back to it after that long still has it, unless
  // a full table needs the place, and a socket's buffers that take a few bytes more now and then
  // do not make it count as read. Whether writing failed.
  template <typename Stroom>
  asio::awaitable<bool> schrijf(Stroom& stroom, Antwoord& a, const std::shared_ptr<Verbinding>& verbinding) {
    http::serializer<false, http::string_body> serie(a);
    asio::steady_timer wekker(co_await asio::this_coro::executor);
    // Touched only on this strand, by this coroutine and the timer's handler.
    const auto ongelezen = std::make_shared<bool>(false);
    beast::error_code fout;
    while (!fout && !serie.is_done()) {
      if (!*ongelezen) {
        wekker.expires_after(inst.leesGeduld);
        wekker.async_wait([this, verbinding, ongelezen](beast::error_code afgebroken) {
          if (afgebroken) return;
          *ongelezen = true;
          std::lock_guard slot(mutex);
          zet_stand(verbinding, Stand::Ongelezen);
        });
      }
      std::size_t n = 0;
      std::tie(fout, n) = co_await http::async_write_some(stroom, serie, kTuple);
    }
    wekker.cancel();
    co_return static_cast<bool>(fout);
  }

  template <typename Stroom>
  asio::awaitable<void> bedien(Stroom stroom, std::string bron, Plek plek) {
    const std::shared_ptr<Verbinding>& verbinding = plek.verbinding();
    verbinding->sluit = [&stroom] {
      beast::error_code genegeerd;
      beast::get_lowest_layer(stroom).socket().close(genegeerd);
    };
    beast::flat_buffer buffer;
    for (;;) {
      if (verbinding->afgeworpen) break;
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(inst.maxKop));
      parser.body_limit(inst.maxLichaam);
      // A connection that says nothing goes soon; one that is sending a request has the read time.
      const auto begin = std::chrono::steady_clock::now();
      beast::get_lowest_layer(stroom).expires_after(std::min(inst.stiltijd, inst.leestijd));
      auto [fout, n] = co_await http::async_read_header(stroom, buffer, parser, kTuple);
      // A request is a stranger's until it is complete, whatever token it shows; a live socket's
      // opening stays one until it has its place among the live ones.
      const bool opening = !fout && websocket::is_upgrade(parser.get());
      if (!fout) {
        {
          std::lock_guard slot(mutex);
          zet_stand(verbinding, Stand::Komt);
        }
        beast::get_lowest_layer(stroom).expires_at(begin + inst.leestijd);
        if (!parser.is_done()) std::tie(fout, n) = co_await http::async_read(stroom, buffer, parser, kTuple);
      }
      if (fout) {
        // An answer sent without reading the body closes the connection.
        if (fout == http::error::body_limit || fout == http::error::header_limit) {
          Antwoord a = maak_antwoord(fout == http::error::body_limit ? 413 : 431, R"({"fout":"te groot"})", 11);
          a.keep_alive(false);
          co_await http::async_write(stroom, a, kTuple);
        }
        break;
      }
      Verzoek v = parser.release();
      if (!opening) {
        const auto toegang = toegang_van(v);
        std::lock_guard slot(mutex);
        bedien_verzoek(verbinding, toegang);
      }
      if (websocket::is_upgrade(v)) {
        verbinding->sluit = nullptr;
        co_await live(std::move(stroom), std::move(v), verbinding);
        co_return;
      }
      Antwoord a = co_await beantwoord(v, bron, verbinding, [&stroom] {
        return client_weg(beast::get_lowest_layer(stroom).socket().native_handle());
      });
      // Only a request that got somewhere keeps its connection, unless its place was given up.
      a.keep_alive(v.keep_alive() && v.method() == http::verb::post && a.result_int() >= 200 && a.result_int() <= 299 &&
                   !verbinding->afgeworpen);
      beast::get_lowest_layer(stroom).expires_after(inst.leestijd);
      if (co_await schrijf(stroom, a, verbinding) || !a.keep_alive()) break;
      std::lock_guard slot(mutex);
      zet_rol(verbinding, Rol::Vreemd);
      zet_stand(verbinding, Stand::Wacht);
      zet_afwerpbaar(verbinding, true);
      boek_wachtend(*verbinding);
    }
    verbinding->sluit = nullptr;
    if constexpr (std::is_same_v<Stroom, TlsStroom>) {
      beast::get_lowest_layer(stroom).expires_after(std::chrono::seconds(2));
      co_await stroom.async_shutdown(kTuple);
    } else {
      sluit_schrijfkant(stroom);
    }
  }

  asio::awaitable<void> bedien_tls(tcp::socket socket, std::string bron, Plek plek) {
    TlsStroom stroom(beast::tcp_stream(std::move(socket)), *tls);
    plek->sluit = [&stroom] {
      beast::error_code genegeerd;
      beast::get_lowest_layer(stroom).socket().close(genegeerd);
    };
    beast::get_lowest_layer(stroom).expires_after(std::min(inst.stiltijd, inst.leestijd));
    auto [fout] = co_await stroom.async_handshake(asio::ssl::stream_base::server, kTuple);
    plek->sluit = nullptr;
    if (fout || plek->afgeworpen) co_return;
    co_await bedien(std::move(stroom), std::move(bron), std::move(plek));
  }

  // Holds the sources to their cap, a few times within each `bronGeduld`.
  asio::awaitable<void> veeg() {
    asio::steady_timer klok(co_await asio::this_coro::executor);
    for (;;) {
      klok.expires_after(std::max(inst.bronGeduld / 4, std::chrono::milliseconds(10)));
      if (auto [fout] = co_await klok.async_wait(kTuple); fout) co_return;
      std::lock_guard slot(mutex);
      houd_bronnen_aan_hun_grens();
    }
  }

  asio::awaitable<void> aanneem() {
    asio::steady_timer pauze(co_await asio::this_coro::executor);
    for (;;) {
      auto [fout, socket] = co_await acceptor->async_accept(asio::make_strand(*io), kTuple);
      if (fout) {
        if (!acceptor->is_open()) co_return;
        // Out of descriptors, most likely: trying again at once would only spin.
        pauze.expires_after(inst.aannemenPauze);
        co_await pauze.async_wait(kTuple);
        continue;
      }
      beast::error_code genegeerd;
      std::string bron = socket.remote_endpoint(genegeerd).address().to_string();
      if (inst.storingen && inst.bronAdres) bron = inst.bronAdres(bron);
      auto plek = neem_plek(bron_sleutel(bron), socket.get_executor());
      if (!plek) {
        socket.close(genegeerd);
        continue;
      }
      const auto ex = socket.get_executor();
      if (tls) {
        asio::co_spawn(ex, bedien_tls(std::move(socket), std::move(bron), std::move(*plek)), [](std::exception_ptr) {});
      } else {
        asio::co_spawn(ex, bedien(beast::tcp_stream(std::move(socket)), std::move(bron), std::move(*plek)),
                       [](std::exception_ptr) {});
      }
    }
  }
};

Server::Server(std::shared_ptr<Dienst> dienst, ServerInstellingen instellingen) : binnen_(std::make_shared<Binnen>()) {
  Binnen& b = *binnen_;
  b.dienst = std::move(dienst);
  b.inst = std::move(instellingen);
  b.io.emplace();
  const auto adres = asio::ip::make_address(b.inst.adres);
  if (b.inst.certificaat && b.inst.sleutel) {
    b.tls.emplace(asio::ssl::context::tls_server);
    b.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    b.tls->use_certificate_chain_file(b.inst.certificaat->string());
    b.tls->use_private_key_file(b.inst.sleutel->string(), asio::ssl::context::pem);
  } else if (!adres.is_loopback()) {
    throw std::runtime_error("zonder certificaat en sleutel luistert de dienst alleen op loopback");
  }
  b.grens = b.inst.maxVerbindingen;
  if (rlimit grenzen{}; b.inst.verhoogDescriptors && getrlimit(RLIMIT_NOFILE, &grenzen) == 0 &&
                        grenzen.rlim_cur < grenzen.rlim_max) {
    grenzen.rlim_cur = grenzen.rlim_max;
    setrlimit(RLIMIT_NOFILE, &grenzen);  // when refused, the limit stays as it was
  }
  if (rlimit grenzen{}; getrlimit(RLIMIT_NOFILE, &grenzen) == 0 && grenzen.rlim_cur != RLIM_INFINITY) {
    const auto vrij = static_cast<std::size_t>(grenzen.rlim_cur);
    b.grens = std::min(b.grens, vrij > b.inst.reserve ? vrij - b.inst.reserve : 1);
  }
  b.liveGrens = std::max<std::size_t>(b.grens - b.grens / 4, 1);
  b.acceptor.emplace(*b.io);
  const tcp::endpoint eind(adres, b.inst.poort);
  b.acceptor->open(eind.protocol());
  b.acceptor->set_option(asio::socket_base::reuse_address(true));
  b.acceptor->bind(eind);
  b.acceptor->listen();
  b.poort = b.acceptor->local_endpoint().port();
  asio::co_spawn(*b.io, b.aanneem(), [](std::exception_ptr) {});
  if (b.inst.bronGeduld.count() > 0) asio::co_spawn(*b.io, b.veeg(), [](std::exception_ptr) {});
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

std::size_t Server::plaatsen_in(Stand stand) const {
  std::lock_guard slot(binnen_->mutex);
  return binnen_->plekken.plaatsen_in(stand);
}

std::size_t Server::wachtend_geboekt(const std::string& bron) const {
  std::lock_guard slot(binnen_->mutex);
  const auto it = binnen_->wachtendGeboekt.find(bron_sleutel(bron));
  return it == binnen_->wachtendGeboekt.end() ? 0 : it->second;
}

std::size_t Server::live_sockets() const { return binnen_->open_sessies().size(); }

std::size_t Server::open_verbindingen() const {
  std::lock_guard slot(binnen_->mutex);
  return binnen_->open;
}

std::size_t Server::verbindingen_grens() const { return binnen_->grens; }

}  // namespace torvel::dienst
