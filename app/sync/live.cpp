/*
 * Keeps one WebSocket to the sync service open while the Net's coupling watch holds a token.
 * live_verbinding loops over that watch and races each live_sessie against a change of it.
 * live_sessie turns the service address into a LiveDoel and builds a plain or TLS stream.
 * sessie_op bounds connecting and both handshakes by one timer, then sets liveVerbonden and races
 * a reader against a pinger that share a SessieStand. The outcome either resets or raises the
 * back-off count, or leaves the group locally on the blocking pool.
 */
#include "app/sync/live.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "app/gedeeld.h"
#include "app/publiceer.h"

namespace torvel {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Mono = std::chrono::steady_clock;
using Soort = LiveUitkomst::Soort;

// Completion token that hands each async error back as a tuple element instead of throwing, so
// every failure below is an ordinary return value.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// The sentences given to ontkoppel_als_zelfde_vuur for close code 4001 and 4002 respectively.
constexpr std::string_view kVerwijderd = "Dit apparaat is uit je vuur gehaald. Je voortgang hier blijft staan.";
constexpr std::string_view kGewist = "Je vuur is gewist. Je voortgang hier blijft staan.";

using PlatWs = websocket::stream<beast::tcp_stream>;
using TlsWs = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Where the live socket lives, from its address.
struct LiveDoel {
  bool tls = false;
  std::string host;   // without brackets
  std::string poort;  // digits
  // The raw authority as written, brackets and any port included, e.g. "[::1]:8470"; it becomes
  // the Host of the WebSocket handshake.
  std::string gezag;  // host and port as the Host header names them
  std::string pad;
};

// True for an IPv4 or IPv6 literal; open uses it to send SNI only for names.
bool is_ip(const std::string& host) {
  boost::system::error_code fout;
  asio::ip::make_address(host, fout);
  return !fout;
}

std::optional<LiveDoel> live_doel(std::string_view adres) {
  LiveDoel d;
  std::string_view rest;
  if (adres.starts_with("wss://")) {
    d.tls = true;
    rest = adres.substr(6);
  } else if (adres.starts_with("ws://")) {
    rest = adres.substr(5);
  } else {
    return std::nullopt;
  }
  const auto eind = rest.find_first_of("/?#");
  const std::string_view gezag = rest.substr(0, eind);
  // With no '/', '?' or '#' the target is "/"; otherwise the rest, query included, is kept as is.
  d.pad = eind == std::string_view::npos ? "/" : std::string(rest.substr(eind));
  if (gezag.empty() || gezag.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view poort;
  // A bracketed host: "[::1]:8470" gives host "::1" and port "8470"; anything after ']' but
  // ":port" is refused.
  if (gezag.front() == '[') {
    const auto sluit = gezag.find(']');
    if (sluit == std::string_view::npos) return std::nullopt;
    d.host = gezag.substr(1, sluit - 1);
    const std::string_view na = gezag.substr(sluit + 1);
    if (!na.empty() && na.front() != ':') return std::nullopt;
    if (!na.empty()) poort = na.substr(1);
  } else {
    // Split at the last colon; with none, dp is npos, the whole authority is the host and the port
    // stays empty.
    const auto dp = gezag.rfind(':');
    d.host = gezag.substr(0, dp);
    if (dp != std::string_view::npos) poort = gezag.substr(dp + 1);
  }
  if (d.host.empty() || !std::all_of(poort.begin(), poort.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // An empty port, including "host:", falls back to 443 for wss and 80 for ws.
  d.poort = poort.empty() ? (d.tls ? "443" : "80") : std::string(poort);
  d.gezag = gezag;
  // Plain ws is accepted only for a host is_loopback_host accepts.
  if (!d.tls && !is_loopback_host(d.host)) return std::nullopt;
  return d;
}

// Shared by the two halves of a session, which run on one strand.
struct SessieStand {
  Mono::time_point begin;
  // When the oldest still unanswered "ping" was sent; any "pong" clears it, whatever number of
  // pings were outstanding.
  std::optional<Mono::time_point> pongWacht;
};

std::chrono::milliseconds sinds(Mono::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Mono::now() - t);
}

// zet_live takes the state lock and publishes, so it runs on the blocking pool while the coroutine
// only waits.
schil::Taak<void> zet_live_los(const std::shared_ptr<schil::App>& app, bool aan) {
  auto werk = [app, aan] { zet_live(*app, aan); };
  co_await app->taken().blokkerend(std::move(werk));
}

// The decorator touches only the opening handshake request: it drops User-Agent and adds the
// bearer header built once from the token.
void zet_kop(auto& ws, const std::string& token) {
  ws.set_option(websocket::stream_base::decorator([kop = "Bearer " + token](websocket::request_type& verzoek) {
    verzoek.erase(http::field::user_agent);
    verzoek.set(http::field::authorization, kop);
  }));
}

// Connects and completes both handshakes. False on any failure.
template <typename Ws>
schil::Taak<bool> open(std::shared_ptr<Ws> ws, LiveDoel doel, std::string token) {
  // No timeout of its own here; sessie_op races this whole opening against tijden.handdruk.
  tcp::resolver zoeker(co_await asio::this_coro::executor);
  auto [zoekfout, eindpunten] = co_await zoeker.async_resolve(doel.host, doel.poort, kTuple);
  if (zoekfout) co_return false;
  auto [verbindfout, eindpunt] = co_await beast::get_lowest_layer(*ws).async_connect(eindpunten, kTuple);
  if (verbindfout) co_return false;
  if constexpr (std::is_same_v<Ws, TlsWs>) {
    // SNI is set only for host names; a zero return from OpenSSL ends the opening as a failure.
    if (!is_ip(doel.host) && !SSL_set_tlsext_host_name(ws->next_layer().native_handle(), doel.host.c_str())) {
      co_return false;
    }
    auto [tlsfout] = co_await ws->next_layer().async_handshake(asio::ssl::stream_base::client, kTuple);
    if (tlsfout) co_return false;
  }
  zet_kop(*ws, token);
  auto [handdrukfout] = co_await ws->async_handshake(doel.gezag, doel.pad, kTuple);
  co_return !handdrukfout;
}

template <typename Ws>
schil::Taak<LiveUitkomst> lees_sessie(std::shared_ptr<schil::App> app, std::shared_ptr<Ws> ws,
                                      std::shared_ptr<SessieStand> st) {
  const auto gedeeld = app->zoek<Gedeeld>();
  // A fresh buffer each message, so one message's bytes never carry into the next.
  for (;;) {
    beast::flat_buffer buffer;
    auto [fout, n] = co_await ws->async_read(buffer, kTuple);
    // Only close codes 4001 and 4002 mean removal or wiping; any other close, or any other error,
    // is verbroken with the session's age.
    if (fout == websocket::error::closed) {
      const auto code = ws->reason().code;
      if (code == 4001) co_return LiveUitkomst{Soort::verwijderd};
      if (code == 4002) co_return LiveUitkomst{Soort::gewist};
    }
    if (fout) co_return LiveUitkomst{Soort::verbroken, sinds(st->begin)};
    if (!ws->got_text()) continue;
    const std::string tekst = beast::buffers_to_string(buffer.data());
    if (tekst == "pong") {
      st->pongWacht.reset();
      continue;
    }
    // Parsed without exceptions: malformed text is skipped. wekt_sync compares with the known
    // version, e.g. {"t":"nieuw","versie":8} against 7 wakes, versie 7 does not.
    const Json bericht = Json::parse(tekst, nullptr, false);
    if (bericht.is_discarded() || !gedeeld) continue;
    const std::int64_t bekend = gedeeld->lees([](const Toestand& t, Tijd) { return t.boek.versie; });
    if (wekt_sync(bericht, bekend)) wek_sync(*app);
  }
}

template <typename Ws>
schil::Taak<LiveUitkomst> ping_sessie(std::shared_ptr<Ws> ws, std::shared_ptr<SessieStand> st, LiveTijden tijden) {
  static const std::string kPing = "ping";
  // Example with ping 30 s and pongWacht 10 s: a ping at begin+30 s sets pongWacht, the next wake
  // is at +40 s, and with no pong by then the session ends.
  Mono::time_point volgende = st->begin + tijden.ping;
  for (;;) {
    Mono::time_point wekker = volgende;
    if (st->pongWacht) wekker = std::min(wekker, *st->pongWacht + tijden.pongWacht);
    // The extra millisecond makes the wake land at or after the deadline, since duration_cast
    // truncates downward.
    co_await schil::slaap(std::chrono::duration_cast<std::chrono::milliseconds>(wekker - Mono::now()) +
                          std::chrono::milliseconds(1));
    const auto nu = Mono::now();
    if (st->pongWacht && nu >= *st->pongWacht + tijden.pongWacht) co_return LiveUitkomst{Soort::verbroken, sinds(st->begin)};
    // Woken for a pong deadline that a pong already cleared: sleep again.
    if (nu < volgende) continue;
    // The schedule advances by fixed steps from the planned time, not from when the wake happened.
    volgende += tijden.ping;
    ws->text(true);
    auto [fout, n] = co_await ws->async_write(asio::buffer(kPing), kTuple);
    if (fout) co_return LiveUitkomst{Soort::verbroken, sinds(st->begin)};
    // Only the first unanswered ping starts the wait, so the deadline counts from the oldest one.
    if (!st->pongWacht) st->pongWacht = nu;
  }
}

template <typename Ws>
schil::Taak<LiveUitkomst> sessie_op(std::shared_ptr<schil::App> app, std::shared_ptr<Ws> ws, LiveDoel doel,
                                    std::string token, LiveTijden tijden) {
  auto opening = open(ws, std::move(doel), std::move(token));
  auto te_laat = schil::slaap(tijden.handdruk);
  const auto geopend = co_await schil::wedren(std::move(opening), std::move(te_laat));
  // The timer winning, or open returning false, both count as unreachable.
  if (geopend.index() != 0 || !std::get<0>(geopend)) co_return LiveUitkomst{Soort::onbereikbaar};

  // The stream's own expiry is lifted: liveness is ping_sessie's job, so beast's idle timeout and
  // keep-alive pings are off as well. The 5 s handshake timeout then covers only the closing
  // handshake.
  beast::get_lowest_layer(*ws).expires_never();
  websocket::stream_base::timeout grenzen{};
  grenzen.handshake_timeout = std::chrono::seconds(5);
  grenzen.idle_timeout = websocket::stream_base::none();
  grenzen.keep_alive_pings = false;
  ws->set_option(grenzen);
  // A message over 64 KiB fails the read and so ends the session as verbroken.
  ws->read_message_max(64 * 1024);

  auto st = std::make_shared<SessieStand>();
  st->begin = Mono::now();
  // Set before the halves start; live_verbinding clears it after every ending.
  co_await zet_live_los(app, true);
  auto lezer = lees_sessie(app, ws, st);
  auto pinger = ping_sessie(ws, st, std::move(tijden));
  const auto einde = co_await schil::wedren(std::move(lezer), std::move(pinger));
  co_return einde.index() == 0 ? std::get<0>(einde) : std::get<1>(einde);
}

}  // namespace

std::string live_adres(std::string_view basis) {
  std::string s(basis);
  if (const auto p = s.find("http"); p != std::string::npos) s.replace(p, 4, "ws");
  return s + "/v1/live";
}

void zet_live(schil::App& app, bool aan) {
  if (const auto gedeeld = app.zoek<Gedeeld>()) gedeeld->schrijf([aan](Toestand& t, Tijd) { t.liveVerbonden = aan; });
}

schil::Taak<LiveUitkomst> live_sessie(std::shared_ptr<schil::App> app, std::shared_ptr<Net> net, std::string token,
                                      LiveTijden tijden) {
  auto doel = live_doel(live_adres(net->adres));
  // The token must pass is_tokentekst before it can reach a header.
  if (!doel || !is_tokentekst(token)) co_return LiveUitkomst{Soort::onbereikbaar};
  const auto ex = co_await asio::this_coro::executor;
  if (!doel->tls) {
    auto ws = std::make_shared<PlatWs>(ex);
    co_return co_await sessie_op(app, ws, std::move(*doel), std::move(token), std::move(tijden));
  }
  auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  boost::system::error_code fout;
  tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1,
                   fout);
  if (net->http.vertrouwdeCas.empty()) {
    tls->set_default_verify_paths(fout);
  } else {
    tls->load_verify_file(net->http.vertrouwdeCas.string(), fout);
  }
  if (fout) co_return LiveUitkomst{Soort::onbereikbaar};
  tls->set_verify_mode(asio::ssl::verify_peer);
  tls->set_verify_callback(asio::ssl::host_name_verification(doel->host));
  auto ws = std::make_shared<TlsWs>(ex, *tls);
  // The context outlives the stream: both stay in this frame until the session ends.
  co_return co_await sessie_op(app, ws, std::move(*doel), std::move(token), std::move(tijden));
}

schil::Taak<void> live_verbinding(std::shared_ptr<schil::App> app, LiveTijden tijden) {
  const auto net = app->zoek<Net>();
  if (!net) throw std::logic_error("de live-verbinding start zonder client");
  std::uint32_t pogingen = 0;
  for (;;) {
    // With no token, wait for the next version of the watch; nothing is opened.
    const auto stand = net->koppelingWacht.lees();
    if (!stand.waarde) {
      co_await net->koppelingWacht.volgende(stand.versie);
      continue;
    }
    const std::string token = *stand.waarde;
    auto sessie = live_sessie(app, net, token, tijden);
    // A new version of the watch (another token, or none) ends the session at once as omgezet and
    // starts the count afresh.
    auto wissel = net->koppelingWacht.volgende(stand.versie);
    const auto einde = co_await schil::wedren(std::move(sessie), std::move(wissel));
    const LiveUitkomst uit = einde.index() == 0 ? std::get<0>(einde) : LiveUitkomst{Soort::omgezet};
    co_await zet_live_los(app, false);

    switch (uit.soort) {
      case Soort::omgezet:
        pogingen = 0;
        continue;
      case Soort::verwijderd:
      case Soort::gewist: {
        // The token the session used goes along with the user's sentence; the unlinking runs on
        // the blocking pool.
        auto ontkoppel = [app, token, tekst = uit.soort == Soort::verwijderd ? kVerwijderd : kGewist] {
          ontkoppel_als_zelfde_vuur(app, token, tekst);
        };
        co_await app->taken().blokkerend(std::move(ontkoppel));
        continue;
      }
      case Soort::onbereikbaar:
        // The count saturates at UINT32_MAX instead of wrapping to 0.
        if (pogingen < UINT32_MAX) ++pogingen;
        break;
      case Soort::verbroken:
        // A session that lasted at least langeSessie resets the count: with langeSessie 0, one
        // refused handshake and one close give back-offs 1 then 0.
        if (uit.duur >= tijden.langeSessie) {
          pogingen = 0;
        } else if (pogingen < UINT32_MAX) {
          ++pogingen;
        }
        break;
    }
    // The back-off is raced with the watch, so a new coupling connects without waiting it out.
    auto wacht = schil::slaap(tijden.terug(pogingen));
    auto nieuw = net->koppelingWacht.volgende(stand.versie);
    co_await schil::wedren(std::move(wacht), std::move(nieuw));
  }
}

}  // namespace torvel
