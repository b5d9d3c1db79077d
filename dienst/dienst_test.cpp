#include "dienst/dienst.h"

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "kern/kalender.h"
#include "kern/reken.h"
#include "kern/vuurgrenzen.h"

namespace torvel::dienst {
namespace {

using Json = nlohmann::json;
constexpr std::int64_t kNu = 1'765'711'800'000;

struct Uit {
  unsigned status;
  Json lichaam;
  DienstAntwoord ruw;
};

// A database file for a test, where a commit costs no disk flush when the machine has a memory
// file system: the store flushes every commit.
std::filesystem::path proef_bestand(const std::string& naam) {
  std::error_code fout;
  const std::filesystem::path geheugen = "/dev/shm";
  const auto map = std::filesystem::is_directory(geheugen, fout) ? geheugen : std::filesystem::temp_directory_path();
  const auto bestand = map / fmt::format("torvel-dienst-{}-{}.db", naam, ::getpid());
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
  return bestand;
}

void ruim_op(const std::filesystem::path& bestand) {
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
}


std::int64_t rijen(const std::filesystem::path& bestand, const char* sql) {
  sqlite3* db = nullptr;
  std::int64_t n = -1;
  if (sqlite3_open(bestand.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return n;
}

class DienstTest : public ::testing::Test {
 protected:
  explicit DienstTest(std::unique_ptr<Opslag> opslag = maak_geheugen_opslag(),
                      DienstInstellingen inst = {.bekijken = {3, 20'000}})
      : dienst_(std::make_unique<Dienst>(std::move(opslag), inst)) {}

  Uit post(const std::string& pad, const Json& lichaam, std::optional<std::string> token = std::nullopt,
           std::string bron = "127.0.0.1") {
    DienstAntwoord a = dienst_->behandel({pad, std::move(token), lichaam.dump(), std::move(bron), nu_});
    return {a.status, Json::parse(a.lichaam), a};
  }

  Json maak_vuur(const std::string& naam = "Laptop") {
    Uit u = post("/v1/vuur", {{"naam", naam}, {"platform", "windows"}, {"appVersie", "1.0.0"}});
    EXPECT_EQ(u.status, 200u);
    return u.lichaam;
  }

  Uit sync(const std::string& token, Json lichaam) { return post("/v1/sync", lichaam, token); }

  static Json leeg_sync(std::int64_t versie = 0, std::int64_t tijdperk = 0) {
    return {{"versie", versie}, {"tijdperk", tijdperk}, {"feiten", Json::array()},
            {"registers", Json::object()}, {"wis", false}, {"appVersie", "1.0.0"}};
  }

  static Json feit(const std::string& k, const std::string& dag, std::int64_t r, std::int64_t tg) {
    return {{"k", k}, {"dag", dag}, {"r", r}, {"a", 0}, {"f", 25 * r}, {"e", 0},
            {"s", 0}, {"sl", 0},   {"tg", tg}, {"tt", r}};
  }

  // A second device joins the group of `token` through a pairing code; its coupling.
  Json koppel_tweede(const std::string& token) {
    Uit v = post("/v1/verzoek", {{"naam", "Desktop"}, {"platform", "windows"}, {"appVersie", "1.0.0"}});
    EXPECT_EQ(v.status, 200u);
    const std::string code = v.lichaam["code"];
    EXPECT_EQ(post("/v1/verzoek/keur", {{"code", code}}, token).status, 200u);
    Uit h = post("/v1/verzoek/haal", {{"code", code}, {"geheim", v.lichaam["geheim"]}});
    EXPECT_EQ(h.lichaam["status"], "klaar");
    return h.lichaam;
  }

  std::unique_ptr<Dienst> dienst_;
  std::int64_t nu_ = kNu;
};

TEST_F(DienstTest, EenNieuwVuurSynctMetZijnTokenEnKentEenOnbekendTokenNiet) {
  const Json k = maak_vuur();
  EXPECT_EQ(k["token"].get<std::string>().size(), 64u);
  Uit u = sync(k["token"], leeg_sync());
  ASSERT_EQ(u.status, 200u);
  EXPECT_EQ(u.lichaam["versie"], 0);
  EXPECT_EQ(u.lichaam["tijdperk"], 0);
  EXPECT_EQ(u.lichaam["nu"], kNu);
  EXPECT_TRUE(u.lichaam["volledig"]);
  ASSERT_EQ(u.lichaam["apparaten"].size(), 1u);
  EXPECT_EQ(u.lichaam["apparaten"][0]["naam"], "Laptop");
  EXPECT_EQ(u.lichaam["apparaten"][0]["ik"], true);

  EXPECT_EQ(sync(std::string(64, 'a'), leeg_sync()).status, 401u);
  EXPECT_EQ(post("/v1/sync", leeg_sync()).status, 401u);
}

TEST_F(DienstTest, OngeldigeLichamenKrijgen400) {
  const std::string token = maak_vuur()["token"];
  const std::vector<std::string> lichamen = {
      "", "[]", "{\"versie\":1.5,\"tijdperk\":0}", "{\"versie\":0}",
      "{\"versie\":0,\"tijdperk\":0,\"feiten\":[{\"dag\":null}]}",
      "{\"versie\":0,\"tijdperk\":0,\"registers\":{\"sessie\":{\"w\":1}}}",
      std::string(100, '[') + std::string(100, ']')};
  for (const auto& l : lichamen) {
    EXPECT_EQ(dienst_->behandel({"/v1/sync", token, l, "x", nu_}).status, 400u) << l;
  }
  EXPECT_EQ(post("/v1/bestaat-niet", Json::object(), token).status, 404u);
}

TEST_F(DienstTest, FeitenTellenEenKeerPerIdEnDagenKomenStapsgewijs) {
  const std::string token = maak_vuur()["token"];
  Json l = leeg_sync();
  l["feiten"] = {feit("r:1", "2025-12-13", 1, 300), feit("r:2", "2025-12-14", 1, 300)};
  Uit eerste = sync(token, l);
  ASSERT_EQ(eerste.status, 200u);
  EXPECT_EQ(eerste.lichaam["versie"], 1);
  EXPECT_EQ(eerste.lichaam["totalen"], (Json{{"tegoed", 600}, {"rondes", 2}}));
  EXPECT_EQ(eerste.lichaam["dagen"].size(), 2u);

  // The same facts again (an answer that got lost) change nothing.
  l["versie"] = 1;
  l["feiten"] = {feit("r:2", "2025-12-14", 1, 300), feit("r:3", "2025-12-14", 1, 0)};
  Uit tweede = sync(token, l);
  EXPECT_EQ(tweede.lichaam["totalen"], (Json{{"tegoed", 600}, {"rondes", 3}}));
  EXPECT_FALSE(tweede.lichaam["volledig"]);
  // Only the day that changed since version 1.
  EXPECT_EQ(tweede.lichaam["dagen"], (Json{{"2025-12-14", {{"r", 2}, {"a", 0}, {"f", 50}, {"e", 0}, {"s", 0}, {"sl", 0}}}}));
}

// A register value whose compact JSON is exactly `bytes` long.
Json waarde_van(std::size_t bytes) { return {{"x", std::string(bytes - 8, 'a')}}; }

// What a group holds, as a device that syncs from scratch sees it.
Json volledig(Dienst& d, const std::string& token, std::int64_t nu = kNu) {
  const DienstAntwoord a = d.behandel({"/v1/sync", token, R"({"versie":0,"tijdperk":0})", "x", nu});
  EXPECT_EQ(a.status, 200u);
  Json j = Json::parse(a.lichaam);
  j.erase("apparaten");  // "gezien" moves with every request
  return j;
}

TEST_F(DienstTest, EenVuurDatVoorbijEenGrensGaatWordtGeweigerdEnHoudtWatHetHad) {
  const std::string token = maak_vuur()["token"];
  // What the program itself sends fits: every register at its largest, the first and the last day.
  Json l = leeg_sync();
  for (const auto& [naam, grootte] : std::map<std::string, std::size_t>{
           {"bureaublad", 524'288}, {"config", 65'536}, {"rollen", 16'384}, {"scroll", 16'384},
           {"sessie", 16'384}, {"sleutel", 16'384}, {"vangnet", 16'384}}) {
    l["registers"][naam] = {{"w", waarde_van(grootte)}, {"b", 0}};
  }
  l["feiten"] = {feit("r:1", "1970-01-01", 1, 60), feit("r:2", "2026-12-15", 1, 60),
                 feit(std::string(100, 'k'), "2025-12-14", 1, 60)};
  ASSERT_EQ(sync(token, l).status, 200u);
  const Json voor = volledig(*dienst_, token);
  ASSERT_EQ(voor["registers"].size(), 7u);
  ASSERT_EQ(voor["totalen"]["rondes"], 3);

  const std::int64_t v = voor["versie"];
  const struct {
    const char* wat;
    Json registers;
    Json feit;
    unsigned status;
    std::string fout;
  } gevallen[] = {
      {"a register the program does not use", {{"extra", {{"w", 1}, {"b", 0}}}}, nullptr, 422,
       "Een vuur bewaart geen register met de naam extra."},
      {"a small register over its size", {{"sessie", {{"w", waarde_van(16'385)}, {"b", v}}}}, nullptr, 413,
       "Het register sessie is groter dan de 16384 bytes die een vuur ervan bewaart."},
      {"the block lists over their size", {{"bureaublad", {{"w", waarde_van(524'289)}, {"b", v}}}}, nullptr, 413,
       "Het register bureaublad is groter dan de 524288 bytes die een vuur ervan bewaart."},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    // Each goes with a rightful fact and register, which the refusal keeps out too: the device
    // sends them again.
    Json te_veel = leeg_sync(v);
    te_veel["registers"] = {{"config", {{"w", {{"focusMinuten", 30}}}, {"b", v}}}};
    if (g.registers.is_object()) te_veel["registers"].update(g.registers);
    te_veel["feiten"] = Json::array({feit("r:goed", "2025-12-14", 1, 60)});
    if (!g.feit.is_null()) te_veel["feiten"].push_back(g.feit);
    const Uit u = sync(token, te_veel);
    EXPECT_EQ(u.status, g.status);
    EXPECT_EQ(u.lichaam, (Json{{"fout", g.fout}}));
    EXPECT_TRUE(u.ruw.berichten.empty());
    EXPECT_EQ(volledig(*dienst_, token), voor);
  }
}

// What a group does not keep of a fact holds nothing else back: the fact counts for the totals
// and by its id, and only its day figures are left out. A day is any real date, also one a clock
// that ran ahead made.
TEST_F(DienstTest, WatEenVuurVanEenFeitNietBewaartHoudtDeRestNietTegen) {
  const Json dag = {{"r", 1}, {"a", 0}, {"f", 25}, {"e", 0}, {"s", 0}, {"sl", 0}};
  const struct {
    const char* wat;
    Json feit;
    Json dagen;  // the group's days after it
  } gevallen[] = {
      {"a day 400 days ahead", feit("b:ap:2027-01-18", "2027-01-18", 1, 60), {{"2027-01-18", dag}}},
      {"a day years ahead", feit("b:ap:2099-12-31", "2099-12-31", 1, 60), {{"2099-12-31", dag}}},
      {"a day before the epoch", feit("b:ap:1969-12-31", "1969-12-31", 1, 60), {{"1969-12-31", dag}}},
      {"a day that is no date", feit("r:9", "2025-02-29", 1, 60), Json::object()},
      {"a day key of another form", feit("r:9", "2025-2-28", 1, 60), Json::object()},
      {"an id longer than a group keeps", feit(std::string(200, 'k'), "2025-12-13", 1, 60), {{"2025-12-13", dag}}},
      {"an id of 10,000 characters", feit(std::string(10'000, 'k'), "2025-12-13", 1, 60), {{"2025-12-13", dag}}},
      {"an empty id", feit("", "2025-12-13", 1, 60), {{"2025-12-13", dag}}},
      {"a day key of 1,000 characters", feit("r:9", std::string(1'000, '2'), 1, 60), Json::object()},
      {"both too long", feit(std::string(5'000, 'k'), std::string(5'000, 'd'), 1, 60), Json::object()},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    const std::string token = maak_vuur()["token"];
    std::int64_t versie = 0;
    // With a rightful fact and register; the same request twice, as a device sends it again when
    // an answer got lost: counted once.
    for (int keer = 0; keer < 2; ++keer) {
      Json l = leeg_sync(versie);
      l["registers"] = {{"config", {{"w", {{"focusMinuten", 30 + keer}}}, {"b", versie}}}};
      l["feiten"] = {g.feit, feit("r:goed", "2025-12-14", 1, 60)};
      const Uit u = sync(token, l);
      ASSERT_EQ(u.status, 200u) << u.lichaam;
      EXPECT_EQ(u.lichaam["totalen"], (Json{{"tegoed", 120}, {"rondes", 2}}));
      EXPECT_TRUE(u.lichaam["afgewezen"].empty());
      EXPECT_EQ(u.lichaam["registers"]["config"]["w"]["focusMinuten"], 30 + keer);
      versie = u.lichaam["versie"];
    }
    Json dagen = volledig(*dienst_, token)["dagen"];
    EXPECT_EQ(dagen["2025-12-14"], dag);
    dagen.erase("2025-12-14");
    EXPECT_EQ(dagen, g.dagen);
  }
}

// Past the days a group keeps, a fact on a day it holds still adds to it, and a fact on a new day
// counts for the totals without its day figures.
TEST(DienstGrenzen, EenVuurVolDagenTeltDeFeitenVanEenNieuweDagZonderDieDag) {
  auto opslag = maak_geheugen_opslag();
  const std::string token = "t0k3n";
  opslag->begin();
  opslag->zet_vuur({"v1", 1, 0, false, 0, 0});
  opslag->zet_apparaat({"a1", "v1", "Laptop", "windows", hash_van(token), kNu});
  opslag->zet_dag({"v1", 0, "2025-12-13", 1, 0, 25, 0, 0, 0, 1});
  // The rest as an older service may have kept them: their keys need not be dates.
  for (std::int64_t i = 1; i < vuurgrens::kMaxDagen; ++i) opslag->zet_dag({"v1", 0, fmt::format("d{:05}", i), 1, 0, 25, 0, 0, 0, 1});
  opslag->bevestig();
  Dienst d(std::move(opslag));
  const Json l = {{"versie", 1}, {"tijdperk", 0},
                  {"feiten", {{{"k", "r:oud"}, {"dag", "2025-12-13"}, {"r", 1}, {"tt", 1}},
                              {{"k", "r:nieuw"}, {"dag", "2025-12-14"}, {"r", 1}, {"tt", 1}, {"tg", 60}}}}};
  ASSERT_EQ(d.behandel({"/v1/sync", token, l.dump(), "x", kNu}).status, 200u);
  const Json na = volledig(d, token);
  EXPECT_EQ(na["totalen"], (Json{{"tegoed", 60}, {"rondes", 2}}));
  EXPECT_EQ(na["dagen"].size(), static_cast<std::size_t>(vuurgrens::kMaxDagen));
  EXPECT_EQ(na["dagen"]["2025-12-13"]["r"], 2);
  EXPECT_FALSE(na["dagen"].contains("2025-12-14"));
}

// A store that can be held at the start of a request, and whose commits can fail as on a full disk.
class ProefOpslag final : public Opslag {
 public:
  explicit ProefOpslag(std::unique_ptr<Opslag> binnen) : binnen_(std::move(binnen)) {}
  std::function<void()> bijBegin;  // runs at the start of every transaction
  bool schijfVol = false;          // commits fail

  void begin() override {
    if (bijBegin) bijBegin();
    binnen_->begin();
  }
  void bevestig() override {
    if (schijfVol) throw std::runtime_error("database or disk is full");
    binnen_->bevestig();
  }
  void draai_terug() override { binnen_->draai_terug(); }
  std::optional<VuurRij> vuur(const std::string& id) override { return binnen_->vuur(id); }
  void zet_vuur(const VuurRij& rij) override { binnen_->zet_vuur(rij); }
  std::optional<ApparaatRij> apparaat(const std::string& id) override { return binnen_->apparaat(id); }
  std::optional<ApparaatRij> apparaat_met_token(const std::string& h) override { return binnen_->apparaat_met_token(h); }
  std::vector<ApparaatRij> apparaten(const std::string& vuur) override { return binnen_->apparaten(vuur); }
  std::vector<ApparaatRij> apparaten_met_token() override { return binnen_->apparaten_met_token(); }
  void zet_apparaat(const ApparaatRij& rij) override { binnen_->zet_apparaat(rij); }
  void wis_apparaat(const std::string& id) override { binnen_->wis_apparaat(id); }
  std::vector<RegisterRij> registers(const std::string& vuur) override { return binnen_->registers(vuur); }
  void zet_register(const RegisterRij& rij) override { binnen_->zet_register(rij); }
  bool voeg_feit_toe(const std::string& vuur, std::int64_t t, const std::string& k, std::int64_t nr) override {
    return binnen_->voeg_feit_toe(vuur, t, k, nr);
  }
  std::int64_t feiten_aantal(const std::string& vuur, std::int64_t t) override { return binnen_->feiten_aantal(vuur, t); }
  void vergeet_oudste_feiten(const std::string& vuur, std::int64_t t, std::int64_t n) override {
    binnen_->vergeet_oudste_feiten(vuur, t, n);
  }
  void wis_tijdperken_voor(const std::string& vuur, std::int64_t t) override { binnen_->wis_tijdperken_voor(vuur, t); }
  std::vector<DagRij> dagen(const std::string& vuur, std::int64_t t, std::int64_t na) override {
    return binnen_->dagen(vuur, t, na);
  }
  std::optional<DagRij> dag(const std::string& vuur, std::int64_t t, const std::string& d) override {
    return binnen_->dag(vuur, t, d);
  }
  std::int64_t dagen_aantal(const std::string& vuur, std::int64_t t) override { return binnen_->dagen_aantal(vuur, t); }
  void zet_dag(const DagRij& rij) override { binnen_->zet_dag(rij); }
  std::optional<VerzoekRij> verzoek(const std::string& code) override { return binnen_->verzoek(code); }
  void zet_verzoek(const VerzoekRij& rij) override { binnen_->zet_verzoek(rij); }
  void wis_verzoek(const std::string& code) override { binnen_->wis_verzoek(code); }
  void wis_verlopen_verzoeken(std::int64_t nu) override { binnen_->wis_verlopen_verzoeken(nu); }

 private:
  std::unique_ptr<Opslag> binnen_;
};

// Whoever else syncs from a device's address, however much they make the service store or give
// back, and whatever fails meanwhile, the device's syncs are kept: what a group keeps is bounded
// by the group, not by the address its syncs come from.
TEST(DienstBewaren, WatAnderenAchterHetAdresVanEenApparaatDoenHoudtZijnSyncsNietTegen) {
  const std::string adres = "192.0.2.7";
  const std::string vol(524'288 - 2, 'a');  // the block lists at their size, as a JSON text
  struct Opzet {
    Dienst* d;
    ProefOpslag* opslag;
    std::int64_t nu;
    // A new group from the address; its token.
    std::string nieuw_vuur() const {
      const DienstAntwoord a =
          d->behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", "192.0.2.7", nu});
      EXPECT_EQ(a.status, 200u);
      return Json::parse(a.lichaam).at("token");
    }
    DienstAntwoord sync(const std::string& token, const Json& l) const {
      return d->behandel({"/v1/sync", token, l.dump(), "192.0.2.7", nu});
    }
  };
  // Sets one register of the group to `w` from the version it holds; the new version.
  const auto zet = [](const Opzet& o, const std::string& token, std::int64_t versie, const std::string& naam,
                      const Json& w) {
    const DienstAntwoord a = o.sync(token, {{"versie", versie}, {"tijdperk", 0}, {"registers", {{naam, {{"w", w}, {"b", versie}}}}}});
    return a.status == 200 ? Json::parse(a.lichaam).at("versie").get<std::int64_t>() : versie;
  };
  const struct {
    const char* wat;
    std::function<void(Opzet&, const std::string& apparaat)> doe;
  } gevallen[] = {
      {"a stranger flips its block list between 1 byte and 510 KB, then grows it 900 bytes at a time",
       [&](Opzet& o, const std::string&) {
         const std::string t = o.nieuw_vuur();
         std::int64_t v = 0;
         for (int i = 0; i < 500; ++i) {
           v = zet(o, t, v, "bureaublad", vol);
           v = zet(o, t, v, "bureaublad", 1);
           o.nu += 100;
         }
         for (int i = 0; i < 200; ++i) {
           v = zet(o, t, v, "bureaublad", std::string(900, 'b'));
           v = zet(o, t, v, "bureaublad", 1);
         }
       }},
      {"strangers fill as many groups as the address may make at once to their registers' sizes",
       [&](Opzet& o, const std::string&) {
         for (int g = 0; g < 19; ++g) {
           const std::string t = o.nieuw_vuur();
           Json l = {{"versie", 0}, {"tijdperk", 0}, {"registers", Json::object()}};
           for (const auto& r : vuurgrens::kRegisters) l["registers"][std::string(r.naam)] = {{"w", std::string(r.grootte - 2, 'c')}, {"b", 0}};
           EXPECT_EQ(o.sync(t, l).status, 200u);
         }
       }},
      {"the device's own syncs fail 500 times on a full disk",
       [&](Opzet& o, const std::string& apparaat) {
         o.opslag->schijfVol = true;
         for (int i = 0; i < 500; ++i) {
           Json l = {{"versie", 0}, {"tijdperk", 0}, {"registers", {{"bureaublad", {{"w", vol}, {"b", 0}}}}},
                     {"feiten", {{{"k", fmt::format("r:{}", i)}, {"tt", 1}}}}};
           EXPECT_EQ(o.sync(apparaat, l).status, 500u);
           o.nu += 1'000;
         }
         o.opslag->schijfVol = false;
       }},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    auto eigen = std::make_unique<ProefOpslag>(maak_geheugen_opslag());
    ProefOpslag* opslag = eigen.get();
    Dienst d(std::move(eigen));
    Opzet o{&d, opslag, kNu};
    const std::string apparaat = o.nieuw_vuur();
    g.doe(o, apparaat);
    // The device then grows its block lists to their size, brings a round, and shrinks them again.
    std::int64_t versie = 0;
    for (const Json& w : {Json(vol), Json("kort")}) {
      Json l = {{"versie", versie}, {"tijdperk", 0}, {"registers", {{"bureaublad", {{"w", w}, {"b", versie}}}}},
                {"feiten", {{{"k", fmt::format("r:{}", versie)}, {"tt", 1}}}}};
      const DienstAntwoord a = o.sync(apparaat, l);
      ASSERT_EQ(a.status, 200u) << a.lichaam.substr(0, 200);
      const Json j = Json::parse(a.lichaam);
      EXPECT_EQ(j["registers"]["bureaublad"]["w"], w);
      versie = j["versie"];
    }
    EXPECT_EQ(volledig(d, apparaat)["totalen"]["rondes"], 2);
  }
}

// A source makes at most so many groups in a day that, each at its bounds, the service keeps at
// most 2 GB for it, and a wider network ten times that; past it, making a group is answered with
// the sentence the program shows for 429. Within its first hundred a source told to wait a minute
// can go on after one.
TEST(DienstBewaren, NieuweVurenPerBronEnPerNetwerkBlijvenBinnenWatEenDagBewaart) {
  const Json te_vaak = {{"fout", "Even rustig aan. Probeer het over een minuut opnieuw."}};
  constexpr std::int64_t kDag = 86'400'000;
  const struct {
    const char* wat;
    std::function<std::string(int)> bron;
    int bronnen;
    std::int64_t stap;  // ms between tries of each source
    std::int64_t hooguit;
    std::int64_t minstens;
  } gevallen[] = {
      {"one address", [](int) { return std::string("198.51.100.4"); }, 1, 60'000, vuurgrens::kBronVurenPerDag, 100},
      {"an IPv6 /64", [](int i) { return fmt::format("2001:db8:1:2::{:x}", i + 1); }, 4, 60'000,
       vuurgrens::kBronVurenPerDag, 100},
      {"30 addresses of one /24", [](int i) { return fmt::format("203.0.113.{}", i + 1); }, 30, 900'000,
       10 * vuurgrens::kBronVurenPerDag, 1000},
      {"30 /64s of one /48", [](int i) { return fmt::format("2001:db8:7:{:x}::1", i); }, 30, 900'000,
       10 * vuurgrens::kBronVurenPerDag, 1000},
  };
  static_assert(vuurgrens::kBronVurenPerDag * vuurgrens::kVuurBewaard <= 2'000'000'000);
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.wat);
    Dienst d(maak_geheugen_opslag());
    std::int64_t gemaakt = 0;
    for (std::int64_t t = 0; t < kDag; t += g.stap) {
      for (int b = 0; b < g.bronnen; ++b) {
        // Each tries until it is told to wait.
        for (;;) {
          const DienstAntwoord a = d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", g.bron(b), kNu + t});
          if (a.status == 429) {
            EXPECT_EQ(Json::parse(a.lichaam), te_vaak);
            break;
          }
          ASSERT_EQ(a.status, 200u);
          ++gemaakt;
        }
      }
    }
    EXPECT_LE(gemaakt, g.hooguit);
    EXPECT_GE(gemaakt, g.minstens);
  }

  // The first hundred: twenty at once, then one a minute.
  Dienst d(maak_geheugen_opslag());
  auto maak = [&](std::int64_t t) {
    return d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", "192.0.2.200", kNu + t}).status;
  };
  for (int i = 0; i < 20; ++i) ASSERT_EQ(maak(0), 200u);
  EXPECT_EQ(maak(0), 429u);
  for (int i = 1; i <= 80; ++i) ASSERT_EQ(maak(i * 60'000), 200u) << i;
  int erna = 0;
  for (int i = 81; i <= 200; ++i) erna += maak(i * 60'000) == 200u;
  EXPECT_LT(erna, 10) << "past the first hundred the day's budget sets the pace";
}

// An office behind one address: a hundred users, each joining a group of their own with ten years
// of statistics (a fact per day and one for the totals, in requests of 500 as the program sends
// them), all on one morning. Every request is kept.
TEST(DienstBewaren, EenKantoorAchterEenAdresKomtMetTienJaarPerApparaatBinnen) {
  const auto bestand = std::filesystem::temp_directory_path() / fmt::format("torvel-dienst-kantoor-{}.db", ::getpid());
  std::filesystem::remove(bestand);
  Dienst d(open_sqlite_opslag(bestand));
  const date::sys_days eerste{date::year{2015} / date::December / 15};
  for (int apparaat = 0; apparaat < 100; ++apparaat) {
    SCOPED_TRACE(apparaat);
    // Groups are made over time and from home; the joins all come from the office.
    const Json k = Json::parse(d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})",
                                           fmt::format("10.1.{}.1", apparaat), kNu}).lichaam);
    const std::string id = k["apparaat"];
    std::vector<Json> feiten = {{{"k", "b:" + id}, {"dag", nullptr}, {"tg", 3600}, {"tt", 3650}}};
    for (int i = 0; i < 3650; ++i) {
      const std::string dag = dag_sleutel(date::year_month_day(eerste + date::days(i)));
      feiten.push_back({{"k", "b:" + id + ":" + dag}, {"dag", dag}, {"r", 1}, {"f", 25}});
    }
    std::int64_t versie = 0;
    for (std::size_t van = 0; van < feiten.size(); van += 500) {
      const Json l = {{"versie", versie}, {"tijdperk", 0},
                      {"feiten", std::vector<Json>(feiten.begin() + van, feiten.begin() + std::min(van + 500, feiten.size()))}};
      const DienstAntwoord a = d.behandel({"/v1/sync", k["token"], l.dump(), "192.0.2.10", kNu + 60'000});
      ASSERT_EQ(a.status, 200u) << a.lichaam;
      versie = Json::parse(a.lichaam)["versie"];
    }
  }
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
}

TEST(DienstGrenzen, WatEenOudereDienstVoorbijDeGrenzenBewaardeBlijftLeesbaar) {
  auto opslag = maak_geheugen_opslag();
  const VuurRij vuur{"v1", 3, 0, false, 600, 2};
  const std::string token = "t0k3n";
  opslag->begin();
  opslag->zet_vuur(vuur);
  opslag->zet_apparaat({"a1", "v1", "Laptop", "windows", hash_van(token), kNu});
  opslag->zet_register({"v1", "extra", R"({"x":1})", 2, "a1"});
  opslag->zet_register({"v1", "sessie", "\"" + std::string(100'000, 'a') + "\"", 3, "a1"});
  opslag->zet_dag({"v1", 0, "1900-01-01", 1, 0, 25, 0, 0, 0, 1});
  opslag->zet_dag({"v1", 0, "later", 1, 0, 25, 0, 0, 0, 2});
  for (int i = 0; i < 5; ++i) opslag->voeg_feit_toe("v1", 0, "oud:" + std::to_string(i), 0);
  opslag->bevestig();
  Dienst d(std::move(opslag));

  const Json voor = volledig(d, token);
  EXPECT_EQ(voor["registers"]["extra"]["w"], (Json{{"x", 1}}));
  EXPECT_EQ(voor["registers"]["sessie"]["v"], 3);
  EXPECT_EQ(voor["dagen"].size(), 2u);
  // A sync that adds within the bounds goes on, and keeps all of it.
  Json l = {{"versie", 3}, {"tijdperk", 0}, {"registers", {{"sessie", {{"w", {{"fase", "burning"}}}, {"b", 3}}}}},
            {"feiten", {{{"k", "r:1"}, {"dag", "2025-12-14"}, {"r", 1}, {"tt", 1}}, {{"k", "oud:1"}, {"tt", 5}}}}};
  const DienstAntwoord a = d.behandel({"/v1/sync", token, l.dump(), "x", kNu});
  ASSERT_EQ(a.status, 200u);
  const Json na = volledig(d, token);
  EXPECT_EQ(na["registers"]["extra"], voor["registers"]["extra"]);
  EXPECT_EQ(na["registers"]["sessie"]["w"], (Json{{"fase", "burning"}}));
  EXPECT_EQ(na["dagen"].size(), 3u);
  EXPECT_EQ(na["totalen"]["rondes"], 3) << "oud:1 was counted before";
}

// Past the fact ids an epoch remembers, the oldest are forgotten and nothing is refused; the
// totals hold every fact.
void een_vuur_vergeet_de_oudste_feit_ids(std::unique_ptr<Opslag> opslag) {
  Dienst d(std::move(opslag));
  const Json k = Json::parse(d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", "x", kNu}).lichaam);
  const std::string token = k["token"];
  std::int64_t versie = 0;
  const auto stuur = [&](int van, int tot) {
    Json l = {{"versie", versie}, {"tijdperk", 0}, {"feiten", Json::array()}};
    // Ids of one request are forgotten in the order of their text.
    for (int i = van; i < tot; ++i) l["feiten"].push_back({{"k", fmt::format("x:{:06}", i)}, {"tt", 1}});
    const DienstAntwoord a = d.behandel({"/v1/sync", token, l.dump(), "x", kNu});
    EXPECT_EQ(a.status, 200u);
    const Json j = Json::parse(a.lichaam);
    versie = j["versie"];
    return j["totalen"]["rondes"].get<std::int64_t>();
  };
  constexpr int n = static_cast<int>(vuurgrens::kMaxFeitIds);
  for (int i = 0; i < n; i += 1000) stuur(i, std::min(i + 1000, n));
  EXPECT_EQ(stuur(0, 1), n) << "every id is still known";
  EXPECT_EQ(stuur(n, n + 10), n + 10);
  // The ten oldest made room; the newest are still recognised.
  EXPECT_EQ(stuur(n - 10, n + 10), n + 10);
  EXPECT_EQ(stuur(10, 11), n + 10);
  EXPECT_EQ(stuur(9, 10), n + 11) << "a forgotten id counts again";
}

TEST(DienstGrenzen, EenVuurVergeetDeOudsteFeitIds) {
  een_vuur_vergeet_de_oudste_feit_ids(maak_geheugen_opslag());
  const auto bestand = std::filesystem::temp_directory_path() / ("torvel-dienst-feiten-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(bestand);
  een_vuur_vergeet_de_oudste_feit_ids(open_sqlite_opslag(bestand));
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
}

TEST(DienstGrenzen, EenWisLaatDeVorigeTijdperkenGaan) {
  auto opslag = maak_geheugen_opslag();
  Opslag& db = *opslag;
  Dienst d(std::move(opslag));
  const Json k = Json::parse(d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", "x", kNu}).lichaam);
  const std::string vuur = k["vuur"];
  const std::string f = R"({"k":"r:1","dag":"2025-12-14","r":1,"tt":1})";
  ASSERT_EQ(d.behandel({"/v1/sync", k["token"], R"({"versie":0,"tijdperk":0,"feiten":[)" + f + "]}", "x", kNu}).status, 200u);
  ASSERT_EQ(d.behandel({"/v1/sync", k["token"], R"({"versie":1,"tijdperk":0,"wis":true,"feiten":[)" + f + "]}", "x", kNu}).status,
            200u);
  db.begin();
  EXPECT_EQ(db.feiten_aantal(vuur, 0), 0);
  EXPECT_TRUE(db.dagen(vuur, 0, kI64Min).empty());
  EXPECT_EQ(db.feiten_aantal(vuur, 1), 1);
  EXPECT_EQ(db.dagen(vuur, 1, kI64Min).size(), 1u);
  db.bevestig();
}

TEST_F(DienstTest, EenRegisterMetVerouderdeBasisWordtAfgewezen) {
  const Json a = maak_vuur();
  const Json b = koppel_tweede(a["token"]);
  Json l = leeg_sync();
  l["registers"] = {{"config", {{"w", {{"focusMinuten", 30}}}, {"b", 0}}}};
  Uit eerste = sync(a["token"], l);
  ASSERT_EQ(eerste.status, 200u);
  EXPECT_TRUE(eerste.lichaam["afgewezen"].empty());
  const std::int64_t v = eerste.lichaam["registers"]["config"]["v"];
  EXPECT_EQ(eerste.lichaam["registers"]["config"]["door"], a["apparaat"]);
  ASSERT_EQ(eerste.ruw.berichten.size(), 1u);
  EXPECT_EQ(eerste.ruw.berichten[0].behalve, a["apparaat"]);
  EXPECT_EQ(Json::parse(eerste.ruw.berichten[0].tekst), (Json{{"t", "nieuw"}, {"versie", v}}));

  // The second device still thinks the register is new.
  l["registers"]["config"]["w"] = {{"focusMinuten", 40}};
  Uit tweede = sync(b["token"], l);
  EXPECT_EQ(tweede.lichaam["afgewezen"], Json::array({"config"}));
  EXPECT_EQ(tweede.lichaam["registers"]["config"]["w"], (Json{{"focusMinuten", 30}}));
  EXPECT_TRUE(tweede.ruw.berichten.empty());

  l["registers"]["config"]["b"] = v;
  Uit derde = sync(b["token"], l);
  EXPECT_TRUE(derde.lichaam["afgewezen"].empty());
  EXPECT_EQ(derde.lichaam["registers"]["config"]["w"], (Json{{"focusMinuten", 40}}));
}

TEST_F(DienstTest, EenWisBegintEenNieuwTijdperkEnOudeFeitenTellenNietMeer) {
  const Json a = maak_vuur();
  const Json b = koppel_tweede(a["token"]);
  Json l = leeg_sync();
  l["feiten"] = Json::array({feit("r:1", "2025-12-13", 1, 300)});
  ASSERT_EQ(sync(a["token"], l).lichaam["totalen"]["rondes"], 1);

  Json wis = leeg_sync(1, 0);
  wis["wis"] = true;
  wis["feiten"] = Json::array({feit("r:9", "2025-12-14", 1, 60)});
  Uit w = sync(a["token"], wis);
  EXPECT_EQ(w.lichaam["tijdperk"], 1);
  EXPECT_EQ(w.lichaam["totalen"], (Json{{"tegoed", 60}, {"rondes", 1}}));

  // The other device still sends a fact of the old epoch: ignored, and it hears everything anew.
  Json oud = leeg_sync(1, 0);
  oud["feiten"] = Json::array({feit("r:2", "2025-12-13", 1, 300)});
  Uit o = sync(b["token"], oud);
  EXPECT_EQ(o.lichaam["tijdperk"], 1);
  EXPECT_TRUE(o.lichaam["volledig"]);
  EXPECT_EQ(o.lichaam["totalen"]["rondes"], 1);
  EXPECT_EQ(o.lichaam["dagen"].size(), 1u);
}

// A removed device's token is one the service no longer knows (401, which the program takes as it
// takes 410); a wiped group's tokens answer 410.
TEST_F(DienstTest, EenVerwijderdApparaatKrijgt401EnEenGewistVuur410) {
  const Json a = maak_vuur();
  const Json b = koppel_tweede(a["token"]);
  const Json ander = maak_vuur("Elders");

  // Only within the caller's own group.
  EXPECT_EQ(post("/v1/apparaat/weg", {{"apparaat", ander["apparaat"]}}, a["token"].get<std::string>()).status, 404u);
  Uit weg = post("/v1/apparaat/weg", {{"apparaat", b["apparaat"]}}, a["token"].get<std::string>());
  ASSERT_EQ(weg.status, 200u);
  ASSERT_EQ(weg.ruw.sluitingen.size(), 1u);
  EXPECT_EQ(weg.ruw.sluitingen[0].code, 4001);
  EXPECT_EQ(weg.ruw.sluitingen[0].apparaat, b["apparaat"]);
  EXPECT_EQ(sync(b["token"], leeg_sync()).status, 401u);
  EXPECT_EQ(dienst_->live_toegang(b["token"]).status, 401u);
  EXPECT_EQ(sync(a["token"], leeg_sync()).lichaam["apparaten"].size(), 1u);
  EXPECT_EQ(post("/v1/apparaat/weg", {{"apparaat", b["apparaat"]}}, a["token"].get<std::string>()).status, 404u)
      << "removed once";

  Uit wis = post("/v1/vuur/wis", Json::object(), a["token"].get<std::string>());
  ASSERT_EQ(wis.status, 200u);
  EXPECT_EQ(wis.ruw.sluitingen.at(0).code, 4002);
  EXPECT_EQ(sync(a["token"], leeg_sync()).status, 410u);
  EXPECT_EQ(sync(ander["token"], leeg_sync()).status, 200u);
}

// A group has at most kMaxApparaten devices, those admitted and not yet joined among them: one
// more is refused and its request waits, until a device goes or an admission expires unpicked.
TEST_F(DienstTest, EenVuurTeltHoogstensZijnApparatenEnWieGaatMaaktPlaats) {
  const Json a = maak_vuur();
  const std::string token = a["token"];
  auto vraag = [&] {
    Uit v = post("/v1/verzoek", {{"naam", "Tablet"}, {"platform", "ios"}});
    EXPECT_EQ(v.status, 200u);
    return v.lichaam;
  };
  auto keur = [&](const Json& v) { return post("/v1/verzoek/keur", {{"code", v["code"]}}, token).status; };
  std::vector<Json> leden;
  for (int i = 1; i < vuurgrens::kMaxApparaten - 1; ++i) {
    nu_ += 60'000;
    leden.push_back(koppel_tweede(token));
  }
  nu_ += 60'000;
  const Json nooitOpgehaald = vraag();
  ASSERT_EQ(keur(nooitOpgehaald), 200u) << "the last place, taken by an admission not yet picked up";
  const Json wachtend = vraag();
  Uit vol = post("/v1/verzoek/keur", {{"code", wachtend["code"]}}, token);
  EXPECT_EQ(vol.status, 409u);
  EXPECT_EQ(vol.lichaam["fout"],
            fmt::format("Een vuur telt hoogstens {} apparaten. Haal er eerst een weg.", vuurgrens::kMaxApparaten));
  EXPECT_EQ(post("/v1/verzoek/haal", {{"code", wachtend["code"]}, {"geheim", wachtend["geheim"]}}).lichaam["status"],
            "wacht")
      << "the request still waits";
  EXPECT_EQ(sync(token, leeg_sync()).lichaam["apparaten"].size(), static_cast<std::size_t>(vuurgrens::kMaxApparaten - 1));

  // A device leaves: the same code is admitted.
  ASSERT_EQ(post("/v1/apparaat/weg", {{"apparaat", leden[0]["apparaat"]}}, leden[0]["token"].get<std::string>()).status,
            200u);
  EXPECT_EQ(keur(wachtend), 200u);
  EXPECT_EQ(keur(vraag()), 409u);
  // The admission never picked up expires with its code, and makes room.
  nu_ = nooitOpgehaald["verloopt"].get<std::int64_t>() + 1;
  const Json laat = vraag();
  EXPECT_EQ(keur(laat), 200u);
  EXPECT_EQ(post("/v1/verzoek/haal", {{"code", nooitOpgehaald["code"]}, {"geheim", nooitOpgehaald["geheim"]}}).status,
            404u);
}

TEST_F(DienstTest, EenApparaatDatZelfVertrektWordtGewoonGesloten) {
  const Json a = maak_vuur();
  const Json b = koppel_tweede(a["token"]);

  // B leaves by itself: its socket closes without "you were removed"; the rest hear the new version.
  Uit weg = post("/v1/apparaat/weg", {{"apparaat", b["apparaat"]}}, b["token"].get<std::string>());
  ASSERT_EQ(weg.status, 200u);
  ASSERT_EQ(weg.ruw.sluitingen.size(), 1u);
  EXPECT_EQ(weg.ruw.sluitingen[0].apparaat, b["apparaat"]);
  EXPECT_EQ(weg.ruw.sluitingen[0].code, 1000);
  ASSERT_EQ(weg.ruw.berichten.size(), 1u);
  EXPECT_EQ(weg.ruw.berichten[0].behalve, b["apparaat"]);
  EXPECT_EQ(sync(b["token"], leeg_sync()).status, 401u);
  EXPECT_EQ(sync(a["token"], leeg_sync()).lichaam["apparaten"].size(), 1u);
}

TEST_F(DienstTest, KoppelenMetCode) {
  const Json a = maak_vuur();
  Uit v = post("/v1/verzoek", {{"naam", "Desktop"}, {"platform", "macos"}, {"appVersie", "1.0.0"}});
  ASSERT_EQ(v.status, 200u);
  const std::string code = v.lichaam["code"];
  EXPECT_EQ(code.size(), 8u);
  EXPECT_EQ(code.find_first_of("01OIL"), std::string::npos);
  EXPECT_EQ(v.lichaam["verloopt"], kNu + 600'000);

  // A typed code with spaces and lower case is the same code.
  std::string getypt = code.substr(0, 4) + " " + code.substr(4);
  for (char& c : getypt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Uit bekijk = post("/v1/verzoek/bekijk", {{"code", getypt}});
  EXPECT_EQ(bekijk.lichaam, (Json{{"naam", "Desktop"}, {"platform", "macos"}}));

  EXPECT_EQ(post("/v1/verzoek/haal", {{"code", code}, {"geheim", "fout"}}).status, 404u);
  EXPECT_EQ(post("/v1/verzoek/haal", {{"code", code}, {"geheim", v.lichaam["geheim"]}}).lichaam["status"], "wacht");
  Uit keur = post("/v1/verzoek/keur", {{"code", code}}, a["token"].get<std::string>());
  EXPECT_EQ(keur.lichaam, (Json{{"apparaat", {{"naam", "Desktop"}, {"platform", "macos"}}}}));
  // The admitted device joins the device list once it has picked up its token.
  EXPECT_EQ(sync(a["token"], leeg_sync()).lichaam["apparaten"].size(), 1u);
  Uit haal = post("/v1/verzoek/haal", {{"code", code}, {"geheim", v.lichaam["geheim"]}});
  EXPECT_EQ(haal.lichaam["status"], "klaar");
  EXPECT_EQ(haal.lichaam["vuur"], a["vuur"]);
  EXPECT_EQ(haal.lichaam["door"], "Laptop");
  EXPECT_EQ(haal.ruw.berichten.size(), 1u);
  Uit stand = sync(haal.lichaam["token"], leeg_sync());
  EXPECT_EQ(stand.lichaam["apparaten"].size(), 2u);
  // The answer got lost on the way: the same poll gets the same coupling again, for a while, and
  // the group hears of no new device.
  nu_ += 60'000;
  Uit nogmaals = post("/v1/verzoek/haal", {{"code", code}, {"geheim", v.lichaam["geheim"]}});
  EXPECT_EQ(nogmaals.lichaam, haal.lichaam);
  EXPECT_TRUE(nogmaals.ruw.berichten.empty());
  EXPECT_EQ(sync(haal.lichaam["token"], leeg_sync()).lichaam["versie"], stand.lichaam["versie"]);
  EXPECT_EQ(post("/v1/verzoek/haal", {{"code", code}, {"geheim", "fout"}}).status, 404u);
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", code}}).status, 404u);
  EXPECT_EQ(post("/v1/verzoek/keur", {{"code", code}}, a["token"].get<std::string>()).status, 404u);
  // A device that was offline for hours still gets it, for a day after the first pick-up.
  nu_ = kNu + 23 * 60 * 60'000;
  EXPECT_EQ(post("/v1/verzoek/haal", {{"code", code}, {"geheim", v.lichaam["geheim"]}}).lichaam, haal.lichaam);
  nu_ = kNu + 24 * 60 * 60'000 + 1;
  EXPECT_EQ(post("/v1/verzoek/haal", {{"code", code}, {"geheim", v.lichaam["geheim"]}}).status, 404u);
  EXPECT_EQ(sync(haal.lichaam["token"], leeg_sync()).status, 200u);

  // An expired code is unknown.
  Uit later = post("/v1/verzoek", {{"naam", "Oud"}, {"platform", "ios"}, {"appVersie", "1.0.0"}});
  nu_ += 600'001;
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", later.lichaam["code"]}}, std::nullopt, "andere").status, 404u);
}

TEST_F(DienstTest, BekijkenIsBegrensdPerBron) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", "ABCDEFGH"}}).status, 404u);
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", "ABCDEFGH"}}).status, 429u);
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", "ABCDEFGH"}}, std::nullopt, "elders").status, 404u);
  nu_ += 60'000;
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", "ABCDEFGH"}}).status, 404u);
}

TEST_F(DienstTest, EenNieuweCodeTrektAlleenDeEigenVorigeIn) {
  const Json a = maak_vuur();
  const std::string token = a["token"];
  auto vraag = [&](const std::string& naam, const Json& vorige = nullptr) {
    Json l = {{"naam", naam}, {"platform", "windows"}, {"appVersie", "1.0.0"}};
    if (!vorige.is_null()) l["vorige"] = vorige;
    return post("/v1/verzoek", l, std::nullopt, "203.0.113.7").lichaam;
  };
  auto bewijs = [](const Json& v) { return Json{{"code", v["code"]}, {"geheim", v["geheim"]}}; };
  auto keur = [&](const Json& v) { return post("/v1/verzoek/keur", {{"code", v["code"]}}, token).status; };
  auto haal = [&](const Json& v) { return post("/v1/verzoek/haal", bewijs(v)).status; };

  // Two computers named alike behind one address: each asks, then the second asks again.
  const Json eerste = vraag("laptop");
  const Json tweede = vraag("laptop");
  const Json opnieuw = vraag("laptop", bewijs(tweede));
  EXPECT_EQ(keur(tweede), 404u) << "the replaced code admits nobody";
  EXPECT_EQ(haal(tweede), 404u);
  EXPECT_EQ(keur(eerste), 200u) << "the other computer keeps its code";
  EXPECT_EQ(keur(opnieuw), 200u);

  // Without a proof (an older program), or with a wrong secret, nothing is withdrawn.
  const Json oud = vraag("Zolder");
  vraag("Zolder");
  vraag("Zolder", Json{{"code", oud["code"]}, {"geheim", "fout"}});
  vraag("Zolder", Json{{"code", oud["code"]}});
  vraag("Zolder", "onzin");
  EXPECT_EQ(keur(oud), 200u);

  // A code admitted but not yet picked up, then given up: the admitted device never joins.
  const Json derde = vraag("Desktop");
  ASSERT_EQ(keur(derde), 200u);
  vraag("Desktop", bewijs(derde));
  EXPECT_EQ(haal(derde), 404u);
  EXPECT_EQ(sync(token, leeg_sync()).lichaam["apparaten"].size(), 1u);
}

TEST_F(DienstTest, EenToelatingZegtWatErVanWerd) {
  const Json a = maak_vuur();
  auto vraag = [&](const Json& vorige = nullptr) {
    Json l = {{"naam", "laptop"}, {"platform", "windows"}};
    if (!vorige.is_null()) l["vorige"] = vorige;
    return post("/v1/verzoek", l).lichaam;
  };
  auto keur = [&](const Json& v) { return post("/v1/verzoek/keur", {{"code", v["code"]}}, a["token"].get<std::string>()); };
  const Json naam = {{"apparaat", {{"naam", "laptop"}, {"platform", "windows"}}}};

  // Picked up: the admission stands.
  const Json v = vraag();
  Uit k = keur(v);
  ASSERT_TRUE(k.ruw.toelating);
  EXPECT_FALSE(dienst_->afloop(*k.ruw.toelating, nu_)) << "not picked up yet";
  post("/v1/verzoek/haal", {{"code", v["code"]}, {"geheim", v["geheim"]}});
  auto af = dienst_->afloop(*k.ruw.toelating, nu_);
  ASSERT_TRUE(af);
  EXPECT_EQ(af->status, 200u);
  EXPECT_EQ(Json::parse(af->lichaam), naam);

  // Given up for a new code before the pick-up: that device never joined.
  const Json w = vraag();
  k = keur(w);
  vraag({{"code", w["code"]}, {"geheim", w["geheim"]}});
  af = dienst_->afloop(*k.ruw.toelating, nu_);
  ASSERT_TRUE(af);
  EXPECT_EQ(af->status, 404u);

  // Never picked up before the code expired.
  const Json x = vraag();
  k = keur(x);
  EXPECT_EQ(dienst_->afloop(*k.ruw.toelating, x["verloopt"].get<std::int64_t>() + 1)->status, 404u);
}

// An admission's wait looks again only when this number moves: a poll told to wait, or any other
// request that changes no join request, device or group, must leave it alone.
TEST_F(DienstTest, DeStandVanDeVerzoekenGaatAlleenOmhoogAlsErIetsVeranderde) {
  const Json a = maak_vuur();
  const std::string token = a["token"];
  const Json wachtend = post("/v1/verzoek", {{"naam", "Wachter"}, {"platform", "windows"}}).lichaam;
  const Json bewijs = {{"code", wachtend["code"]}, {"geheim", wachtend["geheim"]}};
  const Json v = post("/v1/verzoek", {{"naam", "Desktop"}, {"platform", "windows"}}).lichaam;
  ASSERT_EQ(post("/v1/verzoek/keur", {{"code", v["code"]}}, token).status, 200u);
  const Json haal = {{"code", v["code"]}, {"geheim", v["geheim"]}};
  const Json weg = post("/v1/verzoek", {{"naam", "Weg"}, {"platform", "windows"}}).lichaam;
  ASSERT_EQ(post("/v1/verzoek/keur", {{"code", weg["code"]}}, token).status, 200u);
  const Json wegBewijs = {{"code", weg["code"]}, {"geheim", weg["geheim"]}};
  const std::string wegId = post("/v1/verzoek/haal", wegBewijs).lichaam["apparaat"];

  const struct {
    const char* wat;
    std::function<unsigned()> doe;
    bool verandert;
  } stappen[] = {
      {"a poll that is told to wait", [&] { return post("/v1/verzoek/haal", bewijs).status; }, false},
      {"a new request without a proof", [&] { return post("/v1/verzoek", {{"naam", "X"}, {"platform", "ios"}}).status; },
       false},
      {"a look-up", [&] { return post("/v1/verzoek/bekijk", {{"code", wachtend["code"]}}).status; }, false},
      {"a sync", [&] { return sync(token, leeg_sync()).status; }, false},
      {"a rename", [&] { return post("/v1/apparaat/naam", {{"naam", "Nieuw"}}, token).status; }, false},
      {"the first pick-up", [&] { return post("/v1/verzoek/haal", haal).status; }, true},
      {"the same pick-up again", [&] { return post("/v1/verzoek/haal", haal).status; }, false},
      {"a removed device", [&] { return post("/v1/apparaat/weg", {{"apparaat", wegId}}, token).status; }, true},
      {"a request given up", [&] { return post("/v1/verzoek/annuleer", bewijs).status; }, true},
      {"a wiped group", [&] { return post("/v1/vuur/wis", Json::object(), token).status; }, true},
  };
  for (const auto& stap : stappen) {
    SCOPED_TRACE(stap.wat);
    const std::uint64_t voor = dienst_->verzoeken_stand();
    EXPECT_EQ(stap.doe(), 200u);
    EXPECT_EQ(dienst_->verzoeken_stand() != voor, stap.verandert);
  }
}

TEST(DienstGrenzen, FouteCodesPerBronEnPerVuurEnHetAanmakenPerBron) {
  auto d = std::make_unique<Dienst>(maak_geheugen_opslag(),
                                    DienstInstellingen{.fouten = {3, 60'000},
                                                       .foutenPerVuur = {5, 60'000},
                                                       .vuren = {2, 60'000},
                                                       .verzoeken = {2, 60'000}});
  std::int64_t nu = kNu;
  auto post = [&](const std::string& pad, const Json& l, const std::string& bron, std::optional<std::string> t = {}) {
    DienstAntwoord a = d->behandel({pad, std::move(t), l.dump(), bron, nu});
    return std::pair{a.status, Json::parse(a.lichaam)};
  };
  const Json naam = {{"naam", "Laptop"}, {"platform", "windows"}};
  const std::string token = post("/v1/vuur", naam, "192.0.2.1").second["token"];
  EXPECT_EQ(post("/v1/vuur", naam, "192.0.2.1").first, 200u);
  EXPECT_EQ(post("/v1/vuur", naam, "192.0.2.1").first, 429u);
  EXPECT_EQ(post("/v1/vuur", naam, "192.0.2.2").first, 200u);
  const Json wacht = post("/v1/verzoek", naam, "192.0.2.9").second;
  EXPECT_EQ(post("/v1/verzoek", {{"naam", "Ander"}, {"platform", "ios"}}, "192.0.2.9").first, 200u);
  EXPECT_EQ(post("/v1/verzoek", {{"naam", "Derde"}, {"platform", "ios"}}, "192.0.2.9").first, 429u);

  // Wrong codes: three per source, looking up and admitting together...
  const Json fout = {{"code", "AAAAAAAA"}};
  EXPECT_EQ(post("/v1/verzoek/bekijk", fout, "192.0.2.1").first, 404u);
  EXPECT_EQ(post("/v1/verzoek/keur", fout, "192.0.2.1", token).first, 404u);
  EXPECT_EQ(post("/v1/verzoek/keur", fout, "192.0.2.1", token).first, 404u);
  // ...after which a right code tells nothing either.
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", wacht["code"]}}, "192.0.2.1").first, 429u);
  EXPECT_EQ(post("/v1/verzoek/keur", {{"code", wacht["code"]}}, "192.0.2.1", token).first, 429u);
  // Five per group, from any source.
  EXPECT_EQ(post("/v1/verzoek/keur", fout, "192.0.2.3", token).first, 404u);
  EXPECT_EQ(post("/v1/verzoek/keur", fout, "192.0.2.4", token).first, 404u);
  EXPECT_EQ(post("/v1/verzoek/keur", fout, "192.0.2.5", token).first, 404u);
  EXPECT_EQ(post("/v1/verzoek/keur", fout, "192.0.2.6", token).first, 429u);
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", wacht["code"]}}, "192.0.2.5").first, 200u);
  // One IPv6 network is one source, however many addresses it uses.
  EXPECT_EQ(post("/v1/vuur", naam, "2001:db8:1:2::1").first, 200u);
  EXPECT_EQ(post("/v1/vuur", naam, "2001:db8:1:2:ffff::9").first, 200u);
  EXPECT_EQ(post("/v1/vuur", naam, "2001:db8:1:2::3").first, 429u);
  EXPECT_EQ(post("/v1/vuur", naam, "2001:db8:1:3::1").first, 200u);

  // A minute later one more wrong code, join request or new group goes through, and only one.
  nu += 60'000;
  EXPECT_EQ(post("/v1/verzoek/bekijk", fout, "192.0.2.1").first, 404u);
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", wacht["code"]}}, "192.0.2.1").first, 429u);
  EXPECT_EQ(post("/v1/verzoek", naam, "192.0.2.9").first, 200u);
  EXPECT_EQ(post("/v1/verzoek", naam, "192.0.2.9").first, 429u);
  EXPECT_EQ(post("/v1/vuur", naam, "192.0.2.1").first, 200u);
  EXPECT_EQ(post("/v1/vuur", naam, "192.0.2.1").first, 429u);
  nu += 2 * 60'000;
  EXPECT_EQ(post("/v1/verzoek/keur", {{"code", wacht["code"]}}, "192.0.2.1", token).first, 200u);
}

TEST(DienstGrenzen, NaTwintigFouteCodesGaatDeGoedeEenMinuutLaterDoor) {
  auto d = std::make_unique<Dienst>(maak_geheugen_opslag());
  std::int64_t nu = kNu;
  auto post = [&](const std::string& pad, const Json& l, std::optional<std::string> t = {}) {
    return d->behandel({pad, std::move(t), l.dump(), "198.51.100.4", nu}).status;
  };
  auto nieuw_vuur = [&] {
    return Json::parse(d->behandel({"/v1/vuur", {}, R"({"naam":"a","platform":"b"})", "198.51.100.4", nu}).lichaam)
        .at("token")
        .get<std::string>();
  };
  const std::string eerste = nieuw_vuur();
  const std::string tweede = nieuw_vuur();  // a second group on the same address
  const std::string code =
      Json::parse(d->behandel({"/v1/verzoek", {}, R"({"naam":"c","platform":"d"})", "192.0.2.1", nu}).lichaam)
          .at("code");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(post("/v1/verzoek/keur", {{"code", "ZZZZZZZZ"}}, eerste), 404u) << i;
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", code}}), 429u);
  EXPECT_EQ(post("/v1/verzoek/keur", {{"code", code}}, tweede), 429u);
  // "Try again in a minute": after a minute the right code goes through, for the second group too.
  nu += 60'000;
  EXPECT_EQ(post("/v1/verzoek/bekijk", {{"code", code}}), 200u);
  EXPECT_EQ(post("/v1/verzoek/keur", {{"code", code}}, tweede), 200u);
}

TEST(DienstGrenzen, WieVoorEenNieuwVuurMoetWachtenKanNaEenMinuutVerder) {
  // The service's own budgets: ten addresses of one /24 spend their own and the network's.
  Dienst d(maak_geheugen_opslag());
  auto maak = [&](int adres, std::int64_t nu) {
    return d.behandel({"/v1/vuur", {}, R"({"naam":"a","platform":"b"})", "203.0.113." + std::to_string(adres), nu})
        .status;
  };
  for (int adres = 1; adres <= 10; ++adres) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(maak(adres, kNu), 200u) << adres << " " << i;
  }
  EXPECT_EQ(maak(1, kNu), 429u) << "its own twenty";
  EXPECT_EQ(maak(11, kNu), 429u) << "the network's two hundred";
  // Both were told to wait a minute; neither waits longer.
  EXPECT_EQ(maak(11, kNu + 6'000), 200u) << "the network gives one back every 6 s";
  EXPECT_EQ(maak(1, kNu + 59'999), 429u);
  EXPECT_EQ(maak(1, kNu + 60'000), 200u);
}

TEST(DienstGrenzen, VeleBronnenHoudenZichAanDeOverloopEnHunNetwerk) {
  // Ten keys per table; three wrong codes per source, thirty per wider network.
  const DienstInstellingen inst{.fouten = {3, 60'000}, .netMaal = 10, .maxBronnen = 10};
  auto fout_bekijken = [](Dienst& d, const std::string& bron, std::int64_t nu) {
    return d.behandel({"/v1/verzoek/bekijk", {}, R"({"code":"ZZZZZZZZ"})", bron, nu}).status;
  };
  const struct {
    const char* wat;
    std::function<std::string(int)> bron;
    unsigned hooguit;  // wrong codes answered 404 in all
  } gevallen[] = {
      // 1,000 sources in 1,000 networks: ten have a place in the table, ten networks a shared
      // bucket for their sources that do not fit, and the rest share one last bucket.
      {"IPv4, elk een eigen /24", [](int i) { return "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".1"; },
       10 * 3 + 10 * 3 + 3},
      // 1,000 /64s of one /48, and 256 addresses of one /24: the network's budget.
      {"IPv6, een /48", [](int i) { return "2001:db8:7:" + std::to_string(i) + "::1"; }, 30},
      {"IPv4, een /24", [](int i) { return "192.0.2." + std::to_string(i % 256); }, 30},
  };
  for (const auto& g : gevallen) {
    Dienst d(maak_geheugen_opslag(), inst);
    std::map<unsigned, unsigned> statussen;
    // Two rounds: a source that had to make room would start afresh in the second.
    for (int ronde = 0; ronde < 2; ++ronde) {
      for (int i = 0; i < 1000; ++i) {
        for (int j = 0; j < 3; ++j) ++statussen[fout_bekijken(d, g.bron(i), kNu + ronde)];
      }
    }
    EXPECT_LE(statussen[404], g.hooguit) << g.wat;
    EXPECT_GE(statussen[404], 3u) << g.wat;
    EXPECT_EQ(statussen[404] + statussen[429], 6000u) << g.wat;
  }

  // The rightful crowd: an office behind one address has its own three; a household in the same
  // /24 is cut off only after ten such addresses spent all of theirs.
  DienstInstellingen ruim = inst;
  ruim.maxBronnen = 10'000;
  Dienst d(maak_geheugen_opslag(), ruim);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(fout_bekijken(d, "198.51.100.1", kNu), 404u);
  EXPECT_EQ(fout_bekijken(d, "198.51.100.1", kNu), 429u);
  EXPECT_EQ(fout_bekijken(d, "198.51.100.2", kNu), 404u);
  for (int i = 3; i <= 10; ++i) {
    for (int j = 0; j < 3; ++j) fout_bekijken(d, "198.51.100." + std::to_string(i), kNu);
  }
  EXPECT_EQ(fout_bekijken(d, "198.51.100.2", kNu), 404u);
  EXPECT_EQ(fout_bekijken(d, "198.51.100.2", kNu), 404u);  // its own third: 30 in the /24
  EXPECT_EQ(fout_bekijken(d, "198.51.100.11", kNu), 429u);
  EXPECT_EQ(fout_bekijken(d, "198.51.101.1", kNu), 404u) << "the next /24";
  EXPECT_EQ(fout_bekijken(d, "198.51.100.11", kNu + 6'000), 404u) << "the /24 gets one back in 6 s";
}

// 10,000 sources of 50 IPv6 /48s have each made a group: the tables of sources are full, and for
// twenty minutes each /48 sends a fresh source a minute that makes what it may. A source of another
// network makes its group at once; fresh sources of the full networks that try to slip through, one
// all day and thirty of one /48 all day, stay within a source's and a network's day.
TEST(DienstGrenzen, EenVolleTabelHoudtEenNieuwkomerVanEenAnderNetwerkNietTegen) {
  const auto bestand = proef_bestand("volle-tabel");
  Dienst d(open_sqlite_opslag(bestand));
  auto maak = [&](const std::string& bron, std::int64_t nu) {
    return d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", bron, nu}).status;
  };
  // Each tries until it is told to wait.
  auto maak_tot_het_niet_mag = [&](const std::string& bron, std::int64_t nu) {
    std::int64_t n = 0;
    while (maak(bron, nu) == 200u) ++n;
    return n;
  };
  auto net = [](int n, int bron) { return fmt::format("2001:db8:{:x}:{:x}::1", n, bron); };
  constexpr std::int64_t kMinuut = 60'000;
  for (int n = 0; n < 50; ++n) {
    for (int b = 0; b < 200; ++b) ASSERT_EQ(maak(net(n, b), kNu - 10 * kMinuut), 200u) << n << " " << b;
  }

  const std::string eenling = net(0, 0xffff);
  std::int64_t vanEenling = 0;
  std::int64_t vanNet1 = 200;  // what the fill made
  const std::array<std::string, 4> nieuwkomers = {"192.0.2.1", "2001:db9:1:1::1", "198.51.100.7", "203.0.113.9"};
  // A day from the fill.
  for (std::int64_t m = 0; m < 24 * 60 - 10; ++m) {
    const std::int64_t nu = kNu + m * kMinuut;
    if (m < 20) {
      for (int n = 0; n < 50; ++n) {
        const std::int64_t gemaakt = maak_tot_het_niet_mag(net(n, 0x2000 + static_cast<int>(m)), nu);
        if (n == 1) vanNet1 += gemaakt;
      }
    }
    vanEenling += maak_tot_het_niet_mag(eenling, nu);
    for (int b = 0; b < 30; ++b) vanNet1 += maak_tot_het_niet_mag(net(1, 0x1000 + b), nu);
    if (m < static_cast<std::int64_t>(nieuwkomers.size())) {
      EXPECT_EQ(maak(nieuwkomers[m], nu), 200u) << "a newcomer at +" << m << " min";
    }
  }
  // The lone source shares one source's day with the flood's fresh sources of its /48.
  EXPECT_LE(vanEenling, vuurgrens::kBronVurenPerDag);
  EXPECT_GT(vanEenling, 0);
  EXPECT_LE(vanNet1, 10 * vuurgrens::kBronVurenPerDag);
  ruim_op(bestand);
}

TEST(Begrenzer, EmmersEnEenVolleTabelVergetenGeenLevendeTelling) {
  Begrenzer b({2, 1000}, 3);
  EXPECT_TRUE(b.neem("a", 0));
  EXPECT_TRUE(b.neem("a", 10));
  EXPECT_FALSE(b.neem("a", 20));
  EXPECT_FALSE(b.vrij("a", 999));
  EXPECT_TRUE(b.neem("a", 1000)) << "one back a second after the first";
  EXPECT_FALSE(b.vrij("a", 1500));
  EXPECT_FALSE(b.vrij("a", 1900)) << "a clock that went back a little costs that much wait";
  EXPECT_TRUE(b.vrij("a", -1'000'000)) << "a clock that went back far locks no key out";

  // A flood of new keys: counts that still limit their key stay; the newcomers share one bucket.
  b.tel("b", 1000);
  b.tel("b", 1000);
  b.tel("c", 1000);
  EXPECT_TRUE(b.neem("d", 1000));
  EXPECT_TRUE(b.neem("e", 1000));
  EXPECT_FALSE(b.vrij("f", 1000)) << "the overflow is used up";
  EXPECT_FALSE(b.vrij("d", 1000));
  EXPECT_EQ(b.sleutels(), 3u);
  EXPECT_FALSE(b.vrij("a", 1000)) << "a live count was dropped to make room";
  EXPECT_FALSE(b.vrij("b", 1000));
  EXPECT_TRUE(b.vrij("c", 1000));
  // "c" is full again at 2000: its place goes to a newcomer, which then has a bucket of its own.
  b.tel("g", 2000);
  b.tel("g", 2000);
  EXPECT_FALSE(b.vrij("g", 2000));
  EXPECT_EQ(b.sleutels(), 3u);
  EXPECT_TRUE(b.vrij("f", 2000)) << "the overflow gets one back like any bucket";
}

// Keys that do not fit in a full table share a bucket per group: a flood of one group's keys
// gets one key's budget, a newcomer of another group its own; a key that moves in later brings
// what its group's bucket holds.
TEST(Begrenzer, EenVolleTabelDeeltPerGroep) {
  Begrenzer b({2, 1000}, 2);
  EXPECT_TRUE(b.neem("a1", 0, 1, "A"));
  EXPECT_TRUE(b.neem("a2", 0, 1, "A"));
  EXPECT_TRUE(b.neem("a3", 0, 1, "A")) << "the table is full: A's shared bucket";
  EXPECT_TRUE(b.neem("a4", 0, 1, "A"));
  EXPECT_FALSE(b.vrij("a5", 0, 1, "A")) << "all of A's keys that do not fit: one key's budget";
  EXPECT_TRUE(b.neem("b1", 0, 1, "B")) << "a newcomer of another group";
  EXPECT_TRUE(b.neem("b1", 0, 1, "B"));
  EXPECT_FALSE(b.vrij("b2", 0, 1, "B"));
  // The table of groups is full too: the rest share the last bucket.
  EXPECT_TRUE(b.neem("c1", 0, 1, "C"));
  EXPECT_TRUE(b.neem("c1", 0, 1, "C"));
  EXPECT_FALSE(b.vrij("d1", 0, 1, "D"));
  EXPECT_FALSE(b.vrij("x", 0, 1));
  // At 1500 a1's and a2's buckets are full again: a5 moves in, as drained as A's bucket is, where a
  // key new to the table would have two.
  EXPECT_TRUE(b.neem("a5", 1500, 1, "A"));
  EXPECT_EQ(b.sleutels(), 1u) << "the full buckets went";
  EXPECT_FALSE(b.vrij("a5", 1500, 1, "A")) << "moving in gave nothing back";
  EXPECT_TRUE(b.vrij("e1", 1500, 2, "E")) << "a key of a group that shared nothing";
}

// An event may weigh several (the kilobytes a request makes the service keep).
TEST(Begrenzer, EenZwaarDerGebeurtenisNeemtZijnGewicht) {
  Begrenzer b({10, 100}, 3);
  EXPECT_FALSE(b.vrij("a", 0, 11)) << "heavier than a full bucket: never";
  EXPECT_TRUE(b.neem("a", 0, 6));
  EXPECT_FALSE(b.neem("a", 0, 5));
  EXPECT_TRUE(b.vrij("a", 0, 4));
  EXPECT_TRUE(b.vrij("a", 0, 0)) << "weight 0 costs nothing";
  EXPECT_TRUE(b.neem("a", 100, 5)) << "one back after 100 ms";
  EXPECT_FALSE(b.vrij("a", 100, 1));
  EXPECT_FALSE(b.vrij("a", 1099, 10));
  EXPECT_TRUE(b.vrij("a", 1100, 10)) << "full again once the ten taken came back";
  b.tel("a", 1100, 0);
  EXPECT_TRUE(b.vrij("a", 1100, 10));
}

TEST(Begrenzer, BronSleutels) {
  const std::array<std::array<const char*, 3>, 7> gevallen = {{
      {"192.0.2.1", "192.0.2.1", "192.0.2.0/24"},
      {"::ffff:192.0.2.1", "192.0.2.1", "192.0.2.0/24"},
      {"2001:db8:1:2::1", "2001:0db8:0001:0002::/64", "2001:0db8:0001::/48"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:0db8:0001:0002::/64", "2001:0db8:0001::/48"},
      {"2001:db8:1:ffff::1", "2001:0db8:0001:ffff::/64", "2001:0db8:0001::/48"},
      {"::1", "0000:0000:0000:0000::/64", "0000:0000:0000::/48"},
      {"x", "x", "x"},
  }};
  for (const auto& [adres, bron, net] : gevallen) {
    EXPECT_EQ(bron_sleutel(adres), bron) << adres;
    EXPECT_EQ(net_sleutel(adres), net) << adres;
  }
}

// A device no longer in its group gets no greeting either: it would carry the version its own
// removal or leaving made, after which the device must hear nothing of the group.
TEST_F(DienstTest, EenLiveSocketHoortEerstDeHuidigeVersie) {
  const Json a = maak_vuur();
  const Json b = koppel_tweede(a["token"]);
  const Json c = koppel_tweede(a["token"]);
  Json l = leeg_sync();
  l["registers"] = {{"config", {{"w", {{"a", 1}}}, {"b", 0}}}};
  const std::int64_t versie = sync(a["token"], l).lichaam["versie"];
  EXPECT_EQ(Json::parse(dienst_->live_begroeting(a["vuur"], a["apparaat"]).value()),
            (Json{{"t", "nieuw"}, {"versie", versie}}));
  EXPECT_EQ(post("/v1/apparaat/weg", {{"apparaat", b["apparaat"]}}, a["token"].get<std::string>()).status, 200u);
  EXPECT_EQ(post("/v1/apparaat/weg", {{"apparaat", c["apparaat"]}}, c["token"].get<std::string>()).status, 200u);
  EXPECT_FALSE(dienst_->live_begroeting(a["vuur"], b["apparaat"])) << "removed";
  EXPECT_FALSE(dienst_->live_begroeting(a["vuur"], c["apparaat"])) << "left";
  EXPECT_FALSE(dienst_->live_begroeting(maak_vuur()["vuur"], a["apparaat"])) << "of another group";
  EXPECT_TRUE(dienst_->live_begroeting(a["vuur"], a["apparaat"]));
  EXPECT_EQ(post("/v1/vuur/wis", Json::object(), a["token"].get<std::string>()).status, 200u);
  EXPECT_FALSE(dienst_->live_begroeting(a["vuur"], a["apparaat"])) << "wiped";
  EXPECT_FALSE(dienst_->live_begroeting("onbekend", a["apparaat"]));
}

TEST(BearerToken, AlleenDeVormBearerSpatieToken) {
  const struct {
    std::string_view kop;
    std::optional<std::string> token;
  } gevallen[] = {
      {"Bearer abc", "abc"},       {"Bearer a b", "a b"}, {"Bearer ", ""},          {"bearer abc", std::nullopt},
      {"Bearer", std::nullopt},    {"Basic abc", std::nullopt}, {" Bearer abc", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& g : gevallen) EXPECT_EQ(bearer_token(g.kop), g.token) << g.kop;
}

// The token check answers from a table beside the service's lock. Whatever made, joined, removed
// or wiped a device, it says what a request with that token is told, also after a restart, when
// the table is made from the store.
TEST(DienstToegang, EenTokenMagWatDeOpslagZegtOokNaEenHerstart) {
  const auto bestand = std::filesystem::temp_directory_path() / fmt::format("torvel-dienst-toegang-{}.db", ::getpid());
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
  std::int64_t nu = kNu;
  auto post = [&](Dienst& d, const std::string& pad, const Json& l, std::optional<std::string> t = {}) {
    const DienstAntwoord a = d.behandel({pad, std::move(t), l.dump(), "192.0.2.1", nu++});
    EXPECT_EQ(a.status, 200u) << pad << " " << a.lichaam;
    return Json::parse(a.lichaam);
  };
  const Json naam = {{"naam", "L"}, {"platform", "windows"}};
  auto koppel = [&](Dienst& d, const std::string& token, bool ophalen) {
    const Json v = post(d, "/v1/verzoek", naam);
    post(d, "/v1/verzoek/keur", {{"code", v["code"]}}, token);
    return ophalen ? post(d, "/v1/verzoek/haal", {{"code", v["code"]}, {"geheim", v["geheim"]}}) : Json();
  };
  struct Token {
    const char* wat;
    std::string token;
    unsigned status;
    std::string apparaat;
  };
  std::vector<Token> tokens;
  {
    Dienst d(open_sqlite_opslag(bestand));
    const Json a = post(d, "/v1/vuur", naam);
    const Json b = koppel(d, a["token"], true);
    const Json c = koppel(d, a["token"], true);
    koppel(d, a["token"], false);  // admitted, never picked up: no token
    const Json w = post(d, "/v1/vuur", naam);
    const Json w2 = koppel(d, w["token"], true);
    // The table's answer for each, before anything else changes them.
    for (const Json* j : {&a, &b, &c, &w, &w2}) {
      const LiveToegang t = d.live_toegang((*j)["token"]);
      EXPECT_EQ(t.status, 200u);
      EXPECT_EQ(t.apparaat, (*j)["apparaat"]);
      EXPECT_EQ(t.vuur, (*j)["vuur"]);
    }
    post(d, "/v1/apparaat/weg", {{"apparaat", b["apparaat"]}}, a["token"].get<std::string>());
    post(d, "/v1/apparaat/weg", {{"apparaat", c["apparaat"]}}, c["token"].get<std::string>());
    post(d, "/v1/vuur/wis", Json::object(), w2["token"].get<std::string>());
    tokens = {{"the group's maker", a["token"], 200, a["apparaat"]},
              {"removed by another", b["token"], 401, ""},
              {"left by itself", c["token"], 401, ""},
              {"in a wiped group, the wiper", w2["token"], 410, ""},
              {"in a wiped group, another", w["token"], 410, ""},
              {"unknown", std::string(64, 'a'), 401, ""},
              {"empty", "", 401, ""}};
    for (const Token& t : tokens) {
      SCOPED_TRACE(t.wat);
      EXPECT_EQ(d.live_toegang(t.token).status, t.status) << "at once";
      EXPECT_EQ(d.live_toegang(t.token).apparaat, t.apparaat);
      EXPECT_EQ(d.behandel({"/v1/sync", t.token, R"({"versie":0,"tijdperk":0})", "x", nu}).status, t.status);
    }
  }
  Dienst d(open_sqlite_opslag(bestand));
  for (const Token& t : tokens) {
    SCOPED_TRACE(std::string("after a restart: ") + t.wat);
    EXPECT_EQ(d.live_toegang(t.token).status, t.status);
    EXPECT_EQ(d.live_toegang(t.token).apparaat, t.apparaat);
  }
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
}

// A request that is rolled back (a full disk at its commit) leaves the table as it was: a device
// whose removal failed still gets in, and a new group whose creation failed does not exist.
TEST(DienstToegang, EenMislukteWijzigingLaatDeTokensZoalsZeWaren) {
  auto eigen = std::make_unique<ProefOpslag>(maak_geheugen_opslag());
  ProefOpslag& opslag = *eigen;
  Dienst d(std::move(eigen));
  const Json naam = {{"naam", "L"}, {"platform", "windows"}};
  auto post = [&](const std::string& pad, const Json& l, std::optional<std::string> t = {}) {
    return d.behandel({pad, std::move(t), l.dump(), "192.0.2.1", kNu});
  };
  const Json a = Json::parse(post("/v1/vuur", naam).lichaam);
  opslag.schijfVol = true;
  EXPECT_EQ(post("/v1/vuur/wis", Json::object(), a["token"].get<std::string>()).status, 500u);
  EXPECT_EQ(d.live_toegang(a["token"]).status, 200u);
  opslag.schijfVol = false;
  EXPECT_EQ(post("/v1/vuur/wis", Json::object(), a["token"].get<std::string>()).status, 200u);
  EXPECT_EQ(d.live_toegang(a["token"]).status, 410u);
}

// A token's check never waits for the service's lock: while a request holds it (here stopped in
// its store), the check of another device's token, and of a removed one, is answered.
TEST(DienstToegang, EenTokenWordtNagekekenTerwijlEenVerzoekHetSlotHoudt) {
  auto eigen = std::make_unique<ProefOpslag>(maak_geheugen_opslag());
  ProefOpslag& opslag = *eigen;
  Dienst d(std::move(eigen));
  const auto maak = [&] {
    return Json::parse(d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", "x", kNu}).lichaam);
  };
  const Json bouwer = maak();
  const Json ander = maak();
  const Json weg = maak();
  ASSERT_EQ(d.behandel({"/v1/apparaat/weg", weg["token"], Json{{"apparaat", weg["apparaat"]}}.dump(), "x", kNu}).status,
            200u);

  std::promise<void> binnen;
  std::promise<void> los;
  std::shared_future<void> losGelaten = los.get_future().share();
  opslag.bijBegin = [&, eerste = true]() mutable {
    if (!eerste) return;
    eerste = false;
    binnen.set_value();
    losGelaten.wait();
  };
  std::thread bouw([&] {
    EXPECT_EQ(d.behandel({"/v1/sync", bouwer["token"], R"({"versie":0,"tijdperk":0})", "x", kNu}).status, 200u);
  });
  binnen.get_future().wait();  // the sync holds the service's lock from here until `los`
  auto nagekeken = std::async(std::launch::async, [&] {
    return std::pair{d.live_toegang(ander["token"]), d.live_toegang(weg["token"])};
  });
  // Only a guard, so that a check that does wait for the lock fails instead of hanging: a check
  // that does not wait is answered long before, however busy the machine.
  const bool beantwoord = nagekeken.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  los.set_value();
  bouw.join();
  ASSERT_TRUE(beantwoord) << "the check waited for the service's lock";
  const auto [a, w] = nagekeken.get();
  EXPECT_EQ(a.status, 200u);
  EXPECT_EQ(a.apparaat, ander["apparaat"]);
  EXPECT_EQ(w.status, 401u);
}

// Devices that join a group and leave it again, ten thousand times (half removed by the group's own
// device, half leaving by themselves, one in ten admitted and never picked up): the group keeps
// only the devices it has, on disk and in the token table, and every token of a device that left
// is still refused, also after a restart. (`torvel_bench --benchmark_filter=KomenEnGaan` takes
// a group through a hundred thousand and measures its file and its syncs.)
TEST(DienstSqlite, EenVuurDatApparatenZietKomenEnGaanHoudtAlleenWieErIs) {
  const auto bestand = proef_bestand("komen-gaan");
  std::int64_t nu = kNu;
  auto post = [&](Dienst& d, const std::string& pad, const Json& l, std::optional<std::string> t = {}) {
    const DienstAntwoord a = d.behandel({pad, std::move(t), l.dump(), "192.0.2.1", nu});
    return std::pair{a.status, Json::parse(a.lichaam)};
  };
  const Json naam = {{"naam", "Telefoon"}, {"platform", "ios"}};
  Json eigen;
  std::uintmax_t begin = 0;
  std::vector<std::string> vertrokken;
  {
    Dienst d(open_sqlite_opslag(bestand));
    eigen = post(d, "/v1/vuur", naam).second;
    const std::string token = eigen["token"];
    ASSERT_EQ(post(d, "/v1/sync", {{"versie", 0}, {"tijdperk", 0}}, token).first, 200u);
    begin = sqlite_bestandsgrootte(bestand);
    constexpr int kKeer = 10'000;
    for (int i = 0; i < kKeer; ++i) {
      nu += 60'000;  // a join request a minute: the source's own pace
      const Json v = post(d, "/v1/verzoek", naam).second;
      ASSERT_EQ(post(d, "/v1/verzoek/keur", {{"code", v["code"]}}, token).first, 200u) << i;
      if (i % 10 == 9) continue;  // admitted, never picked up: gone once its code expires
      const Json k = post(d, "/v1/verzoek/haal", {{"code", v["code"]}, {"geheim", v["geheim"]}}).second;
      const std::string wie = i % 2 == 0 ? token : k["token"].get<std::string>();
      ASSERT_EQ(post(d, "/v1/apparaat/weg", {{"apparaat", k["apparaat"]}}, wie).first, 200u) << i;
      if (i % 2'000 == 0) vertrokken.push_back(k["token"]);
    }
    nu += 25 * 3'600'000;  // past the day a picked-up request answers again
    for (const std::string& t : vertrokken) {
      EXPECT_EQ(post(d, "/v1/sync", {{"versie", 0}, {"tijdperk", 0}}, t).first, 401u);
      EXPECT_EQ(d.live_toegang(t).status, 401u);
    }
    const Json antwoord = post(d, "/v1/sync", {{"versie", 0}, {"tijdperk", 0}}, token).second;
    EXPECT_EQ(antwoord["apparaten"].size(), 1u);
    // One more join request clears the requests that expired, and the devices they admitted.
    post(d, "/v1/verzoek", naam);
  }
  EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat"), 1);
  EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM verzoek"), 1);
  // What a day of the source's join requests took is free again for whatever comes next.
  const std::uintmax_t eind = sqlite_bestandsgrootte(bestand);
  EXPECT_LE(eind, begin + 1'000'000) << "grew from " << begin << " to " << eind << " bytes";

  Dienst d(open_sqlite_opslag(bestand));
  for (const std::string& t : vertrokken) EXPECT_EQ(d.live_toegang(t).status, 401u) << "after a restart";
  EXPECT_EQ(d.live_toegang(eigen["token"]).status, 200u);
  ruim_op(bestand);
}

TEST(DienstSqlite, EenVuurOverleeftHetHeropenenVanHetBestand) {
  const auto bestand = std::filesystem::temp_directory_path() / ("torvel-dienst-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(bestand);
  Json koppeling;
  {
    Dienst d(open_sqlite_opslag(bestand));
    auto a = d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"Laptop","platform":"windows"})", "x", kNu});
    koppeling = Json::parse(a.lichaam);
    const std::string sync =
        R"({"versie":0,"tijdperk":0,"feiten":[{"k":"r:1","dag":"2025-12-14","r":1,"tg":300,"tt":1}],)"
        R"("registers":{"config":{"w":{"a":1},"b":0}}})";
    ASSERT_EQ(d.behandel({"/v1/sync", koppeling["token"], sync, "x", kNu}).status, 200u);
  }
  Dienst d(open_sqlite_opslag(bestand));
  auto a = d.behandel({"/v1/sync", koppeling["token"], R"({"versie":0,"tijdperk":0})", "x", kNu});
  ASSERT_EQ(a.status, 200u);
  const Json j = Json::parse(a.lichaam);
  EXPECT_EQ(j["totalen"], (Json{{"tegoed", 300}, {"rondes", 1}}));
  EXPECT_EQ(j["registers"]["config"]["w"], (Json{{"a", 1}}));
  EXPECT_EQ(j["dagen"]["2025-12-14"]["r"], 1);
  std::filesystem::remove(bestand);
  std::filesystem::remove(bestand.string() + "-wal");
  std::filesystem::remove(bestand.string() + "-shm");
}

// A database of a service that kept removed devices and the devices of requests that were gone:
// they go when it opens, what the groups have stays, and their tokens are still refused.
TEST(DienstSqlite, EenBestandVanEenOudereDienstLaatZijnVerwijderdeApparatenGaan) {
  const auto bestand = proef_bestand("oude-apparaten");
  Json eigen;
  {
    Dienst d(open_sqlite_opslag(bestand));
    eigen = Json::parse(d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", "x", kNu}).lichaam);
  }
  const std::string vuur = eigen["vuur"];
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(bestand.c_str(), &db), SQLITE_OK);
    std::string sql;
    for (int i = 0; i < 1000; ++i) {
      sql += fmt::format("INSERT INTO apparaat VALUES ('weg{0}', '{1}', 'Oud', 'ios', '{2}', 1, 1);", i, vuur,
                         hash_van(fmt::format("oud-token-{}", i)));
    }
    // Admitted by a request that an older service dropped when it expired, and one still waiting.
    sql += fmt::format("INSERT INTO apparaat VALUES ('wees', '{0}', 'Wees', 'ios', '', 1, 0);"
                       "INSERT INTO apparaat VALUES ('wacht', '{0}', 'Wacht', 'ios', '', 1, 0);"
                       "INSERT INTO verzoek (code, geheim_hash, naam, platform, verloopt, vuur, apparaat, door) "
                       "VALUES ('WACHT234', 'x', 'Wacht', 'ios', {1}, '{0}', 'wacht', 'L');",
                       vuur, kNu + 600'000);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  {
    Dienst d(open_sqlite_opslag(bestand));
    EXPECT_EQ(d.live_toegang("oud-token-7").status, 401u);
    EXPECT_EQ(d.behandel({"/v1/sync", "oud-token-7", R"({"versie":0,"tijdperk":0})", "x", kNu}).status, 401u);
    const DienstAntwoord a = d.behandel({"/v1/sync", eigen["token"], R"({"versie":0,"tijdperk":0})", "x", kNu});
    ASSERT_EQ(a.status, 200u);
    EXPECT_EQ(Json::parse(a.lichaam)["apparaten"].size(), 1u);
  }
  EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat"), 2) << "the group's own device and the waiting admission";
  EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat WHERE id = 'wacht'"), 1);
  ruim_op(bestand);
}

// Devices an older service kept: `weg` removed ones of the group `vuur` and `blijft` live ones of
// other groups, with ids and token hashes as random as the service makes them.
void voeg_oude_apparaten_toe(const std::filesystem::path& bestand, const std::string& vuur, std::int64_t weg,
                             std::int64_t blijft) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(bestand.c_str(), &db), SQLITE_OK);
  const std::string sql = fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < {0} + {2}) "
      "INSERT INTO apparaat SELECT lower(hex(randomblob(12))), CASE WHEN i < {0} THEN '{1}' ELSE 'ander' || i END, "
      "'Oud', 'ios', lower(hex(randomblob(32))), 1, i < {0} FROM n",
      weg, vuur, blijft);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// A file as an older service left it: a group of one device (returned as the service made it), beside
// `weg` removed devices of that group and `blijft` devices of other groups.
Json oud_bestand(const std::filesystem::path& bestand, std::int64_t weg, std::int64_t blijft) {
  Json eigen;
  {
    Dienst d(open_sqlite_opslag(bestand));
    eigen = Json::parse(d.behandel({"/v1/vuur", std::nullopt, R"({"naam":"L","platform":"windows"})", "x", kNu}).lichaam);
  }
  voeg_oude_apparaten_toe(bestand, eigen["vuur"], weg, blijft);
  return eigen;
}

// A clean-up of a large file goes in parts, each kept: one stopped part-way (the service was told
// to stop while it opened) has only the rest to do at the next open. Where the removed rows are
// most of the table, all go in one part; the rows that stay are kept as they were.
TEST(DienstSqlite, EenOpruimingDieStoptHoudtWatZeAlDeed) {
  struct Geval {
    const char* naam;
    std::int64_t weg;
    std::int64_t blijft;
    bool inDelen;
  };
  for (const auto& [naam, weg, blijft, inDelen] : {Geval{"most are removed", 30'000, 0, false},
                                                   Geval{"most stay", 30'000, 40'000, true}}) {
    SCOPED_TRACE(naam);
    const auto bestand = proef_bestand("opruimen");
    const Json eigen = oud_bestand(bestand, weg, blijft);

    // Told to stop at once: nothing is removed.
    EXPECT_FALSE(open_sqlite_opslag(bestand, [](const Opruiming&) { return false; }));
    EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat WHERE weg <> 0"), weg);

    std::vector<Opruiming> gezien;
    const auto stopNaEenDeel = [&](const Opruiming& o) {
      gezien.push_back(o);
      return gezien.size() < 2;
    };
    auto opslag = open_sqlite_opslag(bestand, stopNaEenDeel);
    ASSERT_FALSE(gezien.empty());
    EXPECT_EQ(gezien[0].opgeruimd, 0);
    EXPECT_EQ(gezien[0].totaal, weg);
    if (inDelen) {
      EXPECT_FALSE(opslag);
      ASSERT_EQ(gezien.size(), 2u);
      const std::int64_t over = weg - gezien[1].opgeruimd;
      ASSERT_GT(gezien[1].opgeruimd, 0);
      ASSERT_GT(over, 0) << "stopped part-way";
      EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat WHERE weg <> 0"), over) << "what went stays gone";
      gezien.clear();
      opslag = open_sqlite_opslag(bestand, [&](const Opruiming& o) {
        gezien.push_back(o);
        return true;
      });
      ASSERT_FALSE(gezien.empty());
      EXPECT_EQ(gezien.front().totaal, over) << "only the rest";
    } else {
      EXPECT_EQ(gezien.size(), 1u) << "in one part";
    }
    ASSERT_TRUE(opslag);
    Dienst d(std::move(opslag));
    const DienstAntwoord a = d.behandel({"/v1/sync", eigen["token"], R"({"versie":0,"tijdperk":0})", "x", kNu});
    ASSERT_EQ(a.status, 200u);
    EXPECT_EQ(Json::parse(a.lichaam)["apparaten"].size(), 1u);
    EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat"), blijft + 1);
    EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat WHERE naam = 'Oud' AND length(token_hash) = 64 AND gezien = 1"),
              blijft);
    // A file with nothing to clean up tells nothing.
    bool gevraagd = false;
    EXPECT_TRUE(open_sqlite_opslag(bestand, [&](const Opruiming&) { return gevraagd = true; }));
    EXPECT_FALSE(gevraagd);
    ruim_op(bestand);
  }
}

// A stop within a part (the one part of a file with most rows old takes half a minute) undoes that
// part at once; the parts before it stay, and the next open does the rest.
TEST(DienstSqlite, EenOpruimingDieBinnenEenDeelStoptDraaitAlleenDatDeelTerug) {
  struct Geval {
    const char* naam;
    std::int64_t weg;
    std::int64_t blijft;
    std::int64_t overNaDeStop;
  };
  for (const Geval& g : {Geval{"in one part", 30'000, 10'000, 30'000},
                         Geval{"in parts, stopped in the second", 30'000, 40'000, 10'000}}) {
    // Named, not bound: the stop's question below captures them, which a structured binding cannot be.
    const std::int64_t weg = g.weg;
    const std::int64_t blijft = g.blijft;
    const std::int64_t overNaDeStop = g.overNaDeStop;
    SCOPED_TRACE(g.naam);
    const auto bestand = proef_bestand("onderbreken");
    const Json eigen = oud_bestand(bestand, weg, blijft);

    int delen = 0;
    int gevraagd = 0;
    EXPECT_FALSE(open_sqlite_opslag(
        bestand, [&](const Opruiming&) { return ++delen > 0; },
        [&] { return ++gevraagd > 1 && delen == (overNaDeStop == weg ? 1 : 2); }));
    EXPECT_GT(gevraagd, 1) << "asked within the part";
    EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat WHERE weg <> 0"), overNaDeStop);
    EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat"), overNaDeStop + blijft + 1);

    Dienst d(open_sqlite_opslag(bestand, {}, [] { return false; }));
    const DienstAntwoord a = d.behandel({"/v1/sync", eigen["token"], R"({"versie":0,"tijdperk":0})", "x", kNu});
    ASSERT_EQ(a.status, 200u);
    EXPECT_EQ(Json::parse(a.lichaam)["apparaten"].size(), 1u);
    EXPECT_EQ(rijen(bestand, "SELECT COUNT(*) FROM apparaat"), blijft + 1);
    ruim_op(bestand);
  }
}

// A database of a service before the fact ids had an order: it opens, keeps its ids (the oldest
// of all) and still recognises them.
TEST(DienstSqlite, EenBestandVanEenOudereDienstHoudtZijnFeitIds) {
  const auto bestand = std::filesystem::temp_directory_path() / ("torvel-dienst-oud-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(bestand);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(bestand.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE feit (vuur TEXT NOT NULL, tijdperk INTEGER NOT NULL, k TEXT NOT NULL, "
                           "PRIMARY KEY (vuur, tijdperk, k)) WITHOUT ROWID;"
                           "INSERT INTO feit VALUES ('v1', 0, 'r:1'), ('v1', 0, 'r:2');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  auto opslag = open_sqlite_opslag(bestand);
  opslag->begin();
  EXPECT_EQ(opslag->feiten_aantal("v1", 0), 2);
  EXPECT_FALSE(opslag->voeg_feit_toe("v1", 0, "r:1", 5));
  EXPECT_TRUE(opslag->voeg_feit_toe("v1", 0, "r:3", 5));
  opslag->vergeet_oudste_feiten("v1", 0, 2);
  EXPECT_TRUE(opslag->voeg_feit_toe("v1", 0, "r:1", 6));
  EXPECT_FALSE(opslag->voeg_feit_toe("v1", 0, "r:3", 6));
  opslag->bevestig();
  opslag.reset();
  for (const char* eind : {"", "-wal", "-shm"}) std::filesystem::remove(bestand.string() + eind);
}

}  // namespace
}  // namespace torvel::dienst
