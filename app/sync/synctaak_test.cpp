#include "app/sync/synctaak.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "app/blokkade/opdrachten_schild.h"
#include "app/logboek.h"
#include "app/proef.h"
#include "app/sync/koppeling.h"
#include "app/sync/sync_testhulp.h"
#include "kern/kalender.h"
#include "kern/kern.h"
#include "kern/ronde.h"
#include "kern/sectie.h"
#include "kern/slot.h"
#include "kern/staat_json.h"
#include "kern/syncverzoek.h"
#include "kern/tegoed.h"
#include "kern/testhulp.h"
#include "kern/vuurgrenzen.h"

namespace torvel {
namespace {

using proef::ProefApparaat;
using proef::ProefDienst;

// Two devices of one group, both synced once so the group's values are their common base.
struct SyncGroep {
  ProefDienst dienst;
  ProefApparaat laptop{dienst.adres()};
  ProefApparaat desktop{dienst.adres()};

  SyncGroep() {
    const Koppeling a = proef::maak_vuur(*laptop.net(), "Laptop");
    laptop.koppel(a);
    desktop.koppel(proef::sluit_aan(*desktop.net(), a, "Desktop"));
    laptop.tot_bij();
    desktop.tot_bij();
    laptop.tot_bij();
  }
};

// An opening time with an id of its own for each i.
Tijdvak vak(int i, std::set<std::uint8_t> dagen, int start, int eind) {
  return Tijdvak{tekst("{:08}-0000-0000-0000-000000000000", i), std::move(dagen), start, eind};
}

// Three devices of one group that B made and A and C joined, none of them synced yet. B's settings
// lock by schedule, open on Mondays 08:00 to 09:00 (the tests' now is a Sunday), with `uitweg`.
struct DrieApparaten {
  ProefDienst dienst;
  ProefApparaat a{dienst.adres()};
  ProefApparaat b{dienst.adres()};
  ProefApparaat c{dienst.adres()};

  explicit DrieApparaten(Uitweg uitweg) {
    const Koppeling vuur = proef::maak_vuur(*b.net(), "B");
    b.koppel(vuur);
    a.koppel(proef::sluit_aan(*a.net(), vuur, "A"));
    c.koppel(proef::sluit_aan(*c.net(), vuur, "C"));
    b.zet([&](Toestand& t) {
      t.kern.staat.config.slotModus = SlotModus::schema;
      t.kern.staat.config.uitweg = uitweg;
      t.kern.staat.config.tijdvakken = {vak(1, {2}, 480, 540)};
    });
  }
};

void krijg_tegoed(ProefApparaat& a, const std::string& id, std::int64_t seconden) {
  a.zet([&](Toestand& t) {
    boek_feit(t.kern, Feit{.k = id, .tg = seconden});
    t.kern.gewijzigd = true;
  });
}

DagStats dag_van(const Staat& s, const std::string& dag) {
  const auto d = s.stats.find(dag);
  return d == s.stats.end() ? DagStats{} : d->second;
}

// Two passes over the devices in turn, so each has heard what every other one sent.
void synchroniseer(std::initializer_list<ProefApparaat*> apparaten) {
  for (int i = 0; i < 2; ++i) {
    for (ProefApparaat* x : apparaten) ASSERT_EQ(x->tot_bij(), SyncAfloop::gedaan);
  }
}

TEST(SyncTaak, TweeApparatenKomenSamenNaGelijktijdigeWijzigingen) {
  SyncGroep g;
  // Meanwhile, on each side: the laptop lights the flame and earns credit; the desktop changes the
  // settings and the block list.
  g.laptop.zet([](Toestand& t) { ASSERT_TRUE(ontsteek(t.kern, proef::kNu)); });
  krijg_tegoed(g.laptop, "x:1", 300);
  g.desktop.zet([](Toestand& t) {
    t.kern.staat.config.focusMinutes = 40;
    t.bureaublad.sites.push_back("nieuws.nl");
  });
  krijg_tegoed(g.desktop, "x:2", 120);

  EXPECT_EQ(g.laptop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.desktop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.laptop.tot_bij(), SyncAfloop::gedaan);

  const Toestand l = g.laptop.toestand();
  const Toestand d = g.desktop.toestand();
  for (const Toestand* t : {&l, &d}) {
    EXPECT_EQ(t->kern.staat.phase, Fase::burning);
    EXPECT_EQ(t->kern.staat.roundStartedAt, proef::kNu);
    EXPECT_EQ(t->kern.staat.config.focusMinutes, 40);
    EXPECT_EQ(t->bureaublad.sites, std::vector<std::string>{"nieuws.nl"});
    EXPECT_EQ(t->kern.staat.tegoedSeconds, 420);
    EXPECT_TRUE(t->boek.wachtrij.empty());
    EXPECT_EQ(t->syncUitkomst, SyncUitkomst::gelukt);
    EXPECT_EQ(t->boek.apparaten.size(), 2u);
  }
  EXPECT_EQ(l.boek.versie, d.boek.versie);
  EXPECT_EQ(g.desktop.berichten(), std::vector<std::string>{"De vlam brandt. Ontstoken op Laptop."});
  // The laptop hears only of its own round, from its own core.
  for (const std::string& b : g.laptop.berichten()) EXPECT_EQ(b.find("Ontstoken op"), std::string::npos) << b;
  const auto meldingen = g.desktop.schil().meldingen.getoond();
  ASSERT_EQ(meldingen.size(), 1u);
  EXPECT_EQ(meldingen[0].titel, "De vlam brandt 🔥");
  EXPECT_EQ(meldingen[0].tekst,
            "De vlam brandt. Ontstoken op Laptop. Je afleiding staat op slot tot de ronde klaar is.");
}

TEST(SyncTaak, EenAfgewezenRegisterWordtSamengevoegdEnOpnieuwGestuurd) {
  SyncGroep g;
  g.laptop.zet([](Toestand& t) { t.kern.staat.config.focusMinutes = 30; });
  g.desktop.zet([](Toestand& t) { t.kern.staat.config.shortBreakMinutes = 10; });
  EXPECT_EQ(g.laptop.ronde(), SyncAfloop::gedaan);
  // The desktop's config starts from a version the group has left: refused, merged field by field,
  // and sent again at once.
  EXPECT_EQ(g.desktop.ronde(), SyncAfloop::meer);
  EXPECT_EQ(g.desktop.ronde(), SyncAfloop::gedaan);
  EXPECT_EQ(g.laptop.ronde(), SyncAfloop::gedaan);
  for (ProefApparaat* a : {&g.laptop, &g.desktop}) {
    EXPECT_EQ(a->staat().config.focusMinutes, 30);
    EXPECT_EQ(a->staat().config.shortBreakMinutes, 10);
  }
}

TEST(SyncTaak, EenWisBegintEenNieuwTijdperkVoorDeHeleGroep) {
  SyncGroep g;
  krijg_tegoed(g.laptop, "x:1", 600);
  g.laptop.tot_bij();
  g.desktop.tot_bij();
  ASSERT_EQ(g.desktop.staat().tegoedSeconds, 600);
  const std::int64_t tijdperk = g.desktop.toestand().boek.tijdperk;

  g.laptop.zet([](Toestand& t) { schone_lei(t.kern); });
  ASSERT_TRUE(g.laptop.toestand().boek.wisGepland);
  EXPECT_EQ(g.laptop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_FALSE(g.laptop.toestand().boek.wisGepland);
  // A fact of the old epoch that the desktop still had queued no longer counts.
  krijg_tegoed(g.desktop, "x:oud", 60);
  EXPECT_EQ(g.desktop.tot_bij(), SyncAfloop::gedaan);
  for (ProefApparaat* a : {&g.laptop, &g.desktop}) {
    EXPECT_EQ(a->staat().tegoedSeconds, 0);
    EXPECT_EQ(a->toestand().boek.tijdperk, tijdperk + 1);
  }
}

TEST(SyncTaak, EenLangeWachtrijGaatInDelenVanVijfhonderd) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  a.koppel(proef::maak_vuur(*a.net(), "Laptop"));
  a.zet([](Toestand& t) {
    for (int i = 0; i < 1200; ++i) t.boek.wachtrij.push_back(Feit{.k = "x:" + std::to_string(i), .tg = 1});
  });
  EXPECT_EQ(a.ronde(), SyncAfloop::meer);
  EXPECT_EQ(a.toestand().boek.wachtrij.size(), 700u);
  EXPECT_EQ(a.ronde(), SyncAfloop::meer);
  EXPECT_EQ(a.toestand().boek.wachtrij.size(), 200u);
  EXPECT_EQ(a.ronde(), SyncAfloop::gedaan);
  EXPECT_TRUE(a.toestand().boek.wachtrij.empty());
  EXPECT_EQ(a.staat().tegoedSeconds, 1200);
}

TEST(SyncTaak, StoringenVanDeDienst) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  a.koppel(proef::maak_vuur(*a.net(), "Laptop"));
  const std::string melding400 =
      "Bijwerken met je andere apparaten lukt niet (fout 400). Kijk of er een nieuwe versie van Torvel is.";
  const std::string melding403 =
      "Bijwerken met je andere apparaten lukt niet (fout 403). Kijk of er een nieuwe versie van Torvel is.";

  // No connection five times over: quiet.
  d.server().zet_storing("/v1/sync", {.aantal = 5, .status = 503});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.ronde(), SyncAfloop::mislukt);
  EXPECT_TRUE(a.berichten().empty());
  EXPECT_EQ(a.toestand().syncUitkomst, SyncUitkomst::mislukt);

  // 429 only logs.
  d.server().zet_storing("/v1/sync", {.status = 429});
  EXPECT_EQ(a.ronde(), SyncAfloop::mislukt);
  EXPECT_TRUE(a.berichten().empty());

  // The same refusal twice is shown once, a new one again.
  d.server().zet_storing("/v1/sync", {.aantal = 2, .status = 400});
  EXPECT_EQ(a.ronde(), SyncAfloop::mislukt);
  EXPECT_EQ(a.ronde(), SyncAfloop::mislukt);
  EXPECT_EQ(a.berichten(), std::vector<std::string>{melding400});
  d.server().zet_storing("/v1/sync", {.status = 403});
  EXPECT_EQ(a.ronde(), SyncAfloop::mislukt);
  EXPECT_EQ(a.berichten(), (std::vector<std::string>{melding400, melding403}));

  // An answer that is not a usable sync answer counts as no answer.
  d.server().zet_storing("/v1/sync", {.status = 200, .lichaam = R"({"versie":1.5,"tijdperk":0,"nu":1,"totalen":{}})"});
  EXPECT_EQ(a.ronde(), SyncAfloop::mislukt);
  d.server().zet_storing("/v1/sync", {.status = 200, .lichaam = R"({"versie":1,"tijdperk":0,"nu":1})"});
  EXPECT_EQ(a.ronde(), SyncAfloop::mislukt);

  // A merged answer clears the failure, so the same refusal later is shown again.
  EXPECT_EQ(a.ronde(), SyncAfloop::gedaan);
  EXPECT_EQ(a.net()->laatsteFout.load(), 0);
  EXPECT_EQ(a.toestand().syncUitkomst, SyncUitkomst::gelukt);
  d.server().zet_storing("/v1/sync", {.status = 400});
  a.ronde();
  EXPECT_EQ(a.berichten().size(), 3u);
}

// A device whose block lists are past what a group keeps (an older version let them grow) keeps
// syncing everything else: its credit reaches the other device, the user is told once which list
// stays here, and the list keeps every site. Once it fits again it goes, and a later overflow is
// told again.
TEST(SyncTaak, EenApparaatVoorbijDeGrenzenVanZijnVuurHoudtZijnGegevens) {
  SyncGroep g;
  const std::size_t grens = vuurgrens::register_grens("bureaublad")->grootte;
  const std::string melding = lijst_te_groot_tekst("bureaublad");
  const Bureaublad te_groot = test::blad_van(grens + 1);
  g.laptop.zet([&](Toestand& t) { t.bureaublad = te_groot; });
  krijg_tegoed(g.laptop, "x:tegoed", 300);

  EXPECT_EQ(g.laptop.tot_bij(), SyncAfloop::gedaan);
  krijg_tegoed(g.laptop, "x:meer", 60);
  EXPECT_EQ(g.laptop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.laptop.berichten(), std::vector<std::string>{melding});
  const Toestand l = g.laptop.toestand();
  EXPECT_EQ(l.syncUitkomst, SyncUitkomst::gelukt);
  EXPECT_EQ(g.laptop.net()->laatsteFout.load(), 0);
  EXPECT_TRUE(l.boek.wachtrij.empty());
  EXPECT_EQ(l.bureaublad, te_groot);
  EXPECT_EQ(g.desktop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.desktop.staat().tegoedSeconds, 360);
  EXPECT_TRUE(g.desktop.toestand().bureaublad.sites.empty());

  Bureaublad past = te_groot;
  past.sites.pop_back();
  g.laptop.zet([&](Toestand& t) { t.bureaublad = past; });
  EXPECT_EQ(g.laptop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.desktop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.desktop.toestand().bureaublad, past);

  g.laptop.zet([&](Toestand& t) { t.bureaublad = te_groot; });
  EXPECT_EQ(g.laptop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.laptop.berichten(), (std::vector<std::string>{melding, melding}));
  EXPECT_EQ(g.desktop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(g.desktop.toestand().bureaublad, past);
}

// A device whose statistics hold a day far ahead (its clock once ran 400 days ahead) joins a group
// bringing its progress: the day stops nothing, its later changes reach the other device, and its
// own statistics keep the day.
TEST(SyncTaak, EenDagVerVooruitHoudtDeWachtrijVanEenNieuwLidNietTegen) {
  ProefDienst d;
  ProefApparaat laptop(d.adres());
  ProefApparaat desktop(d.adres());
  // Ahead of the service's own clock, which is this machine's.
  const std::string vooruit = dag_sleutel(
      date::year_month_day(date::floor<date::days>(std::chrono::system_clock::now()) + date::days(400)));
  const DagStats dagVooruit{.rounds = 2, .focusMinutes = 50};
  const DagStats gisteren{.rounds = 1, .focusMinutes = 25};
  laptop.zet([&](Toestand& t) {
    t.kern.staat.stats = {{"2025-12-13", gisteren}, {vooruit, dagVooruit}};
    t.kern.staat.totalRounds = 3;
    t.kern.staat.tegoedSeconds = 600;
  });
  const Koppeling k = proef::maak_vuur(*laptop.net(), "Laptop");
  pas_koppeling_toe(*laptop.app(), {k.vuur, k.apparaat, k.token, ""}, true);
  desktop.koppel(proef::sluit_aan(*desktop.net(), k, "Desktop"));
  ASSERT_EQ(laptop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_TRUE(laptop.toestand().boek.wachtrij.empty());

  laptop.zet([](Toestand& t) { t.bureaublad.sites.push_back("nieuws.nl"); });
  krijg_tegoed(laptop, "x:later", 60);
  EXPECT_EQ(laptop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(desktop.tot_bij(), SyncAfloop::gedaan);
  const Toestand l = laptop.toestand();
  const Toestand t = desktop.toestand();
  EXPECT_EQ(t.bureaublad.sites, std::vector<std::string>{"nieuws.nl"});
  EXPECT_EQ(t.kern.staat.tegoedSeconds, 660);
  EXPECT_EQ(t.kern.staat.totalRounds, 3);
  EXPECT_EQ(t.kern.staat.stats, (std::map<std::string, DagStats>{{"2025-12-13", gisteren}, {vooruit, dagVooruit}}));
  EXPECT_EQ(l.kern.staat.stats, t.kern.staat.stats) << "the device's own statistics stay as they were";
  EXPECT_TRUE(l.boek.wachtrij.empty());
  EXPECT_EQ(l.syncUitkomst, SyncUitkomst::gelukt);
}

TEST(SyncTaak, Bij401VerlaatHetApparaatDeGroepHier) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  a.koppel({"vuur", "apparaat", "een-token-dat-de-dienst-niet-kent"});
  a.zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 900; });
  EXPECT_EQ(a.ronde(), SyncAfloop::ontkoppeld);
  const Toestand t = a.toestand();
  EXPECT_FALSE(t.boek.koppeling);
  EXPECT_EQ(t.kern.staat.tegoedSeconds, 900);
  EXPECT_EQ(a.berichten(),
            std::vector<std::string>{"Dit apparaat hoort niet meer bij je vuur. Je voortgang hier blijft staan."});
  EXPECT_EQ(a.ronde(), SyncAfloop::ongekoppeld);
}

TEST(SyncTaak, DeKlokNeemtDeTijdVanDeDienst) {
  ProefDienst d;
  ProefApparaat a(d.adres());
  a.koppel(proef::maak_vuur(*a.net(), "Laptop"));
  d.server().zet_scheve_klok(600'000);
  // The offset is the skew within half the round trip. A round trip too long to judge by (more than
  // 4 s, as on a loaded machine) leaves the clock as it was, and the next round judges again.
  std::int64_t klok = 0;
  for (int i = 0; i < 10 && klok == 0; ++i) {
    EXPECT_EQ(a.ronde(), SyncAfloop::gedaan);
    klok = a.toestand().boek.klok;
  }
  EXPECT_NEAR(static_cast<double>(klok), 600'000.0, 4'000.0);
  EXPECT_EQ(a.klok().verschil(), klok);
}

TEST(SyncTaak, DeDienstOverleeftEenHerstartMetZijnBestand) {
  TestMap map;
  const auto bestand = map / "dienst.db";
  auto d = std::make_unique<ProefDienst>(dienst::open_sqlite_opslag(bestand));
  ProefApparaat a("http://127.0.0.1:1");
  const std::string eerste_adres = d->adres();
  a.net()->adres = eerste_adres;
  a.koppel(proef::maak_vuur(*a.net(), "Laptop"));
  krijg_tegoed(a, "x:1", 300);
  ASSERT_EQ(a.tot_bij(), SyncAfloop::gedaan);
  const std::uint16_t poort = d->poort();
  d.reset();

  d = std::make_unique<ProefDienst>(dienst::open_sqlite_opslag(bestand),
                                    dienst::ServerInstellingen{.poort = poort, .storingen = true, .logboek = false});
  krijg_tegoed(a, "x:2", 60);
  EXPECT_EQ(a.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(a.staat().tegoedSeconds, 360);
  EXPECT_TRUE(a.toestand().boek.koppeling);
}

// A device of another program version writes its settings with an opening time in a form this
// program cannot read. Here the vault falls back to sums, for this device alone: a change of only
// the daily goal here leaves the group's vault and opening time as they were.
TEST(SyncTaak, EenKluisDieHierNietOpengaatBlijftDeKluisVanDeGroep) {
  struct Logboek {
    proef::TijdelijkeMap map;
    Logboek() { installeer_logboek(open_logbestand(map.pad() / "torvel.log")); }
    ~Logboek() { installeer_logboek(-1); }
    std::string tekst() const { return proef::lees_bestand(map.pad() / "torvel.log"); }
  } logboek;
  ProefDienst dienst;
  ProefApparaat desktop{dienst.adres()};
  const Koppeling telefoon = proef::maak_vuur(*desktop.net(), "Telefoon");
  desktop.koppel(proef::sluit_aan(*desktop.net(), telefoon, "Desktop"));
  ASSERT_EQ(desktop.tot_bij(), SyncAfloop::gedaan);
  const Json vakken =
      Json::parse(R"([{"id":"werk","dagen":[2,3,4,5,6],"start":"08:00","einde":"17:00","zone":"lokaal"}])");

  // The other device's own sync: with `registers` from the version the group holds, and the
  // group's register as it reads it back in a complete answer.
  auto telefoon_sync = [&](nlohmann::ordered_json registers) {
    const NetAntwoord a = post_json(*desktop.net(), "/v1/sync",
                                    {{"versie", 0}, {"tijdperk", 0}, {"feiten", nlohmann::ordered_json::array()},
                                     {"registers", std::move(registers)}, {"wis", false}, {"appVersie", "9.0.0"}},
                                    telefoon.token);
    EXPECT_TRUE(a);
    return a ? Json(a->at("registers").at("config")) : Json();
  };
  auto groep = [&] { return telefoon_sync(nlohmann::ordered_json::object()).at("w"); };
  Json kluis = *sectie_waarde("config", desktop.staat(), Bureaublad{}, proef::kNu);
  kluis["slotModus"] = "schema";
  kluis["uitweg"] = "kluis";
  kluis["tijdvakken"] = vakken;
  const std::int64_t v = telefoon_sync(nlohmann::ordered_json::object()).at("v");
  telefoon_sync({{"config", {{"w", nlohmann::ordered_json(kluis)}, {"b", v}}}});
  ASSERT_EQ(groep().at("uitweg"), "kluis");

  ASSERT_EQ(desktop.tot_bij(), SyncAfloop::gedaan);
  EXPECT_EQ(desktop.staat().config.slotModus, SlotModus::schema);
  EXPECT_EQ(desktop.staat().config.uitweg, Uitweg::sommen) << "a vault that cannot open here falls back here";
  EXPECT_NE(logboek.tekst().find("de kluis van Telefoon heeft geen openingstijd"), std::string::npos)
      << logboek.tekst();

  // The user here changes only the daily goal, as the settings screen sends it.
  Config c = desktop.staat().config;
  c.dailyGoal = 7;
  ASSERT_EQ(desktop.roep("wijzig_config", json_tekst(Json{{"config", config_json<Json>(c)}})), proef::ok());
  ASSERT_EQ(desktop.tot_bij(), SyncAfloop::gedaan);

  const Json w = groep();
  EXPECT_EQ(w.at("dagdoel"), 7);
  EXPECT_EQ(w.at("uitweg"), "kluis");
  EXPECT_EQ(w.at("slotModus"), "schema");
  EXPECT_EQ(w.at("tijdvakken"), vakken);
  EXPECT_EQ(desktop.staat().config.uitweg, Uitweg::sommen);
  EXPECT_EQ(desktop.staat().config.dailyGoal, 7);
  // The device's own change coming back is no new vault: the line was written once.
  const std::string log = logboek.tekst();
  EXPECT_EQ(log.find("de kluis van"), log.rfind("de kluis van")) << log;
}

// Three devices of one group; A's settings can be past what the group keeps, so they stay on A.
// B closes the group's vault and A, bound by it, opens it nowhere: not with a key its own lock
// gives, not with credit, not with an opening time of its own. With settings that fit, A takes the
// vault and its key is refused as ever. An unlock that A made before it heard of the closed vault
// runs on every device until its end, as any unlock does when the vault closes after it began; so
// does one that a program made without looking, for no device judges an unlock that reaches it.
TEST(SyncTaak, EenApparaatWaarvanDeInstellingenBlijvenOpentDeDichteKluisVanZijnVuurNergens) {
  enum class Poging { sleutel, tegoed, schild, eigenOpeningstijd, voorDeKluisBekendWas, zonderTeKijken };
  struct Geval {
    const char* wat;
    int openingstijden;  // A's own: 1,200 stay on A, 100 fit
    SlotModus modus;
    Uitweg uitweg;
    Poging poging;
    std::optional<proef::Reactie> antwoord;  // none: no command, the state is set as stated
    bool loopt = false;                      // A's unlock runs on every device until its end
  };
  const proef::Reactie geenSleutel = proef::nee("Er is nu geen sleutel te halen.");
  const proef::Reactie geenTegoed = proef::nee("Daar is nu geen tegoed voor.");
  const Geval gevallen[] = {
      {"a key, strict way out", 1200, SlotModus::schema, Uitweg::streng, Poging::sleutel, geenSleutel},
      {"a key, way out sums", 1200, SlotModus::schema, Uitweg::sommen, Poging::sleutel, geenSleutel},
      {"credit", 1200, SlotModus::verdienen, Uitweg::sommen, Poging::tegoed, geenTegoed},
      {"credit through the shield", 1200, SlotModus::verdienen, Uitweg::sommen, Poging::schild, std::nullopt},
      {"an opening time of its own", 1200, SlotModus::schema, Uitweg::streng, Poging::eigenOpeningstijd, std::nullopt},
      {"a key taken before the closed vault came", 1200, SlotModus::schema, Uitweg::streng,
       Poging::voorDeKluisBekendWas, proef::ok(), true},
      {"a key made by a program that does not look", 1200, SlotModus::schema, Uitweg::streng, Poging::zonderTeKijken,
       std::nullopt, true},
      {"settings that fit, a key", 100, SlotModus::schema, Uitweg::streng, Poging::sleutel, geenSleutel},
      {"settings that fit, credit", 100, SlotModus::verdienen, Uitweg::sommen, Poging::tegoed, geenTegoed},
  };
  for (const Geval& g : gevallen) {
    SCOPED_TRACE(g.wat);
    // A key costs sums.
    DrieApparaten vuur{Uitweg::sommen};
    ProefApparaat& a = vuur.a;
    ProefApparaat& b = vuur.b;
    ProefApparaat& c = vuur.c;
    krijg_tegoed(b, "x:tegoed", 1800);
    synchroniseer({&b, &c, &a});

    // A's own settings, as a restore gives them: every opening time at 10:00, none open at 12:30.
    Config eigen;
    for (int i = 0; i < g.openingstijden; ++i) eigen.tijdvakken.push_back(vak(i, {1, 2, 3, 4, 5, 6, 7}, 600, 700));
    if (g.poging == Poging::eigenOpeningstijd) eigen.tijdvakken.push_back(vak(9999, {1}, 720, 780));
    eigen.slotModus = g.modus;
    eigen.uitweg = g.uitweg;
    eigen.sleutelMinuten = 7;
    a.zet([&](Toestand& t) { t.kern.staat.config = eigen; });
    synchroniseer({&b, &c, &a});
    const bool blijftHier = g.openingstijden > 1000;
    ASSERT_EQ(a.toestand().boek.hierGebleven.contains("config"), blijftHier);

    // B closes the vault.
    Config kluis = b.staat().config;
    kluis.slotModus = SlotModus::schema;
    kluis.uitweg = Uitweg::kluis;
    kluis.tijdvakken = {vak(1, {2}, 480, 540)};
    ASSERT_EQ(b.roep("wijzig_config", json_tekst(Json{{"config", config_json<Json>(kluis)}})), proef::ok());
    ASSERT_EQ(b.tot_bij(), SyncAfloop::gedaan);
    if (g.poging != Poging::voorDeKluisBekendWas) synchroniseer({&b, &c, &a});

    std::optional<proef::Reactie> antwoord;
    switch (g.poging) {
      case Poging::sleutel:
      case Poging::voorDeKluisBekendWas:
        antwoord = a.roep("start_sleutel");
        break;
      case Poging::tegoed:
        antwoord = a.roep("start_scroll", R"({"minuten":20})");
        break;
      case Poging::schild: {
        const auto open = opdrachten::schild_ontgrendel(*a.app());
        ASSERT_TRUE(open.gelukt());
        EXPECT_FALSE(*open) << "the shield opened the lock with credit";
        break;
      }
      case Poging::zonderTeKijken:
        a.zet([](Toestand& t) { ASSERT_TRUE(torvel::start_sleutel(t.kern, proef::kNu)); });
        break;
      case Poging::eigenOpeningstijd:
        break;
    }
    if (g.antwoord) {
      EXPECT_EQ(antwoord, g.antwoord);
    }
    // An ok is true where it was given: the unlock runs there.
    if (antwoord && antwoord->gelukt) {
      EXPECT_TRUE(ontgrendeling_loopt(a.staat(), proef::kNu));
    }
    const Json beeldA = Json::parse(a.uitzendingen("beeld").back());
    if (!g.loopt) {
      // A's lock stays shut, and its screen says so.
      EXPECT_FALSE(ontgrendeling_loopt(a.staat(), proef::kNu));
      EXPECT_FALSE(beeldA["slot"]["hier"].is_null()) << beeldA["slot"].dump();
    }
    synchroniseer({&b, &c, &a});
    Tijd nu = proef::kNu;
    if (g.loopt) {
      const OptTijd einde = a.staat().scrollEndsAt;
      ASSERT_EQ(einde, proef::kNu + 7 * 60'000);
      for (ProefApparaat* x : {&b, &c}) {
        EXPECT_EQ(x->staat().scrollEndsAt, einde) << "A's key is gone on " << (x == &b ? "B" : "C");
        EXPECT_TRUE(Json::parse(x->uitzendingen("beeld").back())["slot"]["hier"].is_null());
      }
      // Its end closes the vault everywhere.
      nu = *einde + 1000;
      for (ProefApparaat* x : {&a, &b, &c}) x->zet_tijd(nu);
      synchroniseer({&b, &c, &a});
    }

    for (ProefApparaat* x : {&b, &c}) {
      const Staat s = x->staat();
      EXPECT_FALSE(ontgrendeling_loopt(s, nu)) << "an unlock of A runs on " << (x == &b ? "B" : "C");
      EXPECT_TRUE(kluis_dicht(s, nu, *Zone::genaamd("Europe/Amsterdam")));
      EXPECT_TRUE(Json::parse(x->uitzendingen("beeld").back())["slot"]["kluisDicht"]);
    }
    // The group's closed vault wins on A too; what A keeps of its own stays whole.
    EXPECT_FALSE(ontgrendeling_loopt(a.staat(), nu));
    EXPECT_FALSE(Json::parse(a.uitzendingen("beeld").back())["slot"]["hier"].is_null());
    const Config naA = a.staat().config;
    if (blijftHier) {
      // Its opening times whole, and the lock settings changed here; a way out left as the group had
      // it follows the group's, as any field not changed here does.
      EXPECT_EQ(naA.tijdvakken, eigen.tijdvakken);
      EXPECT_EQ(naA.slotModus, eigen.slotModus);
      EXPECT_EQ(naA.sleutelMinuten, 7);
      EXPECT_EQ(naA.uitweg, eigen.uitweg == Uitweg::sommen ? Uitweg::kluis : eigen.uitweg);
    } else {
      EXPECT_EQ(naA, kluis);
    }
    for (ProefApparaat* x : {&a, &b, &c}) EXPECT_TRUE(x->toestand().boek.wachtrij.empty());
  }
}

// A key that the group's settings give, taken on B, stays open on every device of the group: also
// where a closed vault was set before that device heard the key but after the group took it, and
// where settings that stay on a device close only that device's own vault.
TEST(SyncTaak, EenSleutelDieHetVuurGeeftBlijftOpenOpElkApparaat) {
  enum class Ondertussen { niets, cSluitDeKluis, aSluitZijnEigenKluis };
  const struct {
    const char* wat;
    Ondertussen ondertussen;
  } gevallen[] = {
      {"nothing else", Ondertussen::niets},
      {"C closes the vault before it hears the key", Ondertussen::cSluitDeKluis},
      {"A's settings, which stay on A, close its own vault", Ondertussen::aSluitZijnEigenKluis},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    DrieApparaten vuur{Uitweg::streng};
    ProefApparaat& a = vuur.a;
    ProefApparaat& b = vuur.b;
    ProefApparaat& c = vuur.c;
    synchroniseer({&b, &c, &a});
    if (g.ondertussen == Ondertussen::aSluitZijnEigenKluis) {
      Config eigen = a.staat().config;
      eigen.uitweg = Uitweg::kluis;
      for (int i = 2; i < 1200; ++i) eigen.tijdvakken.push_back(vak(i, {2}, 600, 700));
      a.zet([&](Toestand& t) { t.kern.staat.config = eigen; });
      synchroniseer({&b, &c, &a});
      ASSERT_TRUE(a.toestand().boek.hierGebleven.contains("config"));
      ASSERT_TRUE(kluis_dicht(a.staat(), proef::kNu, a.toestand().kern.zone));
    }

    ASSERT_EQ(b.roep("start_sleutel"), proef::ok());
    const Tijd einde = *b.staat().scrollEndsAt;
    ASSERT_EQ(b.tot_bij(), SyncAfloop::gedaan);
    if (g.ondertussen == Ondertussen::cSluitDeKluis) {
      Config kluis = c.staat().config;
      kluis.uitweg = Uitweg::kluis;
      ASSERT_EQ(c.roep("wijzig_config", json_tekst(Json{{"config", config_json<Json>(kluis)}})), proef::ok());
    }
    synchroniseer({&b, &c, &a});

    for (ProefApparaat* x : {&b, &c}) {
      EXPECT_EQ(x->staat().scrollEndsAt, einde) << "the key is gone on " << (x == &b ? "B" : "C");
    }
    // A holds it as every device of the group does, whatever its own settings say.
    EXPECT_EQ(a.staat().scrollEndsAt, einde);
    for (ProefApparaat* x : {&a, &b, &c}) EXPECT_TRUE(x->toestand().boek.wachtrij.empty());
  }
}

// A device whose settings stay on it is bound beyond them by its group's closed vault alone. While
// the group's vault is open its own settings give its keys, their length and their way out, as they
// would on any device of a group whose lock it loosened, and the key opens the group; once the
// group's vault is closed, it has no key.
TEST(SyncTaak, InstellingenDieBlijvenGevenHunEigenSleutelTotDeKluisVanHetVuurDichtgaat) {
  DrieApparaten vuur{Uitweg::streng};
  ProefApparaat& a = vuur.a;
  ProefApparaat& b = vuur.b;
  b.zet([](Toestand& t) { t.kern.staat.config.sleutelMinuten = 5; });
  synchroniseer({&b, &a});
  // A's own: 1,200 opening times (none open now), sums for a key, and a key of 60 minutes.
  Config eigen = a.staat().config;
  eigen.uitweg = Uitweg::sommen;
  eigen.sleutelMinuten = 60;
  for (int i = 2; i < 1200; ++i) eigen.tijdvakken.push_back(vak(i, {2}, 600, 700));
  a.zet([&](Toestand& t) { t.kern.staat.config = eigen; });
  synchroniseer({&b, &a});
  ASSERT_TRUE(a.toestand().boek.hierGebleven.contains("config"));
  ASSERT_EQ(a.staat().config.uitweg, Uitweg::sommen);
  ASSERT_EQ(a.staat().config.sleutelMinuten, 60);

  ASSERT_EQ(a.roep("start_sleutel"), proef::ok());
  const Tijd einde = proef::kNu + 60 * 60'000;
  EXPECT_EQ(a.staat().scrollEndsAt, einde);
  EXPECT_EQ(a.berichten().back(), "Sleutel: 60 minuten open.");
  EXPECT_EQ(a.staat().volgendeSleutelVanaf, std::nullopt);
  synchroniseer({&b, &a});
  EXPECT_EQ(b.staat().scrollEndsAt, einde);
  ASSERT_EQ(a.roep("stop_scroll"), proef::ok());
  synchroniseer({&b, &a});
  EXPECT_FALSE(ontgrendeling_loopt(b.staat(), proef::kNu));

  // B closes the group's vault: A has no key now, whatever its own settings say, and its screen
  // says why.
  Config kluis = b.staat().config;
  kluis.uitweg = Uitweg::kluis;
  ASSERT_EQ(b.roep("wijzig_config", json_tekst(Json{{"config", config_json<Json>(kluis)}})), proef::ok());
  synchroniseer({&b, &a});
  ASSERT_EQ(a.staat().config.uitweg, Uitweg::sommen);
  EXPECT_EQ(a.roep("start_sleutel"), proef::nee("Er is nu geen sleutel te halen."));
  EXPECT_EQ(Json::parse(a.uitzendingen("beeld").back())["slot"]["sleutelBlokkade"], (Json{{"soort", "kluis"}}));
}

// A device whose settings stay on it takes nothing off the lock of a group whose vault is closed: its
// removal of a site is refused as the vault refuses it on every other device, and the site stays
// locked on all of them.
TEST(SyncTaak, InstellingenDieBlijvenHalenNietsVanHetSlotVanDeDichteKluisVanHetVuur) {
  DrieApparaten vuur{Uitweg::kluis};
  ProefApparaat& a = vuur.a;
  ProefApparaat& b = vuur.b;
  ProefApparaat& c = vuur.c;
  b.zet([](Toestand& t) { t.bureaublad.sites = {"nieuws.nl"}; });
  synchroniseer({&b, &c, &a});
  Config eigen = a.staat().config;
  eigen.uitweg = Uitweg::sommen;
  for (int i = 2; i < 1200; ++i) eigen.tijdvakken.push_back(vak(i, {2}, 600, 700));
  a.zet([&](Toestand& t) { t.kern.staat.config = eigen; });
  synchroniseer({&b, &c, &a});
  ASSERT_TRUE(a.toestand().boek.hierGebleven.contains("config"));
  ASSERT_FALSE(kluis_dicht(a.staat(), proef::kNu, a.toestand().kern.zone));

  const proef::Reactie dicht = proef::nee("De kluis is dicht. Aanpassen kan tijdens een openingstijd.");
  EXPECT_EQ(b.roep("sites_weg", R"({"sites":["nieuws.nl"]})"), dicht);
  EXPECT_EQ(a.roep("sites_weg", R"({"sites":["nieuws.nl"]})"), dicht);
  EXPECT_EQ(a.roep("zet_bereik", R"({"bereik":"ronde"})"), dicht);
  synchroniseer({&a, &b, &c});
  for (ProefApparaat* x : {&a, &b, &c}) {
    EXPECT_EQ(x->toestand().bureaublad.sites, std::vector<std::string>{"nieuws.nl"});
  }
  EXPECT_EQ(Json::parse(a.uitzendingen("beeld").back())["bijwerken"]["vast"], "Bijwerken kan als de kluis open is");
}

// A device away from its group takes a key, or spends credit, while its lock allows it; meanwhile
// another device closes the group's vault and a third hears it. When the first comes back, its
// unlock runs on every device for its minutes, as any unlock does when the vault closes after it
// began, and then the vault is closed everywhere. Nothing is lost: the key counts once, the credit
// is spent once, and the user is told of no stop.
TEST(SyncTaak, EenOntgrendelingDieHetSlotVanZijnApparaatToelietLooptOpElkApparaat) {
  struct Geval {
    const char* wat;
    bool tegoed;  // the group earns credit and A spends 15 minutes; else A takes a key of 10 minutes
  };
  const std::string vandaag = "2025-12-14";
  for (const Geval& g : {Geval{"a key", false}, Geval{"credit", true}}) {
    SCOPED_TRACE(g.wat);
    DrieApparaten vuur{Uitweg::sommen};
    ProefApparaat& a = vuur.a;
    ProefApparaat& b = vuur.b;
    ProefApparaat& c = vuur.c;
    b.zet([&](Toestand& t) {
      t.kern.staat.config.sleutelMinuten = 10;
      if (g.tegoed) t.kern.staat.config.slotModus = SlotModus::verdienen;
    });
    if (g.tegoed) krijg_tegoed(b, "x:tegoed", 1800);
    synchroniseer({&b, &c, &a});
    ASSERT_FALSE(a.toestand().boek.hierGebleven.contains("config"));

    // A, offline, opens its lock.
    const auto voor = a.berichten().size();
    ASSERT_EQ(g.tegoed ? a.roep("start_scroll", R"({"minuten":15})") : a.roep("start_sleutel"), proef::ok());
    const Tijd einde = proef::kNu + (g.tegoed ? 15 : 10) * 60'000;
    ASSERT_EQ(a.staat().scrollEndsAt, einde);

    // Meanwhile B closes the group's vault (its lock by opening times, if it earned), and C hears it.
    Config kluis = b.staat().config;
    kluis.slotModus = SlotModus::schema;
    kluis.uitweg = Uitweg::kluis;
    ASSERT_EQ(b.roep("wijzig_config", json_tekst(Json{{"config", config_json<Json>(kluis)}})), proef::ok());
    ASSERT_EQ(b.tot_bij(), SyncAfloop::gedaan);
    ASSERT_EQ(c.tot_bij(), SyncAfloop::gedaan);
    ASSERT_TRUE(kluis_dicht(c.staat(), proef::kNu, c.toestand().kern.zone));

    // A comes back.
    synchroniseer({&a, &b, &c});
    for (ProefApparaat* x : {&a, &b, &c}) {
      const Toestand t = x->toestand();
      EXPECT_EQ(t.kern.staat.scrollEndsAt, einde) << "the unlock is gone on " << t.boek.koppeling->apparaat;
      EXPECT_EQ(t.kern.staat.config, kluis);
      EXPECT_EQ(t.kern.staat.tegoedSeconds, g.tegoed ? 900 : 0);
      EXPECT_EQ(dag_van(t.kern.staat, vandaag).sleutels, g.tegoed ? 0 : 1);
      EXPECT_TRUE(Json::parse(x->uitzendingen("beeld").back())["slot"]["hier"].is_null());
      EXPECT_TRUE(t.boek.wachtrij.empty());
    }
    const auto berichten = a.berichten();
    for (auto b = berichten.begin() + static_cast<std::ptrdiff_t>(voor); b != berichten.end(); ++b) {
      EXPECT_EQ(b->find("weer dicht"), std::string::npos) << *b;
    }

    // At its end the vault is closed on every device, and what the unlock cost stays spent.
    for (ProefApparaat* x : {&a, &b, &c}) x->zet_tijd(einde + 1000);
    synchroniseer({&a, &b, &c});
    for (ProefApparaat* x : {&a, &b, &c}) {
      const Toestand t = x->toestand();
      EXPECT_FALSE(t.kern.staat.scrollEndsAt);
      EXPECT_TRUE(kluis_dicht(t.kern.staat, einde + 1000, t.kern.zone));
      EXPECT_EQ(t.kern.staat.tegoedSeconds, g.tegoed ? 900 : 0);
      EXPECT_EQ(dag_van(t.kern.staat, vandaag).sleutels, g.tegoed ? 0 : 1);
      EXPECT_EQ(dag_van(t.kern.staat, vandaag).spentMinutes, g.tegoed ? 15 : 10);
      EXPECT_TRUE(t.boek.wachtrij.empty());
    }
  }
}

TEST(SyncTaak, RondeberichtenVanEenAnderApparaat) {
  const Zone zone = *Zone::genaamd("Europe/Amsterdam");
  const std::string vandaag = "2025-12-14";
  auto met = [&](Fase fase, std::int64_t rondes) {
    Staat s;
    s.phase = fase;
    if (rondes > 0) s.stats[vandaag].rounds = rondes;
    return s;
  };
  struct Geval {
    Staat voor, na;
    std::optional<RondeBericht> verwacht;
  };
  const Geval gevallen[] = {
      {met(Fase::atHearth, 0), met(Fase::burning, 0),
       RondeBericht{"De vlam brandt. Ontstoken op Desktop.", Stijl::succes, true}},
      {met(Fase::awaitingHearth, 1), met(Fase::atHearth, 2), RondeBericht{"Ronde binnengehaald op Desktop.", Stijl::succes, false}},
      {met(Fase::burning, 1), met(Fase::atHearth, 1), RondeBericht{"De vlam is gedoofd op Desktop.", Stijl::info, false}},
      {met(Fase::awaitingHearth, 1), met(Fase::atHearth, 1), std::nullopt},
      {met(Fase::burning, 0), met(Fase::burning, 0), std::nullopt},
      {met(Fase::atHearth, 0), met(Fase::carried, 0), std::nullopt},
  };
  for (const Geval& g : gevallen) {
    EXPECT_EQ(ronde_bericht(g.voor, g.na, "Desktop", proef::kNu, zone), g.verwacht);
  }
}

}  // namespace
}  // namespace torvel
