#pragma once

// The sync service started in-process on loopback (fault injection on, no request log), and a
// device: a whole application around the shared state with a Net pointed at that service. Tests
// and benchmarks only.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/opdracht_testhulp.h"
#include "app/sync/net.h"
#include "app/sync/synctaak.h"
#include "dienst/server.h"

namespace torvel::proef {

class ProefDienst {
 public:
  explicit ProefDienst(std::unique_ptr<dienst::Opslag> opslag = dienst::maak_geheugen_opslag(),
                       dienst::ServerInstellingen inst = {.storingen = true, .logboek = false})
      : dienst_(std::make_shared<dienst::Dienst>(std::move(opslag))),
        server_(std::make_unique<dienst::Server>(dienst_, std::move(inst))) {}

  dienst::Server& server() { return *server_; }
  std::uint16_t poort() const { return server_->poort(); }
  std::string adres() const { return "http://127.0.0.1:" + std::to_string(server_->poort()); }
  void stop() { server_.reset(); }

 private:
  std::shared_ptr<dienst::Dienst> dienst_;
  std::unique_ptr<dienst::Server> server_;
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
  if (!post_json(net, "/v1/verzoek/keur", {{"code", code}}, lid.token)) throw std::runtime_error("keuren mislukte");
  const NetAntwoord h = post_json(net, "/v1/verzoek/haal", {{"code", code}, {"geheim", v->at("geheim")}}, std::nullopt);
  if (!h || h->at("status") != "klaar") throw std::runtime_error("ophalen mislukte");
  return {h->at("vuur"), h->at("apparaat"), h->at("token")};
}

class ProefApparaat : public OpdrachtOpstelling {
 public:
  explicit ProefApparaat(const std::string& adres, HttpInstellingen http = {.verbinden = std::chrono::seconds(5),
                                                                            .totaal = std::chrono::seconds(10)})
      : net_(nieuw_net(adres, std::move(http))) {
    app()->beheer(net_);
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
  std::shared_ptr<Net> net_;
};

// Waits until `klaar` holds, for at most ten seconds; whether it does.
template <typename F>
bool wacht_tot(F klaar) {
  const auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!klaar()) {
    if (std::chrono::steady_clock::now() > einde) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace torvel::proef
