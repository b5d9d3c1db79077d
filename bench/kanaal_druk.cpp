// The page host and the lock-page server of the running program while many connections misbehave
// on both: do the other windows keep answering? A well-behaved page meanwhile calls `beeld` over
// its open channel, loads its page (GET /hoofd/ on a new connection), now and then opens a new
// channel (a window that opens), and a browser tab loads the lock page (GET /slot on a new
// connection). Each is timed from the start of its connection or call to the end of its answer,
// first in quiet, then under each kind of misbehaviour:
//
//   traag      on each server N connections that send a request one byte at a time and never
//              finish it (on the page host half of them instead open a channel and never give the
//              secret); each reconnects as soon as it is closed
//   leest niet on each server N connections that ask and never read, with a tiny receive window:
//              on the lock-page server a GET /slot, on the page host GET /hoofd/ 64 times on one
//              connection; each anew after 6 s
//   kanalen    K channels with the secret (a page that hangs) that call `beeld` every 20 ms and
//              never read a reply; the host lets 64 channels in, so K stays below that
//
// Usage: torvel_kanaal_druk [N = 200] [measurements per phase = 300] [K = 50] [days = 365] [sites = 200]
// TORVEL_PROGRAMMA names the program (default: app/torvel of this build). Prints per phase the
// median, 99th percentile and slowest time of each measurement with its failures, the misbehaving
// connections made, the machine's load, and the program's peak resident memory and CPU time.
// Ends with 1 when a measurement failed, 3 when one hung for 120 s.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/grote_toestand.h"
#include "bench/programma_proef.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Klok = std::chrono::steady_clock;
using Json = nlohmann::json;
using torvel::proef::Kanaal;

constexpr auto kMetFout = asio::as_tuple(asio::use_awaitable);

double ms_sinds(Klok::time_point t) { return std::chrono::duration<double, std::milli>(Klok::now() - t).count(); }

// One HTTP GET on a new connection, read to its end (both servers close after it when asked).
// Milliseconds, or nullopt when it failed, took longer than 10 s, or the answer was not 200.
std::optional<double> haal(std::uint16_t poort, const std::string& verzoek) {
  const auto begin = Klok::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval tien{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tien, sizeof tien);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tien, sizeof tien);
  int ja = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &ja, sizeof ja);
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_port = htons(poort);
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool goed = ::connect(fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0 &&
              ::send(fd, verzoek.data(), verzoek.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(verzoek.size());
  std::string antwoord;
  char stuk[65536];
  while (goed) {
    const ssize_t n = ::recv(fd, stuk, sizeof stuk, 0);
    if (n < 0) goed = false;
    if (n <= 0) break;
    antwoord.append(stuk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!goed || !antwoord.starts_with("HTTP/1.1 200")) return std::nullopt;
  return ms_sinds(begin);
}

struct Reeks {
  std::vector<double> tijden;
  int mislukt = 0;
  void voeg_toe(std::optional<double> t) {
    if (t) {
      tijden.push_back(*t);
    } else {
      ++mislukt;
    }
  }
  std::string samenvatting() {
    if (tijden.empty()) return "geen enkele gelukt, " + std::to_string(mislukt) + " mislukt";
    std::sort(tijden.begin(), tijden.end());
    const auto q = [&](double p) { return tijden[static_cast<std::size_t>(p * static_cast<double>(tijden.size() - 1))]; };
    char regel[160];
    std::snprintf(regel, sizeof regel, "p50 %7.2f ms, p99 %7.2f ms, max %7.2f ms, %d mislukt (van %zu)", q(0.5), q(0.99),
                  tijden.back(), mislukt, tijden.size() + static_cast<std::size_t>(mislukt));
    return regel;
  }
};

// The misbehaving connections, all on one thread of their own.
enum class Soort { traag, leest_niet, kanalen_lezen_niet };

class Storm {
 public:
  Storm(const torvel::proef::Programma& p, int n, Soort soort) : p_(p) {
    const std::string pagina_host = "127.0.0.1:" + std::to_string(p.paginapoort);
    const std::string slot_host = "127.0.0.1:" + std::to_string(p.slotpoort);
    const std::string slot_get =
        "GET /slot?soort=slot&naam=YouTube&h=0011223344556677 HTTP/1.1\r\nHost: " + slot_host + "\r\n";
    const std::string pagina_get = "GET /hoofd/ HTTP/1.1\r\nHost: " + pagina_host + "\r\n";
    const std::string opwaardering = "GET /_torvel/kanaal/hoofd HTTP/1.1\r\nHost: " + pagina_host +
                                     "\r\nOrigin: http://" + pagina_host +
                                     "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (int i = 0; i < n; ++i) {
      switch (soort) {
        case Soort::traag:
          spawn(druppel(p.slotpoort, slot_get + "X-Vul: "));
          spawn(i % 2 == 0 ? druppel(p.paginapoort, pagina_get + "X-Vul: ") : zwijg(p.paginapoort, opwaardering));
          break;
        case Soort::leest_niet:
          spawn(lees_niet(p.slotpoort, slot_get + "\r\n", 1));
          spawn(lees_niet(p.paginapoort, pagina_get + "\r\n", 64));
          break;
        case Soort::kanalen_lezen_niet:
          spawn(kanaal_leest_niet());
          break;
      }
    }
    draad_ = std::thread([this] { io_.run(); });
  }
  ~Storm() {
    stop_ = true;
    io_.stop();
    draad_.join();
  }
  long verbindingen() const { return verbindingen_; }

 private:
  void spawn(asio::awaitable<void> a) { asio::co_spawn(io_, std::move(a), asio::detached); }

  asio::awaitable<bool> verbind(tcp::socket& s, std::uint16_t poort, int ontvangst = 0) {
    s.open(tcp::v4());
    if (ontvangst > 0) s.set_option(asio::socket_base::receive_buffer_size(ontvangst));
    auto [fout] = co_await s.async_connect({asio::ip::address_v4::loopback(), poort}, kMetFout);
    if (!fout) ++verbindingen_;
    co_return !fout;
  }

  asio::awaitable<void> pauze(std::chrono::milliseconds d) {
    asio::steady_timer t(io_, d);
    co_await t.async_wait(kMetFout);
  }

  // Sends `begin` and then one byte every 50 ms, never ending the header; anew when closed.
  asio::awaitable<void> druppel(std::uint16_t poort, std::string begin) {
    while (!stop_) {
      tcp::socket s(io_);
      if (co_await verbind(s, poort)) {
        for (std::size_t i = 0; !stop_; ++i) {
          const char c = i < begin.size() ? begin[i] : 'a';
          auto [fout, n] = co_await asio::async_write(s, asio::buffer(&c, 1), kMetFout);
          if (fout) break;
          co_await pauze(std::chrono::milliseconds(50));
        }
      }
      co_await pauze(std::chrono::milliseconds(10));
    }
  }

  // Sends `verzoek` whole and then nothing; reads only to see the close, then anew.
  asio::awaitable<void> zwijg(std::uint16_t poort, std::string verzoek) {
    while (!stop_) {
      tcp::socket s(io_);
      if (co_await verbind(s, poort)) {
        co_await asio::async_write(s, asio::buffer(verzoek), kMetFout);
        std::array<char, 4096> afval;
        for (;;) {
          auto [fout, n] = co_await s.async_read_some(asio::buffer(afval), kMetFout);
          if (fout) break;
        }
      }
      co_await pauze(std::chrono::milliseconds(10));
    }
  }

  // Sends `verzoek` `keer` times with a small receive window and never reads; after 6 s anew.
  asio::awaitable<void> lees_niet(std::uint16_t poort, std::string verzoek, int keer) {
    std::string alles;
    for (int i = 0; i < keer; ++i) alles += verzoek;
    while (!stop_) {
      tcp::socket s(io_);
      if (co_await verbind(s, poort, 1024)) {
        co_await asio::async_write(s, asio::buffer(alles), kMetFout);
        co_await pauze(std::chrono::seconds(6));
      } else {
        co_await pauze(std::chrono::milliseconds(10));
      }
    }
  }

  // A channel with the secret that calls `beeld` every 20 ms and never reads; anew when closed.
  asio::awaitable<void> kanaal_leest_niet() {
    const std::string host = "127.0.0.1:" + std::to_string(p_.paginapoort);
    while (!stop_) {
      websocket::stream<tcp::socket> ws(io_);
      if (co_await verbind(ws.next_layer(), p_.paginapoort, 1024)) {
        ws.set_option(websocket::stream_base::decorator(
            [herkomst = "http://" + host](websocket::request_type& r) { r.set(beast::http::field::origin, herkomst); }));
        auto [fout] = co_await ws.async_handshake(host, "/_torvel/kanaal/hoofd", kMetFout);
        const std::string sleutel = Json{{"sleutel", p_.sleutel}}.dump();
        if (!fout) std::tie(fout, std::ignore) = co_await ws.async_write(asio::buffer(sleutel), kMetFout);
        for (std::uint64_t id = 1; !fout && !stop_; ++id) {
          const std::string roep = Json{{"id", id}, {"opdracht", "beeld"}, {"args", "{}"}}.dump();
          std::tie(fout, std::ignore) = co_await ws.async_write(asio::buffer(roep), kMetFout);
          co_await pauze(std::chrono::milliseconds(20));
        }
      }
      co_await pauze(std::chrono::milliseconds(10));
    }
  }

  const torvel::proef::Programma& p_;
  asio::io_context io_{1};
  std::atomic<bool> stop_{false};
  std::atomic<long> verbindingen_{0};
  std::thread draad_;
};

long rss_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string regel;
  while (std::getline(in, regel)) {
    if (regel.starts_with("VmRSS:")) return std::atol(regel.c_str() + 6);
  }
  return -1;
}

double cpu_s(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::size_t plek = stat.rfind(')');
  std::vector<std::string> velden;
  std::string veld;
  for (std::size_t i = plek + 2; i <= stat.size(); ++i) {
    if (i == stat.size() || stat[i] == ' ') {
      velden.push_back(veld);
      veld.clear();
    } else {
      veld += stat[i];
    }
  }
  return (std::stod(velden[11]) + std::stod(velden[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 200;
  const int metingen = argc > 2 ? std::atoi(argv[2]) : 300;
  const int k = argc > 3 ? std::atoi(argv[3]) : 50;
  const int dagen = argc > 4 ? std::atoi(argv[4]) : 365;
  const int sites = argc > 5 ? std::atoi(argv[5]) : 200;
  if (n < 0 || metingen <= 0 || k < 0) {
    std::fprintf(stderr, "gebruik: torvel_kanaal_druk [N] [metingen per fase] [K] [dagen] [sites]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  char sjabloon[] = "/tmp/torvel-kanaal-druk-XXXXXX";
  if (!::mkdtemp(sjabloon)) return 1;
  const fs::path thuis = sjabloon;
  if (const auto fout = torvel::schrijf_grote_staat(torvel::proef::datamap(thuis), torvel::proef::lokalemap(thuis),
                                                    dagen, sites)) {
    std::fprintf(stderr, "%s\n", fout->c_str());
    return 1;
  }
  const auto p = torvel::proef::start_programma(torvel::proef::programma_pad(), thuis, thuis / "uit.txt", thuis / "log.txt",
                                                std::chrono::seconds(30));
  if (!p) {
    std::fprintf(stderr, "het programma startte niet; zie %s/log.txt\n", thuis.c_str());
    return 1;
  }
  const std::string slot_get = "GET /slot?soort=slot&naam=YouTube&h=0011223344556677 HTTP/1.1\r\nHost: 127.0.0.1:" +
                               std::to_string(p->slotpoort) + "\r\nConnection: close\r\n\r\n";
  const std::string pagina_get = "GET /hoofd/ HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(p->paginapoort) +
                                 "\r\nConnection: close\r\n\r\n";
  int uitkomst = 0;
  // A measurement that does not end in two minutes is a server that stalls for everyone: say so
  // rather than hang.
  std::atomic<long> laatste_teken{0};
  std::atomic<bool> klaar{false};
  const auto teken = [&] { laatste_teken = Klok::now().time_since_epoch().count(); };
  teken();
  std::thread waker([&] {
    while (!klaar) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      if (Klok::now().time_since_epoch().count() - laatste_teken > std::chrono::nanoseconds(std::chrono::seconds(120)).count()) {
        std::printf("VASTGELOPEN: een meting duurt al 120 s; het programma wordt gestopt, zijn log staat in %s\n",
                    thuis.c_str());
        std::fflush(stdout);
        torvel::proef::stop_programma(p->pid, SIGKILL);
        std::_Exit(3);
      }
    }
  });
  try {
    Kanaal kanaal(p->paginapoort, "hoofd", p->sleutel);
    for (int i = 0; i < 20; ++i) kanaal.roep("beeld", Json::object());  // warm up both sides

    const auto fase = [&](const char* naam, std::function<std::unique_ptr<Storm>()> maak) {
      auto storm = maak();
      teken();
      if (storm) std::this_thread::sleep_for(std::chrono::seconds(3));  // let it reach full strength
      const double cpu_begin = cpu_s(p->pid);
      const auto begin = Klok::now();
      long rss_piek = 0;
      Reeks beeld, pagina, slot, nieuw_kanaal;
      for (int i = 0; i < metingen; ++i) {
        teken();
        const auto t = Klok::now();
        const auto a = kanaal.roep("beeld", Json::object());
        beeld.voeg_toe(a.gelukt ? std::optional(ms_sinds(t)) : std::nullopt);
        pagina.voeg_toe(haal(p->paginapoort, pagina_get));
        slot.voeg_toe(haal(p->slotpoort, slot_get));
        if (i % 10 == 0) {
          const auto t2 = Klok::now();
          try {
            Kanaal ander(p->paginapoort, "mini", p->sleutel);
            nieuw_kanaal.voeg_toe(ms_sinds(t2));
          } catch (const std::exception&) {
            nieuw_kanaal.voeg_toe(std::nullopt);
          }
        }
        rss_piek = std::max(rss_piek, rss_kb(p->pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      const double duur = std::chrono::duration<double>(Klok::now() - begin).count();
      const double cpu = cpu_s(p->pid) - cpu_begin;
      const long aangenomen = storm ? storm->verbindingen() : 0;
      storm.reset();
      double belasting[3] = {};
      ::getloadavg(belasting, 3);
      std::printf("%s (belasting %.2f, %ld storende verbindingen gelegd)\n", naam, belasting[0], aangenomen);
      std::printf("  beeld over het open kanaal:  %s\n", beeld.samenvatting().c_str());
      std::printf("  GET /hoofd/ (paginahost):     %s\n", pagina.samenvatting().c_str());
      std::printf("  nieuw kanaal (mini):         %s\n", nieuw_kanaal.samenvatting().c_str());
      std::printf("  GET /slot (slotpagina):      %s\n", slot.samenvatting().c_str());
      std::printf("  programma: RSS tot %ld kB, CPU %.0f %% van een kern over %.1f s\n", rss_piek, 100 * cpu / duur, duur);
      std::fflush(stdout);
      if (beeld.mislukt || pagina.mislukt || slot.mislukt || nieuw_kanaal.mislukt) uitkomst = 1;
    };
    fase("rustig", [] { return nullptr; });
    const auto storm = [&](Soort soort, int aantal) { return [&, soort, aantal] { return std::make_unique<Storm>(*p, aantal, soort); }; };
    fase(("traag: " + std::to_string(n) + " per server").c_str(), storm(Soort::traag, n));
    fase(("leest niet: " + std::to_string(n) + " per server").c_str(), storm(Soort::leest_niet, n));
    fase(("kanalen die niet lezen: " + std::to_string(k)).c_str(), storm(Soort::kanalen_lezen_niet, k));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    fase("rustig, erna", [] { return nullptr; });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "de goede pagina faalde: %s\n", e.what());
    uitkomst = 1;
  }
  klaar = true;
  waker.join();
  const int status = torvel::proef::stop_programma(p->pid, SIGTERM);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("het programma eindigde niet netjes (status %d); log in %s\n", status, thuis.c_str());
    return 1;
  }
  fs::remove_all(thuis);
  return uitkomst;
}
