#include "app/sync/live.h"

#include <gtest/gtest.h>

#include "app/sync/opdrachten_vuur.h"
#include "app/sync/sync_testhulp.h"

namespace torvel {
namespace {

using proef::ProefApparaat;
using proef::ProefDienst;
using proef::wacht_tot;

// The back-offs the task asked for, by their failure count; each wait is short until a test
// makes them long.
struct Terug {
  std::mutex mutex;
  std::vector<std::uint32_t> tellingen;
  std::atomic<bool> lang{false};
  std::vector<std::uint32_t> lees() {
    std::lock_guard slot(mutex);
    return tellingen;
  }
};

struct LiveOpstelling {
  explicit LiveOpstelling(dienst::ServerInstellingen inst = {.storingen = true, .logboek = false})
      : dienst(dienst::maak_geheugen_opslag(), std::move(inst)) {}

  LiveTijden tijden(std::chrono::milliseconds ping = std::chrono::seconds(30),
                    std::chrono::milliseconds pong = std::chrono::seconds(10)) {
    LiveTijden t;
    t.ping = ping;
    t.pongWacht = pong;
    t.langeSessie = std::chrono::hours(1);
    t.terug = [terug = terug](std::uint32_t n) {
      std::lock_guard slot(terug->mutex);
      terug->tellingen.push_back(n);
      return terug->lang ? std::chrono::milliseconds(std::chrono::hours(1)) : std::chrono::milliseconds(5);
    };
    return t;
  }

  // Couples `a` to a new group and starts its live task.
  Koppeling start(ProefApparaat& a, LiveTijden t) {
    const Koppeling k = proef::maak_vuur(*a.net(), "Laptop");
    a.koppel(k);
    meld_koppeling(*a.app());
    a.start_tot_einde(live_verbinding(a.app(), std::move(t)));
    return k;
  }

  static bool live(ProefApparaat& a) { return a.toestand().liveVerbonden; }

  ProefDienst dienst;
  std::shared_ptr<Terug> terug = std::make_shared<Terug>();
};

// Whether the sync-now signal comes within `binnen`.
bool gewekt(ProefApparaat& a, std::chrono::milliseconds binnen) {
  auto signaal = a.net()->syncNu.wacht();
  auto klok = schil::slaap(binnen);
  return a.app()->taken().wacht_op(schil::wedren(std::move(signaal), std::move(klok))).index() == 0;
}

TEST(Live, AdressenEnBerichten) {
  EXPECT_EQ(live_adres("https://vuur.torvel.nl"), "wss://vuur.torvel.nl/v1/live");
  EXPECT_EQ(live_adres("http://127.0.0.1:8470"), "ws://127.0.0.1:8470/v1/live");
  EXPECT_EQ(live_adres("https://http.example/httpx"), "wss://http.example/httpx/v1/live");
  EXPECT_EQ(live_adres("ftp://example"), "ftp://example/v1/live");

  const std::pair<const char*, bool> gevallen[] = {
      {R"({"t":"nieuw","versie":8})", true},    {R"({"t":"nieuw","versie":7})", false},
      {R"({"t":"nieuw","versie":6})", false},   {R"({"t":"nieuw","versie":"8"})", false},
      {R"({"t":"nieuw","versie":8.5})", false}, {R"({"t":"nieuw","versie":8.0})", false},
      {R"({"t":"Nieuw","versie":8})", false},   {R"({"t":"nieuw"})", false},
      {R"({"versie":8})", false},               {R"(["nieuw",8])", false},
      {R"({"t":"nieuw","versie":9223372036854775807})", true},
      {R"({"t":"nieuw","versie":9223372036854775808})", false},
  };
  for (const auto& [tekst, wekt] : gevallen) EXPECT_EQ(wekt_sync(Json::parse(tekst), 7), wekt) << tekst;
  EXPECT_TRUE(is_nieuw(Json("nieuw")));
  EXPECT_FALSE(is_nieuw(Json("nieuw ")));
}

TEST(Live, EenAdresZonderWebsocketIsOnbereikbaarEnZonderVuurVerbindtHetNiet) {
  ProefApparaat a("ftp://127.0.0.1:1");
  const auto uit = a.app()->taken().wacht_op(live_sessie(a.app(), a.net(), "token", {}));
  EXPECT_EQ(uit.soort, LiveUitkomst::Soort::onbereikbaar);

  LiveOpstelling o;
  ProefApparaat b(o.dienst.adres());
  b.start_tot_einde(live_verbinding(b.app(), o.tijden()));
  // Not in a group: the task waits for a token and opens nothing.
  EXPECT_EQ(o.dienst.server().live_sockets(), 0u);
  EXPECT_FALSE(LiveOpstelling::live(b));
  EXPECT_TRUE(o.terug->lees().empty());
}

TEST(Live, PingEnPongHoudenDeVerbindingOpenEnEenDuwtjeWektDeSync) {
  LiveOpstelling o;
  ProefApparaat a(o.dienst.adres());
  // Pings close together; the wait for each pong only bounds a failure, so a loaded machine's late
  // pong ends no session.
  const Koppeling k = o.start(a, o.tijden(std::chrono::milliseconds(20), std::chrono::seconds(30)));
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));

  // Many pings, each answered before its wait ran out.
  ASSERT_TRUE(wacht_tot([&] { return o.dienst.server().ontvangen("ping") >= 20; }));
  EXPECT_TRUE(LiveOpstelling::live(a));
  EXPECT_TRUE(o.terug->lees().empty());

  // Another device changes the group: the service announces the new version and the task wakes
  // the sync.
  ProefApparaat b(o.dienst.adres());
  b.koppel(proef::sluit_aan(*b.net(), k, "Desktop"));
  while (gewekt(a, std::chrono::milliseconds(50))) {
  }
  EXPECT_EQ(b.roep("hernoem_apparaat", R"({"naam":"Bureau"})"), proef::ok());
  EXPECT_TRUE(gewekt(a, std::chrono::minutes(1)));
}

TEST(Live, ZonderPongEindigtDeSessieNaDeWachtEnKomtZeTerug) {
  // The service answers no ping from the start, so the short wait for a pong runs out whatever the
  // machine's load: the session ends and the task backs off once, then comes back once pongs do.
  LiveOpstelling o;
  o.dienst.server().zwijg_live(true);
  ProefApparaat a(o.dienst.adres());
  o.start(a, o.tijden(std::chrono::milliseconds(20), std::chrono::seconds(1)));
  ASSERT_TRUE(wacht_tot([&] { return !o.terug->lees().empty(); }));
  EXPECT_EQ(o.terug->lees().front(), 1u);
  o.dienst.server().zwijg_live(false);
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a) && o.dienst.server().live_sockets() == 1; }));
  EXPECT_TRUE(a.toestand().boek.koppeling);
}

TEST(Live, NaEenHerstartVanDeDienstHaaltHetApparaatMeteenBijWatHetMiste) {
  LiveOpstelling o;
  ProefApparaat a(o.dienst.adres());
  const Koppeling k = o.start(a, o.tijden());
  ProefApparaat b(o.dienst.adres());
  const Koppeling kb = proef::sluit_aan(*b.net(), k, "Desktop");
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  ASSERT_EQ(a.tot_bij(), SyncAfloop::gedaan);
  while (gewekt(a, std::chrono::milliseconds(50))) {
  }

  // The service goes down; the other device's round lands the moment it is back, before this
  // device's live socket is: the announcement of it reaches nobody here.
  o.dienst.stop();
  ASSERT_TRUE(wacht_tot([&] { return !LiveOpstelling::live(a); }));
  auto sync = [&](const Json& lichaam) {
    const auto antwoord = o.dienst.dienst().behandel({"/v1/sync", kb.token, lichaam.dump(), "127.0.0.1", proef::kNu});
    EXPECT_EQ(antwoord.status, 200u);
    return Json::parse(antwoord.lichaam);
  };
  const Json stand = sync({{"versie", 0}, {"tijdperk", 0}});
  const std::int64_t basis = stand["registers"].contains("sessie") ? stand["registers"]["sessie"]["v"].get<std::int64_t>() : 0;
  const Json sessie = {{"fase", "burning"}, {"rondeStart", proef::kNu}, {"rondeEinde", proef::kNu + 25 * 60'000},
                       {"pauzeEinde", nullptr}, {"reeks", 0}, {"doelDag", nullptr}, {"rondes", Json::array({proef::kNu})}};
  const Json na = sync({{"versie", 0}, {"tijdperk", 0}, {"registers", {{"sessie", {{"w", sessie}, {"b", basis}}}}}});
  ASSERT_TRUE(na["afgewezen"].empty());
  while (gewekt(a, std::chrono::milliseconds(50))) {
  }
  o.dienst.start();

  // Live again, the device is told to sync at once (while live it would wait five minutes), and
  // the round is there.
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  EXPECT_TRUE(gewekt(a, std::chrono::minutes(1)));
  EXPECT_EQ(a.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(a.toestand().kern.staat.phase, Fase::burning);
}

TEST(Live, SluitcodesVerwijderdEnGewistVerlatenHetVuurHier) {
  LiveOpstelling o;
  ProefApparaat a(o.dienst.adres());
  ProefApparaat b(o.dienst.adres());
  const Koppeling k = o.start(a, o.tijden());
  b.koppel(proef::sluit_aan(*b.net(), k, "Desktop"));
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));

  // The desktop removes the laptop: 4001.
  EXPECT_EQ(b.roep("verwijder_apparaat", Json{{"apparaat", k.apparaat}}.dump()), proef::ok());
  ASSERT_TRUE(wacht_tot([&] { return !a.berichten().empty(); }));
  EXPECT_FALSE(a.toestand().boek.koppeling);
  EXPECT_FALSE(LiveOpstelling::live(a));
  EXPECT_EQ(a.berichten(),
            std::vector<std::string>{"Dit apparaat is uit je vuur gehaald. Je voortgang hier blijft staan."});

  // In a group again; the desktop wipes it: 4002.
  const Koppeling tweede = proef::maak_vuur(*b.net(), "Desktop");
  b.koppel(tweede);
  a.koppel(proef::sluit_aan(*a.net(), tweede, "Laptop"));
  meld_koppeling(*a.app());
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  EXPECT_EQ(b.roep("wis_vuur"), proef::ok());
  ASSERT_TRUE(wacht_tot([&] { return a.berichten().size() == 2; }));
  EXPECT_FALSE(a.toestand().boek.koppeling);
  EXPECT_EQ(a.berichten().back(), "Je vuur is gewist. Je voortgang hier blijft staan.");
  EXPECT_TRUE(o.terug->lees().empty());
}

TEST(Live, GeweigerdeHanddrukkenWachtenLangerEnVerlatenHetVuurNiet) {
  LiveOpstelling o;
  o.dienst.server().weiger_handdruk(3);
  ProefApparaat a(o.dienst.adres());
  o.start(a, o.tijden());
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  EXPECT_EQ(o.terug->lees(), (std::vector<std::uint32_t>{1, 2, 3}));

  // A short session raises the count further; a closed socket with an ordinary code is no removal.
  o.dienst.server().sluit_live(1000);
  ASSERT_TRUE(wacht_tot([&] { return o.terug->lees().size() == 4; }));
  EXPECT_EQ(o.terug->lees().back(), 4u);
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  EXPECT_TRUE(a.toestand().boek.koppeling);

  // A token the service does not know (401 on the handshake) is only unreachable for this task.
  a.koppel({"v", "a", "onbekend-token"});
  meld_koppeling(*a.app());
  ASSERT_TRUE(wacht_tot([&] { return o.terug->lees().size() >= 7; }));
  const auto tellingen = o.terug->lees();
  EXPECT_EQ(std::vector<std::uint32_t>(tellingen.begin() + 4, tellingen.begin() + 7),
            (std::vector<std::uint32_t>{1, 2, 3}))
      << "a new coupling starts the count afresh";
  EXPECT_TRUE(a.toestand().boek.koppeling);
}

TEST(Live, EenLangeSessieZetDeTellingTerugEnVertrekkenSluitDeVerbinding) {
  LiveOpstelling o;
  o.dienst.server().weiger_handdruk(1);
  ProefApparaat a(o.dienst.adres());
  LiveTijden t = o.tijden();
  t.langeSessie = std::chrono::milliseconds(0);
  o.start(a, std::move(t));
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  o.dienst.server().sluit_live(1000);
  ASSERT_TRUE(wacht_tot([&] { return o.terug->lees().size() == 2; }));
  EXPECT_EQ(o.terug->lees(), (std::vector<std::uint32_t>{1, 0}));

  // Leaving the group ends the session at once and opens none. The service closes the leaving
  // device's socket in the ordinary way, which may reach the task before the leave's answer does:
  // then the task backs off once (the count starts afresh after a long session). That back-off is
  // made to last an hour, so only the leave can end it, and no retry can race the answer.
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  o.terug->lang = true;
  EXPECT_EQ(a.roep("verlaat_vuur"), proef::ok());
  EXPECT_FALSE(a.toestand().boek.koppeling);
  ASSERT_TRUE(wacht_tot([&] { return o.dienst.server().live_sockets() == 0 && !LiveOpstelling::live(a); }));
  const auto tellingen = o.terug->lees();
  EXPECT_TRUE(tellingen == (std::vector<std::uint32_t>{1, 0}) || tellingen == (std::vector<std::uint32_t>{1, 0, 0}))
      << ::testing::PrintToString(tellingen);

  // The task waits for a new group: nothing connects, however long the hour-long back-off
  // would have been.
  const Koppeling k = proef::maak_vuur(*a.net(), "Laptop");
  o.terug->lang = false;
  a.koppel(k);
  meld_koppeling(*a.app());
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
}

TEST(Live, OverTlsAlleenMetDeJuisteNaam) {
  const proef::ProefCertificaten certificaten;
  LiveOpstelling o;
  const proef::TlsVoorkant voorkant(certificaten, o.dienst.poort());
  const std::string poort = std::to_string(voorkant.poort());
  HttpInstellingen http{.verbinden = std::chrono::seconds(5), .totaal = std::chrono::seconds(10)};
  http.vertrouwdeCas = certificaten.ca();

  ProefApparaat a("https://localhost:" + poort, http);
  o.start(a, o.tijden());
  ASSERT_TRUE(wacht_tot([&] { return LiveOpstelling::live(a); }));
  EXPECT_TRUE(o.terug->lees().empty());

  // The certificate names localhost, not the address; and without the test authority it is a
  // stranger's.
  for (const std::string& adres : {"https://127.0.0.1:" + poort, "https://localhost:" + poort}) {
    HttpInstellingen h = http;
    if (adres.find("localhost") != std::string::npos) h.vertrouwdeCas.clear();
    ProefApparaat b(adres, h);
    const auto uit = b.app()->taken().wacht_op(live_sessie(b.app(), b.net(), "token", {}));
    EXPECT_EQ(uit.soort, LiveUitkomst::Soort::onbereikbaar) << adres;
  }
}

}  // namespace
}  // namespace torvel
