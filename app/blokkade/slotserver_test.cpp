/*
 * Tests the lock-page server end to end over real loopback sockets. Each test starts a server on a
 * free port against a fixture App whose state has a burning flame and a streak of 3. It then
 * writes raw HTTP bytes through Klant and checks status codes, header order and JSON bodies. The
 * fixture's voor_actie and in_rij hooks share one mutex and condition variable, so a test can pin
 * every worker and fill the queue to reach the 503 path. Teardown releases held workers before it
 * drops the server, and 20 s socket timeouts turn a hang into a failure.
 */
#include "app/blokkade/slotserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/blokkade/slotadres.h"
#include "app/opdracht.h"
#include "app/opdracht_testhulp.h"
#include "app/opstelling.h"
#include "kern/json.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The token each request carries. The tests below change one character to upper case, cut one off,
// or leave it empty, and each of these is refused, so the match is exact.
constexpr std::string_view kGeheim = "0123456789abcdef0123456789abcdef";
// The round length laat_branden is given; SlotStandMetTokenEnHandtekening expects rondeEinde to be
// nu plus this value.
constexpr Tijd kServerRonde = 25 * 60'000;

// A socket to the server; closed when it goes.
class Klant {
 public:
  // Connects at construction, so a test can hold many connections open without sending anything. A
  // failed connect is recorded in verbonden_ rather than asserted, and only the flood test checks
  // it.
  explicit Klant(std::uint16_t poort) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(poort);
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Generous: a test that hangs must fail, not wait for ever.
    timeval wacht{20, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wacht, sizeof wacht);
    verbonden_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0;
  }
  ~Klant() { ::close(fd_); }
  Klant(const Klant&) = delete;
  Klant& operator=(const Klant&) = delete;

  bool verbonden() const { return verbonden_; }
  // Loops because send may accept fewer bytes than it was given. MSG_NOSIGNAL keeps a connection
  // the server already closed from raising SIGPIPE in the test process. A failed send just stops,
  // and the read that follows shows what the server did.
  void stuur(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Everything until the server closes (or the 20 s safety runs out).
  std::string lees_alles() {
    // The server closes after its one answer, so reading until recv returns 0 yields exactly one
    // response. An error or the receive timeout also ends the loop, with whatever had arrived.
    std::string uit;
    char stuk[4096];
    for (;;) {
      const ssize_t n = ::recv(fd_, stuk, sizeof stuk, 0);
      if (n <= 0) return uit;
      uit.append(stuk, static_cast<std::size_t>(n));
    }
  }
  // Waits for the server to close the connection without an answer: false when it answered, or
  // when the 20 s safety ran out first.
  bool gesloten_zonder_antwoord() {
    char c;
    const ssize_t n = ::recv(fd_, &c, 1, 0);
    // 0 is an orderly close and ECONNRESET a close with data left unread. Any byte of answer, or
    // EAGAIN from the receive timeout, gives false.
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }
  // Whether the server still holds the connection open without having answered.
  bool nog_open() {
    char c;
    // Peeks without blocking and without taking a byte. Only EAGAIN, meaning nothing has arrived
    // and no close either, counts as open; a close gives 0 and an answer gives a byte, and both
    // return false.
    const ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }

 private:
  int fd_ = -1;
  bool verbonden_ = false;
};

unsigned status_van(std::string_view antwoord) {
  // Reads the three digits after "HTTP/1.1 ", so "HTTP/1.1 403 ..." gives 403. An empty reply from
  // a connection closed unanswered gives 0, which the tests read as "nothing was answered".
  if (!antwoord.starts_with("HTTP/1.1 ") || antwoord.size() < 12) return 0;
  return static_cast<unsigned>(std::stoi(std::string(antwoord.substr(9, 3))));
}

std::string hoofdletters(std::string s) {
  // Casts to unsigned char first, because toupper is undefined for negative char values. Used to
  // build a signature that differs from the right one only in case.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lichaam_van(std::string_view antwoord) {
  // Everything after the first blank line, or empty when the head never ended.
  const std::size_t einde = antwoord.find("\r\n\r\n");
  return einde == std::string_view::npos ? std::string() : std::string(antwoord.substr(einde + 4));
}

class SlotServerTest : public ::testing::Test {
 protected:
  // Runs before any server starts, so every test begins with a burning flame; tests that need
  // another state write over it with o.schrijf.
  SlotServerTest() {
    o.schrijf([](Toestand& t, Tijd nu) {
      proef::laat_branden(t, nu, kServerRonde);
      t.kern.staat.streak = 3;
    });
  }
  ~SlotServerTest() override {
    // Workers are let go first, so none is still waiting in voor_actie when the server is reset.
    laat_los();
    server.reset();
  }

  void start(SlotServer::Opties opties = {}, std::string geheim = std::string(kGeheim)) {
    // Forces port 0, which Opties names as any free port, so no test depends on kSlotPoort being
    // available.
    opties.poort = 0;
    server = SlotServer::start(o.app, std::move(geheim), std::move(opties));
    ASSERT_TRUE(server);
    poort = server->poort();
  }

  // The Host value the server accepts; AlleenDeEigenHostExact shows that the port must match too.
  std::string host() const { return tekst("127.0.0.1:{}", poort); }

  // One fresh connection per request, since the server answers once and closes.
  std::string vraag(std::string_view verzoek) {
    Klant k(poort);
    k.stuur(verzoek);
    return k.lees_alles();
  }
  std::string get(std::string_view doel) { return vraag(tekst("GET {} HTTP/1.1\r\nHost: {}\r\n\r\n", doel, host())); }
  std::string post(std::string_view lichaam) {
    return vraag(tekst("POST /api/actie HTTP/1.1\r\nHost: {}\r\nContent-Type: application/json\r\nContent-Length: "
                       "{}\r\n\r\n{}",
                       host(), lichaam.size(), lichaam));
  }
  std::string api_slot(std::string_view soort, std::string_view naam, std::string_view terug,
                       std::string_view h, std::string_view t = kGeheim) {
    // naam and terug are percent-encoded because a return address holds "?", "=" and "&", which
    // would otherwise split the query. t, soort and h go raw.
    return get(tekst("/api/slot?t={}&soort={}&naam={}&terug={}&h={}", t, soort, procent_codeer(naam),
                     procent_codeer(terug), h));
  }

  // Holding the workers: each action waits in its worker until laat_los.
  void houd_vast(SlotServer::Opties& opties) {
    // Each worker counts itself in bezig_ and wakes wacht_tot, then blocks until los_ is set.
    opties.voor_actie = [this] {
      std::unique_lock slot(mutex_);
      ++bezig_;
      cv_.notify_all();
      cv_.wait(slot, [this] { return los_; });
    };
    // Records the queue length the accept thread reports after each queued action.
    opties.in_rij = [this](std::size_t wachtend) {
      std::lock_guard slot(mutex_);
      wachtend_ = wachtend;
      cv_.notify_all();
    };
  }
  // Waits (at most 20 s) until `bezig` workers hold an action and `wachtend` actions are queued.
  bool wacht_tot(std::size_t bezig, std::size_t wachtend) {
    std::unique_lock slot(mutex_);
    // The predicate's value is returned, so false means the counts were not reached within 20 s.
    // bezig_ only grows, while wachtend_ is the latest report.
    return cv_.wait_for(slot, std::chrono::seconds(20),
                        [&] { return bezig_ >= bezig && wachtend_ >= wachtend; });
  }
  void laat_los() {
    std::lock_guard slot(mutex_);
    // los_ stays set, so every action after this passes voor_actie at once.
    los_ = true;
    cv_.notify_all();
  }

  proef::Opstelling o;
  std::shared_ptr<SlotServer> server;
  std::uint16_t poort = 0;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::size_t bezig_ = 0;     // guarded by mutex_
  std::size_t wachtend_ = 0;  // guarded by mutex_
  bool los_ = false;          // guarded by mutex_
};

TEST_F(SlotServerTest, AlleenDeEigenHostExact) {
  start();
  struct Geval {
    std::string kop;
    unsigned status;
  };
  const Geval gevallen[] = {
      {tekst("Host: 127.0.0.1:{}\r\n", poort), 200},
      {tekst("Host: localhost:{}\r\n", poort), 200},
      {tekst("hOsT:   localhost:{}  \r\n", poort), 200},  // the name in any case, the value trimmed
      {tekst("Host: 127.0.0.1:{}\r\n", poort + 1), 403},
      {tekst("Host: LOCALHOST:{}\r\n", poort), 403},
      {"Host: 127.0.0.1\r\n", 403},
      {tekst("Host: evil.example:{}\r\n", poort), 403},
      {"", 403},
      {tekst("Host: evil.example\r\nHost: 127.0.0.1:{}\r\n", poort), 403},  // the first one counts
  };
  for (const Geval& g : gevallen) {
    // An empty kop leaves no Host line; the blank line after the request line then ends the head.
    EXPECT_EQ(status_van(vraag(tekst("GET /slot HTTP/1.1\r\n{}\r\n", g.kop))), g.status) << g.kop;
  }
}

// Method and path are matched byte for byte and the query is ignored. Pages and font answer only
// GET, the action only POST, and anything else is 404.
TEST_F(SlotServerTest, RoutesVergelijkenMethodeEnPadExact) {
  start();
  struct Geval {
    std::string verzoek;
    unsigned status;
  };
  const Geval gevallen[] = {
      {"GET /slot", 200},        {"GET /slot?soort=slot&naam=x", 200},
      {"GET /rust", 200},        {"GET /nunito.woff2", 200},
      {"GET /SLOT", 404},        {"HEAD /slot", 404},
      {"get /slot", 404},        {"GET /slot/", 404},
      {"GET /api/actie", 404},   {"POST /slot", 404},
      {"GET /", 404},            {"OPTIONS /api/slot", 404},
  };
  for (const Geval& g : gevallen) {
    EXPECT_EQ(status_van(vraag(tekst("{} HTTP/1.1\r\nHost: {}\r\n\r\n", g.verzoek, host()))), g.status)
        << g.verzoek;
  }
}

TEST_F(SlotServerTest, VasteKopregelsEnDePaginaMetHetGeheim) {
  start();
  const std::string pagina = get("/slot?soort=slot");
  EXPECT_THAT(pagina, StartsWith("HTTP/1.1 200 OK\r\n"));
  const std::size_t type = pagina.find("Content-Type: text/html; charset=utf-8\r\n");
  const std::size_t cache = pagina.find("Cache-Control: no-store\r\n");
  const std::size_t sniff = pagina.find("X-Content-Type-Options: nosniff\r\n");
  const std::size_t frame = pagina.find("X-Frame-Options: DENY\r\n");
  const std::size_t referrer = pagina.find("Referrer-Policy: no-referrer\r\n");
  const std::size_t beleid = pagina.find(
      "Content-Security-Policy: default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
      "font-src 'self'; connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; "
      "frame-ancestors 'none'\r\n");
  ASSERT_NE(beleid, std::string::npos);
  // The chain proves all six were found and in this order: a missing one is npos, the largest
  // value, so the comparison after it fails. The last one, beleid, is asserted to be found.
  EXPECT_TRUE(type < cache && cache < sniff && sniff < frame && frame < referrer && referrer < beleid);
  EXPECT_THAT(pagina, HasSubstr("Connection: close\r\n"));
  EXPECT_THAT(pagina, HasSubstr(tekst("const GEHEIM = \"{}\";", kGeheim)));
  EXPECT_THAT(pagina, Not(HasSubstr("__GEHEIM__")));
  // /rust serves the very same bytes as /slot.
  EXPECT_EQ(get("/rust"), pagina);

  const std::string font = get("/nunito.woff2");
  EXPECT_THAT(font, HasSubstr("Content-Type: font/woff2\r\nCache-Control: max-age=31536000, immutable\r\n"));
  // A WOFF2 file begins with the signature "wOF2".
  EXPECT_EQ(lichaam_van(font).substr(0, 4), "wOF2");

  const std::string niets = get("/niets");
  EXPECT_THAT(niets, HasSubstr("Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store\r\n"));
  EXPECT_EQ(lichaam_van(niets), "404");
}

// With an empty secret the page embeds an empty string. A request whose token is empty and whose
// signature was made with the empty secret is still refused 403, so an empty token never matches.
TEST_F(SlotServerTest, ZonderGeheimIsDePlaatshouderLeegEnDeApiDicht) {
  start({}, "");
  EXPECT_THAT(get("/slot"), HasSubstr("const GEHEIM = \"\";"));
  const std::string antwoord = api_slot("slot", "x", "", slot_handtekening("", "slot", "x", ""), "");
  EXPECT_EQ(status_van(antwoord), 403);
  EXPECT_EQ(lichaam_van(antwoord), R"({"fout":"geen-toegang"})");
  EXPECT_EQ(lichaam_van(post(R"({"t":"","actie":"ontsteek"})")), R"({"fout":"geen-toegang"})");
}

TEST_F(SlotServerTest, SlotStandMetTokenEnHandtekening) {
  start();
  const std::string terug = "https://www.youtube.com/watch?v=1";
  // Signs kind, name and return address with the secret. With the right signature vertrouwd is
  // true and the subtitle names the site.
  const std::string h = slot_handtekening(kGeheim, "slot", "YouTube", terug);

  const std::string goed = api_slot("slot", "YouTube", terug, h);
  EXPECT_EQ(status_van(goed), 200);
  EXPECT_THAT(goed, HasSubstr("Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n"));
  const std::string json = lichaam_van(goed);
  const Json stand = Json::parse(json);
  EXPECT_EQ(stand["vertrouwd"], true);
  EXPECT_EQ(stand["tekst"]["titel"], "De vlam brandt");
  EXPECT_THAT(stand["tekst"]["ondertitel"].get<std::string>(), HasSubstr("YouTube wacht wel"));
  EXPECT_EQ(stand["brandt"], true);
  EXPECT_EQ(stand["nu"], o.nu());
  EXPECT_EQ(stand["rondeEinde"], o.nu() + kServerRonde);
  EXPECT_DOUBLE_EQ(stand["vlamSchaal"].get<double>(), 0.97);
  // Compact, keys in their fixed order.
  EXPECT_THAT(json, StartsWith(R"({"tekst":{"titel":"De vlam brandt","ondertitel":)"));
  const std::size_t a = json.find("\"vertrouwd\""), b = json.find("\"nu\""), c = json.find("\"brandt\""),
                    d = json.find("\"rondeStart\""), e = json.find("\"rondeEinde\""), f = json.find("\"vlamSchaal\"");
  // f != npos together with the strict chain proves that all six keys are present and in order.
  EXPECT_TRUE(a < b && b < c && c < d && d < e && e < f && f != std::string::npos);

  struct Geval {
    std::string wat;
    std::string antwoord;
    bool vertrouwd;
    std::string_view in_tekst;
  };
  // Each of these is still 200 but untrusted, with the generic subtitle: a wrong signature, none,
  // one made for another return address, one in upper case, or one a character too long. The
  // comparison is therefore exact and case-sensitive.
  const Geval gevallen[] = {
      {"verkeerde h", api_slot("slot", "YouTube", terug, "0000000000000000"), false, "Deze website wacht wel"},
      {"geen h", api_slot("slot", "YouTube", terug, ""), false, "Deze website wacht wel"},
      {"h van iets anders", api_slot("slot", "YouTube", "https://elders.nl/", h), false, "Deze website"},
      {"h in hoofdletters", api_slot("slot", "YouTube", terug, hoofdletters(h)), false, "Deze website"},
      {"h te lang", api_slot("slot", "YouTube", terug, h + "0"), false, "Deze website"},
  };
  for (const Geval& g : gevallen) {
    ASSERT_EQ(status_van(g.antwoord), 200) << g.wat;
    const Json j = Json::parse(lichaam_van(g.antwoord));
    EXPECT_EQ(j["vertrouwd"], g.vertrouwd) << g.wat;
    EXPECT_THAT(j["tekst"]["ondertitel"].get<std::string>(), HasSubstr(g.in_tekst)) << g.wat;
  }
  // Untrusted, the kind still picks the safety net's texts.
  o.schrijf([](Toestand& t, Tijd) { t.kern.staat.config.vangnet = true; });
  const Json vangnet = Json::parse(lichaam_van(api_slot("vangnet", "voorbeeld.xxx", "", "")));
  EXPECT_EQ(vangnet["vertrouwd"], false);
  EXPECT_EQ(vangnet["tekst"]["titel"], "Deze website blijft dicht");

  // Without the right token nothing is told.
  for (const std::string_view t : {std::string_view(""), std::string_view("0123456789abcdef0123456789abcdeF"),
                                   kGeheim.substr(1)}) {
    const std::string geweigerd = api_slot("slot", "YouTube", terug, h, t);
    EXPECT_EQ(status_van(geweigerd), 403) << t;
    EXPECT_EQ(lichaam_van(geweigerd), R"({"fout":"geen-toegang"})");
  }
  // No t parameter at all is refused the same way.
  EXPECT_EQ(status_van(get(tekst("/api/slot?soort=slot&naam=YouTube&h={}", h))), 403);
  // The secret and the query never reach the log.
  EXPECT_THAT(o.log(), Not(HasSubstr(std::string(kGeheim))));
  EXPECT_THAT(o.log(), Not(HasSubstr("youtube")));
}

TEST_F(SlotServerTest, PlusIsEenSpatieInDeVraag) {
  start();
  // The page sends its values percent-encoded; a raw "+" is read as a space, as the signer wrote it.
  const std::string h = slot_handtekening(kGeheim, "slot", "Mijn site", "");
  const Json plus =
      Json::parse(lichaam_van(get(tekst("/api/slot?t={}&soort=slot&naam=Mijn+site&terug=&h={}", kGeheim, h))));
  EXPECT_EQ(plus["vertrouwd"], true);
  EXPECT_THAT(plus["tekst"]["ondertitel"].get<std::string>(), HasSubstr("Mijn site wacht wel"));
  const std::string h_plus = slot_handtekening(kGeheim, "slot", "C+", "");
  const Json gecodeerd = Json::parse(lichaam_van(api_slot("slot", "C+", "", h_plus)));
  EXPECT_EQ(gecodeerd["vertrouwd"], true);
  // Invalid UTF-8 in the query becomes U+FFFD, and the answer stays valid JSON.
  const Json kapot = Json::parse(lichaam_van(get(tekst("/api/slot?t={}&soort=slot&naam=caf%E9&h=x", kGeheim))));
  EXPECT_EQ(kapot["vertrouwd"], false);
}

// A leading "+" and surrounding spaces are accepted. Empty, negative, non-digit, exponent and 2^64
// overflow give 411. 4096 is the largest body taken, and 4097 gives 413. A 403 shows the body was
// read in full and then refused for carrying no token.
TEST_F(SlotServerTest, ContentLengthTabel) {
  start();
  struct Geval {
    std::string lengte;  // the header's value; none: no header
    std::size_t bytes;   // the body sent
    unsigned status;
  };
  const Geval gevallen[] = {
      {"+12", 12, 403},  // accepted; the body is no JSON and carries no token
      {"12", 12, 403},
      {" 12 ", 12, 403},
      {"-1", 0, 411},
      {"", 0, 411},
      {"abc", 0, 411},
      {"1e3", 0, 411},
      {"18446744073709551616", 0, 411},  // 2^64
      {"4096", 4096, 403},
      {"4097", 4097, 413},
  };
  for (const Geval& g : gevallen) {
    const std::string antwoord =
        vraag(tekst("POST /api/actie HTTP/1.1\r\nHost: {}\r\nContent-Length: {}\r\n\r\n{}", host(), g.lengte,
                    std::string(g.bytes, 'x')));
    EXPECT_EQ(status_van(antwoord), g.status) << '"' << g.lengte << '"';
  }
  // No Content-Length gives 411, and so does a chunked body instead of one.
  EXPECT_EQ(status_van(vraag(tekst("POST /api/actie HTTP/1.1\r\nHost: {}\r\n\r\n", host()))), 411);
  EXPECT_EQ(status_van(vraag(tekst("POST /api/actie HTTP/1.1\r\nHost: {}\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "2\r\n{{}}\r\n0\r\n\r\n",
                                   host()))),
            411);
}

TEST_F(SlotServerTest, Acties) {
  start();
  const auto met_token = [](std::string_view rest) { return tekst(R"({{"t":"{}",{}}})", kGeheim, rest); };
  // While the flame burns these actions are refused with ok false: unlocking the safety net, an
  // unknown action, an action that is not a string, and lighting again. sleutel is accepted and
  // leaves the lock shut.
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":"ontgrendel","soort":"vangnet")"))), R"({"ok":false,"open":false})");
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":"iets")"))), R"({"ok":false,"open":false})");
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":5)"))), R"({"ok":false,"open":false})");
  // The flame already burns.
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":"ontsteek","soort":"slot")"))), R"({"ok":false,"open":false})");
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":"sleutel")"))), R"({"ok":true,"open":false})");

  struct Fout {
    std::string lichaam;
    unsigned status;
    std::string_view antwoord;
  };
  // Not JSON, not an object, a token that is not a string, or a wrong token all give 403. Invalid
  // UTF-8 in the body gives 400 even though its token is also wrong, so that check comes before
  // the token check.
  const Fout fouten[] = {
      {"geen json", 403, R"({"fout":"geen-toegang"})"},
      {"[]", 403, R"({"fout":"geen-toegang"})"},
      {tekst(R"({{"t":{}}})", 5), 403, R"({"fout":"geen-toegang"})"},
      {R"({"t":"0123456789abcdef0123456789abcdeX","actie":"sleutel"})", 403, R"({"fout":"geen-toegang"})"},
      {"{\"t\":\"\xff\"}", 400, R"({"fout":"lichaam"})"},
  };
  for (const Fout& f : fouten) {
    const std::string antwoord = post(f.lichaam);
    EXPECT_EQ(status_van(antwoord), f.status) << f.lichaam;
    EXPECT_EQ(lichaam_van(antwoord), f.antwoord) << f.lichaam;
  }

  // At the hearth with credit: the flame is lit, and the lock opens with credit.
  o.schrijf([](Toestand& t, Tijd) {
    t.kern.staat.phase = Fase::atHearth;
    t.kern.staat.roundStartedAt.reset();
    t.kern.staat.roundEndsAt.reset();
    t.kern.staat.tegoedSeconds = 600;
  });
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":"ontgrendel","soort":"slot")"))), R"({"ok":true,"open":true})");
  // Unlocking again while open still answers ok.
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":"ontgrendel")"))), R"({"ok":true,"open":true})");  // already open
  // With the scroll times cleared, lighting succeeds and the phase becomes burning.
  o.schrijf([](Toestand& t, Tijd) {
    t.kern.staat.scrollEndsAt.reset();
    t.kern.staat.scrollStartedAt.reset();
  });
  EXPECT_EQ(lichaam_van(post(met_token(R"("actie":"ontsteek")"))), R"({"ok":true,"open":false})");
  EXPECT_EQ(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat.phase; }), Fase::burning);
}

TEST_F(SlotServerTest, EenGeweigerdeActieZegtWaarom) {
  // At the hearth with credit, but the data folder is gone: neither the flame nor the opening can
  // be kept, and the page gets the sentence the shield and the tray show.
  proef::GehoudenMap map(*o.app);
  o.schrijf([](Toestand& t, Tijd) {
    t.kern.staat.phase = Fase::atHearth;
    t.kern.staat.roundStartedAt.reset();
    t.kern.staat.roundEndsAt.reset();
    t.kern.staat.tegoedSeconds = 600;
  });
  start();
  // A snapshot of the whole state. After both refusals it must compare equal, so a refused action
  // changes nothing.
  const Staat voor = o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat; });
  map.vervang_door_bestand();
  // ordered_json keeps the keys in the order ok, open, fout, which the compact answer must match
  // byte for byte.
  const nlohmann::ordered_json geweigerd = {{"ok", false}, {"open", false}, {"fout", kMapNietVast}};
  for (const char* actie : {"ontsteek", "ontgrendel"}) {
    const std::string lichaam = tekst(R"({{"t":"{}","actie":"{}","soort":"slot"}})", kGeheim, actie);
    EXPECT_EQ(lichaam_van(post(lichaam)), json_tekst(geweigerd)) << actie;
  }
  EXPECT_EQ(o.gedeeld->lees([](const Toestand& t, Tijd) { return t.kern.staat; }), voor);

  // With the folder back both are done, and say nothing more.
  map.zet_terug();
  // With the folder back, unlocking answers without a fout key.
  EXPECT_EQ(lichaam_van(post(tekst(R"({{"t":"{}","actie":"ontgrendel"}})", kGeheim))), R"({"ok":true,"open":true})");
}

// Four workers are pinned and sixteen actions queued, which fills the queue. The twenty-first is
// answered 503 by the accept thread itself, while a GET still gets 200. Once released, all twenty
// are answered 403, because the body {} carries no token.
TEST_F(SlotServerTest, VolleRijGeeft503) {
  SlotServer::Opties opties;
  houd_vast(opties);
  start(std::move(opties));
  const std::string verzoek = tekst("POST /api/actie HTTP/1.1\r\nHost: {}\r\nContent-Length: 2\r\n\r\n{{}}", host());
  std::vector<std::unique_ptr<Klant>> klanten;
  for (int i = 0; i < 4; ++i) {
    klanten.push_back(std::make_unique<Klant>(poort));
    klanten.back()->stuur(verzoek);
  }
  // Waits until the first four are inside workers, so they are not counted among the sixteen
  // queued.
  ASSERT_TRUE(wacht_tot(4, 0));
  for (int i = 0; i < 16; ++i) {
    klanten.push_back(std::make_unique<Klant>(poort));
    klanten.back()->stuur(verzoek);
  }
  ASSERT_TRUE(wacht_tot(4, 16));
  const std::string vol = vraag(verzoek);
  EXPECT_EQ(status_van(vol), 503);
  EXPECT_EQ(lichaam_van(vol), "503");
  // GETs are the accept thread's own and are answered all the same.
  EXPECT_EQ(status_van(get("/slot")), 200);
  laat_los();
  // Each held connection still gets its answer after the release.
  for (auto& k : klanten) EXPECT_EQ(status_van(k->lees_alles()), 403);
}

TEST_F(SlotServerTest, TraagOfHalfVerzoekGaatDichtOpZijnTermijn) {
  SlotServer::Opties opties;
  opties.leestijd = std::chrono::milliseconds(1500);
  start(std::move(opties));
  // Taken before the three connections open, so each close measured against it must come at least
  // 1500 ms later.
  const auto begin = std::chrono::steady_clock::now();
  Klant half_kop(poort);
  half_kop.stuur(tekst("GET /slot HTTP/1.1\r\nHost: {}\r\nX-Traag:", host()));
  Klant kort_lichaam(poort);
  kort_lichaam.stuur(tekst("POST /api/actie HTTP/1.1\r\nHost: {}\r\nContent-Length: 40\r\n\r\n{{\"t\":", host()));
  Klant stil(poort);  // sends nothing at all

  // Meanwhile other connections are served.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(status_van(get("/slot")), 200);
  EXPECT_TRUE(half_kop.nog_open());
  EXPECT_TRUE(kort_lichaam.nog_open());
  EXPECT_TRUE(stil.nog_open());

  // A half head and a connection that sends nothing are both closed unanswered at the deadline.
  for (Klant* k : {&half_kop, &stil}) {
    const std::string rest = k->lees_alles();  // ends when the server closes
    EXPECT_EQ(status_van(rest), 0u) << rest;   // nothing was answered
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
  }
  // An action whose body stops short of its length is told so at the deadline.
  const std::string kort = kort_lichaam.lees_alles();
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
  EXPECT_EQ(status_van(kort), 400u) << kort;
  EXPECT_EQ(lichaam_van(kort), R"({"fout":"lichaam"})");
}

// The descriptors this process holds open.
std::size_t open_descriptors() {
  // Counts the entries of /proc/self/fd. The iterator holds one descriptor of its own during each
  // count, the same amount every time.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator()));
}

// With a limit of 8 and a five-minute read deadline, only the limit closes connections here. Of
// 100, indices 0 to 91 must close unanswered and 92 to 99 stay.
TEST_F(SlotServerTest, EenVloedVanVerbindingenHoudtWeinigDescriptorsVast) {
  SlotServer::Opties opties;
  opties.verbindingen = 8;
  opties.leestijd = std::chrono::minutes(5);  // no idle connection ends by its deadline here
  start(std::move(opties));
  const std::size_t voor = open_descriptors();
  constexpr std::size_t kVloed = 100;
  std::vector<std::unique_ptr<Klant>> vloed;
  for (std::size_t i = 0; i < kVloed; ++i) {
    vloed.push_back(std::make_unique<Klant>(poort));
    ASSERT_TRUE(vloed.back()->verbonden()) << i;
  }
  // Each new connection beyond the limit closed the oldest: all but the newest eight are closed.
  for (std::size_t i = 0; i + 8 < kVloed; ++i) ASSERT_TRUE(vloed[i]->gesloten_zonder_antwoord()) << i;
  // The test's own sockets, and at most the limit on the server's side.
  EXPECT_LE(open_descriptors(), voor + kVloed + 8);
  // Served all the same: the newest connection is the one that stays.
  EXPECT_EQ(status_van(get("/slot")), 200);
  EXPECT_TRUE(vloed.back()->nog_open());
}

TEST_F(SlotServerTest, TeGroteOfKapotteKop) {
  start();
  // A 9000-byte header line exceeds the head cap and gets 431.
  EXPECT_EQ(status_van(vraag(tekst("GET /slot HTTP/1.1\r\nHost: {}\r\nX-Veel: {}\r\n\r\n", host(),
                                   std::string(9000, 'a')))),
            431);
  struct Geval {
    std::string verzoek;
    unsigned status;
  };
  // A missing version, a double space, HTTP/2, a space before the colon and a continuation line
  // each give 400. A leading empty line, HTTP/1.0 and bare LF line ends are all accepted.
  const Geval gevallen[] = {
      {"GET /slot\r\n\r\n", 400},
      {"GET  /slot HTTP/1.1\r\n\r\n", 400},
      {"GET /slot HTTP/2\r\n\r\n", 400},
      {tekst("GET /slot HTTP/1.1\r\nHost : {}\r\n\r\n", host()), 400},
      {tekst("GET /slot HTTP/1.1\r\nHost: {}\r\n Vervolg\r\n\r\n", host()), 400},
      {tekst("\r\nGET /slot HTTP/1.0\nHost: {}\n\n", host()), 200},
  };
  for (const Geval& g : gevallen) EXPECT_EQ(status_van(vraag(g.verzoek)), g.status) << g.verzoek;
}

TEST_F(SlotServerTest, BezettePoortWijktUitNaarEenVrije) {
  // Binds a listener to a free loopback port and keeps it open until the end, so that port stays
  // taken while the server starts.
  const int luisteraar = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in adres{};
  adres.sin_family = AF_INET;
  adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(luisteraar, reinterpret_cast<sockaddr*>(&adres), sizeof adres), 0);
  ASSERT_EQ(::listen(luisteraar, 1), 0);
  socklen_t lengte = sizeof adres;
  ::getsockname(luisteraar, reinterpret_cast<sockaddr*>(&adres), &lengte);
  const std::uint16_t bezet = ntohs(adres.sin_port);

  SlotServer::Opties opties;
  opties.poort = bezet;
  const auto uitwijk = SlotServer::start(o.app, std::string(kGeheim), opties);
  ASSERT_TRUE(uitwijk);
  // The server moves to another port, and that port is a real one, not 0.
  EXPECT_NE(uitwijk->poort(), bezet);
  EXPECT_NE(uitwijk->poort(), 0);
  ::close(luisteraar);
}

}  // namespace
}  // namespace torvel
