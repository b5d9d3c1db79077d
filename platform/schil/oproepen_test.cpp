/*
 * Tests the page host's call rules and channel messages with no socket: the gate, the built-in
 * window, event and app families, the program's dispatch, the reply object, and the reading and
 * writing of channel messages. A fixture builds a window model of three windows on an event loop,
 * then an Oproepen over it with a dispatch that only knows "beeld" and logs each call it takes.
 * Each call is made through an Antwoorder whose delivery function appends to a vector, so a test
 * sees every answer, and also a missing one, as a list of outcomes. The message and secret
 * functions are tested as plain functions.
 */
#include "platform/schil/oproepen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kern/json.h"
#include "kern/tekst.h"
#include "config/identiteit.h"
#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/venstermodel.h"

namespace torvel::schil {
namespace {

// One delivered answer: success with the reply's JSON text, or failure with the rejection text.
// The defaulted equality lets whole vectors of answers be compared at once.
struct Uitslag {
  bool gelukt = false;
  std::string inhoud;
  friend bool operator==(const Uitslag&, const Uitslag&) = default;
};

Uitslag ok(std::string json) { return {true, std::move(json)}; }
Uitslag fout(std::string tekst) { return {false, std::move(tekst)}; }

// One Rechtengezag is built once and shared by every test. std::get throws std::bad_variant_access
// if maak() gave anything other than a Rechtengezag.
std::shared_ptr<const Rechtengezag> gezag() {
  static const auto g = std::make_shared<const Rechtengezag>(
      std::get<Rechtengezag>(Rechtengezag::maak()));
  return g;
}

// The window model of the three windows, a dispatch that knows "beeld" and a log of what it was
// given.
class OproepenTest : public ::testing::Test {
 protected:
  // The three labels are created in this order, and get_all_windows is later expected to list them
  // in the same order.
  OproepenTest() {
    for (const char* label : {"hoofd", "mini", "schild"}) {
      EXPECT_TRUE(vensters_.maak(label, {}).gelukt());
    }
  }

  // The Antwoorder lives only inside the inner block. Closing the block drops the test's copy, so
  // a call nobody answered shows up in `uit` as the "gaf geen antwoord" rejection rather than as
  // nothing.
  std::vector<Uitslag> roep(PaginaStand& pagina, std::string_view opdracht,
                            std::string args = "{}") {
    std::vector<Uitslag> uit;
    {
      const Antwoorder a(std::string(opdracht),
                         [&](bool gelukt, std::string inhoud) { uit.push_back({gelukt, inhoud}); });
      oproepen_.roep(pagina, opdracht, std::move(args), a);
    }
    return uit;
  }

  // Every call must give exactly one delivery. When there is none, nullopt is returned, so the
  // comparison fails instead of reading front() of an empty vector.
  std::optional<Uitslag> een(PaginaStand& pagina, std::string_view opdracht,
                             std::string args = "{}") {
    auto uit = roep(pagina, opdracht, std::move(args));
    EXPECT_EQ(uit.size(), 1u) << opdracht;
    if (uit.empty()) return std::nullopt;
    return uit.front();
  }

  // Members are built in declaration order: the loop before the model that uses it, and the
  // dispatch log before the Oproepen whose dispatch writes to it.
  GebeurtenisLus lus_;
  VensterModel vensters_{lus_, {}};
  std::vector<std::pair<std::string, std::string>> verdeeld_;
  Oproepen oproepen_{gezag(), vensters_,
                     [this](std::string naam, std::string args, Antwoorder a) {
                       // Only the exact name matches, so "Beeld" returns false and the host
                       // answers "not found".
                       if (std::string_view(naam) != "beeld") return false;
                       verdeeld_.emplace_back(naam, args);
                       a.geef("{\"fase\":\"rust\"}");
                       return true;
                     }};
};

// Each case gets a fresh page with the given window label and origin flag, and checks both the
// answer and whether the dispatch was reached. A non-local page is refused everything, even
// unknown names, so the gate comes before "not found". The label "andere" reaches the program's
// command but not the window family. Labels differing only in case are refused.
TEST_F(OproepenTest, TheGateDecidesPerWindowLabelAndOrigin) {
  const Uitslag kNull = ok("null");
  struct Geval {
    std::string venster;
    bool lokaal;
    std::string opdracht;
    Uitslag verwacht;
  };
  const Geval gevallen[] = {
      {"hoofd", true, "beeld", ok("{\"fase\":\"rust\"}")},
      {"andere", true, "beeld", ok("{\"fase\":\"rust\"}")},
      {"hoofd", false, "beeld", fout("Command beeld not allowed by ACL")},
      {"hoofd", true, "bestaat_niet", fout("Command bestaat_niet not found")},
      {"hoofd", true, "Beeld", fout("Command Beeld not found")},
      {"hoofd", false, "bestaat_niet", fout("Command bestaat_niet not allowed by ACL")},
      {"mini", true, "plugin:window|start_dragging", kNull},
      {"schild", true, "plugin:window|start_dragging", kNull},
      {"hoofd", false, "plugin:window|start_dragging",
       fout("Command plugin:window|start_dragging not allowed by ACL")},
      {"hoofd", false, "plugin:event|listen", fout("Command plugin:event|listen not allowed by ACL")},
      {"andere", true, "plugin:window|start_dragging",
       fout("Command plugin:window|start_dragging not allowed by ACL")},
      {"Hoofd", true, "plugin:window|show", fout("Command plugin:window|show not allowed by ACL")},
      {"hoofd2", true, "plugin:window|show", fout("Command plugin:window|show not allowed by ACL")},
      {"hoofd", true, "plugin:window|set_title",
       fout("Command plugin:window|set_title not allowed by ACL")},
      {"hoofd", true, "plugin:window", fout("Command plugin:window not allowed by ACL")},
      {"hoofd", true, "plugin:notification|notify",
       fout("Command plugin:notification|notify not allowed by ACL")},
      {"hoofd", true, "plugin:updater|check", fout("Command plugin:updater|check not allowed by ACL")},
      // Granted, but the stand-in has no tray for pages: a clear answer, not a hang.
      {"hoofd", true, "plugin:tray|new", fout("Command plugin:tray|new not found")},
      {"hoofd", true, "plugin:event|emit", fout("Command plugin:event|emit not found")},
      {"hoofd", true, "plugin:app|version", ok(tekst("\"{}\"", kVersie))},
      {"mini", true, "plugin:app|name", ok("\"Torvel\"")},
      {"schild", true, "plugin:app|versie_schil", ok(tekst("\"{}\"", kVersie))},
      {"hoofd", true, "plugin:window|is_visible", ok("true")},
      {"hoofd", true, "plugin:window|inner_size", ok("{\"width\":800,\"height\":600}")},
      {"hoofd", true, "plugin:window|scale_factor", ok("1.0")},
      {"hoofd", true, "plugin:window|get_all_windows", ok("[\"hoofd\",\"mini\",\"schild\"]")},
  };
  for (const Geval& g : gevallen) {
    PaginaStand pagina{g.venster, g.lokaal};
    const std::size_t verdeeld_voor = verdeeld_.size();
    EXPECT_EQ(een(pagina, g.opdracht), g.verwacht) << g.venster << " " << g.opdracht;
    // Only a successful "beeld" reaches the dispatch. For example, hoofd with lokaal false asking
    // "beeld" is refused at the gate and leaves the log's size unchanged.
    const bool naar_verdeler = g.verwacht.gelukt && g.opdracht == "beeld";
    EXPECT_EQ(verdeeld_.size(), verdeeld_voor + (naar_verdeler ? 1 : 0)) << g.opdracht;
  }
}

// Hiding mini must leave hoofd visible. A label naming another window is refused, and so is a
// label that is not text: 7 appears in the message as written.
TEST_F(OproepenTest, WindowCommandsActOnThePagesOwnWindowOnly) {
  PaginaStand mini{"mini", true};
  EXPECT_EQ(een(mini, "plugin:window|hide"), ok("null"));
  EXPECT_FALSE(vensters_.stand("mini")->zichtbaar);
  EXPECT_TRUE(vensters_.stand("hoofd")->zichtbaar);
  EXPECT_EQ(een(mini, "plugin:window|is_visible", "{\"label\":\"mini\"}"), ok("false"));
  EXPECT_EQ(een(mini, "plugin:window|hide", "{\"label\":\"hoofd\"}"),
            fout("Venster hoofd is niet het venster van deze pagina."));
  EXPECT_EQ(een(mini, "plugin:window|hide", "{\"label\":7}"),
            fout("Venster 7 is niet het venster van deze pagina."));
  EXPECT_TRUE(vensters_.stand("hoofd")->zichtbaar);

  // Two toggles in a row return the window to unmaximized, so the command flips the state rather
  // than setting it.
  EXPECT_EQ(een(mini, "plugin:window|internal_toggle_maximize"), ok("null"));
  EXPECT_TRUE(vensters_.stand("mini")->gemaximaliseerd);
  EXPECT_EQ(een(mini, "plugin:window|internal_toggle_maximize"), ok("null"));
  EXPECT_FALSE(vensters_.stand("mini")->gemaximaliseerd);

  // Arguments that are valid JSON but not an object are refused before the window is touched.
  EXPECT_EQ(een(mini, "plugin:window|show", "[]"),
            fout("De argumenten van show zijn geen JSON-object."));
  // A window that is gone answers with the model's failure.
  PaginaStand weg{"hoofd", true};
  // Close only takes effect once the loop runs its queued work. verwerk runs that work, after
  // which the window no longer exists and show returns the model's own failure text.
  EXPECT_EQ(een(weg, "plugin:window|close"), ok("null"));
  (void)lus_.verwerk({});
  EXPECT_FALSE(vensters_.bestaat("hoofd"));
  EXPECT_EQ(een(weg, "plugin:window|show"), fout("geen venster hoofd"));
}

// Listener numbers count per page: mini's first listen gets 1 although hoofd already holds a
// listener.
TEST_F(OproepenTest, APageGetsTheEventsItListensToForItsWindow) {
  PaginaStand hoofd{"hoofd", true};
  PaginaStand mini{"mini", true};
  const auto nummer = een(hoofd, "plugin:event|listen", "{\"event\":\"bericht\"}");
  ASSERT_TRUE(nummer && nummer->gelukt);
  EXPECT_EQ(een(mini, "plugin:event|listen", "{\"event\":\"beeld\"}"), ok("1"));

  const Uitzending aan_alle{std::nullopt, "bericht", "{}"};
  const Uitzending aan_hoofd{"hoofd", "bericht", "{}"};
  const Uitzending aan_mini{"mini", "bericht", "{}"};
  EXPECT_TRUE(Oproepen::wil(hoofd, aan_alle));
  EXPECT_TRUE(Oproepen::wil(hoofd, aan_hoofd));
  EXPECT_FALSE(Oproepen::wil(hoofd, aan_mini));
  EXPECT_FALSE(Oproepen::wil(mini, aan_alle));  // listens to beeld only
  // hoofd listens to "bericht" only, so a "beeld" sent to all windows is not for it.
  EXPECT_FALSE(Oproepen::wil(hoofd, {std::nullopt, "beeld", "{}"}));

  // The reply of listen is the number as JSON text, so it is inserted directly into the unlisten
  // arguments.
  EXPECT_EQ(een(hoofd, "plugin:event|unlisten",
                tekst("{{\"event\":\"bericht\",\"eventId\":{}}}", nummer->inhoud)),
            ok("null"));
  EXPECT_FALSE(Oproepen::wil(hoofd, aan_alle));
  // Ending a subscription twice is harmless.
  EXPECT_EQ(een(hoofd, "plugin:event|unlisten", "{\"eventId\":1}"), ok("null"));

  // A name that is missing, empty, contains a space or is not a string is refused.
  for (const char* args : {"{}", "{\"event\":\"\"}", "{\"event\":\"met spatie\"}", "{\"event\":3}"}) {
    EXPECT_EQ(een(hoofd, "plugin:event|listen", args), fout("Ongeldige gebeurtenisnaam.")) << args;
  }
  EXPECT_EQ(een(hoofd, "plugin:event|unlisten", "{\"eventId\":-1}"),
            fout("Ongeldig luisteraarnummer."));
  // By now hoofd holds no listeners, because it unlistened and its failed listens added none. So
  // exactly kMaxLuisteraars (256) listens succeed and the next one is refused.
  for (std::size_t i = 0; i < kMaxLuisteraars; ++i) {
    (void)een(hoofd, "plugin:event|listen", "{\"event\":\"beeld\"}");
  }
  EXPECT_EQ(een(hoofd, "plugin:event|listen", "{\"event\":\"beeld\"}"),
            fout("Deze pagina heeft te veel luisteraars."));
}

// The copy answers first, so the original's later weiger is ignored while gegeven() still reports
// true. "stil" is never answered, so dropping it rejects the call. "{niet" is not JSON, so geef
// rejects it. geef_gemaakt passes its text through unchecked.
TEST(Antwoorder, AnswersOnceAndRejectsAReplyThatIsNoJsonOrNeverComes) {
  std::vector<Uitslag> uit;
  auto lever = [&](bool gelukt, std::string inhoud) { uit.push_back({gelukt, inhoud}); };
  {
    const Antwoorder a("echo", lever);
    const Antwoorder kopie = a;
    kopie.geef("[1,2]");
    a.weiger("te laat");
    EXPECT_TRUE(a.gegeven());
  }
  { const Antwoorder a("stil", lever); }
  { Antwoorder("ongeldig", lever).geef("{niet"); }
  { Antwoorder("gemaakt", lever).geef_gemaakt(R"({"a":[1,"b"]})"); }  // our own writer's text, as it is
  EXPECT_EQ(uit, (std::vector<Uitslag>{ok("[1,2]"), fout("Opdracht stil gaf geen antwoord."),
                                       fout("Opdracht ongeldig gaf een ongeldig antwoord."),
                                       ok(R"({"a":[1,"b"]})")}));
}

// A case with an opdracht must read as a call with that id and those args. A case without one must
// give the refusal sentence, with the id it would be answered on, or none.
TEST(Kanaalberichten, ReadACallOrSayWhyItIsNone) {
  struct Geval {
    std::string bericht;
    std::optional<std::string> opdracht;  // none: no call
    std::string args_of_reden;            // the arguments of a call, or why it is none
    std::optional<std::uint64_t> id = std::nullopt;  // the number a refusal goes to
  };
  const Geval gevallen[] = {
      {R"({"id":1,"opdracht":"beeld"})", "beeld", "{}", 1},
      {R"({"id":18446744073709551615,"opdracht":"beeld"})", "beeld", "{}", 18446744073709551615u},
      {R"({"id":2,"opdracht":"start_scroll","args":"{\"minuten\":5,\"minuten\":6}"})",
       "start_scroll", R"({"minuten":5,"minuten":6})", 2},
      // Without a usable number there is nobody to answer.
      {R"({"id":-1,"opdracht":"beeld"})", std::nullopt,
       "het nummer (id) ontbreekt of is geen natuurlijk getal"},
      {R"({"id":1.5,"opdracht":"beeld"})", std::nullopt,
       "het nummer (id) ontbreekt of is geen natuurlijk getal"},
      {R"({"id":"1","opdracht":"beeld"})", std::nullopt,
       "het nummer (id) ontbreekt of is geen natuurlijk getal"},
      {R"({"opdracht":"beeld"})", std::nullopt,
       "het nummer (id) ontbreekt of is geen natuurlijk getal"},
      {R"([1,"beeld"])", std::nullopt, "het is geen JSON-object"},
      {R"({"id":1,"opdracht":"beeld")", std::nullopt, "het is geen JSON"},
      {"", std::nullopt, "het is geen JSON"},
      // With one, the call is refused.
      {R"({"id":1,"opdracht":7})", std::nullopt, "de opdracht ontbreekt of is geen tekst", 1},
      {R"({"id":4})", std::nullopt, "de opdracht ontbreekt of is geen tekst", 4},
      {R"({"id":3,"opdracht":"beeld","args":{}})", std::nullopt,
       "de argumenten (args) zijn geen JSON-tekst", 3},
      // A key given twice is refused as the arguments are, whichever it is: taking either value
      // could run what the page did not mean.
      {R"({"id":1,"opdracht":"beeld","opdracht":"vangnet_aan","args":"{}"})", std::nullopt,
       R"(de sleutel "opdracht" staat er meer dan eens in)", 1},
      {R"({"id":5,"args":"{}","opdracht":"beeld","args":"{\"minuten\":5}"})", std::nullopt,
       R"(de sleutel "args" staat er meer dan eens in)", 5},
      {R"({"opdracht":"beeld","x":[1],"id":6,"x":null})", std::nullopt,
       R"(de sleutel "x" staat er meer dan eens in)", 6},
      // Which number the page waits on is unknown, so nobody is answered.
      {R"({"id":1,"opdracht":"beeld","id":2})", std::nullopt, R"(de sleutel "id" staat er meer dan eens in)"},
      {R"({"id":1,"opdracht":"beeld"} {})", std::nullopt, "het is geen JSON"},
  };
  for (const Geval& g : gevallen) {
    const auto gelezen = lees_aanroep(g.bericht);
    if (g.opdracht) {
      const auto* a = std::get_if<Aanroep>(&gelezen);
      ASSERT_NE(a, nullptr) << g.bericht;
      EXPECT_EQ(a->id, g.id);
      EXPECT_EQ(a->opdracht, *g.opdracht);
      EXPECT_EQ(a->args, g.args_of_reden);
    } else {
      const auto* geen = std::get_if<GeenAanroep>(&gelezen);
      ASSERT_NE(geen, nullptr) << g.bericht;
      EXPECT_EQ(geen->id, g.id) << g.bericht;
      // Each reason is wrapped in the same fixed sentence that is sent to the page.
      EXPECT_EQ(geen->zin, tekst("Dit bericht is geen geldige aanroep: {}.", g.args_of_reden));
    }
  }
  // Only an object whose "sleutel" is a string yields a secret; a number or non-JSON yields none.
  EXPECT_EQ(lees_sleutelbericht(R"({"sleutel":"ab"})"), "ab");
  EXPECT_EQ(lees_sleutelbericht(R"({"sleutel":12})"), std::nullopt);
  EXPECT_EQ(lees_sleutelbericht("sleutel"), std::nullopt);

  // A rejection text is written as a JSON string, with its quotes and newline escaped, while a
  // success is inserted as raw JSON.
  EXPECT_EQ(antwoord_bericht(3, true, "{\"a\":1}"), R"({"id":3,"ok":{"a":1}})");
  EXPECT_EQ(antwoord_bericht(3, false, "Zeg \"nee\"\n"), R"({"id":3,"fout":"Zeg \"nee\"\n"})");
  EXPECT_EQ(gebeurtenis_bericht("beeld", "{\"a\":1}"),
            R"({"gebeurtenis":"beeld","payload":{"a":1}})");
  EXPECT_EQ(gebeurtenis_bericht("beeld", "{\"a\":"), std::nullopt);
  // The program's own text goes in as it is, unchecked.
  EXPECT_EQ(gebeurtenis_bericht("beeld", "{\"a\":", true), R"({"gebeurtenis":"beeld","payload":{"a":})");
  // 1 << 20 is 1048576, written as a plain number.
  EXPECT_EQ(welkom_bericht("mini", 1 << 20), R"({"welkom":{"venster":"mini","maxBericht":1048576}})");
}

// A secret must match in every byte and in length: one differing byte at either end, one byte
// short or one byte too long is refused. An empty secret given never matches, not even an empty
// run secret.
TEST(Kanaalberichten, TheSecretMustMatchWhole) {
  const std::string geheim(64, 'a');
  EXPECT_TRUE(sleutel_klopt(geheim, geheim));
  EXPECT_FALSE(sleutel_klopt(std::string(63, 'a') + "b", geheim));
  EXPECT_FALSE(sleutel_klopt("b" + std::string(63, 'a'), geheim));
  EXPECT_FALSE(sleutel_klopt(std::string(63, 'a'), geheim));
  EXPECT_FALSE(sleutel_klopt(geheim + "a", geheim));
  EXPECT_FALSE(sleutel_klopt("", geheim));
  EXPECT_FALSE(sleutel_klopt("", ""));
}

}  // namespace
}  // namespace torvel::schil
