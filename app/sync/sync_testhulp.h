#pragma once

// The sync service started in-process on loopback (fault injection on, no request log; an
// admission waits for the admitted device's pick-up as long as any test runs, so no check races
// its end), and a device: a whole application around the shared state with a Net pointed at that
// service. Tests and benchmarks only.

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <thread>

#include "app/opdracht_testhulp.h"
#include "app/proef.h"
#include "app/sync/net.h"
#include "app/sync/synctaak.h"
#include "dienst/server.h"
#include "platform/bijwerker/testhulp.h"

namespace torvel::proef {

class ProefDienst {
 public:
  explicit ProefDienst(std::unique_ptr<dienst::Opslag> opslag = dienst::maak_geheugen_opslag(),
                       dienst::ServerInstellingen inst = {.storingen = true,
                                                          .logboek = false,
                                                          .keurWacht = std::chrono::minutes(10)})
      : dienst_(std::make_shared<dienst::Dienst>(std::move(opslag))),
        inst_(std::move(inst)),
        server_(std::make_unique<dienst::Server>(dienst_, inst_)),
        poort_(server_->poort()) {}

  dienst::Server& server() { return *server_; }
  // The service's logic, also while its server is stopped.
  dienst::Dienst& dienst() { return *dienst_; }
  std::uint16_t poort() const { return poort_; }
  std::string adres() const { return "http://127.0.0.1:" + std::to_string(poort_); }
  void stop() { server_.reset(); }
  // The server again, on the same port and with the same store: a restart of the service.
  void start() {
    dienst::ServerInstellingen inst = inst_;
    inst.poort = poort_;
    server_ = std::make_unique<dienst::Server>(dienst_, std::move(inst));
  }

 private:
  std::shared_ptr<dienst::Dienst> dienst_;
  dienst::ServerInstellingen inst_;
  std::unique_ptr<dienst::Server> server_;
  std::uint16_t poort_;
};

// A new group made at the service, as the coupling a device keeps.
inline Koppeling maak_vuur(const Net& net, const std::string& naam) {
  const NetAntwoord a =
      post_json(net, "/v1/vuur", {{"naam", naam}, {"platform", "windows"}, {"appVersie", "1.0.0"}}, std::nullopt);
  if (!a) throw std::runtime_error("vuur maken mislukte");
  return {a->at("vuur"), a->at("apparaat"), a->at("token")};
}

// Joins the group of `lid` by a pairing code, as the coupling the new device keeps.
inline Koppeling sluit_aan(const Net& net, const Koppeling& lid, const std::string& naam) {
  const NetAntwoord v =
      post_json(net, "/v1/verzoek", {{"naam", naam}, {"platform", "windows"}, {"appVersie", "1.0.0"}}, std::nullopt);
  if (!v) throw std::runtime_error("verzoek mislukte");
  const std::string code = v->at("code");
  const nlohmann::ordered_json haal = {{"code", code}, {"geheim", v->at("geheim")}};
  // The admission answers once the new device has picked up its token: the device polls
  // meanwhile, as a joining program does.
  auto keur = std::async(std::launch::async, [&] { return post_json(net, "/v1/verzoek/keur", {{"code", code}}, lid.token); });
  NetAntwoord h = NetFout::verbinding();
  const bool klaar = wacht_tot([&] {
    h = post_json(net, "/v1/verzoek/haal", haal, std::nullopt);
    return !h || h->value("status", "") == "klaar";
  });
  if (!keur.get()) throw std::runtime_error("keuren mislukte");
  if (!klaar || !h) throw std::runtime_error("ophalen mislukte");
  return {h->at("vuur"), h->at("apparaat"), h->at("token")};
}

// A test certificate authority and a service certificate for localhost signed by it.
class ProefCertificaten {
 public:
  ProefCertificaten() {
    namespace test = bijwerker::test;
    {
      std::ofstream ext(p("ext.cnf"));
      ext << "subjectAltName=DNS:localhost\nbasicConstraints=critical,CA:FALSE\nextendedKeyUsage=serverAuth\n";
    }
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};
    auto met = [&](std::vector<std::string> a) {
      a.insert(a.begin() + 2, ec.begin(), ec.end());
      return a;
    };
    const bool gelukt =
        test::draai(met({"openssl", "req", "-x509", "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "1", "-subj",
                         "/CN=Torvel test-CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                         "keyUsage=critical,keyCertSign"})) == 0 &&
        test::draai(met({"openssl", "req", "-keyout", p("dienst.key"), "-out", p("dienst.csr"), "-subj",
                         "/CN=localhost"})) == 0 &&
        test::draai({"openssl", "x509", "-req", "-in", p("dienst.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                     "-CAcreateserial", "-out", p("dienst.pem"), "-days", "1", "-extfile", p("ext.cnf")}) == 0;
    if (!gelukt) throw std::runtime_error("de testcertificaten zijn niet te maken");
  }

  std::string ca() const { return p("ca.pem"); }
  // The service's certificate, naming localhost, and its key.
  std::string certificaat() const { return p("dienst.pem"); }
  std::string sleutel() const { return p("dienst.key"); }

 private:
  std::string p(const char* naam) const { return (map_.pad() / naam).string(); }
  bijwerker::test::TijdelijkeMap map_;
};

// TLS in front of the service on loopback, as the proxy in front of the real service holds it:
// every connection is passed on byte for byte to the service's port.
class TlsVoorkant {
 public:
  TlsVoorkant(const ProefCertificaten& certificaten, std::uint16_t doel)
      : tls_(boost::asio::ssl::context::tls_server), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}), doel_(doel) {
    tls_.use_certificate_chain_file(certificaten.certificaat());
    tls_.use_private_key_file(certificaten.sleutel(), boost::asio::ssl::context::pem);
    aanneem();
    draad_ = std::thread([this] { io_.run(); });
  }
  ~TlsVoorkant() {
    io_.stop();
    draad_.join();
  }
  TlsVoorkant(const TlsVoorkant&) = delete;
  TlsVoorkant& operator=(const TlsVoorkant&) = delete;
  std::uint16_t poort() const { return acceptor_.local_endpoint().port(); }

 private:
  using tcp = boost::asio::ip::tcp;
  struct Paar {
    Paar(tcp::socket s, boost::asio::ssl::context& tls) : buiten(std::move(s), tls), binnen(buiten.get_executor()) {}
    void sluit() {
      boost::system::error_code genegeerd;
      buiten.lowest_layer().close(genegeerd);
      binnen.close(genegeerd);
    }
    boost::asio::ssl::stream<tcp::socket> buiten;
    tcp::socket binnen;
    std::array<char, 16384> heen{};
    std::array<char, 16384> terug{};
  };

  template <typename Van, typename Naar>
  static void pomp(std::shared_ptr<Paar> p, Van& van, Naar& naar, std::array<char, 16384>& buf) {
    van.async_read_some(boost::asio::buffer(buf), [p, &van, &naar, &buf](boost::system::error_code fout, std::size_t n) {
      if (fout) return p->sluit();
      boost::asio::async_write(naar, boost::asio::buffer(buf.data(), n), [p, &van, &naar, &buf](boost::system::error_code fout, std::size_t) {
        if (fout) return p->sluit();
        pomp(p, van, naar, buf);
      });
    });
  }

  void aanneem() {
    acceptor_.async_accept([this](boost::system::error_code fout, tcp::socket s) {
      if (fout) return;
      auto p = std::make_shared<Paar>(std::move(s), tls_);
      p->buiten.async_handshake(boost::asio::ssl::stream_base::server, [this, p](boost::system::error_code fout) {
        if (fout) return p->sluit();
        p->binnen.async_connect({boost::asio::ip::make_address("127.0.0.1"), doel_}, [p](boost::system::error_code fout) {
          if (fout) return p->sluit();
          pomp(p, p->buiten, p->binnen, p->heen);
          pomp(p, p->binnen, p->buiten, p->terug);
        });
      });
      aanneem();
    });
  }

  boost::asio::io_context io_;
  boost::asio::ssl::context tls_;
  tcp::acceptor acceptor_;
  std::uint16_t doel_;
  std::thread draad_;
};

class ProefApparaat : public OpdrachtOpstelling {
 public:
  // Time-outs that only bound a failure: a loaded machine never turns an answer into one.
  explicit ProefApparaat(const std::string& adres, HttpInstellingen http = {.verbinden = std::chrono::seconds(30),
                                                                            .totaal = std::chrono::seconds(30)})
      : net_(nieuw_net(adres, std::move(http))) {
    app()->beheer(net_);
    net_->haalInterval = std::chrono::milliseconds(10);
  }
  // Long-lived tasks end before the clock and the state they use go; a join poller ends at its
  // next wake-up.
  ~ProefApparaat() {
    net_->verzoekGeneratie.fetch_add(1'000'000);
    stop_->zet(true);
    for (const auto& klaar : klaar_) wacht_tot([&] { return klaar->load(); });
  }

  // Runs a task that would run for the life of the program until this device goes.
  void start_tot_einde(schil::Taak<void> taak) {
    auto klaar = std::make_shared<std::atomic<bool>>(false);
    klaar_.push_back(klaar);
    app()->taken().start("proef", tot_stop(std::move(taak), stop_, std::move(klaar)));
  }

  const std::shared_ptr<Net>& net() const { return net_; }

  // The device joins a group with a fresh book, as a coupling without carried-over progress does.
  void koppel(const Koppeling& k) {
    zet([&](Toestand& t) {
      t.boek = nieuw_boek();
      t.boek.koppeling = k;
      t.syncUitkomst = SyncUitkomst::geen;
    });
  }

  SyncAfloop ronde() { return app()->taken().wacht_op(sync_ronde(app(), net_)); }

  // Passes until the answer leaves nothing to send (at most ten).
  SyncAfloop tot_bij() {
    SyncAfloop a = SyncAfloop::meer;
    for (int i = 0; i < 10 && a == SyncAfloop::meer; ++i) a = ronde();
    return a;
  }

  std::vector<std::string> berichten() const {
    std::vector<std::string> uit;
    for (const auto& json : uitzendingen("bericht")) uit.push_back(Json::parse(json).at("tekst").get<std::string>());
    return uit;
  }

 private:
  static schil::Taak<void> tot_stop(schil::Taak<void> taak, std::shared_ptr<schil::Wacht<bool>> stop,
                                    std::shared_ptr<std::atomic<bool>> klaar) {
    try {
      auto einde = stop->volgende(0);
      co_await schil::wedren(std::move(taak), std::move(einde));
    } catch (...) {
    }
    klaar->store(true);
  }

  std::shared_ptr<Net> net_;
  std::shared_ptr<schil::Wacht<bool>> stop_ = std::make_shared<schil::Wacht<bool>>(false);
  std::vector<std::shared_ptr<std::atomic<bool>>> klaar_;
};

}  // namespace torvel::proef
