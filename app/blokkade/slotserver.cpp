// The one translation unit of the lock-page server with Asio and Beast. What a request means is
// read in slotverzoek.cpp and slotadres.cpp.

#include "app/blokkade/slotserver.h"

#include <algorithm>
#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "app/blokkade/opdrachten_schild.h"
#include "app/blokkade/slotadres.h"
#include "app/blokkade/slotverzoek.h"
#include "app/beeld.h"
#include "app/draad.h"
#include "app/gedeeld.h"
#include "app/logboek.h"
#include "app/opstarten.h"
#include "app/vensters.h"
#include "kern/json.h"
#include "kern/schildtekst.h"
#include "kern/slot.h"
#include "kern/tekst.h"
#include "platform/schil/log.h"
#include "torvel/nunito_woff2.h"
#include "torvel/slotpagina_html.h"

namespace torvel {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Log target for every warning and error here.
constexpr std::string_view kSlotserverDoel = "torvel_lib::slotserver";
// A completion token that hands an error back in a tuple instead of throwing, so each await checks
// its own error.
constexpr auto kMetFout = asio::as_tuple(asio::use_awaitable);
// Text in the built-in page that slotpagina_html replaces with the lock secret, so the page can
// send the secret with its requests.
constexpr std::string_view kPlaatshouder = "__GEHEIM__";
// Sent with every answer. It allows only inline script and style, fonts and requests to the same
// origin, and images from data URLs; it forbids framing and form posts.
constexpr std::string_view kBeleid =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; font-src 'self'; "
    "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr std::string_view kJson = "application/json; charset=utf-8";
// The name shown when h does not match, so an address built elsewhere cannot put its own text on
// the page.
constexpr std::string_view kDezeWebsite = "Deze website";
// After the answer, what the client still sends is taken for a moment, so that closing with bytes
// unread does not reset the connection before the client has read the answer.
constexpr std::chrono::milliseconds kNaloop{500};
// At most 64 KiB is drained after an answer; past that the connection is closed anyway.
constexpr std::size_t kMaxNaloop = 64 * 1024;
// A wait after a failed accept, so an error that repeats at once does not turn the loop into a
// spin.
constexpr std::chrono::milliseconds kAannameFoutPauze{250};
// The same accept error is logged at most once per minute.
constexpr std::chrono::seconds kAannameFoutStilte{60};

// The font bytes built into the program, as a view with no copy.
std::string_view lettertype() { return {reinterpret_cast<const char*>(kNunitoWoff2), sizeof kNunitoWoff2}; }

// An answer before it becomes HTTP: status, content type and body. lang_bewaren picks the cache
// header in schrijf_en_sluit.
struct SlotAntwoord {
  unsigned status = 200;
  std::string_view type;
  std::string inhoud;
  bool lang_bewaren = false;  // the font may be kept for a year
};

// A bare status with its number as the body, as in "404".
SlotAntwoord stuur_status(unsigned status) { return {status, "text/plain; charset=utf-8", std::to_string(status)}; }

// The JSON {"fout": code} with the given status.
SlotAntwoord stuur_fout_json(unsigned status, std::string_view code) {
  nlohmann::ordered_json fout;
  fout["fout"] = code;
  return {status, kJson, json_tekst(fout)};
}

// The answer to an action: "ok" says whether it was done, "open" whether the lock is now open. The
// status is 200, so the page reads the body.
SlotAntwoord stuur_actie_antwoord(bool ok, bool open) {
  nlohmann::ordered_json uit;
  uit["ok"] = ok;
  uit["open"] = open;
  return {200, kJson, json_tekst(uit)};
}

// A refused change answers with the sentence that says why, which the page shows as the shield and
// the tray do; without one the next poll shows what holds now.
SlotAntwoord stuur_actie_uitkomst(const Uitkomst<bool>& gedaan, bool open) {
  // A success, even with a false result, carries no sentence.
  if (gedaan) return stuur_actie_antwoord(*gedaan, open);
  nlohmann::ordered_json uit;
  uit["ok"] = false;
  uit["open"] = false;
  uit["fout"] = gedaan.fout();
  return {200, kJson, json_tekst(uit)};
}

// One client connection; used on the accept thread only.
struct Verbinding {
  explicit Verbinding(tcp::socket socket) : stream(std::move(socket)) {}
  beast::tcp_stream stream;
  std::chrono::steady_clock::time_point termijn;  // the whole request must be in by then
};

// One POST to /api/actie handed to a worker: the connection to answer on and a body of exactly
// Content-Length bytes.
struct ActieVerzoek {
  std::shared_ptr<Verbinding> verbinding;
  std::string lichaam;
};

}  // namespace

// State shared by the accept thread, where all network work runs on io, and the worker threads,
// which reach it only through the queue and beantwoord. The SlotServer and each thread hold it by
// shared_ptr, so it lives until the last of them lets go.
struct SlotServer::Binnen {
  Binnen(std::weak_ptr<schil::App> a, std::string g, Opties o)
      : app(std::move(a)), geheim(std::move(g)), opties(std::move(o)) {}
  // The guard goes first so that run() may return, then the acceptor, and the io_context last,
  // since the acceptor and the timers belong to it.
  ~Binnen() {
    werk.reset();
    acceptor.reset();
    io.reset();
  }

  // Queues an action without waiting; false when the queue is full or no worker runs.
  bool zet_in_rij(ActieVerzoek actie);
  // The next action, or none once the queue is closed.
  std::optional<ActieVerzoek> neem_uit_rij();
  void sluit_rij();
  // Sends the answer and closes the connection, from any thread.
  void beantwoord(std::shared_ptr<Verbinding> verbinding, SlotAntwoord antwoord);
  void meld_aannamefout(const std::string& fout);
  // Closes the oldest open connections until a new one fits under the limit.
  void maak_ruimte();

  const std::weak_ptr<schil::App> app;
  const std::string geheim;
  const Opties opties;
  // A concurrency hint of 1: only the accept thread runs it.
  std::unique_ptr<asio::io_context> io = std::make_unique<asio::io_context>(1);
  // Keeps run() from returning while nothing is pending; the destructor resets it.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> werk{io->get_executor()};
  std::optional<tcp::acceptor> acceptor{std::in_place, *io};
  // The port actually bound, set once in start before any thread runs.
  std::uint16_t poort = 0;

  std::mutex rij_mutex;
  std::condition_variable rij_cv;
  std::deque<ActieVerzoek> rij;       // guarded by rij_mutex
  bool rij_dicht = false;      // guarded by rij_mutex
  // Counted after each thread starts. With 0, actions are refused with 503 instead of waiting in a
  // queue nobody reads.
  std::size_t werkers = 0;     // guarded by rij_mutex: workers that started

  std::string laatste_fout;  // accept thread only
  std::chrono::steady_clock::time_point laatste_fout_op;
  // Accept thread only: the connections in the order they came, closed ones until the next count.
  std::deque<std::weak_ptr<Verbinding>> verbindingen;
  // Whether the full-house warning was already given since the count last fell below the limit.
  bool vol_gemeld = false;
  schil::Logrem rem_vol;
};

namespace {

using Binnen = SlotServer::Binnen;

// An error that escapes a coroutine reaches vang_paniek as if rethrown there. A coroutine that
// ended normally gives a null pointer, and nothing happens.
void meld_paniek(std::exception_ptr e) {
  if (e) vang_paniek("slotpagina", [&] { std::rethrow_exception(e); });
}

// Each answer is HTTP/1.1 with keep-alive off, so a connection carries one request. After a good
// write only the sending side is shut. Up to 64 KiB the client still sends is read away within
// kNaloop, and then the connection closes.
asio::awaitable<void> schrijf_en_sluit(Binnen& b, std::shared_ptr<Verbinding> v, SlotAntwoord a) {
  http::response<http::string_body> r{static_cast<http::status>(a.status), 11};
  r.set(http::field::content_type, a.type);
  r.set(http::field::cache_control, a.lang_bewaren ? "max-age=31536000, immutable" : "no-store");
  r.set("X-Content-Type-Options", "nosniff");
  r.set("X-Frame-Options", "DENY");
  r.set("Referrer-Policy", "no-referrer");
  r.set("Content-Security-Policy", kBeleid);
  r.body() = std::move(a.inhoud);
  r.keep_alive(false);
  r.prepare_payload();
  // The write gets its own deadline; the read deadline set in bedien no longer applies.
  v->stream.expires_after(b.opties.schrijftijd);
  auto [fout, n] = co_await http::async_write(v->stream, r, kMetFout);
  // After a failed write nobody is left to read the answer, so nothing is drained.
  if (fout) {
    v->stream.close();
    co_return;
  }
  beast::error_code genegeerd;
  v->stream.socket().shutdown(tcp::socket::shutdown_send, genegeerd);
  v->stream.expires_after(kNaloop);
  std::array<char, 4096> afval;
  for (std::size_t weg = 0; weg < kMaxNaloop;) {
    auto [fout_lees, m] = co_await v->stream.async_read_some(asio::buffer(afval), kMetFout);
    // Ends on the client's close, on the kNaloop deadline, or on any read error.
    if (fout_lees) break;
    weg += m;
  }
  v->stream.close();
}

// Answers GET /api/slot. The t parameter must be the secret itself, or the answer is 403. The h
// parameter only decides whether the given name is shown or replaced by kDezeWebsite; an unsigned
// address still gets the state, with vertrouwd false. When the App is gone or has no Gedeeld, the
// answer is 503.
SlotAntwoord slot_stand(Binnen& b, std::string_view vraag) {
  const auto paren = vraagparen(vraag);
  if (!gelijk_geheim(vraagwaarde(paren, "t"), b.geheim)) return stuur_fout_json(403, "geen-toegang");
  const std::string soort = vraagwaarde(paren, "soort");
  const std::string naam = vraagwaarde(paren, "naam");
  const bool vertrouwd = gelijk_geheim(vraagwaarde(paren, "h"),
                                       slot_handtekening(b.geheim, soort, naam, vraagwaarde(paren, "terug")));
  const auto app = b.app.lock();
  const auto gedeeld = app ? app->zoek<Gedeeld>() : nullptr;
  if (!gedeeld) return stuur_status(503);
  const bool vangnet = soort == "vangnet";
  const std::string_view getoond = vertrouwd ? std::string_view(naam) : kDezeWebsite;
  // The JSON is built inside lees, so the text and the times come from one state and the same nu.
  return {200, kJson, gedeeld->lees([&](const Toestand& t, Tijd nu) {
            const Staat& s = t.kern.staat;
            nlohmann::ordered_json uit;
            uit["tekst"] = schild_tekst_naar_json(opdrachten::schild_tekst_hier(t, getoond, vangnet, nu));
            uit["vertrouwd"] = vertrouwd;
            uit["nu"] = nu;
            // It burns only while the phase says so and the round ends after nu; a round whose end
            // has passed reads as not burning.
            uit["brandt"] = s.phase == Fase::burning && s.roundEndsAt && *s.roundEndsAt > nu;
            // A missing time becomes JSON null, not 0.
            uit["rondeStart"] = s.roundStartedAt ? nlohmann::ordered_json(*s.roundStartedAt) : nullptr;
            uit["rondeEinde"] = s.roundEndsAt ? nlohmann::ordered_json(*s.roundEndsAt) : nullptr;
            uit["vlamSchaal"] = vlam_schaal(s.streak);
            return json_tekst(uit);
          })};
}

// What a worker does with the body of one action.
SlotAntwoord slot_actie_afhandelen(Binnen& b, std::string_view lichaam) {
  // Checked before parsing, so no reply is built from bytes that are not UTF-8.
  if (!is_geldig_utf8(lichaam)) return stuur_fout_json(400, "lichaam");
  const Json json = Json::parse(lichaam, nullptr, false);  // no JSON counts as null
  const auto lees_tekst = [&json](std::string_view sleutel) -> std::optional<std::string> {
    if (!json.is_object()) return std::nullopt;
    const auto it = json.find(sleutel);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // A body without a string "t" fails like a wrong secret.
  const auto t = lees_tekst("t");
  if (!t || !gelijk_geheim(*t, b.geheim)) return stuur_fout_json(403, "geen-toegang");
  // The safety net is not opened from the lock page.
  if (lees_tekst("soort") == "vangnet") return stuur_actie_antwoord(false, false);
  const auto app = b.app.lock();
  if (!app) return stuur_status(503);
  const std::string actie = lees_tekst("actie").value_or("");
  // Opening the key screen does not open the lock, so "open" stays false.
  if (actie == "sleutel") {
    open_scherm(*app, "vlam", "sleutel");
    return stuur_actie_antwoord(true, false);
  }
  // A change this program could not keep counts as not done.
  if (actie == "ontsteek") {
    return stuur_actie_uitkomst(opdrachten::schild_ontsteek(*app), false);
  }
  if (actie == "ontgrendel") {
    const auto open = opdrachten::schild_ontgrendel(*app);
    // "open" is true only when the unlock succeeded and reported true.
    return stuur_actie_uitkomst(open, open && *open);
  }
  // Any other or missing action still gets an answer, with ok false.
  return stuur_actie_antwoord(false, false);
}

// Reads the rest of the body announced by the head; false when the connection's deadline passed
// or the client went away first. The deadline stops the reading without closing the connection
// (the stream's own deadline would close it), so a body that stops short can still be answered.
asio::awaitable<bool> lees_lichaam(const std::shared_ptr<Verbinding>& v, std::string& ontvangen, std::size_t lengte,
                                   bool verwacht_100) {
  // Everything announced already came with the head.
  if (ontvangen.size() >= lengte) co_return true;
  // The stream's own expiry would close the socket. Instead, the timer below cancels the pending
  // read and leaves the socket open for the 400 answer.
  v->stream.expires_never();
  // Shared with the timer's handler, which may run after this coroutine has moved on; once it is
  // true, the handler does nothing.
  auto klaar = std::make_shared<bool>(false);
  asio::steady_timer wekker(v->stream.get_executor(), v->termijn);
  // Holds the connection only weakly, so a pending timer does not keep a finished connection
  // alive.
  wekker.async_wait([w = std::weak_ptr<Verbinding>(v), klaar](beast::error_code ec) {
    const auto verbinding = w.lock();
    if (ec || *klaar || !verbinding) return;
    beast::error_code genegeerd;
    verbinding->stream.socket().cancel(genegeerd);
  });
  const auto lees = [&]() -> asio::awaitable<bool> {
    if (verwacht_100) {
      // A client that sent "Expect: 100-continue" waits for this line before it sends the body.
      static constexpr std::string_view kGaDoor = "HTTP/1.1 100 Continue\r\n\r\n";
      auto [fout, n] = co_await asio::async_write(v->stream, asio::buffer(kGaDoor), kMetFout);
      if (fout) co_return false;
    }
    std::array<char, 4096> stuk;
    // This may read past lengte when the client sends more; bedien cuts off the extra.
    while (ontvangen.size() < lengte) {
      auto [fout, n] = co_await v->stream.async_read_some(asio::buffer(stuk), kMetFout);
      if (fout) co_return false;
      ontvangen.append(stuk.data(), n);
    }
    co_return true;
  };
  const bool gelezen = co_await lees();
  *klaar = true;
  // Cancelling wakes the handler with an error; klaar covers a timer that had already fired.
  wekker.cancel();
  co_return gelezen;
}

// One connection: its one request and its one answer. An action goes to a worker, which answers.
asio::awaitable<void> bedien(Binnen& b, std::shared_ptr<Verbinding> v) {
  // One deadline for the head and the body together, set once, so a slow client cannot stretch it
  // by sending a byte at a time.
  v->termijn = std::chrono::steady_clock::now() + b.opties.leestijd;
  v->stream.expires_at(v->termijn);
  std::string ontvangen;
  std::array<char, 4096> stuk;
  KopUitslag kop = lees_kop(ontvangen);
  while (kop.stand == KopUitslag::Stand::onvolledig) {
    auto [fout, n] = co_await v->stream.async_read_some(asio::buffer(stuk), kMetFout);
    if (fout) {
      v->stream.close();  // the deadline passed or the client went away: nobody to answer
      co_return;
    }
    ontvangen.append(stuk.data(), n);
    kop = lees_kop(ontvangen);
  }
  // A bad head, or one that is too large, still gets an answer: 431 when too large, otherwise 400.
  if (kop.stand != KopUitslag::Stand::klaar) {
    co_await schrijf_en_sluit(b, v, stuur_status(kop.stand == KopUitslag::Stand::teGroot ? 431 : 400));
    co_return;
  }
  const SlotVerzoek& verzoek = kop.verzoek;
  const std::string_view pad = pad_van(verzoek.doel);
  SlotAntwoord antwoord;
  // Host is checked first, against the bound port, so a request naming another host gets 403 on
  // every path.
  if (!host_klopt(verzoek, b.poort)) {
    antwoord = stuur_status(403);
  } else if (verzoek.methode == "GET" && (pad == "/slot" || pad == "/rust")) {
    // Both paths serve the same page, with the secret put in its placeholder.
    antwoord = {200, "text/html; charset=utf-8", slotpagina_html(b.geheim)};
  } else if (verzoek.methode == "GET" && pad == "/nunito.woff2") {
    // The only answer that may be cached, for a year.
    antwoord = {200, "font/woff2", std::string(lettertype()), true};
  } else if (verzoek.methode == "GET" && pad == "/api/slot") {
    antwoord = slot_stand(b, vraag_van(verzoek.doel));
  } else if (verzoek.methode == "POST" && pad == "/api/actie") {
    const auto kop_lengte = kopwaarde(verzoek, "Content-Length");
    const auto lengte = kop_lengte ? lees_lengte(*kop_lengte) : std::nullopt;
    bool vol = false;
    {
      std::lock_guard slot(b.rij_mutex);
      // Fullness is checked before the body is read, so a busy server answers 503 without waiting
      // for the body. zet_in_rij checks again, because the queue may fill in the meantime.
      vol = b.rij.size() >= b.opties.rij || b.werkers == 0;
    }
    // Without a readable Content-Length the answer is 411; over kSlotLichaamGrens it is 413.
    if (!lengte) {
      antwoord = stuur_status(411);
    } else if (*lengte > kSlotLichaamGrens) {
      antwoord = stuur_status(413);
    } else if (vol) {
      antwoord = stuur_status(503);
    } else {
      // Drops the head; what remains is the part of the body that came with it.
      ontvangen.erase(0, kop.lengte);
      const auto verwacht = kopwaarde(verzoek, "Expect");
      const bool verwacht_100 = verwacht && gelijk_ascii_zonder_case(*verwacht, "100-continue");
      if (!co_await lees_lichaam(v, ontvangen, *lengte, verwacht_100)) {
        antwoord = stuur_fout_json(400, "lichaam");
      } else {
        // Bytes past Content-Length are dropped.
        ontvangen.resize(*lengte);
        // Once queued, the worker answers through beantwoord, so this coroutine ends without
        // writing.
        if (b.zet_in_rij(ActieVerzoek{v, std::move(ontvangen)})) co_return;
        antwoord = stuur_status(503);
      }
    }
  } else {
    antwoord = stuur_status(404);
  }
  co_await schrijf_en_sluit(b, v, std::move(antwoord));
}

// The accept loop on the io thread. Each connection gets its own coroutine, so a slow client does
// not hold up the next one.
asio::awaitable<void> slotpagina_lus(Binnen& b) {
  for (;;) {
    auto [fout, socket] = co_await b.acceptor->async_accept(kMetFout);
    // Only the acceptor's own closing ends the loop. Any other error, an abort while still open
    // included, is logged and retried after a pause.
    if (fout == asio::error::operation_aborted && !b.acceptor->is_open()) co_return;
    if (fout) {
      b.meld_aannamefout(tekst("de slotpagina kon een verbinding niet aannemen: {}", fout.message()));
      asio::steady_timer pauze(*b.io, kAannameFoutPauze);
      co_await pauze.async_wait(kMetFout);
      continue;
    }
    beast::error_code genegeerd;
    socket.set_option(tcp::no_delay(true), genegeerd);
    // Room is made before the new connection is counted, so it is never the one that gets closed.
    b.maak_ruimte();
    auto verbinding = std::make_shared<Verbinding>(std::move(socket));
    b.verbindingen.push_back(verbinding);
    asio::co_spawn(*b.io, bedien(b, std::move(verbinding)), meld_paniek);
  }
}

// A worker takes actions until the queue closes and answers each one; opties.voor_actie runs
// before each action.
void slotwerker_draad(const std::shared_ptr<Binnen>& b) {
  while (auto actie = b->neem_uit_rij()) {
    if (b->opties.voor_actie) b->opties.voor_actie();
    std::optional<SlotAntwoord> antwoord;
    // A throw inside the action leaves antwoord empty, and the client then gets 500 instead of no
    // answer.
    vang_paniek("slotpagina-werker", [&] { antwoord = slot_actie_afhandelen(*b, actie->lichaam); });
    b->beantwoord(std::move(actie->verbinding), antwoord ? std::move(*antwoord) : stuur_status(500));
  }
}

// An exception from a handler leaves run(); it is reported and run() is entered again. It returns
// normally only once io is stopped.
void slotpagina_draad(const std::shared_ptr<Binnen>& b) {
  for (;;) {
    try {
      b->io->run();
      return;
    } catch (...) {
      meld_paniek(std::current_exception());
    }
  }
}

// Binds 127.0.0.1 at `poort`; the error when it cannot be had.
beast::error_code bind(tcp::acceptor& a, std::uint16_t poort) {
  beast::error_code ec;
  // Closes an earlier attempt, so start can bind again at port 0.
  if (a.is_open()) a.close(ec);
  const tcp::endpoint plek(asio::ip::address_v4::loopback(), poort);
  a.open(plek.protocol(), ec);
  // Lets the port be bound again while old connections on it are still closing.
  if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) a.bind(plek, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  return ec;
}

}  // namespace

bool SlotServer::Binnen::zet_in_rij(ActieVerzoek actie) {
  std::size_t wachtend = 0;
  {
    std::lock_guard slot(rij_mutex);
    // Refused when the queue is closed, when no worker runs, or when it already holds opties.rij
    // entries.
    if (rij_dicht || werkers == 0 || rij.size() >= opties.rij) return false;
    rij.push_back(std::move(actie));
    wachtend = rij.size();
  }
  // Notified after the lock is released, so the woken worker does not block on it at once.
  rij_cv.notify_one();
  // The hook gets the queue length taken under the lock right after this push.
  if (opties.in_rij) opties.in_rij(wachtend);
  return true;
}

std::optional<ActieVerzoek> SlotServer::Binnen::neem_uit_rij() {
  std::unique_lock slot(rij_mutex);
  // Sleeps until an action arrives or the queue closes.
  rij_cv.wait(slot, [this] { return rij_dicht || !rij.empty(); });
  // Closing wins over waiting actions: once the queue is closed, each worker stops at once.
  if (rij_dicht) return std::nullopt;
  ActieVerzoek actie = std::move(rij.front());
  rij.pop_front();
  return actie;
}

void SlotServer::Binnen::sluit_rij() {
  {
    std::lock_guard slot(rij_mutex);
    rij_dicht = true;
  }
  // Wakes every worker, and each one sees the queue closed.
  rij_cv.notify_all();
}

void SlotServer::Binnen::beantwoord(std::shared_ptr<Verbinding> verbinding, SlotAntwoord antwoord) {
  // Runs on io, so only the accept thread ever touches the stream, even when a worker answers.
  asio::co_spawn(*io, schrijf_en_sluit(*this, std::move(verbinding), std::move(antwoord)), meld_paniek);
}

void SlotServer::Binnen::meld_aannamefout(const std::string& fout) {
  const auto nu = std::chrono::steady_clock::now();
  // Only a different message, or the same one after a minute, is logged; the time is stored only
  // when something is logged.
  if (fout == laatste_fout && nu - laatste_fout_op < kAannameFoutStilte) return;
  log_waarschuwing(kSlotserverDoel, "{}", fout);
  laatste_fout = fout;
  laatste_fout_op = nu;
}

void SlotServer::Binnen::maak_ruimte() {
  // Connections that ended or were closed are removed first, so only open ones count.
  std::erase_if(verbindingen, [](const std::weak_ptr<Verbinding>& w) {
    const auto v = w.lock();
    return !v || !v->stream.socket().is_open();
  });
  // A limit of 0 is taken as 1.
  const std::size_t max = std::max<std::size_t>(opties.verbindingen, 1);
  if (verbindingen.size() < max) {
    vol_gemeld = false;
    return;
  }
  if (!vol_gemeld) {
    // rem_vol may hold the warning back as well.
    const auto regel = rem_vol.laat_door(
        tekst("de slotpagina heeft {} verbindingen open; voor elke nieuwe gaat de oudste dicht", verbindingen.size()),
        std::chrono::steady_clock::now());
    if (regel) log_waarschuwing(kSlotserverDoel, "{}", *regel);
  }
  vol_gemeld = true;
  // Oldest first. With a limit of 3 and 3 open, one is closed, leaving 2, and the new connection
  // makes 3.
  while (verbindingen.size() >= max) {
    if (const auto oudste = verbindingen.front().lock()) {
      beast::error_code genegeerd;
      oudste->stream.socket().close(genegeerd);  // its reading or writing ends with an error
    }
    verbindingen.pop_front();
  }
}

std::shared_ptr<SlotServer> SlotServer::start(std::weak_ptr<schil::App> app, std::string geheim, Opties opties) {
  auto b = std::make_shared<Binnen>(std::move(app), std::move(geheim), std::move(opties));
  beast::error_code ec = bind(*b->acceptor, b->opties.poort);
  // When the requested port cannot be bound, one the system picks is used instead; poort() then
  // reports that one.
  if (ec && b->opties.poort != 0) ec = bind(*b->acceptor, 0);
  // local_endpoint gives the actual port, which is needed when 0 was asked for.
  if (!ec) b->poort = b->acceptor->local_endpoint(ec).port();
  if (ec) {
    log_fout(kSlotserverDoel, "de slotpagina kon niet starten: {}", ec.message());
    return nullptr;
  }

  std::shared_ptr<SlotServer> server(new SlotServer(b));
  // A worker that fails to start is logged and skipped. Only started workers are counted, so with
  // none every action is answered 503.
  for (std::size_t i = 0; i < b->opties.werkers; ++i) {
    std::error_code fout;
    std::thread draad = start_draad(tekst("torvel-slotpagina-werker-{}", i), [b] { slotwerker_draad(b); }, fout);
    if (!draad.joinable()) {
      log_fout(kSlotserverDoel, "een werker van de slotpagina kon niet starten: {}", fout.message());
      continue;
    }
    {
      std::lock_guard slot(b->rij_mutex);
      ++b->werkers;
    }
    server->draden_.push_back(std::move(draad));
  }
  // The accept loop is queued before its thread exists; run() starts it.
  asio::co_spawn(*b->io, slotpagina_lus(*b), meld_paniek);
  std::error_code fout;
  std::thread draad = start_draad("torvel-slotpagina", [b] { slotpagina_draad(b); }, fout);
  if (!draad.joinable()) {
    log_fout(kSlotserverDoel, "de slotpagina kon niet starten: {}", fout.message());
    return nullptr;  // the destructor ends the workers
  }
  server->draden_.push_back(std::move(draad));
  return server;
}

SlotServer::SlotServer(std::shared_ptr<Binnen> binnen) : binnen_(std::move(binnen)) {}

SlotServer::~SlotServer() {
  // The queue is closed first so waiting workers wake and return, then io is stopped; only after
  // that can each join finish.
  binnen_->sluit_rij();
  binnen_->io->stop();
  for (std::thread& draad : draden_) {
    // The last holder of the App may be a worker, which then ends the server it runs in.
    if (draad.get_id() == std::this_thread::get_id()) {
      draad.detach();
    } else {
      draad.join();
    }
  }
}

std::uint16_t SlotServer::poort() const { return binnen_->poort; }

// Only the first placeholder is replaced; a page without one is served as built.
std::string slotpagina_html(std::string_view geheim) {
  std::string pagina(reinterpret_cast<const char*>(kSlotpaginaHtml), sizeof kSlotpaginaHtml);
  if (const std::size_t plek = pagina.find(kPlaatshouder); plek != std::string::npos) {
    pagina.replace(plek, kPlaatshouder.size(), geheim);
  }
  return pagina;
}

std::uint16_t start_slotpagina(const std::shared_ptr<schil::App>& app) {
  // Uses default options; a start that fails gives port 0.
  auto server = SlotServer::start(app, slotgeheim().value_or(""), {});
  if (!server) return 0;
  const std::uint16_t poort = server->poort();
  // The App keeps the server, which stops when the App lets go of it.
  app->beheer(std::move(server));
  return poort;
}

}  // namespace torvel
