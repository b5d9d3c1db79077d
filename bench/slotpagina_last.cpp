// Latency of the lock-page server under a steady load: GET /slot at a fixed rate on loopback, each
// on a connection of its own as a browser tab's first load would be, from a schedule fixed in
// advance (a slow answer does not delay the requests after it). Prints p50, p99 and the maximum,
// measured to the end of each answer from the request's planned start (what a user waits) and from
// its actual start (without a late wake-up of this generator).
//
//   torvel_slotpagina_last [requests per second = 1000] [seconds = 10]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/blokkade/slotserver.h"
#include "kern/tekst.h"

namespace {

using Klok = std::chrono::steady_clock;

struct Meting {
  double vanaf_gepland = -1;  // ms from the planned start to the end of the answer; negative: failed
  double vanaf_verzonden = -1;  // ms from the actual start
};

Meting een_verzoek(std::uint16_t poort, const std::string& verzoek, Klok::time_point gepland) {
  const auto start = Klok::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_port = htons(poort);
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int ja = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &ja, sizeof ja);
  bool goed = ::connect(fd, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0 &&
              ::send(fd, verzoek.data(), verzoek.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(verzoek.size());
  std::size_t ontvangen = 0;
  char stuk[65536];
  while (goed) {
    const ssize_t n = ::recv(fd, stuk, sizeof stuk, 0);
    if (n <= 0) break;
    ontvangen += static_cast<std::size_t>(n);
  }
  const auto einde = Klok::now();
  ::close(fd);
  if (!goed || ontvangen < 1000) return {};
  return {std::chrono::duration<double, std::milli>(einde - gepland).count(),
          std::chrono::duration<double, std::milli>(einde - start).count()};
}

}  // namespace

int main(int argc, char** argv) {
  const int per_seconde = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int seconden = argc > 2 ? std::atoi(argv[2]) : 10;
  if (per_seconde <= 0 || seconden <= 0) {
    std::fprintf(stderr, "gebruik: torvel_slotpagina_last [verzoeken per seconde] [seconden]\n");
    return 2;
  }
  torvel::SlotServer::Opties opties;
  opties.poort = 0;
  const auto server = torvel::SlotServer::start({}, "0123456789abcdef0123456789abcdef", opties);
  if (!server) return 1;
  const std::string verzoek = torvel::tekst(
      "GET /slot?soort=slot&naam=YouTube&h=0011223344556677 HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", server->poort());

  const int totaal = per_seconde * seconden;
  const auto stap = std::chrono::nanoseconds(1'000'000'000LL / per_seconde);
  constexpr int kDraden = 4;
  std::vector<Meting> metingen(static_cast<std::size_t>(totaal));
  const auto begin = Klok::now() + std::chrono::milliseconds(100);
  std::vector<std::thread> draden;
  for (int d = 0; d < kDraden; ++d) {
    draden.emplace_back([&, d] {
      for (int i = d; i < totaal; i += kDraden) {
        const auto gepland = begin + stap * i;
        std::this_thread::sleep_until(gepland);
        metingen[static_cast<std::size_t>(i)] = een_verzoek(server->poort(), verzoek, gepland);
      }
    });
  }
  for (auto& d : draden) d.join();

  const auto mislukt =
      std::count_if(metingen.begin(), metingen.end(), [](const Meting& m) { return m.vanaf_gepland < 0; });
  std::erase_if(metingen, [](const Meting& m) { return m.vanaf_gepland < 0; });
  if (metingen.empty()) return 1;
  std::printf("GET /slot, %d per seconde, %d verzoeken, %ld mislukt\n", per_seconde, totaal,
              static_cast<long>(mislukt));
  for (const bool gepland : {true, false}) {
    std::vector<double> tijden;
    for (const Meting& m : metingen) tijden.push_back(gepland ? m.vanaf_gepland : m.vanaf_verzonden);
    std::sort(tijden.begin(), tijden.end());
    const auto kwantiel = [&](double q) {
      return tijden[static_cast<std::size_t>(q * static_cast<double>(tijden.size() - 1))];
    };
    std::printf("  vanaf %-10s p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", gepland ? "gepland:" : "verzonden:",
                kwantiel(0.50), kwantiel(0.99), tijden.back());
  }
  return mislukt == 0 ? 0 : 1;
}
