// Two devices of one group exchange requests through a small in-memory stand-in of the sync
// service until neither has anything left to send, and must then agree on every section and on
// the group's figures.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kern/kern.h"
#include "kern/reken.h"
#include "kern/ronde.h"
#include "kern/samenvoegen.h"
#include "kern/sectie.h"
#include "kern/syncverzoek.h"
#include "kern/tegoed.h"
#include "kern/testhulp.h"

namespace torvel {
namespace {

// What the service does with a request: it wipes the group's progress when asked (a new epoch),
// counts each fact id once per epoch and only from a request made in the current epoch (a device
// that missed a wipe drops its queue on the answer), stores a register only when the request starts from the
// version it holds (`b`, 0 for a register it does not hold yet) and refuses it otherwise, raises
// the group version on every change, and answers with the registers changed since the version the
// device sent, all day figures and the totals.
class NepDienst {
 public:
  std::int64_t versie() const { return versie_; }
  const Totalen& totalen() const { return totalen_; }
  const std::map<std::string, DagSom>& dagen() const { return dagen_; }
  int weigeringen() const { return weigeringen_; }

  std::string sync(const std::string& apparaat, const nlohmann::ordered_json& verzoek, Tijd nu) {
    apparaten_.insert(apparaat);
    const bool wis = verzoek.at("wis").get<bool>();
    const bool ditTijdperk = wis || verzoek.at("tijdperk").get<std::int64_t>() == tijdperk_;
    if (wis) {
      ++tijdperk_;
      ++versie_;
      totalen_ = {};
      dagen_.clear();
      genomen_.clear();
    }
    for (const auto& f : verzoek.at("feiten")) {
      if (!ditTijdperk) break;
      if (!genomen_.insert(f.at("k").get<std::string>()).second) continue;
      totalen_.tegoed = plus_sat(totalen_.tegoed, f.at("tg").get<std::int64_t>());
      totalen_.rondes = plus_sat(totalen_.rondes, f.at("tt").get<std::int64_t>());
      if (f.at("dag").is_string()) {
        DagSom& dag = dagen_[f.at("dag").get<std::string>()];
        for (auto [sleutel, veld] : {std::pair{"r", &dag.r}, std::pair{"a", &dag.a}, std::pair{"f", &dag.f},
                                     std::pair{"e", &dag.e}, std::pair{"s", &dag.s}, std::pair{"sl", &dag.sl}}) {
          *veld = plus_sat(*veld, f.at(sleutel).get<std::int64_t>());
        }
      }
      ++versie_;
    }
    Json afgewezen = Json::array();
    for (const auto& [naam, bod] : verzoek.at("registers").items()) {
      const auto huidig = registers_.find(naam);
      if (bod.at("b").get<std::int64_t>() !=
          (huidig == registers_.end() ? 0 : huidig->second.at("v").get<std::int64_t>())) {
        afgewezen.push_back(naam);
        ++weigeringen_;
        continue;
      }
      registers_[naam] = Json{{"w", Json(bod.at("w"))}, {"v", ++versie_}, {"door", apparaat}};
    }

    Json antwoord{{"versie", versie_},
                  {"tijdperk", tijdperk_},
                  {"volledig", true},
                  {"afgewezen", afgewezen},
                  {"totalen", {{"tegoed", totalen_.tegoed}, {"rondes", totalen_.rondes}}},
                  {"nu", nu}};
    antwoord["registers"] = Json::object();
    for (const auto& [naam, opgeslagen] : registers_) {
      if (opgeslagen.at("v").get<std::int64_t>() > verzoek.at("versie").get<std::int64_t>()) {
        antwoord["registers"][naam] = opgeslagen;
      }
    }
    antwoord["dagen"] = Json::object();
    for (const auto& [dag, som] : dagen_) {
      antwoord["dagen"][dag] = {{"r", som.r}, {"a", som.a}, {"f", som.f}, {"e", som.e}, {"s", som.s}, {"sl", som.sl}};
    }
    antwoord["apparaten"] = Json::array();
    for (const std::string& id : apparaten_) antwoord["apparaten"].push_back({{"id", id}, {"ik", id == apparaat}});
    return json_tekst(antwoord);
  }

 private:
  std::int64_t versie_ = 0;
  std::int64_t tijdperk_ = 0;
  std::map<std::string, Json> registers_;
  std::set<std::string> genomen_;
  Totalen totalen_;
  std::map<std::string, DagSom> dagen_;
  std::set<std::string> apparaten_;
  int weigeringen_ = 0;
};

// One device: its core, block lists and book, with the sync task's pass and the publish step's
// share in it (facts into the queue) reduced to what the exchange needs.
struct Toestel {
  std::string id;
  Kern kern;
  Bureaublad blad;
  Boek boek;
  bool meer = false;

  Toestel(std::string apparaat, std::uint64_t toeval) : id(std::move(apparaat)), kern(test::kern_in_amsterdam(toeval)) {
    boek.koppeling = Koppeling{"vuur", id, "token-" + id};
    kern.gekoppeld = true;
  }

  void publiceer() {
    for (const Uitgaand& u : kern.uitgaand) {
      if (std::holds_alternative<Wis>(u)) {
        boek.wachtrij.clear();
        boek.server.totalen = {};
        boek.server.dagen.clear();
        boek.wisGepland = true;
      }
    }
    kern.uitgaand.clear();
    for (Feit& f : kern.nieuweFeiten) boek.wachtrij.push_back(std::move(f));
    kern.nieuweFeiten.clear();
    kern.gewijzigd = false;
  }

  // Something to send, or a newer group version announced by the live connection.
  bool heeft_iets(const NepDienst& dienst, Tijd now) const {
    return meer || boek.wisGepland || !boek.wachtrij.empty() || boek.versie < dienst.versie() ||
           !gewijzigde_secties(boek, kern.staat, blad, now).empty();
  }

  void sync(NepDienst& dienst, Tijd now) {
    const SyncVerzoek verzoek = bouw_syncverzoek(boek, kern.staat, blad, now, "0.0.0-test");
    const auto antwoord = registerstand_uit_json(dienst.sync(id, verzoek.lichaam, now));
    ASSERT_TRUE(antwoord) << antwoord.fout();
    Staat kopie = kern.staat;
    meer = voeg_antwoord_samen(boek, verzoek.pakket, *antwoord, kopie, blad, kern.zone, now, kern.toeval).meer;
    kern.staat = std::move(kopie);
    tik(kern, now);
    publiceer();
  }

  void tik_en_publiceer(Tijd now) {
    tik(kern, now);
    publiceer();
  }
};

// Lets the devices take turns, a second apart, until neither has anything to send; false when
// that takes more than 20 turns each.
bool wissel_uit(NepDienst& dienst, Toestel& a, Toestel& b, Tijd& now) {
  for (int ronde = 0; ronde < 20; ++ronde) {
    bool iets = false;
    for (Toestel* t : {&a, &b}) {
      now += 1000;
      t->tik_en_publiceer(now);
      if (!t->heeft_iets(dienst, now)) continue;
      t->sync(dienst, now);
      iets = true;
    }
    if (!iets) return true;
  }
  return false;
}

void verwacht_eensgezind(const NepDienst& dienst, const Toestel& a, const Toestel& b, Tijd now) {
  for (const std::string_view naam : kSecties) {
    const Json wa = *sectie_waarde(naam, a.kern.staat, a.blad, now);
    const Json wb = *sectie_waarde(naam, b.kern.staat, b.blad, now);
    EXPECT_TRUE(zelfde_inhoud(wa, wb)) << naam << "\n" << wa.dump() << "\n" << wb.dump();
  }
  std::map<std::string, DagStats> dagen;
  for (const auto& [dag, som] : dienst.dagen()) {
    if (!dagstats_uit_dagsom(som).is_leeg()) dagen[dag] = dagstats_uit_dagsom(som);
  }
  for (const Toestel* t : {&a, &b}) {
    EXPECT_TRUE(t->boek.wachtrij.empty()) << t->id;
    EXPECT_EQ(t->kern.staat.tegoedSeconds, std::max<std::int64_t>(dienst.totalen().tegoed, 0)) << t->id;
    EXPECT_EQ(t->kern.staat.totalRounds, dienst.totalen().rondes) << t->id;
    EXPECT_EQ(t->kern.staat.stats, dagen) << t->id;
  }
}

TEST(Convergentie, TweeApparatenWordenHetEens) {
  NepDienst dienst;
  Toestel a("A", 0xa), b("B", 0xb);
  const Tijd t0 = test::utc(2026, 5, 4, 10);  // 12:00 in Amsterdam
  Tijd now = t0;

  // A runs a round and blocks a site before the two ever meet; B blocks another.
  ASSERT_TRUE(ontsteek(a.kern, now));
  now += test::kMinuut * 25;
  tik(a.kern, now);
  tel_ronde(a.kern, now);
  a.publiceer();
  a.kern.staat.config.focusMinutes = 40;
  a.blad.sites = {"a.nl", "oud.nl"};
  b.blad.sites = {"b.nl"};
  ASSERT_TRUE(wissel_uit(dienst, a, b, now));
  verwacht_eensgezind(dienst, a, b, now);
  EXPECT_EQ(b.kern.staat.config.focusMinutes, 40) << "without a base the group's settings win";
  EXPECT_EQ(b.kern.staat.streak, 1);
  EXPECT_EQ(b.kern.staat.tegoedSeconds, 600);

  // Both change the settings at once, each another one, and the block lists; B spends credit.
  a.kern.staat.config.focusMinutes = 30;
  b.kern.staat.config.dailyGoal = 6;
  a.blad.sites.push_back("c.nl");
  b.blad.sites.erase(std::find(b.blad.sites.begin(), b.blad.sites.end(), "oud.nl"));
  b.blad.appsWindows.push_back({"spel.exe", "Spel"});
  const auto open = ontgrendel_met_tegoed(b.kern, now);
  ASSERT_EQ(open.soort, OntgrendelUitkomst::Soort::Open);
  b.publiceer();
  const int weigeringen = dienst.weigeringen();
  ASSERT_TRUE(wissel_uit(dienst, a, b, now));
  verwacht_eensgezind(dienst, a, b, now);
  EXPECT_GT(dienst.weigeringen(), weigeringen) << "the edits made at once met at the service";
  EXPECT_EQ(a.kern.staat.config.focusMinutes, 30);
  EXPECT_EQ(a.kern.staat.config.dailyGoal, 6);
  EXPECT_EQ(a.blad.sites, (std::vector<std::string>{"a.nl", "b.nl", "c.nl"}));
  EXPECT_EQ(a.blad.appsWindows, (std::vector<AppRef>{{"spel.exe", "Spel"}}));
  EXPECT_EQ(a.kern.staat.scrollEndsAt, open.tot) << "the unlock runs on both";

  // The unlock runs out on both devices; its fact, made on each, counts once.
  now = open.tot;
  ASSERT_TRUE(wissel_uit(dienst, a, b, now));
  verwacht_eensgezind(dienst, a, b, now);
  EXPECT_EQ(dienst.totalen(), (Totalen{300, 1}));
  EXPECT_EQ(a.kern.staat.stats,
            (std::map<std::string, DagStats>{
                {"2026-05-04", {.rounds = 1, .focusMinutes = 25, .earnedMinutes = 10, .spentMinutes = 5}}}));
  EXPECT_FALSE(a.kern.staat.scrollEndsAt || b.kern.staat.scrollEndsAt);
}

TEST(Convergentie, EenSchoneLeiBegintOveralOpnieuw) {
  NepDienst dienst;
  Toestel a("A", 0xa), b("B", 0xb);
  Tijd now = test::utc(2026, 5, 4, 10);
  ASSERT_TRUE(ontsteek(a.kern, now));
  now += test::kMinuut * 25;
  a.tik_en_publiceer(now);
  tel_ronde(a.kern, now);
  a.publiceer();
  ASSERT_TRUE(wissel_uit(dienst, a, b, now));

  // B counts a round it has not sent yet when A wipes the group's progress.
  now += test::kMinuut * 10;
  ASSERT_TRUE(ontsteek(b.kern, now));
  now += test::kMinuut * 25;
  b.tik_en_publiceer(now);
  tel_ronde(b.kern, now);
  b.publiceer();
  ASSERT_EQ(b.kern.staat.streak, 2);
  schone_lei(a.kern);
  a.publiceer();
  ASSERT_TRUE(wissel_uit(dienst, a, b, now));
  verwacht_eensgezind(dienst, a, b, now);
  EXPECT_EQ(dienst.totalen(), Totalen{});
  EXPECT_EQ(std::tie(a.boek.tijdperk, b.boek.tijdperk), std::tuple(std::int64_t{1}, std::int64_t{1}));
  EXPECT_EQ(b.kern.staat.streak, 0) << "the new epoch's round state is taken whole";
  EXPECT_TRUE(b.kern.staat.stats.empty());
}

}  // namespace
}  // namespace torvel
