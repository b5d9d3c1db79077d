#include "dienst/server.h"

#include <fmt/core.h>
#include <fmt/ranges.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <latch>
#include <fstream>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace torvel::dienst {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using unix_socket = asio::local::stream_protocol;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// A connection to the service from the loopback address `bron`.
tcp::socket verbind(asio::io_context& io, std::uint16_t poort, const std::string& bron = "127.0.0.1") {
  tcp::socket s(io);
  s.open(tcp::v4());
  s.bind({asio::ip::make_address(bron), 0});
  s.connect({asio::ip::make_address("127.0.0.1"), poort});
  return s;
}

// Longer than any test runs: a time-out that a test does not look at can never race its checks.
constexpr std::chrono::milliseconds kNooitInEenTest = std::chrono::minutes(10);

// Shuts a blocking client's socket down when the test has not let go of it within 30 seconds, so a
// missing answer fails the test instead of hanging it.
class Waakhond {
 public:
  explicit Waakhond(int fd)
      : draad_([fd, afgegaan = afgegaan_](std::stop_token stop) {
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock slot(m);
          cv.wait_for(slot, stop, std::chrono::seconds(30), [] { return false; });
          if (stop.stop_requested()) return;
          afgegaan->store(true);
          ::shutdown(fd, SHUT_RDWR);
        }) {}
  // Whether the 30 seconds ran out, so that the socket was shut down here.
  bool afgegaan() const { return afgegaan_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> afgegaan_ = std::make_shared<std::atomic<bool>>(false);
  std::jthread draad_;
};

// One request on a connected socket of any kind, and its answer.
template <typename Socket>
http::response<http::string_body> vraag_op(Socket& s, http::request<http::string_body> v) {
  Waakhond waakhond(s.native_handle());
  v.set(http::field::host, "127.0.0.1");
  v.prepare_payload();
  http::write(s, v);
  beast::flat_buffer b;
  http::response<http::string_body> a;
  http::read(s, b, a);
  return a;
}

http::response<http::string_body> vraag(std::uint16_t poort, http::request<http::string_body> v,
                                        const std::string& bron = "127.0.0.1") {
  asio::io_context io;
  tcp::socket s = verbind(io, poort, bron);
  return vraag_op(s, std::move(v));
}

Json post(std::uint16_t poort, const std::string& pad, const Json& lichaam, const std::string& token = "",
          const std::string& bron = "127.0.0.1") {
  http::request<http::string_body> v{http::verb::post, pad, 11};
  if (!token.empty()) v.set(http::field::authorization, "Bearer " + token);
  v.body() = lichaam.dump();
  auto a = vraag(poort, std::move(v), bron);
  if (a.result_int() != 200) throw std::runtime_error("status " + std::to_string(a.result_int()));
  return Json::parse(a.body());
}

// Waits until `klaar` holds, for at most a minute (a bound on a failure only); whether it does.
template <typename F>
bool wacht_op(F klaar) {
  const auto einde = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!klaar()) {
    if (std::chrono::steady_clock::now() > einde) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class Live {
 public:
  Live(std::uint16_t poort, const std::string& token, const std::string& bron = "127.0.0.1")
      : ws_(verbind(io_, poort, bron)), waakhond_(ws_.next_layer().native_handle()) {
    ws_.set_option(websocket::stream_base::decorator(
        [token](websocket::request_type& v) { v.set(http::field::authorization, "Bearer " + token); }));
    ws_.handshake("127.0.0.1", "/v1/live");
    begroeting_ = lees();
  }
  // Whether the watchdog had to end the connection: the service did not.
  bool afgebroken() const { return waakhond_.afgegaan(); }
  // What the service sent first: the group's version when the socket opened.
  const std::string& begroeting() const { return begroeting_; }
  void stuur(const std::string& tekst) {
    ws_.text(true);
    ws_.write(asio::buffer(tekst));
  }
  // The next text, or the close code as "sluit {code}".
  std::string lees() {
    beast::flat_buffer b;
    beast::error_code fout;
    ws_.read(b, fout);
    if (fout == websocket::error::closed) return "sluit " + std::to_string(ws_.reason().code);
    if (fout) return "fout " + fout.message();
    return beast::buffers_to_string(b.data());
  }

 private:
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_;
  Waakhond waakhond_;
  std::string begroeting_;
};

// A device that joins the group of `token` by its code, while the admission waits until the
// device has picked up its token (however long the service lets an admission wait).
Json sluit_aan(std::uint16_t poort, const std::string& token, const std::string& bron = "127.0.0.1") {
  const Json v = post(poort, "/v1/verzoek", {{"naam", "Desktop"}, {"platform", "windows"}});
  std::thread keur([&] { post(poort, "/v1/verzoek/keur", {{"code", v["code"]}}, token, bron); });
  Json token_van;
  wacht_op([&] {
    token_van = post(poort, "/v1/verzoek/haal", {{"code", v["code"]}, {"geheim", v["geheim"]}});
    return token_van.value("status", "") != "wacht";
  });
  keur.join();
  return token_van;
}

class ServerTest : public ::testing::Test {
 protected:
  ServerTest()
      : server_(std::make_shared<Dienst>(maak_geheugen_opslag()),
                ServerInstellingen{.maxLichaam = 4096,
                                   .storingen = true,
                                   .logboek = false,
                                   .stiltijd = kNooitInEenTest,
                                   .keurWacht = kNooitInEenTest}) {
    laptop_ = post(poort(), "/v1/vuur", {{"naam", "Laptop"}, {"platform", "windows"}});
    desktop_ = sluit_aan(poort(), laptop_["token"]);
  }
  std::uint16_t poort() const { return server_.poort(); }

  Server server_;
  Json laptop_;
  Json desktop_;
};

TEST_F(ServerTest, LiveSocketHoortPongEnNieuweVersiesVanAndereApparaten) {
  Live live(poort(), laptop_["token"]);
  live.stuur("ping");
  EXPECT_EQ(live.lees(), "pong");
  const Json a = post(poort(), "/v1/sync",
                      {{"versie", 0}, {"tijdperk", 0}, {"registers", {{"config", {{"w", {{"a", 1}}}, {"b", 0}}}}}},
                      desktop_["token"]);
  EXPECT_EQ(Json::parse(live.lees()), (Json{{"t", "nieuw"}, {"versie", a["versie"]}}));
  // The group sees the laptop as live.
  for (const Json& apparaat : a["apparaten"]) EXPECT_EQ(apparaat["live"], apparaat["naam"] == "Laptop");
}

TEST_F(ServerTest, EenLiveSocketHoortEerstDeVersieEnEenApparaatHoudtErEen) {
  // The group is at the version of the desktop's join; a socket that opens hears it first.
  const Json stand = post(poort(), "/v1/sync", {{"versie", 0}, {"tijdperk", 0}}, laptop_["token"]);
  Live eerste(poort(), laptop_["token"]);
  EXPECT_EQ(Json::parse(eerste.begroeting()), (Json{{"t", "nieuw"}, {"versie", stand["versie"]}}));

  // A second socket of the same device closes the first; another device's stays.
  Live desktop(poort(), desktop_["token"]);
  Live tweede(poort(), laptop_["token"]);
  EXPECT_EQ(eerste.lees(), "sluit 1000");
  tweede.stuur("ping");
  EXPECT_EQ(tweede.lees(), "pong");
  desktop.stuur("ping");
  EXPECT_EQ(desktop.lees(), "pong");
  EXPECT_TRUE(wacht_op([&] { return server_.live_sockets() == 2; }));
}

// A service whose groups and join requests any loopback source may make many of.
std::shared_ptr<Dienst> ruime_dienst() {
  return std::make_shared<Dienst>(maak_geheugen_opslag(), DienstInstellingen{.vuren = {1000, 3'000}, .verzoeken = {1000, 3'000}});
}

Json nieuwe_groep(std::uint16_t poort, const std::string& bron = "127.0.0.1") {
  return post(poort, "/v1/vuur", {{"naam", "Laptop"}, {"platform", "windows"}}, "", bron);
}

// A device that joins the group of `token` by its code.
Json koppel(std::uint16_t poort, const std::string& token) {
  const Json v = post(poort, "/v1/verzoek", {{"naam", "Desktop"}, {"platform", "windows"}});
  post(poort, "/v1/verzoek/keur", {{"code", v["code"]}}, token);
  return post(poort, "/v1/verzoek/haal", {{"code", v["code"]}, {"geheim", v["geheim"]}});
}

const Json kSync = {{"versie", 0}, {"tijdperk", 0}};

// Whether the service closes a connection that sends nothing more, by itself within the watchdog's
// 30 seconds: reads until the connection ends.
bool wordt_gesloten(tcp::socket& s) {
  Waakhond waakhond(s.native_handle());
  std::array<char, 512> b{};
  beast::error_code fout;
  while (!fout) s.read_some(asio::buffer(b), fout);
  return !waakhond.afgegaan();
}

TEST(Server, DeDescriptorgrensGaatBijDeStartNaarWatHetSysteemToestaat) {
  rlimit grenzen{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &grenzen), 0);
  if (grenzen.rlim_max == RLIM_INFINITY || grenzen.rlim_max < 400) GTEST_SKIP() << "no finite hard limit above 400";
  grenzen.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &grenzen), 0);
  Server server(std::make_shared<Dienst>(maak_geheugen_opslag()), {.logboek = false});
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &grenzen), 0);
  EXPECT_EQ(grenzen.rlim_cur, grenzen.rlim_max);
}

TEST(Server, EenVerzoekDatNergensToeLeidtHoudtZijnVerbindingNiet) {
  Server server(ruime_dienst(), {.logboek = false, .stiltijd = kNooitInEenTest});
  const std::string token = nieuwe_groep(server.poort())["token"];
  // Two requests on one kept-alive connection; whether the second gets an answer.
  auto tweede_antwoord = [&](const std::string& pad, const std::string& met) {
    asio::io_context io;
    tcp::socket s = verbind(io, server.poort());
    Waakhond waakhond(s.native_handle());
    beast::flat_buffer b;
    beast::error_code fout;
    for (int i = 0; i < 2 && !fout; ++i) {
      http::request<http::string_body> v{http::verb::post, pad, 11};
      v.set(http::field::host, "127.0.0.1");
      if (!met.empty()) v.set(http::field::authorization, "Bearer " + met);
      v.body() = kSync.dump();
      v.prepare_payload();
      http::write(s, v, fout);
      http::response<http::string_body> a;
      if (!fout) http::read(s, b, a, fout);
    }
    return !fout;
  };
  EXPECT_FALSE(tweede_antwoord("/v1/onbekend", "")) << "an unknown route";
  EXPECT_FALSE(tweede_antwoord("/v1/sync", "onbekend")) << "a token that is no device's";
  EXPECT_TRUE(tweede_antwoord("/v1/sync", token)) << "a device's sync";
}

TEST(Server, EenStilleVerbindingGaatNaKorteTijdEenLiveSocketBlijft) {
  // The group is made through a service of its own, so only the live socket's opening, sent the
  // moment it connects, has to beat the wait for a request and its read time (5 s each).
  const auto dienst = ruime_dienst();
  const std::string token = nieuwe_groep(Server(dienst, {.logboek = false}).poort())["token"];
  Server server(dienst, {.leestijd = std::chrono::seconds(5), .logboek = false, .stiltijd = std::chrono::seconds(5)});
  Live live(server.poort(), token);
  asio::io_context io;
  tcp::socket niets = verbind(io, server.poort());
  tcp::socket half = verbind(io, server.poort());
  asio::write(half, asio::buffer(std::string_view("POST /v1/sync HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
  // One goes after the wait for a request, the other after its read time; the live socket, open
  // longer than either, stays.
  EXPECT_TRUE(wordt_gesloten(niets));
  EXPECT_TRUE(wordt_gesloten(half));
  EXPECT_TRUE(wacht_op([&] { return server.open_verbindingen() == 1; }));
  live.stuur("ping");
  EXPECT_EQ(live.lees(), "pong");
}

TEST(Server, VeleApparatenAchterEenAdresSyncenEnBlijvenLive) {
  // Every device of an office holds a live socket, all from one address: the service counts live
  // sockets by group and device, never by address.
  Server server(ruime_dienst(), {.logboek = false});
  constexpr std::size_t kApparaten = 40;
  std::vector<std::string> tokens;
  std::vector<std::unique_ptr<Live>> live;
  for (std::size_t i = 0; i < kApparaten; ++i) {
    tokens.push_back(nieuwe_groep(server.poort())["token"]);
    ASSERT_NO_THROW(live.push_back(std::make_unique<Live>(server.poort(), tokens.back()))) << "device " << i;
  }
  for (const auto& token : tokens) EXPECT_NO_THROW(post(server.poort(), "/v1/sync", kSync, token));
  EXPECT_NO_THROW(post(server.poort(), "/v1/verzoek", {{"naam", "Nieuw"}, {"platform", "windows"}}));
  EXPECT_EQ(server.live_sockets(), kApparaten);
  for (const auto& l : live) {
    l->stuur("ping");
    EXPECT_EQ(l->lees(), "pong");
  }
}

TEST(Server, EenGroepHoudtHoogstensZijnAantalLiveSockets) {
  Server server(ruime_dienst(), {.logboek = false, .livePerVuur = 2});
  const std::uint16_t poort = server.poort();
  const Json laptop = nieuwe_groep(poort);
  const Json desktop = koppel(poort, laptop["token"]);
  const Json derde = koppel(poort, laptop["token"]);
  Live a(poort, laptop["token"]);
  Live b(poort, desktop["token"]);
  EXPECT_THROW(Live(poort, derde["token"]), beast::system_error);
  // A device that opens a new socket replaces its own, also at the cap; the third still syncs.
  Live b2(poort, desktop["token"]);
  EXPECT_EQ(b.lees(), "sluit 1000");
  EXPECT_NO_THROW(post(poort, "/v1/sync", kSync, derde["token"]));
}

// The answer to a request that was sent on `s` earlier.
http::response<http::string_body> lees_antwoord(tcp::socket& s) {
  Waakhond waakhond(s.native_handle());
  beast::flat_buffer b;
  http::response<http::string_body> a;
  http::read(s, b, a);
  return a;
}

// A request's head and as much of its body as given (the whole body by default). A connection the
// service closed is left to the reading side.
void stuur_verzoek(tcp::socket& s, const std::string& pad, const std::string& token, std::string_view begin,
                   std::optional<std::size_t> lengte = std::nullopt) {
  beast::error_code genegeerd;
  asio::write(s,
              asio::buffer(fmt::format("POST {} HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer {}\r\n"
                                       "Content-Length: {}\r\n\r\n{}",
                                       pad, token, lengte.value_or(begin.size()), begin)),
              genegeerd);
}

// A group state of about 180 KB, near the most a group keeps: its two large registers of 60 KB and
// four small ones of 15 KB.
Json grote_sync() {
  Json lichaam = kSync;
  for (const char* naam : {"config", "bureaublad"}) lichaam["registers"][naam] = {{"w", std::string(60'000, 'x')}, {"b", 0}};
  for (const char* naam : {"vangnet", "sessie", "scroll", "sleutel"}) {
    lichaam["registers"][naam] = {{"w", std::string(15'000, 'x')}, {"b", 0}};
  }
  return lichaam;
}

// Stands IPv6 /64s, all within one /52, in for loopback addresses: 127.0.X.N is 2001:db8:0:XXNN::1.
TEST(Server, DeGroepenVanEenAdresKrijgenNietMeerDanHunDeelVanHetBouwen) {
  // One address (127.0.0.2) has twenty groups with a state of some 180 KB each and asks their full
  // syncs, two connections per group, reading every answer. While one of its answers is being
  // built (held here until the test lets it go), the rest wait their turn; a device of another
  // address asks its sync after them all, and is built next.
  Server server(ruime_dienst(), {.storingen = true, .logboek = false, .stiltijd = kNooitInEenTest});
  const std::uint16_t poort = server.poort();
  const std::string apparaat = nieuwe_groep(poort)["token"];
  std::vector<std::string> groepen;
  for (int i = 0; i < 20; ++i) {
    groepen.push_back(nieuwe_groep(poort, "127.0.0.2")["token"]);
    post(poort, "/v1/sync", grote_sync(), groepen.back(), "127.0.0.2");
  }
  const auto los = std::make_shared<std::atomic<bool>>(false);
  server.zet_storing("/v1/sync", {.aantal = 1, .totDat = los, .bouwend = true});
  const std::size_t gebouwd = server.gebouwd("/v1/sync");
  const std::size_t ontvangen = server.ontvangen("/v1/sync");

  asio::io_context io;
  const std::string sync = kSync.dump();
  std::vector<tcp::socket> vloed;
  vloed.push_back(verbind(io, poort, "127.0.0.2"));
  stuur_verzoek(vloed.back(), "/v1/sync", groepen[0], sync);
  ASSERT_TRUE(wacht_op([&] { return server.ontvangen("/v1/sync") == ontvangen + 1; }));
  for (std::size_t i = 1; i < 40; ++i) {
    vloed.push_back(verbind(io, poort, "127.0.0.2"));
    stuur_verzoek(vloed.back(), "/v1/sync", groepen[i % 20], sync);
  }
  // One of them holds the turn; each other group's first waits for it (or, had it come before the
  // held one took its turn, was built), the group's second behind it.
  ASSERT_TRUE(wacht_op([&] {
    return server.ontvangen("/v1/sync") == ontvangen + 40 &&
           server.wachtend_op_bouw() + (server.gebouwd("/v1/sync") - gebouwd) == 19;
  }));
  const std::size_t wachtend = server.wachtend_op_bouw();
  ASSERT_GT(wachtend, 0u);
  tcp::socket ander = verbind(io, poort);
  stuur_verzoek(ander, "/v1/sync", apparaat, sync);
  ASSERT_TRUE(wacht_op([&] { return server.wachtend_op_bouw() == wachtend + 1; }));
  const std::size_t voor = server.bouwvolgorde().size();

  los->store(true);
  EXPECT_EQ(lees_antwoord(ander).result_int(), 200u);
  for (auto& s : vloed) {
    const auto a = lees_antwoord(s);
    EXPECT_EQ(a.result_int(), 200u);
    EXPECT_GT(a.body().size(), 180'000u);
  }
  const auto volgorde = server.bouwvolgorde();
  ASSERT_GE(volgorde.size(), voor + 2);
  EXPECT_EQ(volgorde.at(voor), "127.0.0.2") << "the held one";
  EXPECT_EQ(volgorde.at(voor + 1), "127.0.0.1") << "the other address's, before the rest of the flood";
}

TEST(Server, EenVloedVanVolledigeSyncsVanEenTokenLaatAndereGroepenSyncen) {
  // A stranger's group holds a state of some size and asks its full sync again and again on one
  // token, each time resetting the connection before the answer comes. The group's syncs wait
  // their turn behind the first (held here until the test lets it go), and no answer is built for
  // those that went meanwhile; a device of another group syncs all the while.
  Server server(ruime_dienst(), {.storingen = true, .logboek = false, .stiltijd = kNooitInEenTest});
  const std::uint16_t poort = server.poort();
  const std::string apparaat = nieuwe_groep(poort)["token"];
  const std::string vreemd = nieuwe_groep(poort, "127.0.0.2")["token"];
  const std::string tweede = sluit_aan(poort, vreemd, "127.0.0.2")["token"];
  post(poort, "/v1/sync", grote_sync(), vreemd, "127.0.0.2");
  const std::size_t gebouwd = server.gebouwd("/v1/sync");
  const auto los = std::make_shared<std::atomic<bool>>(false);
  server.zet_storing("/v1/sync", {.aantal = 1, .totDat = los});

  asio::io_context io;
  const std::string sync = kSync.dump();
  std::size_t ontvangen = server.ontvangen("/v1/sync");
  tcp::socket eerste = verbind(io, poort, "127.0.0.2");
  stuur_verzoek(eerste, "/v1/sync", vreemd, sync);
  ASSERT_TRUE(wacht_op([&] { return server.ontvangen("/v1/sync") == ontvangen + 1; }));
  ++ontvangen;
  constexpr int kVloed = 20;
  for (int i = 0; i < kVloed; ++i) {
    tcp::socket s = verbind(io, poort, "127.0.0.2");
    stuur_verzoek(s, "/v1/sync", vreemd, sync);
    ASSERT_TRUE(wacht_op([&] { return server.ontvangen("/v1/sync") == ontvangen + 1; }));
    ++ontvangen;
    s.set_option(asio::socket_base::linger(true, 0));
    s.close();
  }
  // Another device of the group waits its turn and is answered once it comes.
  tcp::socket zelfde = verbind(io, poort, "127.0.0.2");
  stuur_verzoek(zelfde, "/v1/sync", tweede, sync);
  ASSERT_TRUE(wacht_op([&] { return server.ontvangen("/v1/sync") == ontvangen + 1; }));

  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(post(poort, "/v1/sync", kSync, apparaat)) << "another group's device";
  EXPECT_EQ(server.gebouwd("/v1/sync"), gebouwd + 3) << "only the other group's answers, so far";

  los->store(true);
  EXPECT_EQ(lees_antwoord(eerste).result_int(), 200u);
  EXPECT_EQ(lees_antwoord(zelfde).result_int(), 200u);
  EXPECT_EQ(server.gebouwd("/v1/sync"), gebouwd + 5) << "none for the connections that were gone";
  EXPECT_NO_THROW(post(poort, "/v1/sync", kSync, vreemd)) << "the group's turn goes on";
}

// How many of the connections got a 2xx answer.
int beantwoord(std::vector<tcp::socket>& verbindingen) {
  int n = 0;
  for (auto& s : verbindingen) {
    Waakhond waakhond(s.native_handle());
    beast::error_code fout;
    beast::flat_buffer b;
    http::response<http::string_body> a;
    http::read(s, b, a, fout);
    if (!fout && a.result_int() / 100 == 2) ++n;
  }
  return n;
}

TEST(Server, EenMenigteAchterEenAdresWordtMeteenBediend) {
  // Eighty devices behind one address connect at the same instant, and only then send their
  // requests: syncs, live sockets, admissions. Every one is answered.
  constexpr int kAantal = 80;
  Server server(ruime_dienst(), {.logboek = false,
                                 .stiltijd = kNooitInEenTest,
                                 .keurWacht = std::chrono::milliseconds(1)});
  const std::uint16_t poort = server.poort();
  std::vector<std::string> tokens;
  for (int i = 0; i < kAantal; ++i) tokens.push_back(nieuwe_groep(poort)["token"]);
  auto menigte = [&](asio::io_context& io) {
    EXPECT_TRUE(wacht_op([&] { return server.open_verbindingen() == 0; }));
    std::vector<tcp::socket> s;
    for (int i = 0; i < kAantal; ++i) s.push_back(verbind(io, poort));
    EXPECT_TRUE(wacht_op([&] { return server.open_verbindingen() == kAantal; }));
    return s;
  };
  {
    asio::io_context io;
    auto s = menigte(io);
    const std::string sync = kSync.dump();
    for (int i = 0; i < kAantal; ++i) stuur_verzoek(s[i], "/v1/sync", tokens[i], sync);
    EXPECT_EQ(beantwoord(s), kAantal) << "syncs";
  }
  {
    asio::io_context io;
    auto s = menigte(io);
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> live;
    int open = 0;
    for (int i = 0; i < kAantal; ++i) {
      live.push_back(std::make_unique<websocket::stream<tcp::socket>>(std::move(s[i])));
      live.back()->set_option(websocket::stream_base::decorator(
          [t = tokens[i]](websocket::request_type& v) { v.set(http::field::authorization, "Bearer " + t); }));
      Waakhond waakhond(live.back()->next_layer().native_handle());
      beast::error_code fout;
      live.back()->handshake("127.0.0.1", "/v1/live", fout);
      if (!fout) ++open;
    }
    EXPECT_EQ(open, kAantal) << "live sockets";
    EXPECT_TRUE(wacht_op([&] { return server.live_sockets() == kAantal; }));
  }
  {
    std::vector<std::string> codes;
    for (int i = 0; i < kAantal; ++i) {
      codes.push_back(post(poort, "/v1/verzoek", {{"naam", "Nieuw"}, {"platform", "windows"}}, "", "127.0.0.2")["code"]);
    }
    asio::io_context io;
    auto s = menigte(io);
    for (int i = 0; i < kAantal; ++i) stuur_verzoek(s[i], "/v1/verzoek/keur", tokens[i], Json{{"code", codes[i]}}.dump());
    EXPECT_EQ(beantwoord(s), kAantal) << "admissions";
  }
}

TEST_F(ServerTest, LiveSocketsSluitenMetDeCodesVanVerwijderenEnWissen) {
  Live laptop(poort(), laptop_["token"]);
  Live desktop(poort(), desktop_["token"]);
  post(poort(), "/v1/apparaat/weg", {{"apparaat", desktop_["apparaat"]}}, laptop_["token"]);
  EXPECT_EQ(desktop.lees(), "sluit 4001");
  EXPECT_EQ(Json::parse(laptop.lees())["t"], "nieuw");
  post(poort(), "/v1/vuur/wis", Json::object(), laptop_["token"]);
  EXPECT_EQ(laptop.lees(), "sluit 4002");
}

TEST_F(ServerTest, HanddrukWordtGeweigerdVoorOnbekendeTokensEnOpVerzoek) {
  EXPECT_THROW(Live(poort(), "onbekend"), beast::system_error);
  server_.weiger_handdruk(1);
  EXPECT_THROW(Live(poort(), laptop_["token"]), beast::system_error);
  Live live(poort(), laptop_["token"]);
  live.stuur("ping");
  EXPECT_EQ(live.lees(), "pong");
  server_.sluit_live(4000);
  EXPECT_EQ(live.lees(), "sluit 4000");
}

TEST_F(ServerTest, AlleenPostEnBinnenDeGrenzen) {
  EXPECT_EQ(vraag(poort(), {http::verb::get, "/v1/sync", 11}).result_int(), 405u);
  http::request<http::string_body> groot{http::verb::post, "/v1/sync", 11};
  groot.body() = std::string(5000, ' ');
  EXPECT_EQ(vraag(poort(), std::move(groot)).result_int(), 413u);
  http::request<http::string_body> kop{http::verb::post, "/v1/sync", 11};
  kop.set("X-Lang", std::string(9000, 'x'));
  EXPECT_EQ(vraag(poort(), std::move(kop)).result_int(), 431u);
}

TEST_F(ServerTest, EenToelatingZegtWatErVanWerd) {
  auto status = [&](const std::string& pad, const Json& lichaam, const std::string& token = "") {
    http::request<http::string_body> v{http::verb::post, pad, 11};
    if (!token.empty()) v.set(http::field::authorization, "Bearer " + token);
    v.body() = lichaam.dump();
    return vraag(poort(), std::move(v)).result_int();
  };
  const Json naam = {{"naam", "laptop"}, {"platform", "windows"}};
  // The asking computer gives its code up for a new one while the admission waits for its poll.
  const Json v = post(poort(), "/v1/verzoek", naam);
  Live desktop(poort(), desktop_["token"]);
  unsigned keur = 0;
  std::thread keuren([&] { keur = status("/v1/verzoek/keur", {{"code", v["code"]}}, laptop_["token"]); });
  EXPECT_EQ(Json::parse(desktop.lees())["t"], "nieuw");  // the group heard of the admission
  Json opnieuw = naam;
  opnieuw["vorige"] = {{"code", v["code"]}, {"geheim", v["geheim"]}};
  post(poort(), "/v1/verzoek", opnieuw);
  keuren.join();
  EXPECT_EQ(keur, 404u);

  // A computer that does not poll within the wait is told as admitted.
  Server traag(std::make_shared<Dienst>(maak_geheugen_opslag()),
               {.logboek = false, .keurWacht = std::chrono::milliseconds(1)});
  const Json lid = post(traag.poort(), "/v1/vuur", naam);
  const Json w = post(traag.poort(), "/v1/verzoek", naam);
  EXPECT_EQ(post(traag.poort(), "/v1/verzoek/keur", {{"code", w["code"]}}, lid["token"]),
            (Json{{"apparaat", {{"naam", "laptop"}, {"platform", "windows"}}}}));
}

TEST(Server, AlleenOpLoopback) {
  for (const char* adres : {"0.0.0.0", "::", "192.0.2.1"}) {
    EXPECT_THROW(Server(std::make_shared<Dienst>(maak_geheugen_opslag()), {.adres = adres}), std::runtime_error) << adres;
  }
}

// A private folder, removed with what is in it.
class Map {
 public:
  Map() {
    std::string sjabloon = (fs::temp_directory_path() / "torvel-dienst-XXXXXX").string();
    if (::mkdtemp(sjabloon.data()) == nullptr) throw std::runtime_error("mkdtemp");
    pad_ = sjabloon;
  }
  ~Map() {
    std::error_code genegeerd;
    fs::remove_all(pad_, genegeerd);
  }
  const fs::path& pad() const { return pad_; }

 private:
  fs::path pad_;
};

http::response<http::string_body> vraag_via_socket(const fs::path& pad, http::request<http::string_body> v) {
  asio::io_context io;
  unix_socket::socket s(io);
  s.connect(unix_socket::endpoint(pad.native()));
  return vraag_op(s, std::move(v));
}

// A request to make a group, with the proxy's header for the client's address when given.
http::request<http::string_body> groep_maken(const std::vector<std::string>& bronnen = {}) {
  http::request<http::string_body> v{http::verb::post, "/v1/vuur", 11};
  for (const std::string& bron : bronnen) v.insert("X-Real-IP", bron);
  v.body() = R"({"naam":"Laptop","platform":"windows"})";
  return v;
}

TEST(Server, OpEenSocketVoorDeProxyAlleenVoorDezeGebruiker) {
  const Map map;
  const fs::path pad = map.pad() / "dienst.sock";
  Server server(ruime_dienst(), {.socketPad = pad, .logboek = false});
  EXPECT_EQ(server.poort(), 0u) << "no port besides the socket";
  struct stat info {};
  ASSERT_EQ(::lstat(pad.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Only the proxy connects here, and it always says whose request it passes on.
  EXPECT_EQ(vraag_via_socket(pad, groep_maken({"203.0.113.7"})).result_int(), 200u);
  EXPECT_EQ(vraag_via_socket(pad, groep_maken()).result_int(), 400u);
  server.stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(pad))) << "the socket file goes with the service";

  // For the proxy's workers when they run as a user of their own: their group, and no one else.
  const struct group* eigen = ::getgrgid(::getgid());
  ASSERT_NE(eigen, nullptr);
  Server metGroep(ruime_dienst(), {.socketPad = pad, .socketGroep = std::string(eigen->gr_name), .logboek = false});
  ASSERT_EQ(::lstat(pad.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0660u);
  EXPECT_EQ(info.st_gid, ::getgid());
  metGroep.stop();
  EXPECT_THROW(Server(ruime_dienst(), {.socketPad = pad, .socketGroep = "geen-groep-van-torvel", .logboek = false}),
               std::runtime_error);
}

TEST(Server, EenSocketpadNeemtAlleenDeSocketVanEenDienstDieWegIs) {
  const Map map;
  const fs::path pad = map.pad() / "dienst.sock";
  const fs::path ander = map.pad() / "ander";
  // A socket file whose service is gone: bound, then closed without removing it.
  auto oude_socket = [](const fs::path& p) {
    asio::io_context io;
    unix_socket::acceptor a(io, unix_socket::endpoint(p.native()));
  };
  const struct {
    const char* naam;
    std::function<void()> leg_neer;
    bool start;
  } gevallen[] = {
      {"niets", [] {}, true},
      {"een oude socket", [&] { oude_socket(pad); }, true},
      {"een bestand", [&] { std::ofstream(pad) << "van iemand"; }, false},
      {"een map", [&] { fs::create_directory(pad); }, false},
      {"een link naar een oude socket",
       [&] {
         oude_socket(ander);
         fs::create_symlink(ander, pad);
       },
       false},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    g.leg_neer();
    const auto voor = fs::symlink_status(pad).type();
    try {
      Server server(ruime_dienst(), {.socketPad = pad, .logboek = false});
      EXPECT_TRUE(g.start);
      EXPECT_EQ(vraag_via_socket(pad, groep_maken({"203.0.113.7"})).result_int(), 200u);
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(g.start) << e.what();
      EXPECT_EQ(fs::symlink_status(pad).type(), voor) << "what was there stays";
    }
    std::error_code genegeerd;
    fs::remove_all(pad, genegeerd);
    fs::remove(ander, genegeerd);
  }
  // A service still listening keeps its socket.
  Server eerste(ruime_dienst(), {.socketPad = pad, .logboek = false});
  EXPECT_THROW(Server(ruime_dienst(), {.socketPad = pad, .logboek = false}), std::runtime_error);
  EXPECT_EQ(vraag_via_socket(pad, groep_maken({"203.0.113.7"})).result_int(), 200u);
}

TEST(Server, DeBronIsHetAdresDatDeProxyDoorgeeft) {
  // Each source may make one group, so whether a group is made tells under which source the
  // service counted the request. In order, on one service, through its socket.
  const Map map;
  const fs::path pad = map.pad() / "dienst.sock";
  Server server(std::make_shared<Dienst>(maak_geheugen_opslag(), DienstInstellingen{.vuren = {1, 86'400'000}}),
                {.socketPad = pad, .logboek = false});
  const struct {
    std::vector<std::string> kop;
    unsigned status;
  } gevallen[] = {
      {{"203.0.113.7"}, 200},
      {{"203.0.113.7"}, 429},
      {{"::ffff:203.0.113.7"}, 429},  // the same client, written as IPv6
      {{"198.51.100.7"}, 200},
      {{"2001:db8:1:1::1"}, 200},
      {{"2001:db8:1:1::2"}, 429},  // the same /64
      {{"2001:db8:1:2::1"}, 200},
      {{}, 400},  // only the proxy connects here, and it always says whose request it is
      {{"geen adres"}, 400},
      {{""}, 400},
      {{"192.0.2.1, 203.0.113.8"}, 400},
      {{"192.0.2.1:443"}, 400},
      {{"[2001:db8::1]"}, 400},
      {{"192.0.2.1", "192.0.2.2"}, 400},  // two headers: which one the proxy meant is unknown
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(vraag_via_socket(pad, groep_maken(g.kop)).result_int(), g.status)
        << (g.kop.empty() ? std::string("(none)") : fmt::format("{}", fmt::join(g.kop, " | ")));
  }
}

TEST(Server, OpEenPoortTeltHetAdresVanDeVerbindingEnGeenKop) {
  // Anyone who reaches a port can send any header: what it says changes no source. The peer
  // (127.0.0.1) may make one group, whatever the requests name, and another peer is its own.
  Server server(std::make_shared<Dienst>(maak_geheugen_opslag(), DienstInstellingen{.vuren = {1, 86'400'000}}),
                {.logboek = false});
  const struct {
    std::vector<std::string> kop;
    unsigned status;
  } gevallen[] = {
      {{"203.0.113.7"}, 200},
      {{"198.51.100.7"}, 429},
      {{}, 429},
      {{"geen adres"}, 429},
      {{"192.0.2.1", "192.0.2.2"}, 429},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(vraag(server.poort(), groep_maken(g.kop)).result_int(), g.status)
        << (g.kop.empty() ? std::string("(none)") : fmt::format("{}", fmt::join(g.kop, " | ")));
  }
  asio::io_context io;
  tcp::socket s(io);
  s.open(tcp::v4());
  s.bind(tcp::endpoint(asio::ip::make_address("127.0.0.2"), 0));
  s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.poort()));
  EXPECT_EQ(vraag_op(s, groep_maken({"127.0.0.1"})).result_int(), 200u);
}

TEST(Server, EenBouwHoudtGeenIoDraadVast) {
  // One io thread. A sync's build holds its builder's thread, as a slow build under the service's
  // lock does, until the test lets it go; meanwhile the service accepts, reads and answers: a
  // request it need not build, a live socket (its token checked off the io thread), and another
  // group's sync that waits its turn to build.
  Server server(ruime_dienst(), {.draden = 1, .storingen = true, .logboek = false, .stiltijd = kNooitInEenTest});
  const std::uint16_t poort = server.poort();
  const std::string vast = nieuwe_groep(poort)["token"];
  const std::string ander = nieuwe_groep(poort)["token"];
  const auto los = std::make_shared<std::atomic<bool>>(false);
  const auto begonnen = std::make_shared<std::atomic<bool>>(false);
  server.zet_storing("/v1/sync", {.aantal = 1, .totDat = los, .bouwend = true, .begonnen = begonnen});

  asio::io_context io;
  tcp::socket gehouden = verbind(io, poort);
  stuur_verzoek(gehouden, "/v1/sync", vast, kSync.dump());
  ASSERT_TRUE(wacht_op([&] { return begonnen->load(); }));
  EXPECT_EQ(vraag(poort, {http::verb::get, "/v1/sync", 11}).result_int(), 405u);
  Live live(poort, ander);
  live.stuur("ping");
  EXPECT_EQ(live.lees(), "pong");
  tcp::socket wacht = verbind(io, poort);
  stuur_verzoek(wacht, "/v1/sync", ander, kSync.dump());
  EXPECT_TRUE(wacht_op([&] { return server.wachtend_op_bouw() == 1; }));

  // Only now is the build let go.
  los->store(true);
  EXPECT_EQ(lees_antwoord(gehouden).result_int(), 200u);
  EXPECT_EQ(lees_antwoord(wacht).result_int(), 200u);
}

// A server whose next sync, once `houd_bouw` sent it, is held in its build, as a slow build under
// the service's lock holds it, until the server stops.
struct GehoudenBouw {
  void houd_bouw() {
    const auto begonnen = std::make_shared<std::atomic<bool>>(false);
    server->zet_storing("/v1/sync", {.aantal = 1, .totDat = std::make_shared<std::atomic<bool>>(false),
                                     .bouwend = true, .begonnen = begonnen});
    stuur_verzoek(gehouden, "/v1/sync", token, kSync.dump());
    EXPECT_TRUE(wacht_op([&] { return begonnen->load(); }));
  }

  std::unique_ptr<Server> server = std::make_unique<Server>(
      ruime_dienst(),
      ServerInstellingen{.storingen = true, .logboek = false, .stiltijd = kNooitInEenTest, .keurWacht = kNooitInEenTest});
  std::uint16_t poort = server->poort();
  std::string token = nieuwe_groep(poort)["token"];
  asio::io_context io;
  tcp::socket gehouden = verbind(io, poort);
};

TEST(Server, EenStopTerwijlVerzoekenOpHunBeurtWachten) {
  // A sync holds the turn to build; new groups of three sources wait for theirs, and a second sync
  // of the same group for its group's turn. The server goes as a test lets it go, without stop():
  // nothing it frees is touched after (the sanitizers tell), and every client sees its
  // connection end.
  GehoudenBouw b;
  b.houd_bouw();
  std::vector<tcp::socket> wachtend;
  for (const char* bron : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
    wachtend.push_back(verbind(b.io, b.poort, bron));
    stuur_verzoek(wachtend.back(), "/v1/vuur", "", R"({"naam":"x","platform":"windows"})");
  }
  wachtend.push_back(verbind(b.io, b.poort));
  stuur_verzoek(wachtend.back(), "/v1/sync", b.token, kSync.dump());
  ASSERT_TRUE(wacht_op([&] { return b.server->wachtend_op_bouw() == 3; }));
  ASSERT_TRUE(wacht_op([&] { return b.server->ontvangen("/v1/sync") == 2; }));

  b.server.reset();
  EXPECT_TRUE(wordt_gesloten(b.gehouden));
  for (auto& s : wachtend) EXPECT_TRUE(wordt_gesloten(s));
}

TEST(Server, EenStopMetLiveSocketsEnBouwenOnderweg) {
  // As SIGTERM stops the service: stop(), then the server goes. Meanwhile a sync is being built,
  // another waits for its turn, an admission waits for its device to pick up its token, live
  // sockets are open and one more is being opened.
  GehoudenBouw b;
  const Json laptop = nieuwe_groep(b.poort);
  const Json desktop = sluit_aan(b.poort, laptop["token"]);
  Live eerste(b.poort, laptop["token"]);
  Live tweede(b.poort, desktop["token"]);
  const Json v = post(b.poort, "/v1/verzoek", {{"naam", "Nieuw"}, {"platform", "windows"}});
  b.houd_bouw();
  tcp::socket keur = verbind(b.io, b.poort, "127.0.0.2");
  stuur_verzoek(keur, "/v1/verzoek/keur", laptop["token"], Json{{"code", v["code"]}}.dump());
  tcp::socket wacht = verbind(b.io, b.poort, "127.0.0.3");
  stuur_verzoek(wacht, "/v1/sync", desktop["token"], kSync.dump());
  ASSERT_TRUE(wacht_op([&] { return b.server->wachtend_op_bouw() == 2; }));
  tcp::socket half = verbind(b.io, b.poort);
  asio::write(half, asio::buffer(fmt::format("GET /v1/live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                             "Connection: Upgrade\r\nAuthorization: Bearer {}\r\n",
                                             std::string(laptop["token"]))));

  b.server->stop();
  // The connections end with stop() itself.
  for (Live* live : {&eerste, &tweede}) {
    EXPECT_TRUE(live->lees().starts_with("fout"));
    EXPECT_FALSE(live->afgebroken());
  }
  EXPECT_TRUE(wordt_gesloten(keur));
  b.server.reset();
  for (auto* s : {&b.gehouden, &wacht, &half}) EXPECT_TRUE(wordt_gesloten(*s));
}

TEST(Server, EenApparaatDatUitZijnGroepGaatTerwijlHetLiveSocketsOpentHoortNietsMeer) {
  // A device opens live sockets on six connections at once while another device of its group
  // takes it out, and then renames itself. However their steps interleave, a socket of the removed
  // device is refused, or opens and is closed with 4001, hearing at most the group's version
  // before the removal: neither the version the removal made nor the rename.
  constexpr int kSockets = 6;
  Server server(ruime_dienst(), {.logboek = false, .stiltijd = kNooitInEenTest, .livePerApparaat = kSockets,
                                 .keurWacht = kNooitInEenTest});
  const std::uint16_t poort = server.poort();
  int geopend = 0;
  for (int ronde = 0; ronde < 50; ++ronde) {
    SCOPED_TRACE(ronde);
    const Json laptop = nieuwe_groep(poort);
    const Json desktop = sluit_aan(poort, laptop["token"]);
    const std::int64_t voor = post(poort, "/v1/sync", kSync, laptop["token"])["versie"];
    std::latch start(kSockets + 1);
    std::vector<std::vector<std::string>> gehoord(kSockets);
    std::vector<std::thread> draden;
    for (int i = 0; i < kSockets; ++i) {
      draden.emplace_back([&, i] {
        start.arrive_and_wait();
        try {
          Live live(poort, desktop["token"]);
          gehoord[i].push_back(live.begroeting());
          // Past the version it first hears, a socket hears one thing more: its closing, or the
          // rename it should not hear.
          if (!gehoord[i].back().starts_with("sluit")) gehoord[i].push_back(live.lees());
        } catch (const beast::system_error&) {
          // Refused: its token was checked after the removal.
        }
      });
    }
    start.arrive_and_wait();
    post(poort, "/v1/apparaat/weg", {{"apparaat", desktop["apparaat"]}}, laptop["token"]);
    post(poort, "/v1/apparaat/naam", {{"naam", "Nieuw"}}, laptop["token"]);
    for (auto& d : draden) d.join();
    for (const auto& h : gehoord) {
      if (h.empty()) continue;
      ++geopend;
      EXPECT_EQ(h.back(), "sluit 4001") << fmt::format("{}", fmt::join(h, " | "));
      if (h.size() == 2) {
        EXPECT_EQ(Json::parse(h.front()), (Json{{"t", "nieuw"}, {"versie", voor}})) << h.front();
      }
    }
  }
  RecordProperty("geopend", geopend);
}

}  // namespace
}  // namespace torvel::dienst
