/*
 * Checks that DagenTekst, kept across a run of edits to one day map, returns after each edit
 * exactly the text that a fresh json_tekst write of the whole map gives, for both
 * nlohmann::ordered_json and Json. It also checks that json_tekst_met puts the given raw text in
 * place of named members, but only where those members already exist.
 */
#include "kern/staat_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace torvel {
namespace {

using Dagen = std::map<std::string, DagStats>;

// Keys start at 2020-10-10: i / 28 picks the month and i % 28 the day, so i = 30 gives
// "2020-11-12". The third value, 25 * i, differs for every day, so no two days write alike.
Dagen jaren(int dagen) {
  Dagen uit;
  for (int i = 0; i < dagen; ++i) {
    uit["2020-" + std::to_string(10 + i / 28) + "-" + std::to_string(10 + i % 28)] = DagStats{i % 5, 0, 25 * i, 3, 1, i % 2};
  }
  return uit;
}

// The kept text must always be the text written afresh, whatever happened to the map since the
// last write: each step changes the map of the step before.
template <typename J>
void volg_stappen() {
  struct Stap {
    const char* naam;
    std::function<void(Dagen&)> verander;
  };
  const Stap stappen[] = {
      {"eerste keer", [](Dagen&) {}},
      {"niets veranderd", [](Dagen&) {}},
      {"vandaag een ronde meer", [](Dagen& d) { ++std::prev(d.end())->second.rounds; }},
      {"een nieuwe dag", [](Dagen& d) { d["2021-01-01"] = DagStats{1, 0, 25, 0, 0, 0}; }},
      {"een dag van lang geleden samengevoegd", [](Dagen& d) { d.begin()->second.focusMinutes += 50; }},
      {"een dag in het midden weg", [](Dagen& d) { d.erase(std::next(d.begin(), 7)); }},
      {"een dag in het midden erbij", [](Dagen& d) { d["2020-10-10x"] = DagStats{2, 0, 0, 0, 0, 0}; }},
      {"een sleutel die geen datum is, met tekens om te ontsnappen", [](Dagen& d) { d["\"zo\"\\\n\xff"] = DagStats{}; }},
      {"de laatste dag weg", [](Dagen& d) { d.erase(std::prev(d.end())); }},
      {"alles gewist", [](Dagen& d) { d.clear(); }},
      {"een dag na het wissen", [](Dagen& d) { d["2021-02-02"] = DagStats{1, 1, 1, 1, 1, 1}; }},
      {"twee dagen", [](Dagen& d) { d["2021-02-03"] = DagStats{}; }},
  };
  DagenTekst<J> bewaard;
  Dagen dagen = jaren(60);
  for (const auto& stap : stappen) {
    stap.verander(dagen);
    EXPECT_EQ(bewaard.schrijf(dagen), json_tekst(object_uit_map<J>(dagen, dagstats_json<J>))) << stap.naam;
  }
}

TEST(DagenTekst, GelijkAanOpnieuwGeschrevenNaElkeVerandering) {
  volg_stappen<nlohmann::ordered_json>();
  volg_stappen<Json>();
}

TEST(JsonTekstMet, VervangtAlleenDeGenoemdeLeden) {
  nlohmann::ordered_json doc;
  doc["b"] = 1;
  doc["a\"x"] = nullptr;
  doc["c"] = {{"d", "é"}};
  // "zz" names no member of doc, and the expected text shows it is not added. The escaped key is
  // still matched, and "[1,2]" goes in exactly as given.
  const std::string tekst = json_tekst_met(doc, {{"a\"x", "[1,2]"}, {"zz", "3"}});
  EXPECT_EQ(tekst, R"({"b":1,"a\"x":[1,2],"c":{"d":"é"}})");
  Json gesorteerd = {{"b", 1}, {"a", nullptr}};
  // The expected text puts "a" before "b" although "b" was set first: with Json the members come
  // out in key order.
  EXPECT_EQ(json_tekst_met(gesorteerd, {{"a", "{}"}}), R"({"a":{},"b":1})");
  EXPECT_EQ(json_tekst_met(Json::object(), {}), "{}");
}

}  // namespace
}  // namespace torvel
