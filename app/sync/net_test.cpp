#include "app/sync/net.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/logboek.h"
#include "app/proef.h"
#include "app/sync/sync_testhulp.h"

namespace torvel {
namespace {

using proef::ProefApparaat;
using proef::ProefDienst;

// Answers that come are waited for generously, so a loaded machine never turns one into a time-out;
// the short time-out is only for cases where nothing answers that soon whatever the load.
HttpInstellingen ruim() { return {.verbinden = std::chrono::seconds(30), .totaal = std::chrono::seconds(30)}; }
HttpInstellingen kort() { return {.verbinden = std::chrono::milliseconds(2'000), .totaal = std::chrono::milliseconds(2'000)}; }

const nlohmann::ordered_json kVuurLichaam = {{"naam", "Laptop"}, {"platform", "windows"}, {"appVersie", "1.0.0"}};

std::string beschrijf(const NetAntwoord& a) {
  if (a) return "ok";
  return fout_tekst(a.fout());
}

TEST(Net, StatustabelTegenDeEchteDienst) {
  ProefDienst d;
  const auto net = nieuw_net(d.adres(), ruim());
  struct Geval {
    const char* naam;
    std::optional<dienst::Storing> storing;
    std::string verwacht;
  };
  const std::string geen_verbinding = "Geen verbinding. Probeer het zo nog eens.";
  const std::vector<Geval> gevallen = {
      {"200 JSON", std::nullopt, "ok"},
      {"200 leeg", dienst::Storing{.status = 200, .lichaam = ""}, geen_verbinding},
      {"200 geen JSON", dienst::Storing{.status = 200, .lichaam = "<html>hallo</html>"}, geen_verbinding},
      {"404 met lichaam", dienst::Storing{.status = 404, .lichaam = R"({"code":"weg"})"},
       "Die code klopt niet of is verlopen."},
      {"400", dienst::Storing{.status = 400}, "Dat lukte niet (fout 400)."},
      {"401", dienst::Storing{.status = 401}, "Dit apparaat hoort niet meer bij het vuur."},
      {"410", dienst::Storing{.status = 410}, "Dit apparaat hoort niet meer bij het vuur."},
      {"409", dienst::Storing{.status = 409}, "Een vuur telt hoogstens 64 apparaten. Haal er eerst een weg."},
      {"429", dienst::Storing{.status = 429}, "Even rustig aan. Probeer het over een minuut opnieuw."},
      {"503", dienst::Storing{.status = 503}, geen_verbinding},
  };
  for (const Geval& g : gevallen) {
    if (g.storing) d.server().zet_storing("/v1/vuur", *g.storing);
    EXPECT_EQ(beschrijf(post_json(*net, "/v1/vuur", kVuurLichaam, std::nullopt)), g.verwacht) << g.naam;
  }
  // A slow answer: the total time-out ends the request long before the service would answer.
  d.server().zet_storing("/v1/vuur", dienst::Storing{.vertraging = std::chrono::minutes(1)});
  const auto ongeduldig = nieuw_net(d.adres(), kort());
  EXPECT_EQ(beschrijf(post_json(*ongeduldig, "/v1/vuur", kVuurLichaam, std::nullopt)), geen_verbinding);
  // The statuses themselves, as the callers see them.
  d.server().zet_storing("/v1/vuur", {.status = 404});
  EXPECT_EQ(post_json(*net, "/v1/vuur", kVuurLichaam, std::nullopt).fout(), NetFout::met_status(404));
  d.server().zet_storing("/v1/vuur", {.status = 502});
  EXPECT_EQ(post_json(*net, "/v1/vuur", kVuurLichaam, std::nullopt).fout(), NetFout::verbinding());

  // A refused connection: nothing listens on the port any more.
  d.stop();
  EXPECT_EQ(beschrijf(post_json(*net, "/v1/vuur", kVuurLichaam, std::nullopt)), geen_verbinding);
}

TEST(Net, TokensEnAdressen) {
  ProefDienst d;
  const auto net = nieuw_net(d.adres(), ruim());
  const Koppeling k = proef::maak_vuur(*net, "Laptop");
  const nlohmann::ordered_json sync = {{"versie", 0}, {"tijdperk", 0}};
  EXPECT_TRUE(post_json(*net, "/v1/sync", sync, k.token));
  EXPECT_EQ(post_json(*net, "/v1/sync", sync, "onbekend").fout(), NetFout::met_status(401));
  // A token that cannot be a header value is never sent.
  for (const std::string& token : {k.token + " x", k.token + "\r\nX: y", std::string("tëst"), std::string()}) {
    EXPECT_EQ(post_json(*net, "/v1/sync", sync, token).fout(), NetFout::verbinding());
  }

  EXPECT_EQ(basisadres(" https://vuur.torvel.nl//\n"), "https://vuur.torvel.nl");
  struct {
    const char* adres;
    bool toegestaan;
  } const adressen[] = {
      {"https://vuur.torvel.nl", true},   {"http://127.0.0.1:8470", true}, {"http://localhost:1", true},
      {"http://[::1]:1", true},           {"http://vuur.torvel.nl", false}, {"ftp://127.0.0.1", false},
      {"http://127.0.0.1.evil.nl", false}, {"http://127.0.0.1@evil.nl", false}, {"vuur.torvel.nl", false},
  };
  for (const auto& a : adressen) EXPECT_EQ(adres_toegestaan(a.adres), a.toegestaan) << a.adres;
  // A plain address elsewhere is refused before anything is sent.
  EXPECT_EQ(post_json(*nieuw_net("http://example.invalid", kort()), "/v1/vuur", kVuurLichaam, std::nullopt).fout(),
            NetFout::verbinding());
}

TEST(Net, VertrouwtDeDienstVanDeTestautoriteitEnWeigertEenVerkeerdeNaam) {
  const proef::ProefCertificaten certificaten;
  ProefDienst d;
  const proef::TlsVoorkant voorkant(certificaten, d.poort());
  HttpInstellingen http = ruim();
  http.vertrouwdeCas = certificaten.ca();
  const std::string poort = std::to_string(voorkant.poort());
  EXPECT_TRUE(post_json(*nieuw_net("https://localhost:" + poort, http), "/v1/vuur", kVuurLichaam, std::nullopt));
  // The certificate names localhost, not the address.
  EXPECT_EQ(post_json(*nieuw_net("https://127.0.0.1:" + poort, http), "/v1/vuur", kVuurLichaam, std::nullopt).fout(),
            NetFout::verbinding());
  // Without the test authority the service is a stranger.
  http.vertrouwdeCas.clear();
  EXPECT_EQ(post_json(*nieuw_net("https://localhost:" + poort, http), "/v1/vuur", kVuurLichaam, std::nullopt).fout(),
            NetFout::verbinding());
}

// Why a request got no answer is in the log once per new reason, so that a user's log tells what to
// mend (a certificate the program does not trust, a service that refuses or does not answer)
// without a line on every retry; after an answer the same failure is news again.
TEST(Net, WaaromErGeenVerbindingIsStaatEenKeerPerRedenInHetLogboek) {
  struct Logboek {
    proef::TijdelijkeMap map;
    proef::StilleStderr stil;
    Logboek() { installeer_logboek(open_logbestand(map.pad() / "torvel.log")); }
    ~Logboek() { installeer_logboek(-1); }
    // The lines about `adres` that give `reden` (other tests' tasks may still be ending).
    std::size_t regels(const std::string& adres, std::string_view reden) const {
      const std::string stuk = "syncdienst " + adres + ": " + std::string(reden);
      const std::string tekst = proef::lees_bestand(map.pad() / "torvel.log");
      std::size_t n = 0;
      for (auto p = tekst.find(stuk); p != std::string::npos; p = tekst.find(stuk, p + 1)) ++n;
      return n;
    }
  } logboek;
  const proef::ProefCertificaten certificaten;
  ProefDienst d;
  const proef::TlsVoorkant voorkant(certificaten, d.poort());
  const std::string tls = "https://localhost:" + std::to_string(voorkant.poort());
  // Each try's own words may differ (how long it waited): the reason is the same.
  auto twee_keer = [](const Net& net) {
    for (int i = 0; i < 2; ++i) EXPECT_EQ(post_json(net, "/v1/vuur", kVuurLichaam, std::nullopt).fout(), NetFout::verbinding());
  };

  // The test authority is no authority of the system.
  twee_keer(*nieuw_net(tls, ruim()));
  EXPECT_EQ(logboek.regels(tls, "het certificaat van de dienst wordt niet vertrouwd; vertrouwd worden de "
                                "certificaten van het systeem"),
            1u);
  // Told to trust it, the program does.
  ::setenv("TORVEL_SYNC_CA", certificaten.ca().c_str(), 1);
  ::setenv("TORVEL_SYNC_ADRES", tls.c_str(), 1);
  const auto eigen = nieuw_net();
  ::unsetenv("TORVEL_SYNC_CA");
  ::unsetenv("TORVEL_SYNC_ADRES");
  EXPECT_TRUE(post_json(*eigen, "/v1/vuur", kVuurLichaam, std::nullopt));

  // One net, reason after reason: each once, and again after an answer came between.
  const auto net = nieuw_net(d.adres(), ruim());
  d.server().zet_storing("/v1/vuur", {.aantal = 2, .status = 503});
  twee_keer(*net);
  EXPECT_EQ(logboek.regels(d.adres(), "de dienst antwoordde 503"), 1u);
  EXPECT_TRUE(post_json(*net, "/v1/vuur", kVuurLichaam, std::nullopt));
  d.server().zet_storing("/v1/vuur", {.aantal = 2, .status = 503});
  twee_keer(*net);
  EXPECT_EQ(logboek.regels(d.adres(), "de dienst antwoordde 503"), 2u);
  d.server().zet_storing("/v1/vuur", {.aantal = 2, .vertraging = std::chrono::minutes(1)});
  twee_keer(*nieuw_net(d.adres(), kort()));
  EXPECT_EQ(logboek.regels(d.adres(), "geen antwoord binnen de tijd"), 1u);
  d.stop();
  twee_keer(*net);
  EXPECT_EQ(logboek.regels(d.adres(), "de verbinding werd geweigerd of kwam niet tot stand"), 1u);
}

TEST(Net, WachtTerugGroeitTotEenMinuutMetSpreiding) {
  const std::pair<std::uint32_t, std::int64_t> gevallen[] = {{0, 1'000},  {1, 2'000},  {5, 32'000},
                                                              {6, 60'000}, {7, 60'000}, {4'000'000'000u, 60'000}};
  for (const auto& [n, basis] : gevallen) {
    for (int i = 0; i < 50; ++i) {
      const auto ms = wacht_terug(n).count();
      EXPECT_GE(ms, basis * 3 / 4) << n;
      EXPECT_LT(ms, basis * 5 / 4) << n;
    }
  }
}

TEST(Net, MeldKoppelingWektDeWachtAlleenBijEenAnderToken) {
  ProefApparaat a("http://127.0.0.1:1");
  auto& wacht = a.net()->koppelingWacht;
  const auto begin = wacht.lees().versie;
  meld_koppeling(*a.app());
  EXPECT_EQ(wacht.lees().versie, begin);
  a.koppel({"v", "a", "geheim-token"});
  meld_koppeling(*a.app());
  EXPECT_EQ(wacht.lees().versie, begin + 1);
  EXPECT_EQ(wacht.lees().waarde, std::optional<std::string>("geheim-token"));
  meld_koppeling(*a.app());
  EXPECT_EQ(wacht.lees().versie, begin + 1);
  // The sync-now signal was given each time: one permit is waiting.
  EXPECT_NO_THROW(a.app()->taken().wacht_op(a.net()->syncNu.wacht()));
}

TEST(Net, OntkoppelenAlleenMetHetHuidigeToken) {
  ProefApparaat a("http://127.0.0.1:1");
  a.koppel({"v", "a", "nieuw"});
  a.zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 600; });
  ontkoppel_als_zelfde_vuur(a.app(), "oud", "weg");
  EXPECT_TRUE(a.toestand().boek.koppeling);
  EXPECT_TRUE(a.berichten().empty());

  ontkoppel_als_zelfde_vuur(a.app(), "nieuw", "Je bent eruit.");
  const Toestand t = a.toestand();
  EXPECT_FALSE(t.boek.koppeling);
  EXPECT_EQ(t.kern.staat.tegoedSeconds, 600);
  EXPECT_EQ(t.syncUitkomst, SyncUitkomst::geen);
  EXPECT_EQ(a.berichten(), std::vector<std::string>{"Je bent eruit."});
  EXPECT_EQ(a.net()->koppelingWacht.lees().waarde, std::nullopt);
}

}  // namespace
}  // namespace torvel
