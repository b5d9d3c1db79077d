#include "dienst/server.h"

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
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
using Json = nlohmann::json;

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

http::response<http::string_body> vraag(std::uint16_t poort, http::request<http::string_body> v,
                                        const std::string& bron = "127.0.0.1") {
  asio::io_context io;
  tcp::socket s = verbind(io, poort, bron);
  Waakhond waakhond(s.native_handle());
  v.set(http::field::host, "127.0.0.1");
  v.prepare_payload();
  http::write(s, v);
  beast::flat_buffer b;
  http::response<http::string_body> a;
  http::read(s, b, a);
  return a;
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

// Whether the service has closed the connection, told by a request that does or does not get an
// answer.
bool gesloten(tcp::socket& s) {
  Waakhond waakhond(s.native_handle());
  http::request<http::string_body> v{http::verb::post, "/v1/vuur", 11};
  v.set(http::field::host, "127.0.0.1");
  v.body() = R"({"naam":"x","platform":"y"})";
  v.prepare_payload();
  beast::error_code fout;
  http::write(s, v, fout);
  beast::flat_buffer b;
  http::response<http::string_body> a;
  http::read(s, b, a, fout);
  return static_cast<bool>(fout);
}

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
  Server server(std::make_shared<Dienst>(maak_geheugen_opslag()), {.logboek = false, .maxVerbindingen = 100'000});
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &grenzen), 0);
  EXPECT_EQ(grenzen.rlim_cur, grenzen.rlim_max);
  EXPECT_EQ(server.verbindingen_grens(), std::min<std::size_t>(100'000, grenzen.rlim_max - 48));
}

TEST(Server, VerbindingenZonderApparaatWijkenVoorEenApparaat) {
  Server server(ruime_dienst(),
                {.logboek = false, .maxVerbindingen = 4, .maxPerBron = 3, .stiltijd = kNooitInEenTest});
  const std::uint16_t poort = server.poort();
  const std::string token = nieuwe_groep(poort)["token"];
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 0; }));
  asio::io_context io;
  // Idle connections that send nothing fill the table: three from one source, one from another.
  std::vector<tcp::socket> stil;
  for (const char* bron : {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3"}) {
    stil.push_back(verbind(io, poort, bron));
    ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == stil.size(); }));
  }
  // A device's sync gets in; the oldest idle connection of the source with the most makes room.
  EXPECT_NO_THROW(post(poort, "/v1/sync", kSync, token));
  EXPECT_TRUE(gesloten(stil[0]));
  EXPECT_FALSE(gesloten(stil[3]));
  // A device's live socket fills the table again; a new device's join request still gets in.
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 3; }));
  Live live(poort, token);
  ASSERT_EQ(server.open_verbindingen(), 4u);
  EXPECT_NO_THROW(post(poort, "/v1/verzoek", {{"naam", "Desktop"}, {"platform", "windows"}}));
  EXPECT_TRUE(gesloten(stil[1]));
  EXPECT_FALSE(gesloten(stil[2]));
  live.stuur("ping");
  EXPECT_EQ(live.lees(), "pong");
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
  // moment it connects, has to beat the wait for a header (the service's own 5 s).
  const auto dienst = ruime_dienst();
  const std::string token = nieuwe_groep(Server(dienst, {.logboek = false}).poort())["token"];
  Server server(dienst, {.leestijd = kNooitInEenTest, .logboek = false, .stiltijd = std::chrono::seconds(5)});
  Live live(server.poort(), token);
  asio::io_context io;
  tcp::socket niets = verbind(io, server.poort());
  tcp::socket half = verbind(io, server.poort());
  asio::write(half, asio::buffer(std::string_view("POST /v1/sync HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
  // Both go after the wait for a header, long before the read time; the live socket, open longer
  // than either, stays.
  EXPECT_TRUE(wordt_gesloten(niets));
  EXPECT_TRUE(wordt_gesloten(half));
  EXPECT_TRUE(wacht_op([&] { return server.open_verbindingen() == 1; }));
  live.stuur("ping");
  EXPECT_EQ(live.lees(), "pong");
}

TEST(Server, VeleApparatenAchterEenAdresSyncenEnBlijvenLive) {
  // Every device of an office holds a live socket, all from one address, more than the cap of
  // one source for connections that carry no device.
  Server server(ruime_dienst(), {.logboek = false, .maxPerBron = 8});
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

TEST(Server, WegwerpgroepenVullenDeTabelNiet) {
  // Eight places: six for live sockets, two always left for requests.
  Server server(ruime_dienst(), {.logboek = false, .maxVerbindingen = 8});
  const std::uint16_t poort = server.poort();
  const std::string token = nieuwe_groep(poort)["token"];
  std::vector<std::unique_ptr<Live>> vreemd;
  int geweigerd = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string wegwerp = nieuwe_groep(poort, "127.0.0.2")["token"];
    try {
      vreemd.push_back(std::make_unique<Live>(poort, wegwerp, "127.0.0.2"));
    } catch (const beast::system_error&) {
      ++geweigerd;
    }
  }
  EXPECT_EQ(vreemd.size(), 6u);
  EXPECT_EQ(geweigerd, 2);
  // A device from a source with fewer takes the newest place of the source with the most.
  Live eigen(poort, token);
  EXPECT_EQ(vreemd.back()->lees(), "sluit 1013");
  EXPECT_NO_THROW(post(poort, "/v1/sync", kSync, token));
  EXPECT_NO_THROW(post(poort, "/v1/verzoek", {{"naam", "Nieuw"}, {"platform", "windows"}}, "", "127.0.0.3"));
  eigen.stuur("ping");
  EXPECT_EQ(eigen.lees(), "pong");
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

TEST(Server, EenIPv6NetwerkIsEenBron) {
  // Loopback has a single IPv6 address, so the test stands networks in for loopback addresses:
  // 127.0.0.N is 2001:db8:0:1::N and 127.0.1.N is 2001:db8:0:2::N.
  ServerInstellingen inst{.storingen = true,
                          .logboek = false,
                          .maxPerBron = 2,
                          .stiltijd = kNooitInEenTest,
                          .bronGeduld = std::chrono::milliseconds(0)};
  inst.bronAdres = [](const std::string& adres) {
    const auto punt = adres.rfind('.');
    return fmt::format("2001:db8:0:{}::{}", adres.starts_with("127.0.1.") ? 2 : 1, adres.substr(punt + 1));
  };
  Server server(ruime_dienst(), inst);
  asio::io_context io;
  tcp::socket a = verbind(io, server.poort(), "127.0.0.2");
  tcp::socket b = verbind(io, server.poort(), "127.0.0.3");
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 2; }));
  // A third address of the same network is the same source at its cap: the oldest goes (waited
  // for, since the service takes the new connection in its own time).
  tcp::socket c = verbind(io, server.poort(), "127.0.0.4");
  EXPECT_TRUE(wordt_gesloten(a));
  EXPECT_FALSE(gesloten(b));
  EXPECT_FALSE(gesloten(c));
  tcp::socket d = verbind(io, server.poort(), "127.0.1.2");
  EXPECT_FALSE(gesloten(d)) << "another network";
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

tcp::socket begin_verzoek(asio::io_context& io, std::uint16_t poort, const std::string& bron, const std::string& pad,
                          const std::string& token, std::size_t lengte, std::string_view begin) {
  tcp::socket s = verbind(io, poort, bron);
  stuur_verzoek(s, pad, token, begin, lengte);
  return s;
}

// An admission from 127.0.0.2 of the join request `code`, once the service has booked it as
// waiting for a device that never picks up.
tcp::socket wachtende_toelating(Server& server, asio::io_context& io, const std::string& token, const std::string& code) {
  const std::string keur = Json{{"code", code}}.dump();
  const std::size_t eerder = server.wachtend_geboekt("127.0.0.2");
  tcp::socket s = begin_verzoek(io, server.poort(), "127.0.0.2", "/v1/verzoek/keur", token, keur.size(), keur);
  EXPECT_TRUE(wacht_op([&] { return server.wachtend_geboekt("127.0.0.2") > eerder; }));
  return s;
}

// A connection from `bron` as a slow link that never reads makes it: a 4 KB receive buffer and
// small segments, so an answer of some size stays being written.
tcp::socket verbind_als_trage_lezer(asio::io_context& io, std::uint16_t poort, const std::string& bron) {
  tcp::socket s(io);
  s.open(tcp::v4());
  s.set_option(asio::socket_base::receive_buffer_size(4096));
  const int segment = 536;
  ::setsockopt(s.native_handle(), IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
  s.bind({asio::ip::make_address(bron), 0});
  s.connect({asio::ip::make_address("127.0.0.1"), poort});
  return s;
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

TEST(Server, EenTokenKooptGeenPlekDieApparatenNodigHebben) {
  // Eight places. A stranger from 127.0.0.2 made a group of its own and holds seven of them, in
  // one of four ways; a device on a slow link (127.0.0.3) is halfway through sending its sync.
  // Another device's sync (127.0.0.1) gets in, the stranger's refill takes the stranger's own
  // place, and the slow device is served when the rest of its body arrives.
  std::vector<std::string> codes;  // join requests, made before the table fills
  std::string tweede;  // a device that joined the stranger's group
  struct Geval {
    const char* naam;
    std::function<tcp::socket(Server&, asio::io_context&, const std::string& token, int i)> houd;
  };
  const std::vector<Geval> gevallen = {
      {"syncs whose body never comes",
       [&](Server& server, asio::io_context& io, const std::string& token, int) {
         return begin_verzoek(io, server.poort(), "127.0.0.2", "/v1/sync", token, 100'000, "{");
       }},
      {"complete requests of one token, held in their answer",
       [&](Server& server, asio::io_context& io, const std::string& token, int i) {
         const std::string naam = R"({"naam":"x"})";
         tcp::socket s = begin_verzoek(io, server.poort(), "127.0.0.2", "/v1/apparaat/naam", token, naam.size(), naam);
         EXPECT_TRUE(wacht_op([&] { return server.ontvangen("/v1/apparaat/naam") == static_cast<std::size_t>(i + 1); }));
         return s;
       }},
      {"full syncs of the group's devices, whose answers are never read",
       [&](Server& server, asio::io_context& io, const std::string& token, int i) {
         // Two devices, four requests each: all within what a device needs at once.
         if (i == 0) {
           post(server.poort(), "/v1/sync", grote_sync(), token, "127.0.0.2");
           tweede = sluit_aan(server.poort(), token, "127.0.0.2")["token"];
         }
         tcp::socket s = verbind_als_trage_lezer(io, server.poort(), "127.0.0.2");
         stuur_verzoek(s, "/v1/sync", i < 4 ? token : tweede, kSync.dump());
         // Its answer is being written.
         EXPECT_TRUE(wacht_op([&] {
           beast::error_code fout;
           return s.available(fout) > 0;
         }));
         return s;
       }},
      {"admissions waiting for a device that never picks up",
       [&](Server& server, asio::io_context& io, const std::string& token, int i) {
         return wachtende_toelating(server, io, token, codes.at(i));
       }},
  };
  for (const Geval& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    Server server(ruime_dienst(), {.leestijd = kNooitInEenTest,
                                   .storingen = true,
                                   .logboek = false,
                                   .maxVerbindingen = 8,
                                   .stiltijd = kNooitInEenTest,
                                   .bronGeduld = kNooitInEenTest,
                                   .keurWacht = kNooitInEenTest});
    const std::uint16_t poort = server.poort();
    server.zet_storing("/v1/apparaat/naam", {.aantal = 100, .vertraging = kNooitInEenTest});
    const std::string apparaat = nieuwe_groep(poort)["token"];
    const std::string traag_token = nieuwe_groep(poort, "127.0.0.3")["token"];
    const std::string vreemd = nieuwe_groep(poort, "127.0.0.2")["token"];
    codes.clear();
    for (int i = 0; i < 8; ++i) {
      codes.push_back(
          post(poort, "/v1/verzoek", {{"naam", fmt::format("Vreemd {}", i)}, {"platform", "x"}}, "", "127.0.0.5")["code"]);
    }
    ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 0; }));
    asio::io_context io;
    // 64 KB, of which the first half is sent now.
    std::string lichaam = kSync.dump();
    lichaam.resize(64 * 1024, ' ');
    tcp::socket traag =
        begin_verzoek(io, poort, "127.0.0.3", "/v1/sync", traag_token, lichaam.size(), lichaam.substr(0, 32 * 1024));
    std::vector<tcp::socket> vol;
    for (int i = 0; i < 7; ++i) vol.push_back(geval.houd(server, io, vreemd, i));
    ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 8; }));

    EXPECT_NO_THROW(post(poort, "/v1/sync", kSync, apparaat));
    if (std::string_view(geval.naam).starts_with("admissions")) {
      // The admission that made room is answered at once: its device was admitted.
      tcp::socket* beantwoord = nullptr;
      EXPECT_TRUE(wacht_op([&] {
        for (auto& s : vol) {
          beast::error_code fout;
          if (s.available(fout) > 0) beantwoord = &s;
        }
        return beantwoord != nullptr;
      }));
      if (beantwoord != nullptr) {
        const auto a = lees_antwoord(*beantwoord);
        EXPECT_EQ(a.result_int(), 200u);
        EXPECT_TRUE(Json::parse(a.body())["apparaat"]["naam"].get<std::string>().starts_with("Vreemd ")) << a.body();
      }
    }
    // One of the stranger's places went; the device's connection goes once it has its answer.
    ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 7; }));
    vol.push_back(geval.houd(server, io, vreemd, 7));
    ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 8; }));
    EXPECT_NO_THROW(post(poort, "/v1/sync", kSync, apparaat)) << "again, with the table full once more";

    asio::write(traag, asio::buffer(std::string_view(lichaam).substr(32 * 1024)));
    EXPECT_EQ(lees_antwoord(traag).result_int(), 200u) << "the device on a slow link";
  }
}

TEST(Server, EenBronHoudtNaZijnGeduldNietMeerDanZijnGrens) {
  // Idle connections over the cap of their source go once they had their time (a millisecond
  // here), the slowest first; the source's newest stay, and so does another source's.
  Server server(ruime_dienst(), {.logboek = false,
                                 .maxPerBron = 2,
                                 .stiltijd = kNooitInEenTest,
                                 .bronGeduld = std::chrono::milliseconds(1)});
  asio::io_context io;
  tcp::socket ander = verbind(io, server.poort(), "127.0.0.3");
  std::vector<tcp::socket> stil;
  for (int i = 0; i < 5; ++i) stil.push_back(verbind(io, server.poort(), "127.0.0.2"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(wordt_gesloten(stil[i])) << i;
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 3; }));
  EXPECT_FALSE(gesloten(stil[3]));
  EXPECT_FALSE(gesloten(stil[4]));
  EXPECT_FALSE(gesloten(ander));
}

TEST(Server, EenTrageUploadWijktNietVoorDeWachtendeVerbindingenVanZijnAdres) {
  // A device on a slow link (127.0.0.2) is halfway through sending its sync; then connections of
  // its own address that wait, more than its source's cap, in one of two ways, each opened once
  // the service booked the one before as waiting (a client may well open the next sooner, but
  // then the service's order of waiting is not the order the test sees). They go once they had
  // their time (a millisecond here); the upload is served when the rest of its body arrives.
  struct Geval {
    const char* naam;
    std::function<tcp::socket(Server&, asio::io_context&, const std::string& token)> wacht;
  };
  const std::vector<Geval> gevallen = {
      {"kept-alive connections that wait for a next request",
       [](Server& server, asio::io_context& io, const std::string& token) {
         const std::size_t eerder = server.wachtend_geboekt("127.0.0.2");
         tcp::socket s = verbind(io, server.poort(), "127.0.0.2");
         stuur_verzoek(s, "/v1/sync", token, kSync.dump());
         EXPECT_EQ(lees_antwoord(s).result_int(), 200u);
         EXPECT_TRUE(wacht_op([&] { return server.wachtend_geboekt("127.0.0.2") > eerder; }));
         return s;
       }},
      {"admissions that wait for a device that never picks up",
       [](Server& server, asio::io_context& io, const std::string& token) {
         const Json verzoek = post(server.poort(), "/v1/verzoek", {{"naam", "Nieuw"}, {"platform", "x"}}, "", "127.0.0.5");
         return wachtende_toelating(server, io, token, verzoek["code"]);
       }},
  };
  for (const Geval& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    Server server(ruime_dienst(), {.leestijd = kNooitInEenTest,
                                   .storingen = true,
                                   .logboek = false,
                                   .maxPerBron = 2,
                                   .stiltijd = kNooitInEenTest,
                                   .bronGeduld = std::chrono::milliseconds(1),
                                   .keurWacht = kNooitInEenTest});
    const std::uint16_t poort = server.poort();
    const std::string token = nieuwe_groep(poort, "127.0.0.2")["token"];
    ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 0; }));
    asio::io_context io;
    std::string lichaam = kSync.dump();
    lichaam.resize(64 * 1024, ' ');
    tcp::socket traag = begin_verzoek(io, poort, "127.0.0.2", "/v1/sync", token, lichaam.size(), lichaam.substr(0, 32 * 1024));
    std::vector<tcp::socket> wachtend;
    for (int i = 0; i < 4; ++i) wachtend.push_back(geval.wacht(server, io, token));
    // The source keeps its cap: the upload and the newest that waits.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(wordt_gesloten(wachtend[i])) << i;
    ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 2; }));
    asio::write(traag, asio::buffer(std::string_view(lichaam).substr(32 * 1024)));
    EXPECT_EQ(lees_antwoord(traag).result_int(), 200u) << "the device on a slow link";
  }
}

// Stands IPv6 /64s, all within one /52, in for loopback addresses: 127.0.X.N is 2001:db8:0:XXNN::1.
std::string als_ipv6(const std::string& adres) {
  const auto a = asio::ip::make_address_v4(adres).to_bytes();
  return fmt::format("2001:db8:0:{:x}::1", a[2] * 256 + a[3]);
}

TEST(Server, EenApparaatTussenBronnenMetElkEenVerbindingHoudtZijnSync) {
  // A table of 80. A device (127.0.0.1) is sending its next sync, on its kept-alive connection,
  // which carries its group, or on a fresh one; 78 other addresses hold one idle connection each,
  // older than the device's request; then three more addresses come. Every source and the group
  // hold one place: the oldest idle ones give way, never the device's sync, as IPv4 addresses and
  // as IPv6 /64s of one /52.
  for (const bool ipv6 : {false, true}) {
    for (const bool bewaard : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {} connection", ipv6 ? "IPv6" : "IPv4", bewaard ? "kept-alive" : "fresh"));
      ServerInstellingen inst{.storingen = true, .logboek = false, .maxVerbindingen = 80, .stiltijd = kNooitInEenTest};
      if (ipv6) inst.bronAdres = als_ipv6;
      Server server(ruime_dienst(), inst);
      const std::uint16_t poort = server.poort();
      const std::string token = nieuwe_groep(poort)["token"];
      ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 0; }));
      asio::io_context io;
      std::optional<tcp::socket> apparaat;
      if (bewaard) {
        const std::string bron = ipv6 ? als_ipv6("127.0.0.1") : "127.0.0.1";
        const std::size_t eerder = server.wachtend_geboekt(bron);
        apparaat.emplace(verbind(io, poort));
        stuur_verzoek(*apparaat, "/v1/sync", token, kSync.dump());
        ASSERT_EQ(lees_antwoord(*apparaat).result_int(), 200u);
        ASSERT_TRUE(wacht_op([&] { return server.wachtend_geboekt(bron) > eerder; }));
      }
      std::vector<tcp::socket> stil;
      for (int i = 2; i < 80; ++i) stil.push_back(verbind(io, poort, fmt::format("127.0.0.{}", i)));
      if (!bewaard) apparaat.emplace(verbind(io, poort));
      ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 79; }));
      std::string lichaam = kSync.dump();
      lichaam.resize(100, ' ');
      stuur_verzoek(*apparaat, "/v1/sync", token, lichaam.substr(0, 10), lichaam.size());
      ASSERT_TRUE(wacht_op([&] { return server.plaatsen_in(Stand::Komt) == 1; }));
      for (int i = 2; i < 5; ++i) stil.push_back(verbind(io, poort, fmt::format("127.0.1.{}", i)));
      EXPECT_TRUE(wordt_gesloten(stil[0]));
      EXPECT_TRUE(wordt_gesloten(stil[1]));
      asio::write(*apparaat, asio::buffer(std::string_view(lichaam).substr(10)));
      EXPECT_EQ(lees_antwoord(*apparaat).result_int(), 200u);
      EXPECT_FALSE(gesloten(stil[2]));
    }
  }
}

TEST(Server, EenTrageLezerTussenBronnenMetElkEenVerbindingKrijgtZijnHeleAntwoord) {
  // A table of 80. A device on a slow link (4 KB receive buffer) asks its group's full sync of
  // some 180 KB and reads it piece by piece; between every two pieces another address opens one
  // idle connection, so that each takes the place of an older one (a hundred addresses in turn).
  // The answer being read is being served: it arrives whole.
  Server server(ruime_dienst(), {.storingen = true,
                                 .logboek = false,
                                 .maxVerbindingen = 80,
                                 .stiltijd = kNooitInEenTest,
                                 .leesGeduld = kNooitInEenTest});
  const std::uint16_t poort = server.poort();
  const std::string token = nieuwe_groep(poort)["token"];
  post(poort, "/v1/sync", grote_sync(), token);
  const std::size_t gebouwd = server.gebouwd("/v1/sync");
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 0; }));
  asio::io_context io;
  tcp::socket lezer = verbind_als_trage_lezer(io, poort, "127.0.0.1");
  Waakhond waakhond(lezer.native_handle());
  stuur_verzoek(lezer, "/v1/sync", token, kSync.dump());
  ASSERT_TRUE(wacht_op([&] { return server.gebouwd("/v1/sync") == gebouwd + 1; }));
  std::vector<tcp::socket> stil;
  int volgende = 0;
  auto nog_een = [&] {
    stil.push_back(verbind(io, poort, fmt::format("127.0.0.{}", 2 + volgende++ % 100)));
  };
  for (int i = 0; i < 79; ++i) nog_een();
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 80; }));
  http::response_parser<http::string_body> antwoord;
  antwoord.body_limit(1 << 20);
  beast::flat_buffer buffer;
  beast::error_code fout;
  int stukken = 0;
  while (!fout && !antwoord.is_done()) {
    http::read_some(lezer, buffer, antwoord, fout);
    nog_een();
    ++stukken;
  }
  ASSERT_FALSE(fout) << fout.message() << " after " << stukken << " pieces";
  EXPECT_GT(stukken, 10) << "read piece by piece";
  EXPECT_EQ(antwoord.get().result_int(), 200u);
  EXPECT_EQ(Json::parse(antwoord.get().body())["registers"]["config"]["w"], std::string(60'000, 'x'));
}

TEST(Server, EenAntwoordDatNietGelezenWordtGeeftAlsEersteZijnPlek) {
  // A table of 8: seven addresses hold one idle connection each; then a device asks its group's
  // full sync of some 180 KB on a link that never reads. Once its answer lay unread (a
  // millisecond here), it gives way before the older idle ones.
  Server server(ruime_dienst(), {.leestijd = kNooitInEenTest,
                                 .storingen = true,
                                 .logboek = false,
                                 .maxVerbindingen = 8,
                                 .stiltijd = kNooitInEenTest,
                                 .leesGeduld = std::chrono::milliseconds(1)});
  const std::uint16_t poort = server.poort();
  const std::string token = nieuwe_groep(poort)["token"];
  post(poort, "/v1/sync", grote_sync(), token);
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 0; }));
  asio::io_context io;
  std::vector<tcp::socket> stil;
  for (int i = 2; i < 9; ++i) stil.push_back(verbind(io, poort, fmt::format("127.0.0.{}", i)));
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 7; }));
  tcp::socket lezer = verbind_als_trage_lezer(io, poort, "127.0.0.1");
  stuur_verzoek(lezer, "/v1/sync", token, kSync.dump());
  ASSERT_TRUE(wacht_op([&] { return server.plaatsen_in(Stand::Ongelezen) == 1; }));
  tcp::socket nieuw = verbind(io, poort, "127.0.0.9");
  // Told by the service's books: the client's side of a socket closed with an unread answer in it
  // may take the kernel's time to see the end.
  EXPECT_TRUE(wacht_op([&] { return server.plaatsen_in(Stand::Ongelezen) == 0 && server.open_verbindingen() == 8; }));
  for (auto& s : stil) EXPECT_FALSE(gesloten(s));
  EXPECT_FALSE(gesloten(nieuw));
}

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
  // Eighty devices behind one address connect at the same instant, more than the cap of one
  // source for connections that carry no device, and only then send their requests: syncs,
  // live sockets, admissions. Every one is answered.
  constexpr int kAantal = 80;
  Server server(ruime_dienst(), {.logboek = false,
                                 .stiltijd = kNooitInEenTest,
                                 .bronGeduld = kNooitInEenTest,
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

TEST(Server, ZonderCertificaatAlleenOpLoopback) {
  EXPECT_THROW(Server(std::make_shared<Dienst>(maak_geheugen_opslag()), {.adres = "0.0.0.0"}), std::runtime_error);
}

}  // namespace
}  // namespace torvel::dienst
