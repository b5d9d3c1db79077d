/*
 * Starts the program as a child process with a home and runtime folder of the caller's choosing,
 * and talks to a window's page channel over a loopback WebSocket. start_programma polls the
 * child's two output files through na and lees_adres until both the main window's address and the
 * lock-page port appear, filling a Programma; stop_programma ends the child. A Kanaal's
 * constructor sends the secret and blocks until a welcome arrives. After that, stuur numbers each
 * call from volgend_, and wacht reads messages until the reply with its id turns up, parking other
 * replies in vooruit.
 */
#include "bench/programma_proef.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// The caller's environment, which start_programma copies for the child minus the variables it
// replaces.
extern char** environ;

namespace torvel::proef {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;

// These prefixes mark the address line on standard output, the port line in the log, and the
// secret inside the address.
constexpr std::string_view kAankondiging = "Torvel: ";
constexpr std::string_view kSlotRegel = "slotpagina op poort ";
constexpr std::string_view kSleutelVeld = "#sleutel=";

// The value after `voor` up to the end of its line, when `tekst` has it.
std::optional<std::string> na(const std::string& tekst, std::string_view voor) {
  const std::size_t plek = tekst.find(voor);
  if (plek == std::string::npos) return std::nullopt;
  // Only the first occurrence counts; for "Torvel: abc\n" the result is "abc".
  const std::size_t begin = plek + voor.size();
  const std::size_t einde = tekst.find('\n', begin);
  if (einde == std::string::npos) return std::nullopt;  // the line is not whole yet
  return tekst.substr(begin, einde - begin);
}

// "http://127.0.0.1:P/hoofd/#sleutel=S" -> P and S.
bool lees_adres(const std::string& adres, Programma& p) {
  // The colon is searched only after the loopback host, so the one in "http:" is skipped; without
  // the host, find starts at npos and also yields npos.
  const std::size_t dubbelpunt = adres.find(':', adres.find("127.0.0.1"));
  const std::size_t sleutel = adres.find(kSleutelVeld);
  if (dubbelpunt == std::string::npos || sleutel == std::string::npos) return false;
  // stoi stops at the slash after the port, so "8123/hoofd/#sleutel=ab" gives 8123.
  p.paginapoort = static_cast<std::uint16_t>(std::stoi(adres.substr(dubbelpunt + 1)));
  p.sleutel = adres.substr(sleutel + kSleutelVeld.size());
  // A zero port or an empty secret counts as not yet readable, so start_programma keeps polling.
  return p.paginapoort != 0 && !p.sleutel.empty();
}

}  // namespace

fs::path programma_pad() {
  // Without the override, the path goes two levels up from the running tool, so build/bench/x
  // gives build/app/torvel.
  if (const char* p = std::getenv("TORVEL_PROGRAMMA")) return p;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "app/torvel";
}

fs::path datamap(const fs::path& thuis) { return thuis / ".local/share/com.ovrand.torvel.desktop"; }
fs::path lokalemap(const fs::path& thuis) { return thuis / ".local/state/com.ovrand.torvel.desktop"; }

std::string lees_tekst(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<Programma> start_programma(const fs::path& programma, const fs::path& thuis, const fs::path& uit,
                                         const fs::path& fouten, std::chrono::milliseconds wachttijd) {
  const fs::path run = thuis / "run";
  fs::create_directories(run);
  // Permissions are replaced with owner-only access before the child uses the folder.
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);

  std::vector<std::string> omgeving;
  // Drops the listed variables, then adds its own HOME and XDG_RUNTIME_DIR, so the child's folders
  // fall under thuis.
  for (char** e = environ; *e; ++e) {
    const std::string_view v = *e;
    bool weg = false;
    for (const std::string_view naam : {"HOME=", "XDG_RUNTIME_DIR=", "XDG_DATA_HOME=", "XDG_STATE_HOME=",
                                        "XDG_CONFIG_HOME=", "DBUS_SESSION_BUS_ADDRESS="}) {
      weg = weg || v.starts_with(naam);
    }
    if (!weg) omgeving.emplace_back(v);
  }
  omgeving.push_back("HOME=" + thuis.string());
  omgeving.push_back("XDG_RUNTIME_DIR=" + run.string());
  std::vector<char*> envp;
  // envp points into omgeving's strings, so omgeving must stay alive until posix_spawn returns.
  for (auto& v : omgeving) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string pad = programma.string();
  std::string verborgen = "--verborgen";
  char* argv[] = {pad.data(), verborgen.data(), nullptr};

  posix_spawn_file_actions_t acties;
  posix_spawn_file_actions_init(&acties);
  posix_spawn_file_actions_addopen(&acties, 0, "/dev/null", O_RDONLY, 0);
  // Truncating both files keeps text from an earlier run from being taken for this run's
  // announcement.
  posix_spawn_file_actions_addopen(&acties, 1, uit.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acties, 2, fouten.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Programma p;
  const int fout = posix_spawn(&p.pid, pad.c_str(), &acties, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&acties);
  if (fout != 0) return std::nullopt;

  const auto einde = std::chrono::steady_clock::now() + wachttijd;
  while (std::chrono::steady_clock::now() < einde) {
    int status = 0;
    // If the child exits first, the wait ends at once, and this waitpid also reaps it.
    if (::waitpid(p.pid, &status, WNOHANG) == p.pid) return std::nullopt;
    // Both files are read whole again every 2 ms, and a line counts only once its newline has been
    // written.
    const auto adres = na(lees_tekst(uit), kAankondiging);
    const auto slot = na(lees_tekst(fouten), kSlotRegel);
    if (adres && slot && lees_adres(*adres, p)) {
      p.slotpoort = static_cast<std::uint16_t>(std::stoi(*slot));
      return p;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // On timeout the child is killed and reaped, so it does not outlive the failed start.
  stop_programma(p.pid, SIGKILL);
  return std::nullopt;
}

int stop_programma(pid_t pid, int signaal) {
  ::kill(pid, signaal);
  int status = 0;
  // The wait is retried only when a signal interrupts it; on any other error the status stays 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The io_context must be declared before the stream, because the stream is built from it.
struct Kanaal::Binnen {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  std::map<std::uint64_t, Antwoord> vooruit;  // replies read while waiting for another
};

Kanaal::Kanaal(std::uint16_t poort, std::string_view venster, std::string_view sleutel)
    : binnen_(std::make_unique<Binnen>()) {
  auto& ws = binnen_->ws;
  const std::string host = "127.0.0.1:" + std::to_string(poort);
  ws.next_layer().connect(tcp::endpoint(asio::ip::address_v4::loopback(), poort));
  ws.next_layer().set_option(tcp::no_delay(true));
  ws.set_option(websocket::stream_base::decorator(
      [herkomst = "http://" + host](websocket::request_type& r) { r.set(beast::http::field::origin, herkomst); }));
  ws.handshake(host, "/_torvel/kanaal/" + std::string(venster));
  ws.text(true);
  // The secret goes first. Messages without a welkom key are then skipped, and unparsable text is
  // skipped as well, because parse is told not to throw.
  ws.write(asio::buffer(Json{{"sleutel", sleutel}}.dump()));
  for (;;) {
    beast::flat_buffer buffer;
    ws.read(buffer);
    if (Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false).contains("welkom")) break;
  }
}

Kanaal::~Kanaal() {
  beast::error_code genegeerd;
  // Closes only the TCP socket, without a WebSocket close frame, and ignores errors so the
  // destructor does not throw.
  binnen_->ws.next_layer().close(genegeerd);
}

std::uint64_t Kanaal::stuur(std::string_view opdracht, const Json& args) {
  const std::uint64_t id = volgend_++;
  // args is sent as a JSON string inside the message, not as a nested object.
  binnen_->ws.write(asio::buffer(Json{{"id", id}, {"opdracht", opdracht}, {"args", args.dump()}}.dump()));
  return id;
}

Antwoord Kanaal::wacht(std::uint64_t id) {
  for (;;) {
    // A reply that was read earlier, while waiting for another id, is taken from vooruit first.
    if (const auto it = binnen_->vooruit.find(id); it != binnen_->vooruit.end()) {
      Antwoord a = std::move(it->second);
      binnen_->vooruit.erase(it);
      return a;
    }
    beast::flat_buffer buffer;
    binnen_->ws.read(buffer);
    Json bericht = Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    if (!bericht.is_object() || !bericht.contains("id")) continue;  // an event
    Antwoord a;
    // Only a message with an ok key counts as success; otherwise inhoud takes fout, which becomes
    // null when that key is absent.
    a.gelukt = bericht.contains("ok");
    a.inhoud = a.gelukt ? std::move(bericht["ok"]) : std::move(bericht["fout"]);
    // Every reply is parked first, including the awaited one, which the next pass returns; emplace
    // keeps the first reply for a duplicate id.
    binnen_->vooruit.emplace(bericht["id"].get<std::uint64_t>(), std::move(a));
  }
}

}  // namespace torvel::proef
