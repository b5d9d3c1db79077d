#include "dienst/server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/connect.hpp>
#include <condition_variable>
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

tcp::socket verbind(asio::io_context& io, std::uint16_t poort) {
  tcp::socket s(io);
  s.connect({asio::ip::make_address("127.0.0.1"), poort});
  return s;
}

// Shuts a blocking client's socket down when the test has not let go of it within 30 seconds, so a
// missing answer fails the test instead of hanging it.
class Waakhond {
 public:
  explicit Waakhond(int fd)
      : draad_([fd](std::stop_token stop) {
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock slot(m);
          cv.wait_for(slot, stop, std::chrono::seconds(30), [] { return false; });
          if (!stop.stop_requested()) ::shutdown(fd, SHUT_RDWR);
        }) {}

 private:
  std::jthread draad_;
};

http::response<http::string_body> vraag(std::uint16_t poort, http::request<http::string_body> v) {
  asio::io_context io;
  tcp::socket s = verbind(io, poort);
  Waakhond waakhond(s.native_handle());
  v.set(http::field::host, "127.0.0.1");
  v.prepare_payload();
  http::write(s, v);
  beast::flat_buffer b;
  http::response<http::string_body> a;
  http::read(s, b, a);
  return a;
}

Json post(std::uint16_t poort, const std::string& pad, const Json& lichaam, const std::string& token = "") {
  http::request<http::string_body> v{http::verb::post, pad, 11};
  if (!token.empty()) v.set(http::field::authorization, "Bearer " + token);
  v.body() = lichaam.dump();
  auto a = vraag(poort, std::move(v));
  if (a.result_int() != 200) throw std::runtime_error("status " + std::to_string(a.result_int()));
  return Json::parse(a.body());
}

// Waits until `klaar` holds, for at most ten seconds; whether it does.
template <typename F>
bool wacht_op(F klaar) {
  const auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!klaar()) {
    if (std::chrono::steady_clock::now() > einde) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class Live {
 public:
  Live(std::uint16_t poort, const std::string& token)
      : ws_(verbind(io_, poort)), waakhond_(ws_.next_layer().native_handle()) {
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

class ServerTest : public ::testing::Test {
 protected:
  ServerTest()
      : server_(std::make_shared<Dienst>(maak_geheugen_opslag()),
                ServerInstellingen{.maxLichaam = 4096, .storingen = true, .logboek = false}) {
    laptop_ = post(poort(), "/v1/vuur", {{"naam", "Laptop"}, {"platform", "windows"}});
    const Json v = post(poort(), "/v1/verzoek", {{"naam", "Desktop"}, {"platform", "windows"}});
    // The admission answers once the desktop has picked up its token.
    std::thread keur([&] { post(poort(), "/v1/verzoek/keur", {{"code", v["code"]}}, laptop_["token"]); });
    wacht_op([&] {
      desktop_ = post(poort(), "/v1/verzoek/haal", {{"code", v["code"]}, {"geheim", v["geheim"]}});
      return desktop_.value("status", "") != "wacht";
    });
    keur.join();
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

TEST(Server, VerbindingenZijnBegrensdInAllesEnPerBron) {
  Server server(std::make_shared<Dienst>(maak_geheugen_opslag()),
                {.logboek = false, .maxVerbindingen = 3, .maxPerBron = 2});
  asio::io_context io;
  // Idle connections that send nothing hold their place until the read deadline.
  auto van = [&](const char* bron) {
    tcp::socket s(io);
    s.open(tcp::v4());
    s.bind({asio::ip::make_address(bron), 0});
    s.connect({asio::ip::make_address("127.0.0.1"), server.poort()});
    return s;
  };
  // Whether the service closes the connection at once (it reads nothing from a connection over a
  // cap), told by a request that does or does not get an answer.
  auto gesloten = [&](tcp::socket& s) {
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
  };
  tcp::socket a1 = van("127.0.0.1");
  tcp::socket a2 = van("127.0.0.1");
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 2; }));
  tcp::socket a3 = van("127.0.0.1");
  EXPECT_TRUE(gesloten(a3)) << "a third from one source";
  tcp::socket b1 = van("127.0.0.2");
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 3; }));
  tcp::socket c1 = van("127.0.0.3");
  EXPECT_TRUE(gesloten(c1)) << "a fourth in all";
  EXPECT_FALSE(gesloten(b1));
  // A place that frees up is taken again.
  a1.close();
  ASSERT_TRUE(wacht_op([&] { return server.open_verbindingen() == 2; }));
  tcp::socket c2 = van("127.0.0.3");
  EXPECT_FALSE(gesloten(c2));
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
