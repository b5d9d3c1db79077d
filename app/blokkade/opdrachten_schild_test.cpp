#include "app/blokkade/opdrachten_schild.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "app/blad.h"
#include "app/blokkade/opdrachten_toestemming.h"
#include "app/blokkade/wachter.h"
#include "app/opdracht_testhulp.h"
#include "app/stoppen.h"
#include "app/vensters.h"
#include "kern/ronde.h"
#include "kern/sectie.h"
#include "kern/staat_json.h"
#include "kern/tegoed.h"
#include "kern/tekst.h"
#include "kern/tijdvak.h"
#include "platform/nep/bureau.h"
#include "platform/windows/systeem.h"

namespace torvel {
namespace {

using ::testing::Contains;
using ::testing::DoubleNear;
using ::testing::Not;
using proef::ok;
using proef::OpdrachtOpstelling;

const VensterInfo kFirefox{"firefox.exe", " Firefox ", 42, 7, 2};

// An opening time with an id of its own for each i.
Tijdvak openingstijd(int i, std::set<std::uint8_t> dagen, int start, int eind) {
  return Tijdvak{tekst("{:08}-0000-0000-0000-000000000000", i), std::move(dagen), start, eind};
}

// Settings in the form a group holds them.
Json als_sectie(const Config& c) {
  Staat s;
  s.config = c;
  return *sectie_waarde("config", s, Bureaublad{}, proef::kNu);
}

class SchildOpdrachten : public ::testing::Test {
 protected:
  SchildOpdrachten() { o.zet_tijd(proef::kNu); }

  void doel(SchildDoel d) { toon_schildvenster(*o.app(), std::move(d)); }
  bool heeft_doel() { return o.toestand().schildDoel.has_value(); }
  nlohmann::json stand() {
    const auto r = o.roep("schild_stand");
    EXPECT_TRUE(r.gelukt) << r.tekst;
    return nlohmann::json::parse(r.tekst);
  }
  std::vector<schil::Uitzending> uitzendingen() { return o.schil().vensters.uitzendingen(); }
  void open_lock() {
    o.zet([](Toestand& t) { t.voorkeuren.bereik = Bereik::ronde; });
  }

  OpdrachtOpstelling o;
};

TEST_F(SchildOpdrachten, StandZonderDoelIsNull) { EXPECT_EQ(o.roep("schild_stand"), ok("null")); }

TEST_F(SchildOpdrachten, StandVanEenAppVeranderdNiets) {
  o.zet([](Toestand& t) {
    t.kern.staat.streak = 9;
    ontsteek(t.kern, proef::kNu - 60'000);
  });
  doel(SchildDoel{"Spel", kFirefox, proef::kNu, false, false, SchildSoort::app});
  const Toestand voor = o.toestand();
  const auto s = stand();
  EXPECT_EQ(s["doelwit"], "Spel");
  EXPECT_EQ(s["soort"], "slot");
  EXPECT_EQ(s["tekst"]["titel"], "De vlam brandt");
  EXPECT_EQ(s["voorbeeld"], false);
  EXPECT_EQ(s["brandt"], true);
  EXPECT_EQ(s["rondeStart"], proef::kNu - 60'000);
  EXPECT_EQ(s["rondeEinde"], *voor.kern.staat.roundEndsAt);
  EXPECT_THAT(s["vlamSchaal"].get<double>(), DoubleNear(1.33, 1e-9));
  EXPECT_EQ(s["klokVerschil"], 0);
  EXPECT_EQ(o.toestand().laatstBewaard, voor.laatstBewaard);
  EXPECT_EQ(o.toestand().kern.staat, voor.kern.staat);

  o.zet([](Toestand& t) {
    t.kern.staat.phase = Fase::atHearth;
    t.kern.staat.roundStartedAt.reset();
    t.kern.staat.roundEndsAt.reset();
    t.kern.staat.streak = -2;
  });
  const auto rust = stand();
  EXPECT_EQ(rust["brandt"], false);
  EXPECT_EQ(rust["rondeStart"], nullptr);
  EXPECT_THAT(rust["vlamSchaal"].get<double>(), DoubleNear(0.7, 1e-9));
  EXPECT_EQ(rust["tekst"]["titel"], "Spel staat op slot");
  EXPECT_EQ(rust["tekst"]["actie"]["soort"], "ontsteek");
}

TEST_F(SchildOpdrachten, BrowserZonderBedienbareBalk) {
  struct Geval {
    const char* naam;
    bool vangnet;
    const char* titel;
    const char* ondertitel;
  };
  const Geval gevallen[] = {
      {" Vivaldi ", false, "Vivaldi staat op slot",
       "Torvel kan in Vivaldi geen websites lezen. Zolang je websites op slot staan, blijft deze browser daarom in "
       "zijn geheel dicht."},
      {"  ", true, "Deze browser staat op slot",
       "Torvel kan in deze browser geen websites lezen. Zolang je vangnet aan staat, blijft deze browser daarom in "
       "zijn geheel dicht."},
  };
  for (const Geval& g : gevallen) {
    doel(SchildDoel{g.naam, std::nullopt, proef::kNu, g.vangnet, false, SchildSoort::nietTeBedienen});
    const auto s = stand();
    EXPECT_EQ(s["soort"], g.vangnet ? "vangnet" : "slot");
    EXPECT_EQ(s["tekst"], (nlohmann::json{{"titel", g.titel},
                                          {"ondertitel", g.ondertitel},
                                          {"primair", "Oké"},
                                          {"actie", nullptr},
                                          {"open", false}}));
  }
}

TEST_F(SchildOpdrachten, BlijftStaanNoemtDeBrowser) {
  SchildDoel d{"voorbeeld.nl", kFirefox, proef::kNu, false, false, SchildSoort::blijftStaan};
  doel(d);
  const std::string eigen = stand()["tekst"]["ondertitel"];
  EXPECT_THAT(eigen, ::testing::EndsWith(" Firefox liet de slotpagina niet zien en is daarom van het scherm."));
  d.venster.reset();
  doel(d);
  const std::string zonder = stand()["tekst"]["ondertitel"];
  EXPECT_EQ(zonder, eigen.substr(0, eigen.size() - std::string(" Firefox liet de slotpagina niet zien en is daarom "
                                                                "van het scherm.").size()) +
                        " Je browser liet de slotpagina niet zien en is daarom van het scherm.");
  open_lock();
  EXPECT_EQ(stand()["tekst"]["ondertitel"], "Je kunt verder naar voorbeeld.nl.");
}

TEST_F(SchildOpdrachten, Voorbeeld) {
  EXPECT_EQ(o.roep("toon_schild_voorbeeld"), ok());
  EXPECT_EQ(o.toestand().schildDoel,
            (SchildDoel{"Instagram", std::nullopt, proef::kNu, false, true, SchildSoort::app}));
  EXPECT_TRUE(o.schil().vensters.stand(kSchild)->zichtbaar);
  // The lock is shut: the preview shows the real text.
  EXPECT_EQ(stand()["tekst"]["titel"], "Instagram staat op slot");
  EXPECT_EQ(stand()["voorbeeld"], true);
  open_lock();
  EXPECT_EQ(stand()["tekst"], (nlohmann::json{{"titel", "Instagram staat op slot"},
                                              {"ondertitel", "Zo ziet het eruit als je iets opent dat op slot staat."},
                                              {"primair", "Oké"},
                                              {"actie", nullptr},
                                              {"open", false}}));
  // Any button of a preview only closes it.
  EXPECT_EQ(o.roep("schild_actie", R"({"actie":"sleutel"})"), ok());
  EXPECT_FALSE(heeft_doel());
  EXPECT_THAT(uitzendingen(), Not(Contains(::testing::Field(&schil::Uitzending::gebeurtenis, "open"))));
}

// Each action on a locked app's shield: whether the shield stays, whether the main window is sent
// to a screen, and whether the app that was sent away comes back in front. Only going on, and an
// opening that leaves the lock open, bring it back; everything else leaves it where the guard put it.
TEST_F(SchildOpdrachten, Acties) {
  nep::Bureau bureau;
  o.app()->beheer(std::make_shared<windows::Systeem>(bureau.systeem()));
  const std::uint32_t pid = bureau.processen->start("C:\\Apps\\spel.exe");

  const schil::Uitzending sleutel{std::string(kHoofd), "open", R"({"scherm":"vlam","actie":"sleutel"})"};
  const schil::Uitzending browsers{std::string(kHoofd), "open", R"({"scherm":"slot","actie":"browsers"})"};
  const auto tegoed = [](std::int64_t seconden) {
    return [seconden](Toestand& t) { t.kern.staat.tegoedSeconds = seconden; };
  };
  struct Geval {
    const char* naam;
    const char* actie;
    std::function<void(Toestand&)> staat;  // on top of a fresh state at the hearth
    bool blijft;                           // the shield stays up
    bool terug;                            // the app comes back in front
    std::optional<schil::Uitzending> open;
  };
  const Geval gevallen[] = {
      {"verder", "verder", {}, false, true, std::nullopt},
      {"sleutel", "sleutel", {}, false, false, sleutel},
      {"toestemming", "toestemming", {}, false, false, browsers},
      {"oke", "oke", {}, false, false, std::nullopt},
      {"onbekend", "Sleutel", {}, false, false, std::nullopt},
      {"ontsteek", "ontsteek", {}, false, false, std::nullopt},
      {"ontgrendel opent", "ontgrendel", tegoed(600), false, true, std::nullopt},
      {"ontgrendel, al open", "ontgrendel",
       [](Toestand& t) { begin_ontgrendeling(t.kern, proef::kNu - 60'000, 300); }, false, true, std::nullopt},
      {"ontgrendel, te weinig tegoed", "ontgrendel", tegoed(59), true, false, std::nullopt},
      {"ontgrendel, de vlam brandt", "ontgrendel",
       [](Toestand& t) {
         t.kern.staat.tegoedSeconds = 600;
         ontsteek(t.kern, proef::kNu - 60'000);
       },
       true, false, std::nullopt},
      {"ontgrendel, schema", "ontgrendel",
       [](Toestand& t) {
         t.kern.staat.tegoedSeconds = 600;
         t.kern.staat.config.slotModus = SlotModus::schema;
       },
       true, false, std::nullopt},
  };
  for (const Geval& g : gevallen) {
    o.zet([&g](Toestand& t) {
      t.kern.staat = Staat{};
      if (g.staat) g.staat(t);
    });
    // The guard sent the app away and put the shield in front of it.
    const windows::Hwnd spel = bureau.vensters->open(nep::NepVenster{.pid = pid, .titel = "Spel"});
    bureau.vensters->toon_async(spel, windows::Tonen::minimaliseer);
    doel(SchildDoel{"Spel", VensterInfo{"spel.exe", "Spel", spel, pid, 255}, proef::kNu, false, false,
                    SchildSoort::app});
    const auto voor = uitzendingen().size();

    EXPECT_EQ(o.roep("schild_actie", tekst(R"({{"actie":"{}"}})", g.actie)), ok()) << g.naam;
    EXPECT_EQ(heeft_doel(), g.blijft) << g.naam;
    EXPECT_EQ(o.schil().vensters.stand(kSchild)->zichtbaar, g.blijft) << g.naam;
    EXPECT_EQ(!bureau.vensters->stand(spel)->geminimaliseerd, g.terug) << g.naam;
    EXPECT_EQ(bureau.vensters->voorgrond() == spel, g.terug) << g.naam;
    const auto na = uitzendingen();
    const std::vector nieuw(na.begin() + static_cast<std::ptrdiff_t>(voor), na.end());
    if (g.open) {
      EXPECT_THAT(nieuw, Contains(*g.open)) << g.naam;
    } else {
      EXPECT_THAT(nieuw, Not(Contains(::testing::Field(&schil::Uitzending::gebeurtenis, "open")))) << g.naam;
    }
    bureau.vensters->sluit(spel);
  }
  EXPECT_EQ(o.roep("schild_actie", "{}"),
            proef::nee("invalid args `actie` for command `schild_actie`: command schild_actie missing required key actie"));
}

TEST_F(SchildOpdrachten, OntgrendelEnOntsteek) {
  doel(SchildDoel{"Spel", std::nullopt, proef::kNu, false, false, SchildSoort::app});
  o.zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 59; });
  const auto voor = uitzendingen().size();
  EXPECT_EQ(o.roep("schild_actie", R"({"actie":"ontgrendel"})"), ok());
  EXPECT_TRUE(heeft_doel());  // too little credit: the shield stays and reads its text again
  const auto na = uitzendingen();
  EXPECT_THAT(std::vector(na.begin() + static_cast<std::ptrdiff_t>(voor), na.end()),
              Contains(schil::Uitzending{std::string(kSchild), "schild", "null"}));

  o.zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 600; });
  EXPECT_EQ(o.roep("schild_actie", R"({"actie":"ontgrendel"})"), ok());
  EXPECT_FALSE(heeft_doel());
  EXPECT_EQ(o.staat().scrollEndsAt, proef::kNu + 300'000);
  EXPECT_EQ(o.staat().tegoedSeconds, 300);

  // Without a target (closed meanwhile) the action still happens.
  o.zet([](Toestand& t) { stop_ontgrendeling(t.kern, proef::kNu, 0); });
  EXPECT_EQ(o.roep("schild_actie", R"({"actie":"ontsteek"})"), ok());
  EXPECT_EQ(o.staat().phase, Fase::burning);

  // Strict mode with a known chip: the flame is not lit, the shield closes all the same.
  o.zet([](Toestand& t) {
    t.kern.staat.phase = Fase::atHearth;
    t.kern.staat.config.strictChips = true;
    t.kern.staat.knownRoles.insert("haard");
  });
  doel(SchildDoel{"Spel", std::nullopt, proef::kNu, false, false, SchildSoort::app});
  EXPECT_EQ(o.roep("schild_actie", R"({"actie":"ontsteek"})"), ok());
  EXPECT_EQ(o.staat().phase, Fase::atHearth);
  EXPECT_FALSE(heeft_doel());
}

// Settings that stay on this device, past what its group keeps (1,200 opening times of its own, none
// open now), under group settings of another lock mode. Only the group's closed vault binds them:
// while it is open this device's own settings decide, and once it is closed the lock is the vault's.
// In every case the snapshot, the shield, the guard and the commands tell one lock: what the shield
// and the screen offer, the command does. The group's vault binds as a vault: while it does, nothing
// is taken off the lock, the lock's scope is not narrowed, and the program is not stopped.
TEST_F(SchildOpdrachten, DeDichteKluisVanHetVuurBindtInstellingenDieHierBlijven) {
  // It is Sunday 12:30. The group's opening time is on Mondays, or Sundays 12:00 to 13:00.
  const auto vuur = [&](SlotModus modus, Uitweg uitweg, bool nuOpen = false) {
    Config c;
    c.slotModus = modus;
    c.uitweg = uitweg;
    c.tijdvakken = {nuOpen ? openingstijd(0, {1}, 720, 780) : openingstijd(0, {2}, 480, 540)};
    return c;
  };
  const auto eigen = [&](SlotModus modus, bool nuOpen = false) {
    Config c;
    c.slotModus = modus;
    c.sleutelMinuten = 7;
    for (int i = 1; i <= 1200; ++i) c.tijdvakken.push_back(openingstijd(i, {1, 2, 3, 4, 5, 6, 7}, 600, 700));
    if (nuOpen) c.tijdvakken.push_back(openingstijd(9999, {1}, 720, 780));
    return c;
  };
  // The lock as it binds: open; shut, credit opens it; shut, a key opens it; the vault, shut.
  enum class Slot { open, tegoed, sleutel, kluis };
  struct Geval {
    const char* wat;
    Config hier;
    Config groep;
    bool ontgrendeld;  // an unlock that began elsewhere runs here
    Slot verwacht;
    bool inVuur = true;
  };
  const Config kluisDicht = vuur(SlotModus::schema, Uitweg::kluis);
  const Geval gevallen[] = {
      {"credit here, the group's lock asks sums", eigen(SlotModus::verdienen), vuur(SlotModus::schema, Uitweg::sommen),
       false, Slot::tegoed},
      {"credit here, the group's vault closed", eigen(SlotModus::verdienen), kluisDicht, false, Slot::kluis},
      {"an opening time here, the group's lock asks sums", eigen(SlotModus::schema, true),
       vuur(SlotModus::schema, Uitweg::sommen), false, Slot::open},
      {"an opening time here, the group's vault closed", eigen(SlotModus::schema, true), kluisDicht, false,
       Slot::kluis},
      {"a key here, the group earns credit", eigen(SlotModus::schema), vuur(SlotModus::verdienen, Uitweg::sommen),
       false, Slot::sleutel},
      {"a key here, the group's vault in its opening time", eigen(SlotModus::schema),
       vuur(SlotModus::schema, Uitweg::kluis, true), false, Slot::sleutel},
      {"the group's vault closed, an unlock runs here", eigen(SlotModus::verdienen), kluisDicht, true, Slot::open},
      {"in no group, an opening time here", eigen(SlotModus::schema, true), kluisDicht, false, Slot::open, false},
  };
  nep::Bureau bureau;
  o.app()->beheer(std::make_shared<windows::Systeem>(bureau.systeem()));
  const std::uint32_t pid = bureau.processen->start("C:\\Apps\\spel.exe");
  for (const Geval& g : gevallen) {
    SCOPED_TRACE(g.wat);
    const auto zet = [&] {
      o.zet([&](Toestand& t) {
        t.kern.staat = Staat{};
        t.kern.staat.config = g.hier;
        t.kern.staat.tegoedSeconds = 600;
        if (g.ontgrendeld) {
          t.kern.staat.scrollStartedAt = proef::kNu - 60'000;
          t.kern.staat.scrollEndsAt = proef::kNu + 60'000;
        }
        t.bureaublad.appsWindows = {AppRef{"spel.exe", "Spel"}};
        t.bureaublad.sites = {"nieuws.nl"};
        t.voorkeuren.bereik = Bereik::altijd;
        t.boek.koppeling.reset();
        t.boek.hierGebleven.clear();  // the publish step notes it again where the settings stay
        if (g.inVuur) t.boek.koppeling = Koppeling{"vuur", "ik", "token"};
        t.boek.basis["config"] = Basis{als_sectie(g.groep), 3};
        t.schildDoel.reset();
      });
      ASSERT_EQ(o.toestand().boek.hierGebleven.contains("config"), g.inVuur);
    };
    zet();
    const bool dicht = g.verwacht != Slot::open;

    // The snapshot.
    const auto beeld = o.roep("beeld");
    ASSERT_TRUE(beeld.gelukt);
    const Json slot = Json::parse(beeld.tekst)["slot"];
    EXPECT_EQ(!slot["reden"].is_null(), dicht) << slot.dump();
    EXPECT_EQ(!slot["hier"].is_null(), dicht) << slot.dump();
    const char* blokkade = g.verwacht == Slot::kluis ? "kluis" : g.verwacht == Slot::sleutel ? nullptr : "nietNodig";
    EXPECT_EQ(slot["sleutelBlokkade"], (blokkade ? Json{{"soort", blokkade}} : Json(nullptr))) << slot.dump();
    if (g.verwacht == Slot::kluis || g.verwacht == Slot::sleutel) {
      // It opens at the next opening time of the settings that bind.
      const Config& bindt = g.verwacht == Slot::kluis ? g.groep : g.hier;
      const OptTijd opent = volgend_tijdvak_start(bindt.tijdvakken, proef::kNu, o.toestand().kern.zone);
      EXPECT_EQ(slot["reden"], (Json{{"soort", "gesloten"}, {"open", *opent}}));
    }
    if (g.verwacht == Slot::tegoed) {
      EXPECT_EQ(slot["reden"], (Json{{"soort", "altijd"}}));
    }
    const bool kluis = g.verwacht == Slot::kluis;
    EXPECT_EQ(stop_reden(*o.app()), kluis ? std::optional<std::string>("Stoppen kan als de kluis open is") : std::nullopt);

    // The guard: a locked app in front goes behind the shield exactly when the lock is shut.
    const windows::Hwnd spel = bureau.vensters->open(nep::NepVenster{.pid = pid, .titel = "Spel"});
    WachterGeheugen geheugen;
    wachter_slag(*o.app(), geheugen);
    EXPECT_EQ(bureau.vensters->stand(spel)->geminimaliseerd, dicht);
    EXPECT_EQ(heeft_doel(), dicht);

    // The shield's text, and the action it offers.
    doel(SchildDoel{"Spel", std::nullopt, proef::kNu, false, false, SchildSoort::app});
    const Json tekst_ = stand()["tekst"];
    EXPECT_EQ(tekst_["open"], !dicht) << tekst_.dump();
    const Json actie = tekst_["actie"].is_null() ? Json(nullptr) : tekst_["actie"]["soort"];
    switch (g.verwacht) {
      case Slot::open: EXPECT_EQ(actie, "verder") << tekst_.dump(); break;
      case Slot::tegoed: EXPECT_EQ(actie, "ontgrendel") << tekst_.dump(); break;
      case Slot::sleutel: EXPECT_EQ(actie, "sleutel") << tekst_.dump(); break;
      case Slot::kluis: EXPECT_EQ(actie, nullptr) << tekst_.dump(); break;
    }
    bureau.vensters->sluit(spel);

    // The commands, each on the state as set.
    EXPECT_EQ(o.roep("start_sleutel").gelukt, g.verwacht == Slot::sleutel);
    zet();
    EXPECT_EQ(o.roep("start_scroll", R"({"minuten":5})").gelukt, g.verwacht == Slot::tegoed);
    zet();
    // The shield's unlock with credit: open afterwards where credit opens the lock, or an unlock runs.
    const auto ontgrendel = opdrachten::schild_ontgrendel(*o.app());
    ASSERT_TRUE(ontgrendel.gelukt());
    EXPECT_EQ(*ontgrendel, g.verwacht == Slot::tegoed || g.ontgrendeld);
    // What the vault keeps on the lock.
    zet();
    const proef::Reactie weigering = proef::nee("De kluis is dicht. Aanpassen kan tijdens een openingstijd.");
    EXPECT_EQ(o.roep("sites_weg", R"({"sites":["nieuws.nl"]})"), kluis ? weigering : ok());
    EXPECT_EQ(o.roep("zet_bereik", R"({"bereik":"ronde"})"), kluis ? weigering : ok());
  }
}

// Settings that stay on this device with a vault of their own, under a group whose vault opens at
// other times: one of the two is closed at every moment, so the program is never stopped, updated
// or loosened as long as both stand. The way out stays: in its own opening time the user may lift
// this device's own vault (its settings are its own to change while its own vault is open), and in
// the group's opening time its own lock then decides. Fewer opening times, the way back into the
// group, are taken as well.
TEST_F(SchildOpdrachten, TweeKluizenLatenAltijdEenWegOpen) {
  Config groep;
  groep.slotModus = SlotModus::schema;
  groep.uitweg = Uitweg::kluis;
  groep.tijdvakken = {openingstijd(0, {2}, 480, 540)};  // Mondays 08:00 to 09:00; it is Sunday 12:30
  Config eigen;
  eigen.slotModus = SlotModus::schema;
  eigen.uitweg = Uitweg::kluis;
  eigen.tijdvakken.push_back(openingstijd(9999, {1}, 720, 780));  // Sundays 12:00 to 13:00: open now
  for (int i = 1; i <= 1200; ++i) eigen.tijdvakken.push_back(openingstijd(i, {3}, 600, 700));
  o.zet([&](Toestand& t) {
    t.kern.staat.config = eigen;
    t.boek.koppeling = Koppeling{"vuur", "ik", "token"};
    t.boek.basis["config"] = Basis{als_sectie(groep), 3};
  });
  ASSERT_TRUE(o.toestand().boek.hierGebleven.contains("config"));
  const std::optional<std::string> dicht = "Stoppen kan als de kluis open is";
  EXPECT_EQ(stop_reden(*o.app()), dicht);

  Config los = eigen;
  los.uitweg = Uitweg::sommen;
  los.tijdvakken.resize(1000);
  EXPECT_EQ(o.roep("wijzig_config", json_tekst(Json{{"config", config_json<Json>(los)}})), ok());
  EXPECT_EQ(o.staat().config, los);

  o.zet_tijd(proef::kNu + (19 * 60 + 30) * 60'000);  // Monday 08:00, the group's opening time
  o.zet([](Toestand&) {});
  EXPECT_EQ(stop_reden(*o.app()), std::nullopt);
}

// While the data folder is a plain file, the flame is not lit and the lock not opened, from the
// shield, the lock page or the tray, and the shield does not answer ok for it. It closes all the
// same when asked to.
TEST_F(SchildOpdrachten, ZonderDatamapOntsteektNietsEnOpentNiets) {
  proef::GehoudenMap map(*o.app());
  o.zet([](Toestand& t) { t.kern.staat.tegoedSeconds = 600; });
  doel(SchildDoel{"Spel", std::nullopt, proef::kNu, false, false, SchildSoort::app});
  map.vervang_door_bestand();
  const proef::Reactie niet_bewaard = proef::nee(std::string(kMapNietVast));
  const Staat voor = o.staat();

  EXPECT_EQ(o.roep("schild_actie", R"({"actie":"ontgrendel"})"), niet_bewaard);
  EXPECT_TRUE(heeft_doel());
  EXPECT_FALSE(opdrachten::schild_ontgrendel(*o.app()));
  EXPECT_FALSE(opdrachten::schild_ontsteek(*o.app()));
  blad_knop(*o.app());
  EXPECT_EQ(o.staat(), voor);
  const auto berichten = o.uitzendingen("bericht");  // the tray tells why nothing happened
  ASSERT_FALSE(berichten.empty());
  EXPECT_EQ(nlohmann::json::parse(berichten.back())["tekst"], kMapNietVast);
  EXPECT_EQ(o.roep("schild_actie", R"({"actie":"ontsteek"})"), niet_bewaard);
  EXPECT_EQ(o.staat(), voor);
  EXPECT_FALSE(heeft_doel());
}

TEST(ToestemmingOpdrachten, VragenOpenenEnLezen) {
  OpdrachtOpstelling o;
  const Toestand voor = o.toestand();
  for (const char* id : {"chrome.exe", "", "Onbekend"}) {
    EXPECT_EQ(o.roep("vraag_toestemming", tekst(R"({{"id":"{}"}})", id)), ok(R"("nietNodig")")) << id;
    EXPECT_EQ(o.roep("open_toestemmingen", tekst(R"({{"id":"{}"}})", id)), ok()) << id;
    EXPECT_EQ(o.roep("toestemming", tekst(R"({{"id":"{}"}})", id)), ok(R"("nietNodig")")) << id;
  }
  EXPECT_EQ(o.toestand().blindeBrowsers, voor.blindeBrowsers);
  EXPECT_FALSE(o.roep("open_toestemmingen", R"({"id":5})").gelukt);

  const auto mislukt = o.voer_uit(
      [](Oproep oproep) {
        return opdrachten::vraag_toestemming_met(std::move(oproep), [](const std::string&) -> windows::ToestemmingStand {
          throw std::runtime_error("kapot");
        });
      },
      "vraag_toestemming", R"({"id":"chrome.exe"})");
  EXPECT_EQ(mislukt, ok(R"("geweigerd")"));
  EXPECT_EQ(opdrachten::toestemming_stand_json(windows::ToestemmingStand::nogNietGevraagd), "nogNietGevraagd");
}

}  // namespace
}  // namespace torvel
