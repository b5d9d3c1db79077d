#include "platform/schil/paginahost.h"

#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <latch>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "kern/json.h"
#include "kern/tekst.h"
#include "config/proef_middelen.h"
#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/paginaproef.h"
#include "platform/schil/testhulp.h"
#include "platform/schil/venstermodel.h"

namespace torvel::schil {
namespace {

using namespace std::chrono_literals;
using proef::HttpAntwoord;
using proef::Verbinding;
using proef::WsProef;

constexpr std::string_view kPagina =
    "<!doctype html>\n<html lang=\"nl\">\n  <HEAD>\n    <title>Torvel</title>\n"
    "    <script type=\"module\" src=\"/assets/app.js\"></script>\n  </HEAD>\n"
    "  <body><header>kop</header><div id=\"wortel\"></div></body>\n</html>\n";

std::shared_ptr<const Rechtengezag> paginagezag() {
  static const auto g =
      std::make_shared<const Rechtengezag>(std::get<Rechtengezag>(Rechtengezag::maak()));
  return g;
}

std::string hoofdletters(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string bestand(const char* pad) {
  std::ifstream in(pad, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The host over the window model of the three windows, with a front end of our own and a
// dispatch that knows a few commands. Every line it logs is kept: none may hold the secret.
class PaginaHostTest : public ::testing::Test {
 protected:
  // `stilstand`: far longer than any test keeps a page from reading, unless it means to.
  explicit PaginaHostTest(std::chrono::milliseconds stilstand = 60s) {
    for (const char* label : {"hoofd", "mini", "schild"}) {
      EXPECT_TRUE(vensters_.maak(label, {}).gelukt());
    }
    lusdraad_ = std::thread([this] { (void)lus_.draai({}); });
    PaginaHost::Opties opties;
    opties.leestijd = 2s;
    opties.max_bericht = 64 * 1024;
    opties.max_onbekend = kMaxOnbekend;
    opties.max_kanalen = kMaxKanalen;
    opties.max_lopend = kMaxLopend;
    opties.max_stilstand = stilstand;
    auto host = PaginaHost::start(
        vensters_, Paginadienst(middelen_.middelen()), paginagezag(),
        [this](std::string naam, std::string args, Antwoorder a) {
          return verdeel(naam, args, a);
        },
        opties);
    if (!host) ADD_FAILURE() << host.fout().tekst;
    host_ = std::move(host).waarde();
    const std::string adres = host_->adres("hoofd");
    geheim_ = adres.substr(adres.find("#sleutel=") + 9);
    host_kop_ = tekst("127.0.0.1:{}", host_->poort());
  }

  ~PaginaHostTest() override {
    laat_los();
    host_.reset();
    for (auto& d : later_) d.join();
    lus_.sluit_af(0);
    lusdraad_.join();
    EXPECT_EQ(geheim_.size(), 64u);
    for (const std::string& regel : logvanger_.regels()) {
      EXPECT_EQ(regel.find(geheim_), std::string::npos) << regel;
    }
  }

  bool verdeel(const std::string& naam, const std::string& args, const Antwoorder& a) {
    if (naam == "echo") {
      a.geef(args);
    } else if (naam == "weiger") {
      a.weiger("Dat mag niet.");
    } else if (naam == "later") {
      later_.emplace_back([a] { a.geef("\"later\""); });
    } else if (naam == "publiceer") {
      // A command of the program: it publishes from its own thread, then answers.
      later_.emplace_back([this, a] {
        (void)vensters_.stuur_alle("beeld", "{\"nieuw\":true}");
        a.geef("null");
        gepubliceerd_.count_down();
      });
    } else if (naam == "ongeldig") {
      a.geef("{x");
    } else if (naam == "groot") {
      // More than the connection holds while the page does not read.
      ++groot_;
      a.geef(json_tekst(Json(std::string(2 << 20, 'g'))));
    } else if (naam == "houd") {
      std::lock_guard lock(gehouden_mutex_);
      gehouden_.push_back(a);
    } else if (naam != "stil") {
      return false;
    }
    return true;
  }

  std::optional<HttpAntwoord> vraag(const std::string& ruw, bool head = false) {
    Verbinding v(host_->poort());
    if (!v.stuur(ruw)) return std::nullopt;
    return proef::lees_antwoord(v, head);
  }

  // A page's channel that the host let in.
  std::unique_ptr<WsProef> kanaal(std::string_view venster, int ontvangbuffer = 0) {
    auto ws = std::make_unique<WsProef>(host_->poort(), ontvangbuffer);
    EXPECT_EQ(ws->open(tekst("/_torvel/kanaal/{}", venster), host_kop_, host_->herkomst()), 101u);
    ws->stuur(tekst("{{\"sleutel\":\"{}\"}}", geheim_));
    EXPECT_EQ(ws->ontvang(), tekst("{{\"welkom\":{{\"venster\":\"{}\",\"maxBericht\":65536}}}}", venster));
    return ws;
  }

  // One call over a channel and its answer, without the call's number around it when that is
  // the right one ("\"ok\":null").
  std::string roep(WsProef& ws, std::string_view opdracht, std::string_view args = "{}") {
    const std::uint64_t id = ++volgend_id_;
    ws.stuur(tekst("{{\"id\":{},\"opdracht\":{},\"args\":{}}}", id,
                   json_tekst(Json(std::string(opdracht))), json_tekst(Json(std::string(args)))));
    const std::string antwoord = ws.ontvang().value_or("(gesloten)");
    const std::string begin = tekst("{{\"id\":{},", id);
    if (!antwoord.starts_with(begin) || !antwoord.ends_with('}')) return antwoord;
    return antwoord.substr(begin.size(), antwoord.size() - begin.size() - 1);
  }

  // Answers the calls of "houd".
  void laat_los() {
    std::vector<Antwoorder> gehouden;
    {
      std::lock_guard lock(gehouden_mutex_);
      gehouden.swap(gehouden_);
    }
    for (const Antwoorder& a : gehouden) a.geef("\"los\"");
  }

  static constexpr std::size_t kMaxOnbekend = 8;
  static constexpr std::size_t kMaxKanalen = 4;
  static constexpr std::size_t kMaxLopend = 4;

  Logvanger logvanger_;
  std::mutex gehouden_mutex_;
  std::vector<Antwoorder> gehouden_;
  std::latch gepubliceerd_{1};
  std::atomic<std::size_t> groot_{0};
  GebeurtenisLus lus_;
  VensterModel vensters_{lus_, {}};
  ProefMiddelen middelen_{{{"/index.html", std::string(kPagina)},
                           {"/assets/app.js", "console.log('torvel');\n"},
                           {"/assets/stijl.css", "body { margin: 0 }\n"},
                           {"/assets/nunito.woff2", std::string("wOF2\0\1", 6)},
                           {"/vlam.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
                           {"/over.html", "<html><head></head><body>over</body></html>"}}};
  const std::string beleid_ = Paginadienst(middelen_.middelen()).beleid_kop();
  std::thread lusdraad_;
  std::unique_ptr<PaginaHost> host_;
  std::vector<std::thread> later_;
  std::string geheim_;
  std::string host_kop_;
  std::uint64_t volgend_id_ = 0;
};

// A host that gives a page which takes nothing a moment only.
class PaginaHostOngeduldTest : public PaginaHostTest {
 protected:
  PaginaHostOngeduldTest() : PaginaHostTest(300ms) {}
};

// What a page's connection holds before the host must wait; a loopback connection may otherwise
// take in tens of MB.
constexpr int kKleineBuffer = 64 * 1024;

bool gelogd(const Logvanger& vanger, std::string_view regel) {
  const auto regels = vanger.regels();
  return std::find(regels.begin(), regels.end(), regel) != regels.end();
}

TEST_F(PaginaHostTest, ServesEachWindowsPagesAndTheFrontEndsFiles) {
  constexpr std::string_view kHtml = "text/html; charset=utf-8";
  constexpr std::string_view kJs = "text/javascript; charset=utf-8";
  struct Geval {
    std::string doel;
    unsigned status;
    std::string media_type;
    std::string brug_van;   // the window whose bridge the page carries ("" for none)
    std::string inhoud;     // a part of the body ("" to skip)
    std::string plek = "";  // Location
  };
  const std::string app_js = "console.log('torvel');\n";
  const Geval gevallen[] = {
      {"/hoofd/", 200, std::string(kHtml), "hoofd", "<div id=\"wortel\">"},
      {"/mini/", 200, std::string(kHtml), "mini", ""},
      {"/schild/index.html", 200, std::string(kHtml), "schild", ""},
      // Paths the table does not hold fall back to the page.
      {"/hoofd/instellingen", 200, std::string(kHtml), "hoofd", "<div id=\"wortel\">"},
      {"/mini/a/b/c?scherm=vlam", 200, std::string(kHtml), "mini", ""},
      {"/hoofd/over", 200, std::string(kHtml), "hoofd", "over"},
      // Files, under a window (relative names) and from the root.
      {"/hoofd/assets/app.js", 200, std::string(kJs), "", app_js},
      {"/assets/app.js?v=2", 200, std::string(kJs), "", app_js},
      {"/assets/stijl.css", 200, "text/css; charset=utf-8", "", "margin"},
      {"/assets/nunito.woff2", 200, "font/woff2", "", ""},
      {"/schild/vlam.svg", 200, "image/svg+xml", "", "<svg"},
      {"/_torvel/brug.js", 200, std::string(kJs), "", "__TORVEL_SCHIL__"},
      {"/favicon.ico", 200, "image/png", "", "PNG"},
      // Pages live under their window.
      {"/index.html", 404, "text/plain; charset=utf-8", "", ""},
      {"/onbekend", 404, "text/plain; charset=utf-8", "", ""},
      {"/Hoofd/", 404, "text/plain; charset=utf-8", "", ""},
      {"/", 308, "text/plain; charset=utf-8", "", "", "/hoofd/"},
      {"/?scherm=vlam", 308, "text/plain; charset=utf-8", "", "", "/hoofd/?scherm=vlam"},
      {"/mini", 308, "text/plain; charset=utf-8", "", "", "/mini/"},
      {"/schild?x=1", 308, "text/plain; charset=utf-8", "", "", "/schild/?x=1"},
      // Climbing out, by any spelling, is refused rather than guessed at.
      {"/hoofd/../assets/app.js", 400, "text/plain; charset=utf-8", "", ""},
      {"/hoofd/%2e%2e/%2E%2E/etc/passwd", 400, "text/plain; charset=utf-8", "", ""},
      {"/hoofd/assets%2fapp.js", 400, "text/plain; charset=utf-8", "", ""},
      {"/hoofd/..%5c..%5cwin.ini", 400, "text/plain; charset=utf-8", "", ""},
      {"/hoofd/%00", 400, "text/plain; charset=utf-8", "", ""},
      {"/hoofd/%zz", 400, "text/plain; charset=utf-8", "", ""},
      {"http://127.0.0.1/hoofd/", 400, "text/plain; charset=utf-8", "", ""},
      // The channel's address is for a WebSocket only.
      {"/_torvel/kanaal/hoofd", 426, "text/plain; charset=utf-8", "", ""},
      {"/_torvel/anders.js", 404, "text/plain; charset=utf-8", "", ""},
  };
  for (const Geval& g : gevallen) {
    const auto a = vraag(proef::get(g.doel, host_kop_));
    ASSERT_TRUE(a) << g.doel;
    EXPECT_EQ(a->status, g.status) << g.doel;
    EXPECT_EQ(a->kop("content-type"), g.media_type) << g.doel;
    EXPECT_EQ(a->kop("x-content-type-options"), "nosniff") << g.doel;
    EXPECT_EQ(a->kop("cross-origin-resource-policy"), "same-origin") << g.doel;
    EXPECT_NE(a->inhoud.find(g.inhoud), std::string::npos) << g.doel;
    EXPECT_EQ(a->kop("location"), g.plek) << g.doel;
    const bool pagina = g.media_type == kHtml;
    EXPECT_EQ(a->kop("content-security-policy") == beleid_, pagina) << g.doel;
    const std::string brug =
        tekst("<script src=\"/_torvel/brug.js\" data-venster=\"{}\"></script>", g.brug_van);
    EXPECT_EQ(a->inhoud.find(brug) != std::string::npos, !g.brug_van.empty()) << g.doel;
  }
}

TEST_F(PaginaHostTest, TheBridgeGoesFirstInTheHeadAndIsTheScriptFile) {
  const auto pagina = vraag(proef::get("/mini/", host_kop_));
  ASSERT_TRUE(pagina);
  EXPECT_EQ(pagina->inhoud,
            "<!doctype html>\n<html lang=\"nl\">\n  <HEAD><script src=\"/_torvel/brug.js\" "
            "data-venster=\"mini\"></script>\n    <title>Torvel</title>\n"
            "    <script type=\"module\" src=\"/assets/app.js\"></script>\n  </HEAD>\n"
            "  <body><header>kop</header><div id=\"wortel\"></div></body>\n</html>\n");
  // The bridge comes from its own address, so the policy's 'self' lets it run.
  EXPECT_NE(beleid_.find("script-src 'self'"), std::string::npos);
  const auto brug = vraag(proef::get("/_torvel/brug.js", host_kop_));
  ASSERT_TRUE(brug);
  EXPECT_EQ(brug->inhoud, bestand(TORVEL_BRUG_JS));
}

TEST_F(PaginaHostTest, RefusesRequestsFromElsewhereAndClosesTheConnection) {
  struct Geval {
    std::string ruw;
    unsigned status;
  };
  const std::string h = host_kop_;
  const std::string eigen = tekst("Origin: {}\r\n", host_->herkomst());
  const Geval gevallen[] = {
      // A name that resolves to us (DNS rebinding) or any other host.
      {proef::get("/hoofd/", tekst("localhost:{}", host_->poort())), 421},
      {proef::get("/hoofd/", "127.0.0.1"), 421},
      {proef::get("/hoofd/", "aanvaller.example"), 421},
      {proef::get("/hoofd/", h, tekst("Host: {}\r\n", h)), 421},
      {"GET /hoofd/ HTTP/1.0\r\n\r\n", 421},
      // Another site's page.
      {proef::get("/hoofd/", h, "Origin: http://aanvaller.example\r\n"), 403},
      {proef::get("/hoofd/", h, "Origin: null\r\n"), 403},
      {proef::get("/hoofd/", h, tekst("Origin: http://localhost:{}\r\n", host_->poort())), 403},
      {proef::get("/hoofd/", h, eigen + eigen), 403},
      // A body is never read: the answer comes at once and the connection closes.
      {proef::get("/hoofd/", h, "Content-Length: 5\r\n", "POST") + "abcde", 413},
      {proef::get("/hoofd/", h, "Content-Length: 100000\r\n"), 413},
      {proef::get("/hoofd/", h, "Transfer-Encoding: chunked\r\n") + "5\r\nabcde\r\n0\r\n\r\n",
       413},
      {proef::get("/hoofd/", h, "", "POST"), 405},
      {proef::get("/hoofd/", h, "", "DELETE"), 405},
      {proef::get("/hoofd/", h, tekst("X-Vulsel: {}\r\n", std::string(9000, 'x'))), 431},
  };
  for (const Geval& g : gevallen) {
    Verbinding v(host_->poort());
    ASSERT_TRUE(v.stuur(g.ruw));
    const auto a = proef::lees_antwoord(v);
    ASSERT_TRUE(a) << g.ruw.substr(0, 80);
    EXPECT_EQ(a->status, g.status) << g.ruw.substr(0, 80);
    EXPECT_EQ(a->kop("content-security-policy"), "") << g.ruw.substr(0, 80);
    EXPECT_TRUE(v.is_gesloten()) << g.ruw.substr(0, 80);
  }
  const auto eigen_site = vraag(proef::get("/hoofd/", h, eigen));
  ASSERT_TRUE(eigen_site);
  EXPECT_EQ(eigen_site->status, 200u);
}

TEST_F(PaginaHostTest, KeepsAConnectionOpenUntilItIdles) {
  Verbinding v(host_->poort());
  ASSERT_TRUE(v.stuur(proef::get("/hoofd/", host_kop_, "", "HEAD")));
  const auto hoofd = proef::lees_antwoord(v, true);
  ASSERT_TRUE(hoofd);
  EXPECT_EQ(hoofd->status, 200u);
  EXPECT_GT(std::stoul(hoofd->kop("content-length")), kPagina.size());
  EXPECT_EQ(hoofd->inhoud, "");
  ASSERT_TRUE(v.stuur(proef::get("/assets/app.js", host_kop_)));
  const auto js = proef::lees_antwoord(v);
  ASSERT_TRUE(js);
  EXPECT_EQ(js->inhoud, "console.log('torvel');\n");
  // Silence past the read deadline ends it; so does a header that never ends.
  EXPECT_TRUE(v.is_gesloten());
  Verbinding half(host_->poort());
  ASSERT_TRUE(half.stuur("GET /hoofd/ HTTP/1.1\r\nHost: "));
  EXPECT_TRUE(half.is_gesloten());
}

TEST_F(PaginaHostTest, AChannelOpensForTheHostsOwnPagesOnly) {
  struct Geval {
    std::string pad;
    std::string host;
    std::string herkomst;
    unsigned status;
  };
  const std::string eigen = host_->herkomst();
  const Geval gevallen[] = {
      {"/_torvel/kanaal/hoofd", host_kop_, eigen, 101},
      {"/_torvel/kanaal/schild", host_kop_, eigen, 101},
      {"/_torvel/kanaal/hoofd", host_kop_, "http://aanvaller.example", 403},
      {"/_torvel/kanaal/hoofd", host_kop_, tekst("http://localhost:{}", host_->poort()), 403},
      {"/_torvel/kanaal/hoofd", host_kop_, "null", 403},
      {"/_torvel/kanaal/hoofd", host_kop_, "", 403},
      {"/_torvel/kanaal/hoofd", tekst("localhost:{}", host_->poort()), eigen, 421},
      {"/_torvel/kanaal/andere", host_kop_, eigen, 404},
      {"/_torvel/kanaal/", host_kop_, eigen, 404},
      {"/hoofd/", host_kop_, eigen, 404},
  };
  for (const Geval& g : gevallen) {
    WsProef ws(host_->poort());
    EXPECT_EQ(ws.open(g.pad, g.host, g.herkomst), g.status) << g.pad << " " << g.herkomst;
  }
}

TEST_F(PaginaHostTest, AChannelWithoutTheRightSecretIsClosed) {
  const std::string gevallen[] = {
      tekst("{{\"sleutel\":\"{}\"}}", std::string(64, '0')),
      tekst("{{\"sleutel\":\"{}\"}}", geheim_.substr(0, 63)),
      tekst("{{\"sleutel\":\"{}0\"}}", geheim_),
      tekst("{{\"sleutel\":\"{}\"}}", hoofdletters(geheim_)),
      tekst("{{\"geheim\":\"{}\"}}", geheim_),
      geheim_,
      "{\"id\":1,\"opdracht\":\"echo\",\"args\":\"{}\"}",
  };
  for (const std::string& eerste : gevallen) {
    WsProef ws(host_->poort());
    ASSERT_EQ(ws.open("/_torvel/kanaal/hoofd", host_kop_, host_->herkomst()), 101u);
    ws.stuur(eerste);
    EXPECT_EQ(ws.ontvang(), std::nullopt) << eerste;
    EXPECT_EQ(ws.sluitcode(), 1008u) << eerste;
  }
  // Nothing at all: closed when the deadline passes.
  WsProef stil(host_->poort());
  ASSERT_EQ(stil.open("/_torvel/kanaal/hoofd", host_kop_, host_->herkomst()), 101u);
  EXPECT_EQ(stil.ontvang(), std::nullopt);
}

TEST_F(PaginaHostTest, RequestsFromOutsideCannotFloodTheLog) {
  for (int i = 0; i < 20; ++i) {
    WsProef ws(host_->poort());
    ASSERT_EQ(ws.open("/_torvel/kanaal/hoofd", host_kop_, host_->herkomst()), 101u);
    ws.stuur(tekst("{{\"sleutel\":\"{}\"}}", std::string(64, 'a' + i % 6)));
    EXPECT_EQ(ws.ontvang(), std::nullopt);
    EXPECT_EQ(ws.sluitcode(), 1008u);
    for (const char* doel : {"/hoofd/%2e%2e/geheim", "/index.html"}) {
      const auto a = vraag(proef::get(doel, host_kop_));
      ASSERT_TRUE(a);
      EXPECT_GE(a->status, 400u);
    }
  }
  // One line of each kind; the refusals themselves went on.
  const auto regels = logvanger_.regels();
  const auto aantal = [&](std::string_view begin) {
    return std::count_if(regels.begin(), regels.end(),
                         [&](const std::string& r) { return r.starts_with(begin); });
  };
  EXPECT_EQ(aantal("een pagina van hoofd gaf geen of een verkeerde sleutel"), 1);
  EXPECT_EQ(aantal("paginahost: "), 1);
}

TEST_F(PaginaHostTest, CallsPassTheGateWithTheChannelsWindow) {
  for (const char* venster : {"hoofd", "mini", "schild"}) {
    const auto ws = kanaal(venster);
    EXPECT_EQ(roep(*ws, "echo", "{\"a\":[1,2]}"), "\"ok\":{\"a\":[1,2]}") << venster;
    EXPECT_EQ(roep(*ws, "weiger"), "\"fout\":\"Dat mag niet.\"");
    EXPECT_EQ(roep(*ws, "bestaat_niet"), "\"fout\":\"Command bestaat_niet not found\"");
    EXPECT_EQ(roep(*ws, "plugin:window|start_dragging"), "\"ok\":null");
    EXPECT_EQ(roep(*ws, "plugin:window|is_visible"), "\"ok\":true");
    EXPECT_EQ(roep(*ws, "plugin:window|set_title"),
              "\"fout\":\"Command plugin:window|set_title not allowed by ACL\"");
    EXPECT_EQ(roep(*ws, "plugin:autostart|enable"),
              "\"fout\":\"Command plugin:autostart|enable not allowed by ACL\"");
    EXPECT_EQ(roep(*ws, "plugin:window|hide", "{\"label\":\"andere\"}"),
              "\"fout\":\"Venster andere is niet het venster van deze pagina.\"");
  }
  const auto mini = kanaal("mini");
  EXPECT_EQ(roep(*mini, "plugin:window|hide"), "\"ok\":null");
  EXPECT_FALSE(vensters_.stand("mini")->zichtbaar);
  EXPECT_TRUE(vensters_.stand("hoofd")->zichtbaar);
}

TEST_F(PaginaHostTest, EveryCallIsAnsweredOnceAlsoLaterOrNever) {
  const auto ws = kanaal("hoofd");
  EXPECT_EQ(roep(*ws, "later"), "\"ok\":\"later\"");
  EXPECT_EQ(roep(*ws, "stil"), "\"fout\":\"Opdracht stil gaf geen antwoord.\"");
  EXPECT_EQ(roep(*ws, "ongeldig"),
            "\"fout\":\"Opdracht ongeldig gaf een ongeldig antwoord.\"");
  // Arguments travel as the page wrote them.
  EXPECT_EQ(roep(*ws, "echo", "{\"a\":1,\"a\":2}"), "\"ok\":{\"a\":1,\"a\":2}");
}

TEST_F(PaginaHostTest, EventsReachThePagesOfTheirWindowThatListen) {
  const auto hoofd = kanaal("hoofd");
  const auto mini = kanaal("mini");
  const auto schild = kanaal("schild");
  ASSERT_EQ(roep(*hoofd, "plugin:event|listen", "{\"event\":\"bericht\"}"), "\"ok\":1");
  ASSERT_EQ(roep(*mini, "plugin:event|listen", "{\"event\":\"bericht\"}"), "\"ok\":1");
  ASSERT_EQ(roep(*mini, "plugin:event|listen", "{\"event\":\"viering\"}"), "\"ok\":2");
  ASSERT_EQ(roep(*schild, "plugin:event|listen", "{\"event\":\"schild\"}"), "\"ok\":1");

  ASSERT_TRUE(vensters_.stuur("mini", "bericht", "{\"tekst\":\"alleen mini\"}").gelukt());
  ASSERT_TRUE(vensters_.stuur_alle("beeld", "{\"niemand\":true}").gelukt());
  ASSERT_TRUE(vensters_.stuur_alle("bericht", "{\"tekst\":\"allen\"}").gelukt());
  ASSERT_TRUE(vensters_.stuur("mini", "viering", "{\"doel\":4}").gelukt());
  ASSERT_TRUE(vensters_.stuur_alle("schild", "null").gelukt());
  // One ordered stream: whatever a page does not listen to is never in it.
  EXPECT_EQ(hoofd->ontvang(), R"({"gebeurtenis":"bericht","payload":{"tekst":"allen"}})");
  EXPECT_EQ(mini->ontvang(), R"({"gebeurtenis":"bericht","payload":{"tekst":"alleen mini"}})");
  EXPECT_EQ(mini->ontvang(), R"({"gebeurtenis":"bericht","payload":{"tekst":"allen"}})");
  EXPECT_EQ(mini->ontvang(), R"({"gebeurtenis":"viering","payload":{"doel":4}})");
  EXPECT_EQ(schild->ontvang(), R"({"gebeurtenis":"schild","payload":null})");

  ASSERT_EQ(roep(*mini, "plugin:event|unlisten", "{\"event\":\"bericht\",\"eventId\":1}"),
            "\"ok\":null");
  ASSERT_TRUE(vensters_.stuur_alle("bericht", "{\"tekst\":\"na afmelden\"}").gelukt());
  ASSERT_TRUE(vensters_.stuur_alle("viering", "{\"doel\":5}").gelukt());
  EXPECT_EQ(mini->ontvang(), R"({"gebeurtenis":"viering","payload":{"doel":5}})");
}

// Events reach the host by way of the loop; a reply given off the host's thread must not overtake
// the snapshot its command published, even while the loop is busy.
TEST_F(PaginaHostTest, AReplyGoesOutAfterTheEventsItsCommandSent) {
  const auto hoofd = kanaal("hoofd");
  ASSERT_EQ(roep(*hoofd, "plugin:event|listen", "{\"event\":\"beeld\"}"), "\"ok\":1");
  std::latch vrij(1);
  ASSERT_TRUE(lus_.op_hoofddraad([&] { vrij.wait(); }));
  hoofd->stuur(R"({"id":900,"opdracht":"publiceer","args":"{}"})");
  gepubliceerd_.wait();
  vrij.count_down();
  EXPECT_EQ(hoofd->ontvang(), R"({"gebeurtenis":"beeld","payload":{"nieuw":true}})");
  EXPECT_EQ(hoofd->ontvang(), R"({"id":900,"ok":null})");
}

// A snapshot of a long history is large; split into frames of 4 KB it cost a write per frame.
// A list far longer still goes in frames of 1 MiB, so that its progress shows.
TEST_F(PaginaHostTest, ALongMessageGoesOutInFewLargeFrames) {
  const auto hoofd = kanaal("hoofd");
  ASSERT_EQ(roep(*hoofd, "plugin:event|listen", "{\"event\":\"beeld\"}"), "\"ok\":1");
  ASSERT_EQ(roep(*hoofd, "plugin:event|listen", "{\"event\":\"bericht\"}"), "\"ok\":2");
  const std::string beeld = tekst("{{\"lang\":\"{}\"}}", std::string(100'000, 'x'));
  const std::string lijst = tekst("{{\"lang\":\"{}\"}}", std::string(5 << 19, 'y'));
  ASSERT_TRUE(vensters_.stuur_alle("beeld", beeld).gelukt());
  ASSERT_TRUE(vensters_.stuur_alle("bericht", lijst).gelukt());
  EXPECT_EQ(hoofd->ontvang(), tekst("{{\"gebeurtenis\":\"beeld\",\"payload\":{}}}", beeld));
  EXPECT_EQ(hoofd->frames(), 1u);
  EXPECT_EQ(hoofd->ontvang(), tekst("{{\"gebeurtenis\":\"bericht\",\"payload\":{}}}", lijst));
  EXPECT_EQ(hoofd->frames(), 3u);
}

// A busy page falls behind the program, whatever the snapshots weigh: the one still waiting gives
// way to the newer one, and what must all arrive (messages, replies) does, each after a snapshot
// at least as new as the state it followed. The channel stays open.
TEST_F(PaginaHostTest, APageThatFallsBehindGetsTheLatestSnapshotAndAllElse) {
  const auto ws = kanaal("hoofd", kKleineBuffer);
  ASSERT_EQ(roep(*ws, "plugin:event|listen", "{\"event\":\"beeld\"}"), "\"ok\":1");
  ASSERT_EQ(roep(*ws, "plugin:event|listen", "{\"event\":\"bericht\"}"), "\"ok\":2");
  // The page reads nothing while far more is sent than the connection holds.
  constexpr int kBeelden = 48;
  const std::string vulsel(1 << 20, 'v');
  for (int i = 1; i <= kBeelden; ++i) {
    ASSERT_TRUE(vensters_.stuur_alle("beeld", tekst("{{\"nr\":{},\"vulsel\":\"{}\"}}", i, vulsel)).gelukt());
    if (i % 8 == 0) {
      ASSERT_TRUE(vensters_.stuur_alle("bericht", tekst("{{\"nr\":{}}}", i)).gelukt());
    }
    if (i == kBeelden / 2) ws->stuur(R"({"id":900,"opdracht":"echo","args":"{\"terug\":1}"})");
  }
  // Then it reads again.
  int beeld = 0;
  std::vector<int> berichten;
  bool beantwoord = false;
  while (beeld < kBeelden || berichten.size() < kBeelden / 8 || !beantwoord) {
    const auto bericht = ws->ontvang();
    ASSERT_TRUE(bericht) << "het kanaal ging dicht na beeld " << beeld;
    const Json j = Json::parse(*bericht);
    if (j.contains("id")) {
      EXPECT_EQ(*bericht, R"({"id":900,"ok":{"terug":1}})");
      beantwoord = true;
    } else if (const int nr = j["payload"]["nr"]; j["gebeurtenis"] == "beeld") {
      EXPECT_GT(nr, beeld) << "an older snapshot after a newer one";
      beeld = nr;
    } else {
      EXPECT_GE(beeld, nr) << "a message before the state it followed";
      berichten.push_back(nr);
    }
  }
  EXPECT_EQ(berichten, (std::vector<int>{8, 16, 24, 32, 40, 48}));
  EXPECT_EQ(roep(*ws, "echo"), "\"ok\":{}");
  EXPECT_FALSE(gelogd(logvanger_, "de pagina van hoofd leest niet bij; het kanaal gaat dicht"));
}

// A page that takes nothing at all while much waits for it has stopped: it loses its channel,
// and another page keeps its own.
TEST_F(PaginaHostOngeduldTest, APageThatNeverReadsLosesItsChannel) {
  const auto ws = kanaal("hoofd", kKleineBuffer);
  const auto mini = kanaal("mini");
  ASSERT_EQ(roep(*ws, "plugin:event|listen", "{\"event\":\"beeld\"}"), "\"ok\":1");
  // Snapshots keep coming, each a newer state, until the connection holds no more and one waits.
  const std::string vulsel(1 << 20, 'v');
  int nr = 0;
  ASSERT_TRUE(wacht_tot([&] {
    if (nr++ % 20 == 0) {
      EXPECT_TRUE(vensters_.stuur("hoofd", "beeld", tekst("{{\"nr\":{},\"vulsel\":\"{}\"}}", nr, vulsel)).gelukt());
    }
    return gelogd(logvanger_, "de pagina van hoofd leest niet bij; het kanaal gaat dicht");
  }));
  // What was on its way before is still there to read; then the channel ends.
  while (ws->ontvang()) {
  }
  EXPECT_EQ(roep(*mini, "echo"), "\"ok\":{}");
}

TEST_F(PaginaHostTest, AMessageThatIsNoCallIsRefusedOrDroppedAndTheChannelStaysOpen) {
  struct Geval {
    std::string bericht;
    std::string antwoord;  // "" when it is dropped
    std::uint8_t opcode = 0x1;
  };
  const auto geen = [](std::uint64_t id, std::string_view reden) {
    return tekst("{{\"id\":{},\"fout\":\"Dit bericht is geen geldige aanroep: {}.\"}}", id, reden);
  };
  const Geval gevallen[] = {
      {"geen json", ""},
      {"[1,2]", ""},
      {R"({"id":"7","opdracht":"echo","args":"{}"})", ""},
      {R"({"id":-1,"opdracht":"echo","args":"{}"})", ""},
      {R"({"id":1.5,"opdracht":"echo","args":"{}"})", ""},
      {R"({"id":1,"opdracht":"echo"})", "", 0x2},
      {R"({"id":900})", geen(900, "de opdracht ontbreekt of is geen tekst")},
      {R"({"id":901,"opdracht":"echo","args":{}})",
       geen(901, "de argumenten (args) zijn geen JSON-tekst")},
      {R"({"id":902,"opdracht":"echo","opdracht":"houd","args":"{}"})",
       geen(902, R"(de sleutel \"opdracht\" staat er meer dan eens in)")},
  };
  const auto ws = kanaal("hoofd");
  for (const Geval& g : gevallen) {
    ws->stuur(g.bericht, g.opcode);
    if (!g.antwoord.empty()) {
      EXPECT_EQ(ws->ontvang(), g.antwoord) << g.bericht;
    }
    // The next call is answered on the same channel, and nothing came before its answer.
    EXPECT_EQ(roep(*ws, "echo", "{\"nog\":1}"), "\"ok\":{\"nog\":1}") << g.bericht;
  }
  std::size_t gemeld = 0;
  for (const std::string& regel : logvanger_.regels()) {
    if (regel.starts_with("een bericht van de pagina van hoofd is weggelaten")) ++gemeld;
  }
  EXPECT_EQ(gemeld, 5u);
  // One too large to read ends the channel all the same.
  ws->stuur(std::string(70 * 1024, ' '));
  EXPECT_EQ(ws->ontvang(), std::nullopt);
}

TEST_F(PaginaHostTest, ACallBeyondThoseWaitingForTheirReplyIsRefused) {
  const auto ws = kanaal("hoofd");
  for (std::size_t i = 1; i <= kMaxLopend; ++i) {
    ws->stuur(tekst("{{\"id\":{},\"opdracht\":\"houd\"}}", i));
  }
  EXPECT_EQ(roep(*ws, "echo"),
            "\"fout\":\"Er wachten te veel opdrachten op antwoord; probeer het zo opnieuw.\"");
  EXPECT_EQ(roep(*ws, "plugin:window|is_visible"),
            "\"fout\":\"Er wachten te veel opdrachten op antwoord; probeer het zo opnieuw.\"");
  // Another page has its own bound.
  const auto mini = kanaal("mini");
  EXPECT_EQ(roep(*mini, "echo"), "\"ok\":{}");
  laat_los();
  for (std::size_t i = 1; i <= kMaxLopend; ++i) {
    EXPECT_EQ(ws->ontvang(), tekst("{{\"id\":{},\"ok\":\"los\"}}", i));
  }
  EXPECT_EQ(roep(*ws, "echo"), "\"ok\":{}");
}

TEST_F(PaginaHostTest, APageThatStopsReadingHasItsNextCallsRefusedNotRun) {
  const auto ws = kanaal("hoofd");
  constexpr std::size_t kRoepen = 20;
  for (std::size_t i = 1; i <= kRoepen; ++i) {
    ws->stuur(tekst("{{\"id\":{},\"opdracht\":\"groot\"}}", i));
  }
  // A message that is no call is logged once the calls before it were taken.
  ws->stuur("{}");
  ASSERT_TRUE(wacht_tot([&] {
    const auto regels = logvanger_.regels();
    return std::any_of(regels.begin(), regels.end(), [](const std::string& r) {
      return r.starts_with("een bericht van de pagina van hoofd is weggelaten");
    });
  }));
  std::size_t gegeven = 0;
  for (std::size_t i = 1; i <= kRoepen; ++i) {
    const auto bericht = ws->ontvang();
    ASSERT_TRUE(bericht) << "het kanaal ging dicht na " << i - 1 << " antwoorden";
    if (bericht->starts_with(tekst("{{\"id\":{},\"ok\":", i))) {
      ++gegeven;
    } else {
      EXPECT_EQ(*bericht, tekst("{{\"id\":{},\"fout\":\"Er wachten te veel opdrachten op antwoord; probeer "
                                "het zo opnieuw.\"}}",
                                i));
    }
  }
  // Only the calls whose replies could still go out ran: the rest were refused, and nothing
  // piled up until the channel had to close.
  EXPECT_EQ(groot_.load(), gegeven);
  EXPECT_GE(gegeven, kMaxLopend);
  EXPECT_LT(gegeven, kRoepen);
  // The page reads again, and its calls run again.
  EXPECT_EQ(roep(*ws, "echo"), "\"ok\":{}");
}

TEST_F(PaginaHostTest, ConnectionsWithoutTheSecretNeverKeepAPageOut) {
  const auto eerder = kanaal("mini");
  // Far more connections than there are places, each with a header that never ends.
  std::vector<std::unique_ptr<Verbinding>> traag;
  for (int i = 0; i < 70; ++i) {
    traag.push_back(std::make_unique<Verbinding>(host_->poort()));
    ASSERT_TRUE(traag.back()->stuur("GET /hoofd/ HTTP/1.1\r\nHost: 127"));
  }
  const auto pagina = vraag(proef::get("/hoofd/", host_kop_));
  ASSERT_TRUE(pagina);
  EXPECT_EQ(pagina->status, 200u);
  const auto ws = kanaal("hoofd");
  EXPECT_EQ(roep(*ws, "echo"), "\"ok\":{}");
  // The channel that showed the secret before kept its place; the oldest waiting ones made room.
  EXPECT_EQ(roep(*eerder, "echo"), "\"ok\":{}");
  EXPECT_TRUE(traag.front()->is_gesloten());
  const auto regels = logvanger_.regels();
  EXPECT_NE(std::find(regels.begin(), regels.end(),
                      tekst("de paginahost heeft {} verbindingen zonder sleutel open; voor elke "
                            "nieuwe gaat de oudste dicht",
                            kMaxOnbekend)),
            regels.end());
}

TEST_F(PaginaHostTest, AChannelBeyondTheLimitIsToldToTryAgainLater) {
  std::vector<std::unique_ptr<WsProef>> open;
  for (std::size_t i = 0; i < kMaxKanalen; ++i) open.push_back(kanaal("hoofd"));
  WsProef teveel(host_->poort());
  ASSERT_EQ(teveel.open("/_torvel/kanaal/mini", host_kop_, host_->herkomst()), 101u);
  teveel.stuur(tekst("{{\"sleutel\":\"{}\"}}", geheim_));
  EXPECT_EQ(teveel.ontvang(), std::nullopt);
  EXPECT_EQ(teveel.sluitcode(), 1013u);
  EXPECT_EQ(roep(*open.back(), "echo"), "\"ok\":{}");
}

TEST_F(PaginaHostTest, EveryAcceptedSocketSendsWithoutDelay) {
  Verbinding http(host_->poort());
  ASSERT_TRUE(http.stuur(proef::get("/assets/app.js", host_kop_)));
  ASSERT_TRUE(proef::lees_antwoord(http));
  const auto ws = kanaal("hoofd");
  // The host runs in this process: its end of each connection is one of our descriptors.
  int gezien = 0;
  for (const auto& item : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(item.path().filename().string());
    sockaddr_in hier{};
    sockaddr_in daar{};
    socklen_t lengte = sizeof hier;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&hier), &lengte) != 0 ||
        hier.sin_family != AF_INET || ntohs(hier.sin_port) != host_->poort()) {
      continue;
    }
    lengte = sizeof daar;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&daar), &lengte) != 0) continue;  // listener
    int aan = 0;
    socklen_t grootte = sizeof aan;
    ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &aan, &grootte), 0);
    EXPECT_NE(aan, 0) << "descriptor " << fd;
    ++gezien;
  }
  // The channel at least; the plain connection too unless its idle deadline passed meanwhile.
  EXPECT_GE(gezien, 1);
}

TEST_F(PaginaHostTest, FilesCarryAStableETagAndAnAnswerWithoutBodyWhenItMatches) {
  struct Geval {
    std::string doel;
    bool pagina;
  };
  const Geval gevallen[] = {
      {"/hoofd/", true},           {"/mini/instellingen", true}, {"/assets/app.js", false},
      {"/hoofd/assets/stijl.css", false}, {"/_torvel/brug.js", false}, {"/favicon.ico", false},
  };
  std::set<std::string> tags;
  for (const Geval& g : gevallen) {
    const auto eerste = vraag(proef::get(g.doel, host_kop_));
    ASSERT_TRUE(eerste);
    ASSERT_EQ(eerste->status, 200u) << g.doel;
    const std::string tag = eerste->kop("etag");
    EXPECT_TRUE(tag.size() > 40 && tag.starts_with('"') && tag.ends_with('"')) << g.doel << tag;
    tags.insert(tag);
    const auto tweede = vraag(proef::get(g.doel, host_kop_));
    ASSERT_TRUE(tweede);
    EXPECT_EQ(tweede->kop("etag"), tag) << g.doel;

    for (const std::string& noemt : {tag, "W/" + tag, tekst("\"x\", {}", tag), std::string("*")}) {
      Verbinding v(host_->poort());
      ASSERT_TRUE(v.stuur(proef::get(g.doel, host_kop_, tekst("If-None-Match: {}\r\n", noemt))));
      const auto niets = proef::lees_antwoord(v);
      ASSERT_TRUE(niets) << g.doel;
      EXPECT_EQ(niets->status, 304u) << g.doel << " " << noemt;
      EXPECT_EQ(niets->inhoud, "") << g.doel;
      EXPECT_EQ(niets->kop("content-length"), "") << g.doel;
      EXPECT_EQ(niets->kop("etag"), tag) << g.doel;
      EXPECT_EQ(niets->kop("cache-control"), eerste->kop("cache-control")) << g.doel;
      EXPECT_EQ(niets->kop("content-security-policy") == beleid_, g.pagina) << g.doel;
      // The connection stays usable.
      ASSERT_TRUE(v.stuur(proef::get(g.doel, host_kop_)));
      const auto daarna = proef::lees_antwoord(v);
      ASSERT_TRUE(daarna);
      EXPECT_EQ(daarna->inhoud, eerste->inhoud) << g.doel;
    }
    const auto anders = vraag(proef::get(
        g.doel, host_kop_, tekst("If-None-Match: \"anders\", {}\r\n", tag.substr(0, tag.size() - 2) + "\"")));
    ASSERT_TRUE(anders);
    EXPECT_EQ(anders->status, 200u) << g.doel;
    EXPECT_EQ(anders->inhoud, eerste->inhoud) << g.doel;
    EXPECT_EQ(anders->kop("etag"), tag) << g.doel;
    EXPECT_EQ(anders->kop("content-security-policy") == beleid_, g.pagina) << g.doel;
  }
  // The page of each window carries its own bridge, so its own tag; a file is one file anywhere.
  EXPECT_EQ(tags.size(), std::size(gevallen));
  const auto zelfde = vraag(proef::get("/mini/assets/app.js", host_kop_));
  ASSERT_TRUE(zelfde);
  EXPECT_EQ(tags.count(zelfde->kop("etag")), 1u);
}

TEST_F(PaginaHostTest, TellsThePersonWhereThePagesAre) {
  char sjabloon[] = "/tmp/torvel-paginahost-XXXXXX";
  ASSERT_NE(::mkdtemp(sjabloon), nullptr);
  const std::filesystem::path map = sjabloon;
  const auto pad = map / "com.ovrand.torvel.desktop.paginas";
  { std::ofstream(pad) << "oud\n"; }
  ::chmod(pad.c_str(), 0644);

  // The line goes out only once the file holds this run's addresses: whoever reads the file on
  // seeing the line must not find an earlier run's.
  struct Lezer {
    std::filesystem::path pad;
    std::string regel;
    std::string bestand_toen;
  } lezer{pad, {}, {}};
  cookie_io_functions_t functies{};
  functies.write = [](void* c, const char* buf, std::size_t n) -> ssize_t {
    auto* l = static_cast<Lezer*>(c);
    l->regel.append(buf, n);
    l->bestand_toen = bestand(l->pad.c_str());
    return static_cast<ssize_t>(n);
  };
  std::FILE* uit = ::fopencookie(&lezer, "w", functies);
  ASSERT_NE(uit, nullptr);
  ASSERT_TRUE(kondig_adressen_aan(*host_, pad, uit).gelukt());
  std::fclose(uit);
  EXPECT_EQ(lezer.regel, tekst("Torvel: {}\n", host_->adres("hoofd")));
  EXPECT_EQ(lezer.bestand_toen, bestand(pad.c_str()));

  EXPECT_EQ(bestand(pad.c_str()), tekst("hoofd {}\nmini {}\nschild {}\n", host_->adres("hoofd"),
                                        host_->adres("mini"), host_->adres("schild")));
  EXPECT_EQ(host_->adres("mini"),
            tekst("http://127.0.0.1:{}/mini/#sleutel={}", host_->poort(), geheim_));
  struct stat info {};
  ASSERT_EQ(::stat(pad.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::FILE* niets = std::fopen("/dev/null", "w");
  EXPECT_FALSE(kondig_adressen_aan(*host_, map / "bestaat-niet" / "paginas", niets).gelukt());
  std::fclose(niets);
  std::filesystem::remove_all(map);
}

TEST(PaginaHostStart, FailsWhenThePortIsTaken) {
  GebeurtenisLus lus;
  VensterModel vensters(lus, {});
  auto eerste = PaginaHost::start(vensters, Paginadienst(proefpagina_middelen()), paginagezag(), {}, {});
  ASSERT_TRUE(eerste);
  PaginaHost::Opties opties;
  opties.poort = eerste.waarde()->poort();
  const auto tweede =
      PaginaHost::start(vensters, Paginadienst(proefpagina_middelen()), paginagezag(), {}, opties);
  ASSERT_FALSE(tweede);
  EXPECT_TRUE(tweede.fout().tekst.starts_with(
      tekst("De paginahost kon poort {} op 127.0.0.1 niet openen", opties.poort)));
}

}  // namespace
}  // namespace torvel::schil
