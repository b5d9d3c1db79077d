// The one translation unit with Boost.Beast: the HTTP server and the pages' channels. What a
// call does is decided in oproepen.cpp; what a file is, in config/serveren.cpp.

#include "platform/schil/paginahost.h"

#include "platform/schil/bestanden.h"

#include <fcntl.h>
#include <pthread.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <variant>

#include "config/vensters.h"
#include "config/vingerafdruk.h"
#include "kern/tekst.h"
#include "platform/schil/log.h"
#include "torvel/brug_js.h"
#include "torvel/pictogram_png.h"

namespace torvel::schil {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Verzoek = http::request<http::empty_body>;
using Reactie = http::response<http::string_body>;

constexpr auto kMetFout = asio::as_tuple(asio::use_awaitable);

constexpr std::size_t kKopGrens = 8 * 1024;
constexpr std::size_t kGeheimBytes = 32;
constexpr std::chrono::milliseconds kNaloop{500};
constexpr std::size_t kMaxNaloop = 64 * 1024;
constexpr std::string_view kEigenMap = "/_torvel/";
constexpr std::string_view kBrugPad = "/_torvel/brug.js";
constexpr std::string_view kKanaalMap = "/_torvel/kanaal/";
constexpr std::string_view kSleutelVeld = "#sleutel=";
// A channel that stays silent this long is pinged; without an answer it is closed.
constexpr std::chrono::seconds kKanaalStilte{120};
// A page that keeps sending messages that are no call fills no disk: the first few show the fault.
constexpr int kMaxWeggelatenGemeld = 5;
constexpr std::string_view kTeVeelLopend =
    "Er wachten te veel opdrachten op antwoord; probeer het zo opnieuw.";
// The event that carries the whole latest state: a newer one makes one still waiting worthless.
constexpr std::string_view kStandGebeurtenis = "beeld";
// The longest frame written at once: a long message is a few large writes, and the channel sees
// it progress frame by frame.
constexpr std::size_t kMaxFrame = 1 << 20;

std::string_view brug_script() {
  return {reinterpret_cast<const char*>(kBrugJs), sizeof kBrugJs};
}

std::string_view pictogram() {
  return {reinterpret_cast<const char*>(kPictogramPng), sizeof kPictogramPng};
}

bool is_venster(std::string_view label) {
  return std::find(kVensters.begin(), kVensters.end(), label) != kVensters.end();
}

bool is_pagina(const Serveerantwoord& a) { return a.media_type.starts_with("text/html"); }

// The bridge goes first in the head, as a classic script: it runs before the page's modules,
// so the channel is there when the front end starts.
void voeg_brug_in(std::string& pagina, std::string_view venster) {
  const std::string tag =
      tekst("<script src=\"{}\" data-venster=\"{}\"></script>", kBrugPad, venster);
  const std::string klein = ascii_klein(pagina);
  std::size_t plek = 0;
  for (const std::string_view begin : {"<head", "<!doctype"}) {
    std::size_t i = klein.find(begin);
    // "<header" is no head.
    while (i != std::string::npos && begin == "<head" && i + 5 < klein.size() &&
           klein[i + 5] != '>' && !is_witruimte(static_cast<unsigned char>(klein[i + 5]))) {
      i = klein.find(begin, i + 1);
    }
    if (i == std::string::npos) continue;
    const std::size_t einde = klein.find('>', i);
    if (einde != std::string::npos) {
      plek = einde + 1;
      break;
    }
  }
  pagina.insert(plek, tag);
}

Reactie maak_reactie(const Verzoek& verzoek, unsigned status, std::string_view media_type,
                     std::string inhoud) {
  Reactie r{static_cast<http::status>(status), verzoek.version()};
  r.set(http::field::content_type, media_type);
  r.set(http::field::cache_control, "no-store");
  r.set("X-Content-Type-Options", "nosniff");
  // Another site may not load our files into its pages, nor learn our addresses.
  r.set("Cross-Origin-Resource-Policy", "same-origin");
  r.set("Referrer-Policy", "no-referrer");
  r.body() = std::move(inhoud);
  r.keep_alive(verzoek.keep_alive());
  return r;
}

Reactie fout_reactie(const Verzoek& verzoek, unsigned status, std::string_view zin) {
  return maak_reactie(verzoek, status, "text/plain; charset=utf-8", tekst("{}\n", zin));
}

Reactie verwijs(const Verzoek& verzoek, std::string plek) {
  Reactie r = fout_reactie(verzoek, 308, "Verplaatst.");
  r.set(http::field::location, std::move(plek));
  return r;
}

void meld_fout(std::exception_ptr e) {
  if (e) log(LogNiveau::fout, kSchilDoel, tekst("de paginahost faalde: {}", uitleg(e)));
}

// The entity tag of content with this fingerprint; a page's names its window too, since the
// bridge in its head does.
std::string etag(std::string_view vingerafdruk, std::string_view venster = {}) {
  return venster.empty() ? tekst("\"{}\"", vingerafdruk)
                         : tekst("\"{}-{}\"", vingerafdruk, venster);
}

// Whether an If-None-Match value names `tag`: "*", or a list of tags compared weakly.
bool noemt_etag(std::string_view lijst, std::string_view tag) {
  while (!lijst.empty()) {
    const std::size_t komma = std::min(lijst.find(','), lijst.size());
    std::string_view deel = trim(lijst.substr(0, komma));
    lijst.remove_prefix(std::min(komma + 1, lijst.size()));
    if (deel == "*") return true;
    if (deel.starts_with("W/")) deel.remove_prefix(2);
    if (deel == tag) return true;
  }
  return false;
}

}  // namespace

struct PaginaHost::Binnen : std::enable_shared_from_this<Binnen> {
  Binnen(Vensters& v, Paginadienst d, Oproepen o, Opties op)
      : vensters(v), dienst(std::move(d)), oproepen(std::move(o)), opties(op) {}
  // The pending work (connections, channels, queued replies) goes first, while everything it
  // refers to is still here; then the acceptor, before the context it belongs to.
  ~Binnen() {
    werk.reset();
    std::optional<tcp::acceptor> a = std::move(acceptor);
    io->stop();
    a.reset();
    io.reset();
  }

  void lever(const Uitzending& u);

  class Kanaal;
  class Gast;
  // Closes the oldest connections without the secret until a new one fits.
  void maak_ruimte();

  std::unique_ptr<asio::io_context> io = std::make_unique<asio::io_context>(1);
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> werk{
      io->get_executor()};
  std::optional<tcp::acceptor> acceptor{std::in_place, *io};
  Vensters& vensters;
  const Paginadienst dienst;
  const Oproepen oproepen;
  const Opties opties;
  std::string geheim;
  std::string brug_etag;
  std::string pictogram_etag;
  std::uint16_t poort = 0;
  std::string host_kop;                // "127.0.0.1:P"
  std::vector<std::string> herkomsten;  // the one own origin
  // Only on the host's thread:
  std::map<std::uint64_t, std::weak_ptr<Kanaal>> kanalen;  // those that showed the secret
  std::uint64_t volgend_kanaal = 1;
  std::list<Gast*> gasten;  // connections without the secret, oldest first
  bool gasten_vol_gemeld = false;
  bool kanalen_vol_gemeld = false;
  // Lines that anybody on this computer can cause with requests, each kind held to one a minute.
  mutable Logrem rem_vol;
  mutable Logrem rem_sleutel;
  mutable Logrem rem_pad;
  mutable Logrem rem_aanname;
};

using Binnen = PaginaHost::Binnen;
using Kanaal = Binnen::Kanaal;
using Gast = Binnen::Gast;

// A connection that has not shown the secret, in the host's pool of them from its start until
// it shows the secret, ends, or is closed to make room. Lives in the frame of the coroutine that
// serves the connection; host's thread only.
class PaginaHost::Binnen::Gast {
 public:
  // `sluit` closes the connection; it must not end it at once (the coroutine sees it later).
  Gast(Binnen& b, std::function<void()> sluit) : b_(b), sluit_(std::move(sluit)) {
    b_.maak_ruimte();
    plek_ = b_.gasten.insert(b_.gasten.end(), this);
  }
  ~Gast() { verlaat(); }
  Gast(const Gast&) = delete;
  Gast& operator=(const Gast&) = delete;

  // The connection is now closed by `sluit` (it moved into a channel).
  void zet_sluiter(std::function<void()> sluit) { sluit_ = std::move(sluit); }
  // Leaves the pool: the connection showed the secret.
  void verlaat() {
    if (!in_pool_) return;
    b_.gasten.erase(plek_);
    in_pool_ = false;
  }
  void sluit() {
    verlaat();
    sluit_();
  }

 private:
  Binnen& b_;
  std::function<void()> sluit_;
  std::list<Gast*>::iterator plek_;
  bool in_pool_ = true;
};

void PaginaHost::Binnen::maak_ruimte() {
  const std::size_t max = std::max<std::size_t>(opties.max_onbekend, 1);
  if (gasten.size() < max) {
    gasten_vol_gemeld = false;
    return;
  }
  if (!gasten_vol_gemeld) {
    rem_vol.log(LogNiveau::waarschuwing, kSchilDoel,
        tekst("de paginahost heeft {} verbindingen zonder sleutel open; voor elke nieuwe gaat "
              "de oudste dicht",
              gasten.size()));
  }
  gasten_vol_gemeld = true;
  while (gasten.size() >= max) gasten.front()->sluit();
}

// One page's channel. Lives on the host's thread only.
class PaginaHost::Binnen::Kanaal : public std::enable_shared_from_this<Kanaal> {
 public:
  Kanaal(Binnen& b, websocket::stream<beast::tcp_stream> ws, std::string venster, bool lokaal)
      : b_(b), ws_(std::move(ws)), stilstand_(*b.io) {
    stand_.venster = std::move(venster);
    stand_.lokaal = lokaal;
  }

  // Serves the channel until it ends. `gast` holds the connection's place in the pool of those
  // without the secret until the page gives it.
  asio::awaitable<void> loop(Verzoek verzoek, Gast& gast);
  const PaginaStand& stand() const { return stand_; }

  enum class Soort : std::uint8_t {
    bericht,
    antwoord,  // the reply to a call: its call counts as waiting until it has gone out
    stand,     // the latest state: replaces one of its kind that still waits
  };
  // Queues a message to go out after those before it.
  void schrijf(std::string bericht, Soort soort = Soort::bericht);
  void sluit();

 private:
  void schrijf_volgende();
  void wacht_op_voortgang();
  void neem_aan(Aanroep aanroep);
  void laat_weg(std::string_view zin);
  Antwoorder antwoorder(std::uint64_t id, std::string opdracht);

  Binnen& b_;
  websocket::stream<beast::tcp_stream> ws_;
  PaginaStand stand_;
  struct Uitgaand {
    std::string bericht;
    Soort soort;
  };
  // The front is on its way while schrijft_; the rest waits.
  std::deque<Uitgaand> wachtrij_;
  std::size_t verzonden_ = 0;  // bytes of the front that went out
  bool schrijft_ = false;
  asio::steady_timer stilstand_;      // runs while a frame is on its way
  std::uint64_t stilstand_ronde_ = 0;  // which frame the timer is for
  bool dicht_ = false;
  bool gelezen_ = false;    // its first message, right or wrong, came in time
  std::size_t lopend_ = 0;  // calls whose reply has not gone out yet
  int weggelaten_ = 0;      // messages dropped because they were no call
};

asio::awaitable<void> Kanaal::loop(Verzoek verzoek, Gast& gast) {
  const auto zelf = shared_from_this();
  ws_.set_option(websocket::stream_base::timeout{b_.opties.schrijftijd, kKanaalStilte, true});
  ws_.read_message_max(b_.opties.max_bericht);
  // A frame goes out in one write: split into frames of 4 KB, a snapshot of a year of figures
  // took a dozen writes, each a system call here and a frame for the page.
  ws_.auto_fragment(false);
  ws_.text(true);
  auto [fout_open] = co_await ws_.async_accept(verzoek, kMetFout);
  if (fout_open) co_return;

  // The secret must come in time; a socket that only waits is closed.
  asio::steady_timer wekker(*b_.io, b_.opties.leestijd);
  auto te_laat = [w = weak_from_this()](beast::error_code ec) {
    // A timer that ran out just as the secret came in may still call: then it has no say.
    if (auto k = w.lock(); !ec && k && !k->gelezen_) k->sluit();
  };
  wekker.async_wait(te_laat);
  beast::flat_buffer buffer;
  auto [fout_sleutel, n] = co_await ws_.async_read(buffer, kMetFout);
  gelezen_ = true;
  wekker.cancel();
  if (fout_sleutel) co_return;
  const auto sleutel =
      ws_.got_text() ? lees_sleutelbericht(beast::buffers_to_string(buffer.data())) : std::nullopt;
  if (!sleutel || !sleutel_klopt(*sleutel, b_.geheim)) {
    b_.rem_sleutel.log(LogNiveau::waarschuwing, kSchilDoel,
                       tekst("een pagina van {} gaf geen of een verkeerde sleutel", stand_.venster));
    const websocket::close_reason reden(websocket::close_code::policy_error, "sleutel");
    co_await ws_.async_close(reden, kMetFout);
    co_return;
  }
  gast.verlaat();
  if (b_.kanalen.size() >= b_.opties.max_kanalen) {
    if (!b_.kanalen_vol_gemeld) {
      log(LogNiveau::waarschuwing, kSchilDoel,
          tekst("de paginahost heeft {} kanalen open; nieuwe worden geweigerd", b_.kanalen.size()));
    }
    b_.kanalen_vol_gemeld = true;
    const websocket::close_reason reden(websocket::close_code::try_again_later, "vol");
    co_await ws_.async_close(reden, kMetFout);
    co_return;
  }
  b_.kanalen_vol_gemeld = false;
  const std::uint64_t nr = b_.volgend_kanaal++;
  b_.kanalen.emplace(nr, weak_from_this());
  schrijf(welkom_bericht(stand_.venster, b_.opties.max_bericht));

  for (;;) {
    buffer.clear();
    auto [fout, grootte] = co_await ws_.async_read(buffer, kMetFout);
    if (fout == websocket::error::message_too_big) {
      log(LogNiveau::waarschuwing, kSchilDoel,
          tekst("de pagina van {} stuurde een bericht van meer dan {} bytes; het kanaal gaat dicht",
                stand_.venster, b_.opties.max_bericht));
    }
    if (fout) break;
    if (!ws_.got_text()) {
      laat_weg("Dit bericht is geen geldige aanroep: het is geen tekst.");
      continue;
    }
    auto gelezen = lees_aanroep(beast::buffers_to_string(buffer.data()));
    if (auto* aanroep = std::get_if<Aanroep>(&gelezen)) {
      neem_aan(std::move(*aanroep));
    } else if (const auto& geen = std::get<GeenAanroep>(gelezen); geen.id) {
      schrijf(antwoord_bericht(*geen.id, false, geen.zin));
    } else {
      laat_weg(geen.zin);
    }
  }
  b_.kanalen.erase(nr);
  sluit();
}

void Kanaal::neem_aan(Aanroep aanroep) {
  // Replies are what a page waits for, so they bound what one page can have running. A reply
  // counts until it has gone out: a page that stops reading gets its next calls refused, cheaply,
  // instead of having them all run for replies that would only pile up here.
  if (lopend_ >= b_.opties.max_lopend) {
    schrijf(antwoord_bericht(aanroep.id, false, kTeVeelLopend));
    return;
  }
  ++lopend_;
  b_.oproepen.roep(stand_, aanroep.opdracht, std::move(aanroep.args),
                   antwoorder(aanroep.id, aanroep.opdracht));
}

void Kanaal::laat_weg(std::string_view zin) {
  if (weggelaten_ < kMaxWeggelatenGemeld) {
    log(LogNiveau::waarschuwing, kSchilDoel,
        tekst("een bericht van de pagina van {} is weggelaten: {}", stand_.venster, zin));
  } else if (weggelaten_ == kMaxWeggelatenGemeld) {
    log(LogNiveau::waarschuwing, kSchilDoel,
        tekst("de pagina van {} stuurt meer berichten die geen aanroep zijn; die worden "
              "weggelaten zonder melding",
              stand_.venster));
  }
  if (weggelaten_ <= kMaxWeggelatenGemeld) ++weggelaten_;
}

Antwoorder Kanaal::antwoorder(std::uint64_t id, std::string opdracht) {
  // Replies may come from any thread, after the channel or the host is gone. One given on the
  // host's thread (the shell's own families) is written at once: the answer to "listen" then
  // goes out before any event that the new listener lets through. One given elsewhere (a
  // command of the program) queues behind the events already sent, which reach this thread by
  // way of the loop: the snapshot a command published goes out before its reply.
  return Antwoorder(std::move(opdracht), [bw = b_.weak_from_this(), kw = weak_from_this(), id](
                                             bool gelukt, std::string inhoud) {
    const auto b = bw.lock();
    if (!b) return;
    auto schrijf = [kw, id, gelukt, inhoud = std::move(inhoud)] {
      if (const auto k = kw.lock()) k->schrijf(antwoord_bericht(id, gelukt, inhoud), Soort::antwoord);
    };
    if (b->io->get_executor().running_in_this_thread()) {
      schrijf();
      return;
    }
    b->vensters.na_uitzendingen([bw, schrijf = std::move(schrijf)]() mutable {
      if (const auto b = bw.lock()) asio::post(*b->io, std::move(schrijf));
    });
  });
}

void Kanaal::schrijf(std::string bericht, Soort soort) {
  if (dicht_) return;
  if (soort == Soort::stand) {
    // The newer state takes the older one's place, so nothing sent after that one overtakes it.
    // The one on its way goes on: half a message cannot be taken back.
    for (auto it = wachtrij_.begin() + (schrijft_ ? 1 : 0); it != wachtrij_.end(); ++it) {
      if (it->soort == Soort::stand) {
        it->bericht = std::move(bericht);
        return;
      }
    }
  }
  wachtrij_.push_back({std::move(bericht), soort});
  if (!schrijft_) schrijf_volgende();
}

void Kanaal::schrijf_volgende() {
  schrijft_ = true;
  const std::string& bericht = wachtrij_.front().bericht;
  const std::size_t stuk = std::min(kMaxFrame, bericht.size() - verzonden_);
  const bool laatste = verzonden_ + stuk == bericht.size();
  wacht_op_voortgang();
  auto klaar = [zelf = shared_from_this(), stuk, laatste](beast::error_code ec, std::size_t) {
    zelf->schrijft_ = false;
    zelf->stilstand_.cancel();
    if (ec) {
      zelf->sluit();
      return;
    }
    zelf->verzonden_ += stuk;
    if (laatste) {
      if (zelf->wachtrij_.front().soort == Soort::antwoord) --zelf->lopend_;
      zelf->wachtrij_.pop_front();
      zelf->verzonden_ = 0;
    }
    if (!zelf->dicht_ && !zelf->wachtrij_.empty()) zelf->schrijf_volgende();
  };
  ws_.async_write_some(laatste, asio::buffer(bericht.data() + verzonden_, stuk), std::move(klaar));
}

// A page that takes no frame for max_stilstand has stopped reading. A page that only reads
// slowly or is busy for a while keeps its channel, whatever waits for it: that is one snapshot
// at most, beside the events and replies that must all arrive.
void Kanaal::wacht_op_voortgang() {
  const std::uint64_t ronde = ++stilstand_ronde_;
  stilstand_.expires_after(b_.opties.max_stilstand);
  // A timer that ran out just as its frame went out may still call: then it has no say.
  stilstand_.async_wait([w = weak_from_this(), ronde](beast::error_code ec) {
    const auto k = w.lock();
    if (ec || !k || !k->schrijft_ || k->stilstand_ronde_ != ronde || k->dicht_) return;
    log(LogNiveau::waarschuwing, kSchilDoel,
        tekst("de pagina van {} leest niet bij; het kanaal gaat dicht", k->stand_.venster));
    k->sluit();
  });
}

void Kanaal::sluit() {
  if (dicht_) return;
  dicht_ = true;
  stilstand_.cancel();
  beast::get_lowest_layer(ws_).close();
}

namespace {

// The answer to a plain request, by its path.
Reactie bedien_bestand(const Binnen& b, const Verzoek& verzoek) {
  const std::string_view doel = verzoek.target();
  const std::size_t vraag_begin = std::min(doel.find('?'), doel.size());
  const std::string_view pad = doel.substr(0, vraag_begin);
  const std::string_view vraag = doel.substr(vraag_begin);
  if (!pad.starts_with('/')) return fout_reactie(verzoek, 400, "Ongeldig adres.");

  if (pad == kBrugPad) {
    Reactie r = maak_reactie(verzoek, 200, "text/javascript; charset=utf-8",
                             std::string(brug_script()));
    r.set(http::field::cache_control, "no-cache");
    r.set(http::field::etag, b.brug_etag);
    return r;
  }
  if (pad.starts_with(kKanaalMap)) {
    return fout_reactie(verzoek, 426, "Dit adres is alleen voor een WebSocket.");
  }
  if (pad.starts_with(kEigenMap)) return fout_reactie(verzoek, 404, "Niet gevonden.");
  if (pad == "/") return verwijs(verzoek, tekst("/{}/{}", kVensters[0], vraag));

  const std::string_view eerste = pad.substr(1, pad.find('/', 1) - 1);
  const bool onder_venster = is_venster(eerste);
  if (onder_venster && pad.size() == eerste.size() + 1) {
    return verwijs(verzoek, tekst("/{}/{}", eerste, vraag));
  }
  const std::string_view venster = onder_venster ? eerste : kVensters[0];
  Serveerantwoord a = b.dienst.serveer(venster, onder_venster ? doel.substr(eerste.size() + 1) : doel);
  if (a.status != 200) {
    b.rem_pad.log(a.status == 404 ? LogNiveau::fout : LogNiveau::waarschuwing, kSchilDoel,
                  tekst("paginahost: {}", van_buiten(a.fout)));
    return fout_reactie(verzoek, a.status,
                        a.status == 404 ? "Niet gevonden." : "Dit adres wordt niet gelezen.");
  }
  if (is_pagina(a)) {
    // A browser asks every site for its icon; the front end has none, so it gets the program's.
    if (pad == "/favicon.ico") {
      Reactie r = maak_reactie(verzoek, 200, "image/png", std::string(pictogram()));
      r.set(http::field::cache_control, "no-cache");
      r.set(http::field::etag, b.pictogram_etag);
      return r;
    }
    if (!onder_venster) {
      return fout_reactie(verzoek, 404, "Pagina's staan onder het adres van hun venster.");
    }
    voeg_brug_in(a.inhoud, venster);
  }
  Reactie r = maak_reactie(verzoek, 200, a.media_type, std::move(a.inhoud));
  for (auto& [naam, waarde] : a.koppen) r.set(naam, waarde);
  r.set(http::field::etag, etag(a.vingerafdruk, is_pagina(a) ? venster : ""));
  return r;
}

// A request that names the answer's entity tag gets the answer's headers without its body.
void beantwoord_voorwaarde(const Verzoek& verzoek, Reactie& reactie) {
  if (reactie.result() != http::status::ok) return;
  const auto tag = reactie[http::field::etag];
  if (tag.empty()) return;
  const auto [begin, einde] = verzoek.equal_range(http::field::if_none_match);
  for (auto it = begin; it != einde; ++it) {
    if (noemt_etag(it->value(), tag)) {
      reactie.result(http::status::not_modified);
      reactie.body().clear();
      return;
    }
  }
}

// The refusal a request gets before its path is looked at, or none.
std::optional<Reactie> weiger_vooraf(const Binnen& b, const http::request_parser<http::empty_body>& p) {
  const Verzoek& v = p.get();
  if (v.count(http::field::host) != 1 || v[http::field::host] != b.host_kop) {
    return fout_reactie(v, 421, "Onbekende host.");
  }
  const std::size_t herkomsten = v.count(http::field::origin);
  if (herkomsten > 1 ||
      (herkomsten == 1 && !is_eigen_herkomst(v[http::field::origin], b.herkomsten))) {
    return fout_reactie(v, 403, "Verzoeken van een andere site worden geweigerd.");
  }
  if (p.chunked() || p.content_length().value_or(0) > 0) {
    return fout_reactie(v, 413, "Een verzoek met inhoud wordt niet gelezen.");
  }
  if (v.method() != http::verb::get && v.method() != http::verb::head) {
    Reactie r = fout_reactie(v, 405, "Alleen GET en HEAD.");
    r.set(http::field::allow, "GET, HEAD");
    return r;
  }
  return std::nullopt;
}

// The window of a channel's address, when the request may open one.
std::optional<Reactie> weiger_kanaal(const Verzoek& v, std::string_view& venster) {
  const std::string_view doel = v.target();
  if (!doel.starts_with(kKanaalMap) || !is_venster(doel.substr(kKanaalMap.size()))) {
    return fout_reactie(v, 404, "Geen kanaal op dit adres.");
  }
  // A browser always says where a WebSocket comes from; the check above took care of others.
  if (v.count(http::field::origin) != 1) {
    return fout_reactie(v, 403, "Een kanaal vraagt een herkomst.");
  }
  venster = doel.substr(kKanaalMap.size());
  return std::nullopt;
}

asio::awaitable<void> bedien(Binnen& b, tcp::socket socket) {
  beast::tcp_stream stream(std::move(socket));
  Gast gast(b, [&stream] { stream.close(); });
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(kKopGrens);
    stream.expires_after(b.opties.leestijd);
    auto [fout_lees, n] = co_await http::async_read_header(stream, buffer, parser, kMetFout);
    if (fout_lees) {
      if (fout_lees == http::error::header_limit) {
        Reactie r{http::status::request_header_fields_too_large, 11};
        r.keep_alive(false);
        r.prepare_payload();
        co_await http::async_write(stream, r, kMetFout);
      }
      break;
    }
    const Verzoek& verzoek = parser.get();
    std::optional<Reactie> reactie = weiger_vooraf(b, parser);
    std::string_view venster;
    if (!reactie && websocket::is_upgrade(verzoek)) {
      reactie = weiger_kanaal(verzoek, venster);
      if (!reactie) {
        stream.expires_never();
        // The handshake let only our own origin through; the gate is told all the same.
        const bool lokaal = is_eigen_herkomst(verzoek[http::field::origin], b.herkomsten);
        auto kanaal = std::make_shared<Kanaal>(
            b, websocket::stream<beast::tcp_stream>(std::move(stream)), std::string(venster),
            lokaal);
        gast.zet_sluiter([w = std::weak_ptr<Kanaal>(kanaal)] {
          if (const auto k = w.lock()) k->sluit();
        });
        co_await kanaal->loop(parser.release(), gast);
        co_return;
      }
    }
    if (!reactie) {
      reactie = bedien_bestand(b, verzoek);
      beantwoord_voorwaarde(verzoek, *reactie);
    }
    // A body we did not read would be taken for the next request: after a refusal the
    // connection closes.
    if (reactie->result_int() >= 400) reactie->keep_alive(false);
    reactie->prepare_payload();
    if (reactie->result() == http::status::not_modified) {
      // A length here would have to be that of the full answer; none is simpler and as good.
      reactie->erase(http::field::content_length);
    } else if (verzoek.method() == http::verb::head) {
      const std::size_t lengte = reactie->body().size();
      reactie->body().clear();
      reactie->content_length(lengte);
    }
    stream.expires_after(b.opties.schrijftijd);
    auto [fout_schrijf, m] = co_await http::async_write(stream, *reactie, kMetFout);
    if (fout_schrijf || !reactie->keep_alive()) break;
  }
  // Closing with bytes unread (a body we refused) would reset the connection, and the client
  // could lose our answer with it: say we are done, then take what still comes for a moment.
  beast::error_code genegeerd;
  stream.socket().shutdown(tcp::socket::shutdown_send, genegeerd);
  stream.expires_after(kNaloop);
  std::array<char, 4096> afval;
  for (std::size_t weg = 0; weg < kMaxNaloop;) {
    auto [fout, n] = co_await stream.async_read_some(asio::buffer(afval), kMetFout);
    if (fout) break;
    weg += n;
  }
}

asio::awaitable<void> neem_aan(Binnen& b) {
  for (;;) {
    auto [fout, socket] = co_await b.acceptor->async_accept(kMetFout);
    if (fout == asio::error::operation_aborted) co_return;
    if (fout) {
      // Out of descriptors, say: wait a moment rather than spin.
      b.rem_aanname.log(LogNiveau::waarschuwing, kSchilDoel,
                        tekst("de paginahost nam geen verbinding aan: {}", fout.message()));
      asio::steady_timer pauze(*b.io, std::chrono::milliseconds(100));
      co_await pauze.async_wait(kMetFout);
      continue;
    }
    // A page's messages are small and each waits for an answer: none may sit waiting for the
    // acknowledgement of the one before.
    beast::error_code genegeerd;
    socket.set_option(tcp::no_delay(true), genegeerd);
    asio::co_spawn(*b.io, bedien(b, std::move(socket)), meld_fout);
  }
}

}  // namespace

void PaginaHost::Binnen::lever(const Uitzending& u) {
  const auto bericht = gebeurtenis_bericht(u.gebeurtenis, u.json, u.gemaakt);
  if (!bericht) {
    log(LogNiveau::fout, kSchilDoel,
        tekst("gebeurtenis {} heeft geen geldige JSON; niet verstuurd", van_buiten(u.gebeurtenis)));
    return;
  }
  for (auto it = kanalen.begin(); it != kanalen.end();) {
    const auto k = it->second.lock();
    if (!k) {
      it = kanalen.erase(it);
      continue;
    }
    if (Oproepen::wil(k->stand(), u)) {
      k->schrijf(*bericht, u.gebeurtenis == kStandGebeurtenis ? Kanaal::Soort::stand : Kanaal::Soort::bericht);
    }
    ++it;
  }
}

Resultaat<std::unique_ptr<PaginaHost>> PaginaHost::start(Vensters& vensters, Paginadienst dienst,
                                                         std::shared_ptr<const Rechtengezag> gezag,
                                                         Verdeler verdeler, Opties opties) {
  if (sodium_init() < 0) return Fout{"De paginahost kan geen geheim maken."};
  auto b = std::make_shared<Binnen>(vensters, std::move(dienst),
                                    Oproepen(std::move(gezag), vensters, std::move(verdeler)),
                                    opties);
  beast::error_code ec;
  const tcp::endpoint plek(asio::ip::address_v4::loopback(), opties.poort);
  tcp::acceptor& a = *b->acceptor;
  a.open(plek.protocol(), ec);
  if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) a.bind(plek, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) b->poort = a.local_endpoint(ec).port();
  if (ec) {
    return Fout{tekst("De paginahost kon poort {} op 127.0.0.1 niet openen: {}", opties.poort,
                      ec.message())};
  }
  b->host_kop = tekst("127.0.0.1:{}", b->poort);
  b->brug_etag = etag(sha256_base64(brug_script()));
  b->pictogram_etag = etag(sha256_base64(pictogram()));
  b->herkomsten = {tekst("http://{}", b->host_kop)};
  unsigned char ruw[kGeheimBytes];
  randombytes_buf(ruw, sizeof ruw);
  b->geheim.resize(2 * sizeof ruw + 1);
  sodium_bin2hex(b->geheim.data(), b->geheim.size(), ruw, sizeof ruw);
  b->geheim.pop_back();
  sodium_memzero(ruw, sizeof ruw);

  asio::co_spawn(*b->io, neem_aan(*b), meld_fout);
  const std::uint64_t abonnement =
      vensters.abonneer([w = std::weak_ptr<Binnen>(b)](const Uitzending& u) {
        if (const auto binnen = w.lock()) {
          asio::post(*binnen->io, [p = binnen.get(), u] { p->lever(u); });
        }
      });
  return std::unique_ptr<PaginaHost>(new PaginaHost(std::move(b), vensters, abonnement));
}

PaginaHost::PaginaHost(std::shared_ptr<Binnen> binnen, Vensters& vensters,
                       std::uint64_t abonnement)
    : binnen_(std::move(binnen)), vensters_(vensters), abonnement_(abonnement) {
  draad_ = std::thread([b = binnen_.get()] {
    pthread_setname_np(pthread_self(), "torvel-pagina");
    for (;;) {
      try {
        b->io->run();
        return;
      } catch (...) {
        meld_fout(std::current_exception());
      }
    }
  });
}

PaginaHost::~PaginaHost() {
  vensters_.zeg_op(abonnement_);
  binnen_->io->stop();
  draad_.join();
}

std::uint16_t PaginaHost::poort() const { return binnen_->poort; }

std::string PaginaHost::herkomst() const { return binnen_->herkomsten.front(); }

std::string PaginaHost::adres(std::string_view venster) const {
  return tekst("{}/{}/{}{}", herkomst(), venster, kSleutelVeld, binnen_->geheim);
}

Gelukt kondig_adressen_aan(const PaginaHost& host, const std::filesystem::path& bestand,
                           std::FILE* uit) {
  // The line on standard output says the pages are there to be opened, so it comes after the
  // file: whoever waits for the line and then reads the file must not find an earlier run's.
  const auto meld = [&] {
    std::fprintf(uit, "Torvel: %s\n", host.adres(kVensters[0]).c_str());
    std::fflush(uit);
  };
  std::string inhoud;
  for (const std::string_view venster : kVensters) {
    inhoud += tekst("{} {}\n", venster, host.adres(venster));
  }
  // Written aside and renamed into place, so the file is never there with other rights or
  // half its lines.
  const std::filesystem::path nieuw = bestand.string() + ".nieuw";
  const int fd = open_nieuw(nieuw, 0600);
  bool goed = fd >= 0;
  for (std::size_t gedaan = 0; goed && gedaan < inhoud.size();) {
    const ssize_t n = ::write(fd, inhoud.data() + gedaan, inhoud.size() - gedaan);
    if (n < 0 && errno == EINTR) continue;
    goed = n > 0;
    if (goed) gedaan += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) goed = false;
  if (goed && ::rename(nieuw.c_str(), bestand.c_str()) == 0) {
    meld();
    return {};
  }
  const int fout = errno;
  ::unlink(nieuw.c_str());
  meld();
  return Fout{tekst("De adressen van de vensters konden niet naar {} geschreven worden: {}",
                    bestand.string(), std::strerror(fout))};
}

}  // namespace torvel::schil
