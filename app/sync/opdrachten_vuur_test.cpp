/*
 * Tests drive each device-group command by name on test devices that talk to a local test service,
 * then check the reply, the device's state, its broadcasts and how many requests each service path
 * received. `roep` waits for a command's reply, while `start` with `OpdrachtOpstelling::wacht`
 * lets commands run side by side. Faults set on a path inject a status, a body or a delay, or hold
 * requests until an atomic flag turns true, which fixes when a request lands against other events.
 * The `Groep` fixture supplies a laptop and a desktop already in one group, and `GehoudenMap`
 * turns the data folder into a plain file and back.
 */
#include "app/sync/opdrachten_vuur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/sync/aansluiten.h"
#include "app/sync/koppeling.h"
#include "app/sync/sync_testhulp.h"

namespace torvel {
namespace {

using proef::ProefApparaat;
using proef::ProefDienst;
using proef::wacht_tot;
using Storing = dienst::Storing;

// Builds a one-field JSON object and returns its text, the form the commands take their arguments
// in; for example `arg("code", "ABCD-1234")` gives `{"code":"ABCD-1234"}`.
std::string arg(const char* sleutel, const std::string& waarde) { return Json{{sleutel, waarde}}.dump(); }

// ---- Creating a group

TEST(Koppeling, NormaliseerCode) {
  // The cases show that only ASCII letters and digits survive and letters are upper-cased: "ab-12
  // cd" becomes "AB12CD", the bytes of the accented letter in "é1x" are dropped to give "1X", and
  // input with only separators gives an empty code.
  const std::pair<const char*, const char*> gevallen[] = {
      {"ab-12 cd", "AB12CD"}, {"---", ""}, {"é1x", "1X"}, {"AbC9", "ABC9"}, {"", ""}, {" q w ", "QW"}};
  for (const auto& [in, uit] : gevallen) EXPECT_EQ(normaliseer_code(in), uit) << in;
}

TEST(Koppeling, MaakVuurNeemtDeVoortgangMeeAlsFeiten) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  // Progress in a device that is `inheems`: credit, a round count, one day with real stats and one
  // day whose stats are all defaults.
  a.zet([](Toestand& t) {
    t.boek.inheems = true;
    t.kern.staat.tegoedSeconds = 600;
    t.kern.staat.totalRounds = 3;
    t.kern.staat.stats["2025-12-13"] = DagStats{};
    t.kern.staat.stats["2025-12-12"] = DagStats{.rounds = 2, .focusMinutes = 50, .sleutels = 1};
    t.voorkeuren.apparaatNaam = "Laptop";
  });
  EXPECT_EQ(a.roep("maak_vuur"), proef::ok());
  const Toestand t = a.toestand();
  ASSERT_TRUE(t.boek.koppeling);
  const std::string& id = t.boek.koppeling->apparaat;
  // One total fact keyed "b:" plus the new device id, carrying credit and rounds, and one fact per
  // day with stats; the day whose stats are all defaults adds no fact.
  const std::vector<Feit> verwacht = {
      Feit{.k = "b:" + id, .tg = 600, .tt = 3},
      Feit{.k = "b:" + id + ":2025-12-12", .dag = "2025-12-12", .r = 2, .f = 50, .sl = 1},
  };
  EXPECT_EQ(t.boek.wachtrij, verwacht);
  EXPECT_TRUE(t.boek.inheems);
  EXPECT_TRUE(t.boek.eersteSyncGedaan);
  EXPECT_EQ(t.syncUitkomst, SyncUitkomst::geen);
  // The token published through `koppelingWacht` is the new coupling's token.
  EXPECT_EQ(a.net()->koppelingWacht.lees().waarde, std::optional<std::string>(t.boek.koppeling->token));

  // Already in a group: nothing is sent.
  EXPECT_EQ(a.roep("maak_vuur"), proef::ok());
  // Still one request at `/v1/vuur`: the second call saw the coupling and replied null without
  // asking the service.
  EXPECT_EQ(d.server().ontvangen("/v1/vuur"), 1u);
}

TEST(Koppeling, EenKoppelingVanAansluitenVolgtInheems) {
  // `koppel_in` queues progress only for a device that is `inheems`; `eersteSyncGedaan` follows
  // the same flag, and the pending code request is always cleared.
  for (const bool inheems : {false, true}) {
    Toestand t;
    t.boek.inheems = inheems;
    t.kern.staat.tegoedSeconds = 60;
    t.lopendVerzoek = CodeAntwoord{"ABCD1234", "g", 1};
    koppel_in(t, {"v", "a", "tok", "Laptop"}, std::nullopt);
    // With 60 seconds of credit and no days, the only fact is the total, so `inheems` gives
    // exactly one.
    EXPECT_EQ(t.boek.wachtrij.size(), inheems ? 1u : 0u);
    EXPECT_EQ(t.boek.eersteSyncGedaan, inheems);
    EXPECT_EQ(t.boek.inheems, inheems);
    // The fourth field of the argument, a name, does not end up in the stored coupling.
    EXPECT_EQ(t.boek.koppeling, (Koppeling{"v", "a", "tok"}));
    EXPECT_FALSE(t.lopendVerzoek);
  }
  // A fresh installation without progress carries nothing.
  Toestand leeg;
  koppel_in(leeg, {"v", "a", "tok", ""}, true);
  EXPECT_TRUE(leeg.boek.wachtrij.empty());
}

TEST(Koppeling, TweeKerenTegelijkMaaktEenVuur) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  // The fault on `/v1/vuur` (`aantal` 2, 300 ms delay) holds the creation long enough for the
  // three commands below to overlap.
  d.server().zet_storing("/v1/vuur", Storing{.aantal = 2, .vertraging = std::chrono::milliseconds(300)});
  auto eerste = a.start("maak_vuur");
  auto tweede = a.start("maak_vuur");
  // Beside them an admission of a code nobody asked for: it needs a group too.
  auto keur = a.start("keur_code", arg("code", "ABCD-1234"));
  EXPECT_EQ(proef::OpdrachtOpstelling::wacht(std::move(eerste)), proef::ok());
  EXPECT_EQ(proef::OpdrachtOpstelling::wacht(std::move(tweede)), proef::ok());
  EXPECT_EQ(proef::OpdrachtOpstelling::wacht(std::move(keur)), proef::nee("Die code klopt niet of is verlopen."));
  // One creation at the service for three callers: the concurrent commands waited on the same
  // creation instead of each sending their own.
  EXPECT_EQ(d.server().ontvangen("/v1/vuur"), 1u);
  EXPECT_TRUE(a.toestand().boek.koppeling) << "the group made stays after a failed admission";
}

TEST(Koppeling, FoutenBijMakenLatenDeStaatStaan) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  // How a failed creation reads: 429 gives the wait-a-minute sentence, 503 the no-connection
  // sentence, other statuses a sentence with the number, and a 200 whose body holds only `vuur`
  // and `apparaat` is treated as no connection.
  const std::pair<Storing, const char*> gevallen[] = {
      {Storing{.status = 429}, "Even rustig aan. Probeer het over een minuut opnieuw."},
      {Storing{.status = 503}, "Geen verbinding. Probeer het zo nog eens."},
      {Storing{.status = 400}, "Dat lukte niet (fout 400)."},
      {Storing{.status = 200, .lichaam = R"({"vuur":"v","apparaat":"a"})"}, "Geen verbinding. Probeer het zo nog eens."},
  };
  for (const auto& [storing, tekst] : gevallen) {
    d.server().zet_storing("/v1/vuur", storing);
    EXPECT_EQ(a.roep("maak_vuur"), proef::nee(tekst));
    // No failure leaves a coupling behind.
    EXPECT_FALSE(a.toestand().boek.koppeling);
  }
}

TEST(Koppeling, NaTwintigNieuweVurenVanEenAdresGaatHetVolgendeEenMinuutLaterDoor) {
  // The service with the budgets it runs with; every device here is on the one loopback address.
  ProefDienst d;
  ProefApparaat eerder(d.adres());
  // Twenty groups made straight through the helper use up the creation budget for the loopback
  // address that every device here shares.
  for (int i = 0; i < 20; ++i) proef::maak_vuur(*eerder.net(), "Laptop");
  const proef::Reactie wacht = proef::nee("Even rustig aan. Probeer het over een minuut opnieuw.");
  ProefApparaat a(d.adres());
  EXPECT_EQ(a.roep("maak_vuur"), wacht);
  EXPECT_FALSE(a.toestand().boek.koppeling);
  // The service's clock a minute on, as the text says: it goes through, and the next one waits a
  // minute again.
  d.server().zet_scheve_klok(60'000);
  EXPECT_EQ(a.roep("maak_vuur"), proef::ok());
  EXPECT_TRUE(a.toestand().boek.koppeling);
  ProefApparaat b(d.adres());
  EXPECT_EQ(b.roep("maak_vuur"), wacht);
  // The skew now stands at two minutes, one more minute than before, which lets device `b`
  // through.
  d.server().zet_scheve_klok(2 * 60'000);
  EXPECT_EQ(b.roep("maak_vuur"), proef::ok());
  // 24 = 20 from the loop + the refused and the accepted creation of `a` + the same two of `b`;
  // refused requests are counted too.
  EXPECT_EQ(d.server().ontvangen("/v1/vuur"), 24u);
}

// The data folder swapped for a plain file while the service makes the group: the group is not
// joined here, and it is wiped at the service, where it would stay without devices. With the folder
// back the next try makes one.
TEST(Koppeling, EenVuurDatHierNietBewaardKanWordenWordtWeerGewist) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  // Takes hold of the app's data folder so it can be swapped for a plain file and put back later.
  proef::GehoudenMap map(*a.app());
  const auto los = std::make_shared<std::atomic<bool>>(false);
  // `totDat` keeps the service from answering `/v1/vuur` until `los` is set.
  d.server().zet_storing("/v1/vuur", Storing{.totDat = los});
  auto antwoord = a.start("maak_vuur");
  // The folder is swapped only after the request arrived, so the failure comes when the reply is
  // stored, not before the request is sent.
  ASSERT_TRUE(wacht_tot([&] { return d.server().ontvangen("/v1/vuur") == 1; }));
  map.vervang_door_bestand();
  los->store(true);
  EXPECT_EQ(proef::OpdrachtOpstelling::wacht(std::move(antwoord)), proef::nee(std::string(kMapNietVast)));
  EXPECT_FALSE(a.toestand().boek.koppeling);
  // No token was published, so the sync task never sees the discarded group.
  EXPECT_EQ(a.net()->koppelingWacht.lees().waarde, std::nullopt);
  // The group made at the service is wiped there, with one request.
  EXPECT_EQ(d.server().ontvangen("/v1/vuur/wis"), 1u);

  map.zet_terug();
  EXPECT_EQ(a.roep("maak_vuur"), proef::ok());
  EXPECT_TRUE(a.toestand().boek.koppeling);
  // Two creations: the folder was put back, so the retry makes a new group.
  EXPECT_EQ(d.server().ontvangen("/v1/vuur"), 2u);
}

// ---- The group commands

struct Groep {
  // The constructor makes a group from the laptop, couples it, then joins the desktop with the
  // laptop's coupling under the name "Desktop"; `l` and `d` keep the two couplings, and
  // `d.apparaat` serves as the desktop's device id.
  ProefDienst dienst;
  ProefApparaat laptop{dienst.adres()};
  ProefApparaat desktop{dienst.adres()};
  Koppeling l;
  Koppeling d;
  Groep() {
    l = proef::maak_vuur(*laptop.net(), "Laptop");
    laptop.koppel(l);
    d = proef::sluit_aan(*desktop.net(), l, "Desktop");
    desktop.koppel(d);
  }
  // Calls `tot_bij` first, then returns the device names from the book in sorted order, so checks
  // do not depend on the order the service lists them in.
  std::vector<std::string> namen(ProefApparaat& a) {
    a.tot_bij();
    std::vector<std::string> uit;
    for (const Apparaat& x : a.toestand().boek.apparaten) uit.push_back(x.naam);
    std::sort(uit.begin(), uit.end());
    return uit;
  }
};

TEST(GroepOpdrachten, HernoemenBewaartHierEnStuurtAlsErEenVuurIs) {
  Groep g;
  const std::string lang(45, 'x');
  // Whitespace-only is refused; longer names are trimmed and then cut to 40 characters, so "  " +
  // 39 × "y" + "  z" trims to 42 characters and is cut to 39 × "y" + " ", keeping the space left
  // at the cut.
  const std::pair<std::string, proef::Reactie> gevallen[] = {
      {"   ", proef::nee("Geef je computer een naam.")},
      {lang, proef::ok()},
      {"  " + std::string(39, 'y') + "  z", proef::ok()},
      {" Bureau ", proef::ok()},
  };
  const std::string verwacht[] = {"Desktop", std::string(40, 'x'), std::string(39, 'y') + " ", "Bureau"};
  for (std::size_t i = 0; i < std::size(gevallen); ++i) {
    EXPECT_EQ(g.desktop.roep("hernoem_apparaat", arg("naam", gevallen[i].first)), gevallen[i].second);
    // The refused first name leaves the desktop's name at its default "Windows-pc".
    EXPECT_EQ(g.desktop.toestand().voorkeuren.apparaatNaam, i == 0 ? "Windows-pc" : verwacht[i]) << i;
  }
  // The laptop lists "Bureau", so the last accepted rename reached the service.
  EXPECT_EQ(g.namen(g.laptop), (std::vector<std::string>{"Bureau", "Laptop"}) );

  // The service refuses: the name stays here all the same.
  g.dienst.server().zet_storing("/v1/apparaat/naam", Storing{.status = 503});
  EXPECT_EQ(g.desktop.roep("hernoem_apparaat", arg("naam", "Zolder")), proef::nee("Geen verbinding. Probeer het zo nog eens."));
  // The 503 is reported, yet the new name is already stored here.
  EXPECT_EQ(g.desktop.toestand().voorkeuren.apparaatNaam, "Zolder");

  // In no group: only here, nothing sent.
  ProefApparaat los(g.dienst.adres());
  EXPECT_EQ(los.roep("hernoem_apparaat", arg("naam", "Kelder")), proef::ok());
  // The latest `beeld` broadcast carries the new name under `voorkeuren`.
  EXPECT_EQ(Json::parse(los.uitzendingen("beeld").back())["voorkeuren"]["apparaatNaam"], "Kelder");
  // Four renames reached the service: three accepted ones and the one refused with 503; the blank
  // name and the device without a group sent none.
  EXPECT_EQ(g.dienst.server().ontvangen("/v1/apparaat/naam"), 4u);
}

TEST(GroepOpdrachten, VerwijderenEnZonderVuurNiets) {
  Groep g;
  EXPECT_EQ(g.laptop.roep("verwijder_apparaat", arg("apparaat", g.d.apparaat)), proef::ok());
  EXPECT_EQ(g.namen(g.laptop), std::vector<std::string>{"Laptop"});
  // The removed desktop's next sync round ends `ontkoppeld`.
  EXPECT_EQ(g.desktop.ronde(), SyncAfloop::ontkoppeld);
  // A device no longer in the group (removed already, or never in it): done, with the reason.
  const proef::Reactie alWeg = proef::ok(R"("Dat apparaat zit al niet meer in je vuur.")");
  EXPECT_EQ(g.laptop.roep("verwijder_apparaat", arg("apparaat", g.d.apparaat)), alWeg);
  EXPECT_EQ(g.laptop.roep("verwijder_apparaat", arg("apparaat", "onbekend")), alWeg);

  // In no group these reply null and send nothing.
  ProefApparaat los(g.dienst.adres());
  for (const char* opdracht : {"wis_vuur", "verlaat_vuur"}) EXPECT_EQ(los.roep(opdracht), proef::ok()) << opdracht;
  EXPECT_EQ(los.roep("verwijder_apparaat", arg("apparaat", g.l.apparaat)), proef::ok());
  EXPECT_EQ(g.dienst.server().ontvangen("/v1/vuur/wis"), 0u);
  // Three removals reached the service, all from the laptop above; the device without a group sent
  // neither its leave nor its removal.
  EXPECT_EQ(g.dienst.server().ontvangen("/v1/apparaat/weg"), 3u);
}

TEST(GroepOpdrachten, WissenEnVerlaten) {
  Groep g;
  // Credit set before the wipe, to check below that wiping keeps local progress.
  g.laptop.zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 900; });
  // Without a connection, wiping fails and the group stays; leaving works all the same.
  g.dienst.server().zet_storing("/v1/vuur/wis", Storing{.status = 503});
  EXPECT_EQ(g.laptop.roep("wis_vuur"), proef::nee("Geen verbinding. Probeer het zo nog eens."));
  EXPECT_TRUE(g.laptop.toestand().boek.koppeling);

  // A device pointed at an address where the test expects no service, so its leave request cannot
  // get through.
  ProefApparaat zonder("http://127.0.0.1:1");
  zonder.koppel(g.l);
  EXPECT_EQ(zonder.roep("verlaat_vuur"), proef::ok());
  EXPECT_FALSE(zonder.toestand().boek.koppeling);
  // Leaving still ends with the coupling gone, and the snapshot shows sync status "uit".
  EXPECT_EQ(Json::parse(zonder.uitzendingen("beeld").back())["sync"]["status"], "uit");

  EXPECT_EQ(g.laptop.roep("wis_vuur"), proef::ok());
  const Toestand t = g.laptop.toestand();
  EXPECT_FALSE(t.boek.koppeling);
  // Wiping drops the coupling but keeps the credit of 900 seconds.
  EXPECT_EQ(t.kern.staat.tegoedSeconds, 900);
  EXPECT_EQ(g.laptop.net()->koppelingWacht.lees().waarde, std::nullopt);
  // The wiped group also ends the desktop's next round as `ontkoppeld`.
  EXPECT_EQ(g.desktop.ronde(), SyncAfloop::ontkoppeld);
}

TEST(GroepOpdrachten, EenNieuwereKoppelingBlijftNaVertrekken) {
  for (const char* opdracht : {"verlaat_vuur", "wis_vuur"}) {
    Groep g;
    // `wis_vuur` sends to `/v1/vuur/wis`, `verlaat_vuur` to `/v1/apparaat/weg`.
    const std::string pad = std::string(opdracht) == "wis_vuur" ? "/v1/vuur/wis" : "/v1/apparaat/weg";
    // The service answers the leave only once the desktop is in a new group.
    const auto los = std::make_shared<std::atomic<bool>>(false);
    g.dienst.server().zet_storing(pad, Storing{.totDat = los});
    auto antwoord = g.desktop.start(opdracht);
    ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen(pad) == 1; }));
    const Koppeling nieuw = proef::maak_vuur(*g.desktop.net(), "Desktop");
    g.desktop.koppel(nieuw);
    los->store(true);
    EXPECT_EQ(proef::OpdrachtOpstelling::wacht(std::move(antwoord)), proef::ok()) << opdracht;
    // The command replies null and the newer coupling stays, because it differs from the one the
    // request was made with.
    EXPECT_EQ(g.desktop.toestand().boek.koppeling, nieuw) << opdracht;
  }
}

// Every group command that changes what this computer keeps, called while the data folder is a
// plain file: refused before anything is asked of the service, and nothing changes here or there.
TEST(GroepOpdrachten, ZonderDatamapWordtNietsGevraagdEnNietsVeranderd) {
  Groep g;
  ProefApparaat los(g.dienst.adres());
  proef::GehoudenMap map_desktop(*g.desktop.app());
  proef::GehoudenMap map_los(*los.app());
  map_desktop.vervang_door_bestand();
  map_los.vervang_door_bestand();
  struct Geval {
    ProefApparaat* apparaat;
    const char* naam;
    std::string argumenten;
  };
  // A device without a group covers the commands that create or join; the desktop covers renaming,
  // leaving and wiping within a group.
  const Geval gevallen[] = {
      {&los, "maak_vuur", "{}"},
      {&los, "vraag_code", "{}"},
      {&los, "keur_code", arg("code", "ABCD1234")},
      {&los, "hernoem_apparaat", arg("naam", "Kelder")},
      {&g.desktop, "hernoem_apparaat", arg("naam", "Zolder")},
      {&g.desktop, "verlaat_vuur", "{}"},
      {&g.desktop, "wis_vuur", "{}"},
  };
  // Request counts per path are taken before and after; none may grow.
  const char* paden[] = {"/v1/vuur", "/v1/verzoek", "/v1/verzoek/keur", "/v1/apparaat/naam", "/v1/apparaat/weg",
                         "/v1/vuur/wis"};
  std::vector<std::size_t> ervoor;
  for (const char* pad : paden) ervoor.push_back(g.dienst.server().ontvangen(pad));
  for (const Geval& geval : gevallen) {
    SCOPED_TRACE(geval.naam);
    const Toestand voor = geval.apparaat->toestand();
    // Each command refuses with `kMapNietVast`, and preferences, book and pending request stay as
    // they were.
    EXPECT_EQ(geval.apparaat->roep(geval.naam, geval.argumenten), proef::nee(std::string(kMapNietVast)));
    const Toestand na = geval.apparaat->toestand();
    EXPECT_EQ(na.voorkeuren, voor.voorkeuren);
    EXPECT_EQ(na.boek, voor.boek);
    EXPECT_EQ(na.lopendVerzoek, voor.lopendVerzoek);
  }
  for (std::size_t i = 0; i < std::size(paden); ++i) EXPECT_EQ(g.dienst.server().ontvangen(paden[i]), ervoor[i]) << paden[i];
  // The laptop still lists both devices, so the desktop's leave never reached the service.
  EXPECT_EQ(g.namen(g.laptop), (std::vector<std::string>{"Desktop", "Laptop"}));
}

// ---- Joining by code and admitting

TEST(Aansluiten, CodeVragenKeurenEnAansluiten) {
  Groep g;
  ProefApparaat nieuw(g.dienst.adres());
  nieuw.zet([](Toestand& t) { t.voorkeuren.apparaatNaam = "Zolder"; });
  EXPECT_EQ(nieuw.roep("vraag_code"), proef::ok());
  const auto verzoek = nieuw.toestand().lopendVerzoek;
  ASSERT_TRUE(verzoek);
  // The snapshot shows only `code` and `verloopt` for the pending request; `geheim` is not
  // broadcast.
  const Json beeld = Json::parse(nieuw.uitzendingen("beeld").back())["sync"]["verzoek"];
  EXPECT_EQ(beeld, (Json{{"code", verzoek->code}, {"verloopt", verzoek->verloopt}}));

  // Typed in lower case with a dash between its halves.
  std::string getypt = verzoek->code;
  // Lower-casing the code and putting " - " after its fourth character checks that viewing and
  // admitting normalise what is typed.
  for (char& c : getypt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  getypt.insert(4, " - ");
  EXPECT_EQ(g.laptop.roep("bekijk_code", arg("code", getypt)), proef::ok(R"({"naam":"Zolder","platform":"windows"})"));
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", getypt)), proef::ok(R"("Zolder")"));
  // The new device's poller picks up the approval and couples; the welcome then follows, naming
  // the admitting laptop.
  ASSERT_TRUE(wacht_tot([&] { return nieuw.toestand().boek.koppeling.has_value(); }));
  ASSERT_TRUE(wacht_tot([&] { return !nieuw.berichten().empty(); }));
  EXPECT_EQ(nieuw.berichten(), std::vector<std::string>{"Aangesloten bij Laptop. Je vlam brandt nu op al je apparaten."});
  EXPECT_FALSE(nieuw.toestand().lopendVerzoek);
  EXPECT_EQ(g.namen(g.laptop).size(), 3u);

  // A device in a group asks no code; a used code is unknown.
  EXPECT_EQ(nieuw.roep("vraag_code"), proef::nee("Deze computer zit al in een vuur."));
  EXPECT_EQ(g.laptop.roep("bekijk_code", arg("code", verzoek->code)), proef::nee("Die code klopt niet of is verlopen."));
  // "!!" normalises to an empty code and gets the same refusal as an unknown one.
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", "!!")), proef::nee("Die code klopt niet of is verlopen."));
}

TEST(Aansluiten, EenNieuweCodeMaaktDeVorigeOngeldig) {
  Groep g;
  ProefApparaat a(g.dienst.adres());
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  const std::string eerste = a.toestand().lopendVerzoek->code;
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  const std::string tweede = a.toestand().lopendVerzoek->code;
  // The screen shows only the second code; the first one admits nobody.
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", eerste)), proef::nee("Die code klopt niet of is verlopen."));
  // Admitting replies the new device's name, here the default "Windows-pc".
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", tweede)), proef::ok(R"("Windows-pc")"));
  ASSERT_TRUE(wacht_tot([&] { return a.toestand().boek.koppeling.has_value(); }));
  EXPECT_EQ(g.namen(g.laptop).size(), 3u);
}

TEST(Aansluiten, TweeComputersMetDezelfdeNaamOpEenAdresHoudenElkHunCode) {
  Groep g;
  ProefApparaat a(g.dienst.adres());
  ProefApparaat b(g.dienst.adres());
  for (ProefApparaat* p : {&a, &b}) {
    p->zet([](Toestand& t) { t.voorkeuren.apparaatNaam = "laptop"; });
    EXPECT_EQ(p->roep("vraag_code"), proef::ok());
  }
  const std::string codeA = a.toestand().lopendVerzoek->code;
  const std::string codeB = b.toestand().lopendVerzoek->code;
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", codeA)), proef::ok(R"("laptop")"));
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", codeB)), proef::ok(R"("laptop")"));
  ASSERT_TRUE(wacht_tot([&] { return a.toestand().boek.koppeling && b.toestand().boek.koppeling; }));
  // The welcome is shown once the coupling is in place, a moment later.
  ASSERT_TRUE(wacht_tot([&] { return !a.berichten().empty(); }));
  EXPECT_EQ(a.berichten(), std::vector<std::string>{"Aangesloten bij Laptop. Je vlam brandt nu op al je apparaten."});
  // Equal names from one address each join; sorting puts upper-case "Laptop" before both "laptop"
  // entries.
  EXPECT_EQ(g.namen(g.laptop), (std::vector<std::string>{"Desktop", "Laptop", "laptop", "laptop"}));
}

TEST(Aansluiten, KeurenZegtHetAlsDeComputerIntussenEenNieuweCodeVroeg) {
  Groep g;
  ProefApparaat a(g.dienst.adres());
  // The first poll waits at the service while the code is admitted and the user asks a new one.
  const std::size_t gehaald = g.dienst.server().ontvangen("/v1/verzoek/haal");
  const std::size_t gekeurd = g.dienst.server().ontvangen("/v1/verzoek/keur");
  const auto eersteHaal = std::make_shared<std::atomic<bool>>(false);
  g.dienst.server().zet_storing("/v1/verzoek/haal", Storing{.totDat = eersteHaal});
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  const std::string eerste = a.toestand().lopendVerzoek->code;
  ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen("/v1/verzoek/haal") == gehaald + 1; }));
  // The admission is held up behind the held poll while the device asks a new code.
  auto keur = g.laptop.start("keur_code", arg("code", eerste));
  ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen("/v1/verzoek/keur") == gekeurd + 1; }));
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  eersteHaal->store(true);
  // That computer never joined with the admitted code.
  EXPECT_EQ(proef::OpdrachtOpstelling::wacht(std::move(keur)), proef::nee("Die code klopt niet of is verlopen."));
  const std::string tweede = a.toestand().lopendVerzoek->code;
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", tweede)), proef::ok(R"("Windows-pc")"));
  ASSERT_TRUE(wacht_tot([&] { return a.toestand().boek.koppeling.has_value(); }));
  EXPECT_EQ(g.namen(g.laptop), (std::vector<std::string>{"Desktop", "Laptop", "Windows-pc"}));
}

TEST(Aansluiten, VerlopenEnAnnuleren) {
  Groep g;
  ProefApparaat a(g.dienst.adres());
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  const auto eerste = *a.toestand().lopendVerzoek;
  // Moving the device's clock past `verloopt` makes it drop the request and tell the user.
  a.zet_tijd(eerste.verloopt + 1);
  ASSERT_TRUE(wacht_tot([&] { return !a.berichten().empty(); }));
  EXPECT_EQ(a.berichten(), std::vector<std::string>{"De code is verlopen. Vraag een nieuwe aan."});
  EXPECT_FALSE(a.toestand().lopendVerzoek);

  ProefApparaat b(g.dienst.adres());
  EXPECT_EQ(b.roep("annuleer_code"), proef::ok());
  // Cancelling with nothing pending sends no withdrawal.
  EXPECT_EQ(g.dienst.server().ontvangen("/v1/verzoek/annuleer"), 0u);
  EXPECT_EQ(b.roep("vraag_code"), proef::ok());
  const auto code = b.toestand().lopendVerzoek->code;
  EXPECT_EQ(b.roep("annuleer_code"), proef::ok());
  EXPECT_FALSE(b.toestand().lopendVerzoek);
  // The pending request is cleared at once, while the withdrawal reaches the service in the
  // background.
  ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen("/v1/verzoek/annuleer") == 1; }));
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", code)), proef::nee("Die code klopt niet of is verlopen."));
}

TEST(Aansluiten, EenGoedkeuringNaAnnulerenStaptWeerUit) {
  Groep g;
  ProefApparaat a(g.dienst.adres());
  // The first poll waits at the service while the laptop admits and the request is cancelled; the
  // withdrawal itself gets lost, so the poll still comes back approved.
  const auto eersteHaal = std::make_shared<std::atomic<bool>>(false);
  g.dienst.server().zet_storing("/v1/verzoek/haal", Storing{.totDat = eersteHaal});
  // The withdrawal fails with 503, so the service still holds the request and admits it.
  g.dienst.server().zet_storing("/v1/verzoek/annuleer", Storing{.status = 503});
  const std::size_t gehaald = g.dienst.server().ontvangen("/v1/verzoek/haal");  // joining the desktop polled once
  const std::size_t gekeurd = g.dienst.server().ontvangen("/v1/verzoek/keur");
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen("/v1/verzoek/haal") == gehaald + 1; }));
  // The admission answers once the device picked up its token, so the cancel comes before it.
  auto keur = g.laptop.start("keur_code", arg("code", a.toestand().lopendVerzoek->code));
  ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen("/v1/verzoek/keur") == gekeurd + 1; }));
  EXPECT_EQ(a.roep("annuleer_code"), proef::ok());
  ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen("/v1/verzoek/annuleer") == 1; }));
  eersteHaal->store(true);
  // The laptop's admission succeeds, since the service had approved the code.
  EXPECT_EQ(proef::OpdrachtOpstelling::wacht(std::move(keur)), proef::ok(R"("Windows-pc")"));

  // The cancelled device then removes itself from the group, with one removal request, and shows
  // no welcome.
  ASSERT_TRUE(wacht_tot([&] { return g.dienst.server().ontvangen("/v1/apparaat/weg") == 1; }));
  EXPECT_FALSE(a.toestand().boek.koppeling);
  EXPECT_TRUE(a.berichten().empty());
  EXPECT_EQ(g.namen(g.laptop), (std::vector<std::string>{"Desktop", "Laptop"}));
}

TEST(Aansluiten, EenGoedkeuringTerwijlDeKluisDichtIsStaptUit) {
  Groep g;
  ProefApparaat a(g.dienst.adres());
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  const auto code = a.toestand().lopendVerzoek->code;
  // The vault closes while the request waits: a burning round in opening-times mode with a vault.
  a.zet([](Toestand& t) {
    t.kern.staat.config.slotModus = SlotModus::schema;
    t.kern.staat.config.uitweg = Uitweg::kluis;
  });
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", code)), proef::ok(R"("Windows-pc")"));
  ASSERT_TRUE(wacht_tot([&] { return !a.berichten().empty(); }));
  // The approval is refused here with `kKluisIntussenDicht`, and the pending request is cleared.
  EXPECT_EQ(a.berichten(), std::vector<std::string>{std::string(kKluisIntussenDicht)});
  EXPECT_FALSE(a.toestand().boek.koppeling);
  EXPECT_FALSE(a.toestand().lopendVerzoek);
  // While the vault is closed, asking a new code is refused outright.
  EXPECT_EQ(a.roep("vraag_code"),
            proef::nee("De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd."));
}

// An admission that arrives once the data folder is a plain file is not joined here: the device
// steps out of the group again, and the user is told that it was not saved.
TEST(Aansluiten, EenGoedkeuringZonderDatamapStaptUit) {
  Groep g;
  ProefApparaat a(g.dienst.adres());
  proef::GehoudenMap map(*a.app());
  EXPECT_EQ(a.roep("vraag_code"), proef::ok());
  const auto code = a.toestand().lopendVerzoek->code;
  map.vervang_door_bestand();
  // The service admits the device, so the laptop sees success even though the device will not keep
  // the group.
  EXPECT_EQ(g.laptop.roep("keur_code", arg("code", code)), proef::ok(R"("Windows-pc")"));
  ASSERT_TRUE(wacht_tot([&] { return !a.berichten().empty(); }));
  EXPECT_EQ(a.berichten(), std::vector<std::string>{std::string(kMapNietVast)});
  EXPECT_FALSE(a.toestand().boek.koppeling);
  EXPECT_FALSE(a.toestand().lopendVerzoek);
  // The device steps out again with one removal request, leaving the laptop's list as before.
  EXPECT_EQ(g.dienst.server().ontvangen("/v1/apparaat/weg"), 1u);
  EXPECT_EQ(g.namen(g.laptop), (std::vector<std::string>{"Desktop", "Laptop"}));
}

TEST(Aansluiten, Welkomsttekst) {
  // The name is trimmed; an empty or blank name gives the sentence without "bij".
  EXPECT_EQ(welkom_tekst(""), "Aangesloten. Je vlam brandt nu op al je apparaten.");
  EXPECT_EQ(welkom_tekst("   "), "Aangesloten. Je vlam brandt nu op al je apparaten.");
  EXPECT_EQ(welkom_tekst("  Laptop "), "Aangesloten bij Laptop. Je vlam brandt nu op al je apparaten.");
  // A code answer is rejected when `verloopt` is not a whole number or `geheim` is absent; all
  // three fields give a `CodeAntwoord`.
  EXPECT_FALSE(lees_code_antwoord(Json::parse(R"({"code":"A","geheim":"g","verloopt":1.5})")));
  EXPECT_FALSE(lees_code_antwoord(Json::parse(R"({"code":"A","verloopt":1})")));
  EXPECT_EQ(lees_code_antwoord(Json::parse(R"({"code":"A","geheim":"g","verloopt":7})")), (CodeAntwoord{"A", "g", 7}));
}

}  // namespace
}  // namespace torvel
