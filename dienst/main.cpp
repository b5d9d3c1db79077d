// torvel-dienst: the sync service as a program of its own.
//
//   torvel-dienst [--adres 127.0.0.1] [--poort 8470] [--database torvel-dienst.db]
//                 [--certificaat cert.pem --sleutel sleutel.pem]
//
// Plain HTTP only on a loopback address; with a certificate and a key it speaks TLS. Ends on
// SIGINT or SIGTERM.

#include <fmt/core.h>
#include <signal.h>

#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "dienst/server.h"

int main(int argc, char** argv) {
  using namespace torvel::dienst;
  ServerInstellingen inst;
  inst.poort = 8470;
  std::string database = "torvel-dienst.db";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool heeft_waarde = i + 1 < argc;
    if (arg == "--adres" && heeft_waarde) inst.adres = argv[++i];
    else if (arg == "--poort" && heeft_waarde) inst.poort = static_cast<std::uint16_t>(std::atoi(argv[++i]));
    else if (arg == "--database" && heeft_waarde) database = argv[++i];
    else if (arg == "--certificaat" && heeft_waarde) inst.certificaat = argv[++i];
    else if (arg == "--sleutel" && heeft_waarde) inst.sleutel = argv[++i];
    else {
      fmt::print(stderr, "onbekend argument: {}\n", arg);
      return 2;
    }
  }
  sigset_t signalen;
  sigemptyset(&signalen);
  sigaddset(&signalen, SIGINT);
  sigaddset(&signalen, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signalen, nullptr);  // the server's threads inherit the mask
  signal(SIGPIPE, SIG_IGN);
  try {
    auto dienst = std::make_shared<Dienst>(open_sqlite_opslag(database));
    Server server(dienst, inst);
    fmt::print(stderr, "torvel-dienst luistert op {}:{} ({})\n", inst.adres, server.poort(),
               inst.certificaat ? "https" : "http");
    int signaal = 0;
    sigwait(&signalen, &signaal);
    server.stop();
  } catch (const std::exception& e) {
    fmt::print(stderr, "torvel-dienst start niet: {}\n", e.what());
    return 1;
  }
  return 0;
}
