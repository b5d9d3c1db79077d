/*
 * Checks that the empty book is empty field by field, that books and sync packets compare JSON by
 * content, and that day sums become day figures. Also checks how facts are written as JSON.
 */
#include "kern/boek.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Boek, NieuwBoekIsLeeg) {
  const Boek b = nieuw_boek();
  EXPECT_FALSE(b.koppeling);
  EXPECT_EQ(b.versie, 0);
  EXPECT_EQ(b.tijdperk, 0);
  EXPECT_TRUE(b.basis.empty() && b.ruw.empty() && b.wachtrij.empty() && b.apparaten.empty());
  EXPECT_EQ(b.server, ServerStand{});
  EXPECT_EQ(b.server.totalen, (Totalen{0, 0}));
  EXPECT_FALSE(b.inheems || b.wisGepland || b.eersteSyncGedaan);
  EXPECT_FALSE(b.laatsteSync);
  EXPECT_EQ(b.klok, 0);
}

TEST(Boek, JsonWaardenVergelijkenOpInhoud) {
  Boek a = nieuw_boek();
  // Basis takes the value, then the version. The copy made below is deep, so editing b leaves a as
  // it is.
  a.basis["config"] = {Json::parse(R"({"b":1,"a":[true]})"), 3};
  a.ruw["config"] = Json::parse(R"({"b":1,"onbekend":2})");
  Boek b = a;
  // The same members in another order still compare equal: member order plays no part.
  b.basis["config"].w = Json::parse(R"({"a":[true],"b":1})");
  EXPECT_EQ(a, b);
  b.ruw["config"]["b"] = 1.0;  // nlohmann calls 1 and 1.0 equal; a register value does not
  EXPECT_NE(a, b);

  const SyncPakket p{{"r:1"}, {{"sessie", Json::parse("[1]")}}, 2, false};
  SyncPakket q = p;
  q.registers["sessie"] = Json::parse("[1.0]");
  EXPECT_NE(p, q);
}

TEST(Boek, DagSomWordtDagStats) {
  EXPECT_EQ(dagstats_uit_dagsom(DagSom{1, 2, 3, 4, 5, 6}),
            (DagStats{.rounds = 1, .aborted = 2, .focusMinutes = 3, .earnedMinutes = 4, .spentMinutes = 5,
                      .sleutels = 6}));
}

TEST(Boek, FeitenSchrijvenInVolgordeZonderTeStruikelen) {
  // Fields left out are written with their defaults (0, and null for the day) in a fixed member
  // order. An id holding a byte that is not valid UTF-8 is written with that byte replaced, and
  // the writer does not fail.
  const std::vector<Feit> feiten{{.k = "s:1", .tg = -600}, {.k = "r:\xFF", .dag = "2026-12-14", .r = 1}};
  EXPECT_EQ(json_tekst(feiten_naar_json(feiten)),
            R"([{"k":"s:1","dag":null,"r":0,"a":0,"f":0,"e":0,"s":0,"sl":0,"tg":-600,"tt":0},)"
            "{\"k\":\"r:\xEF\xBF\xBD\",\"dag\":\"2026-12-14\",\"r\":1,\"a\":0,\"f\":0,\"e\":0,\"s\":0,\"sl\":0,"
            "\"tg\":0,\"tt\":0}]");
  EXPECT_EQ(json_tekst(feiten_naar_json({})), "[]");
}

}  // namespace
}  // namespace torvel
