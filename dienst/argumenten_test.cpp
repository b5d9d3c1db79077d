/*
 * Tests lees_argumenten: the help output and its exit code, and the message with code 2 for
 * unknown or malformed arguments. It also checks how values land in DienstOpties beside their
 * defaults, that --socket excludes --poort and --adres, and that certificate options are refused
 * with a pointer to the script.
 */
#include "dienst/argumenten.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <vector>

namespace torvel::dienst {
namespace {

// A vector converts to the span parameter, so test rows can be plain brace lists; the vector lives
// for the whole call.
Argumenten lees(std::vector<std::string_view> args) { return lees_argumenten(args); }

TEST(DienstArgumenten, HelpToontHetGebruikEnEindigtGoed) {
  for (const std::string_view vraag : {"--help", "-h"}) {
    SCOPED_TRACE(vraag);
    // Also after other options, and before ones it would refuse: asking for help is never wrong.
    for (const auto& args : std::vector<std::vector<std::string_view>>{
             {vraag}, {"--poort", "9000", vraag}, {vraag, "--onzin"}}) {
      const Argumenten a = lees(args);
      EXPECT_FALSE(a.opties);
      EXPECT_EQ(a.code, 0);
      EXPECT_EQ(a.fout, "");
      EXPECT_EQ(a.uit, gebruik());
    }
  }
  // The usage text must name each option and the script, so dropping one from gebruik() fails
  // here.
  for (const std::string_view optie : {"--poort", "--database", "--socket", "--socketgroep", "--adres", "scripts/dienst.sh", "--voorbereiden", "--nginx-conf"}) {
    EXPECT_NE(gebruik().find(optie), std::string::npos) << optie;
  }
}

TEST(DienstArgumenten, EenOnbekendArgumentEindigtMet2EnHetGebruik) {
  const struct {
    std::vector<std::string_view> args;
    std::string melding;
  } gevallen[] = {
      {{"--onzin"}, "onbekend argument: --onzin\n"},
      {{"--poort", "8000", "extra"}, "onbekend argument: extra\n"},
      {{"--database"}, "onbekend argument: --database\n"},  // without its value
      {{"--poort", "acht"}, "geen poort: acht\n"},
      {{"--poort", "70000"}, "geen poort: 70000\n"},
      {{"--socket", ""}, "geen socketpad\n"},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.melding);
    const Argumenten a = lees(g.args);
    EXPECT_FALSE(a.opties);
    EXPECT_EQ(a.code, 2);
    EXPECT_EQ(a.uit, "");
    // Every such failure appends the full usage text after its one-line message, and nothing goes
    // to standard output.
    EXPECT_EQ(a.fout, g.melding + gebruik());
  }
}

TEST(DienstArgumenten, DeOptiesKomenInDeInstellingen) {
  // With no arguments the defaults apply: port 8470, the database file in the working directory,
  // and no socket.
  const Argumenten standaard = lees({});
  ASSERT_TRUE(standaard.opties);
  EXPECT_EQ(standaard.opties->server.poort, 8470);
  EXPECT_EQ(standaard.opties->database, "torvel-dienst.db");
  EXPECT_FALSE(standaard.opties->server.socketPad);

  const Argumenten a = lees({"--poort", "0", "--database", "/tmp/d.db", "--adres", "::1"});
  ASSERT_TRUE(a.opties);
  // Port 0 is accepted as a value (the usage text says it picks a free port), and --adres may come
  // after the other options.
  EXPECT_EQ(a.opties->server.poort, 0);
  EXPECT_EQ(a.opties->database, "/tmp/d.db");
  EXPECT_EQ(a.opties->server.adres, "::1");
}

TEST(DienstArgumenten, EenSocketLuistertAlleenDaar) {
  const Argumenten a = lees({"--socket", "/run/t/d.sock"});
  ASSERT_TRUE(a.opties);
  EXPECT_EQ(a.opties->server.socketPad, std::filesystem::path("/run/t/d.sock"));
  // A port beside it would be a way in around nginx, also a free one.
  for (const auto& args : std::vector<std::vector<std::string_view>>{{"--socket", "/run/t/d.sock", "--poort", "0"},
                                                                      {"--poort", "9000", "--socket", "/run/t/d.sock"},
                                                                      {"--socket", "/run/t/d.sock", "--adres", "::1"}}) {
    // The conflict is found whatever the order, because it is checked only after the loop.
    const Argumenten b = lees(args);
    EXPECT_FALSE(b.opties);
    EXPECT_EQ(b.code, 2);
    EXPECT_TRUE(b.fout.starts_with("--socket gaat niet samen met --poort of --adres")) << b.fout;
  }
}

TEST(DienstArgumenten, EenCertificaatWordtGeweigerdMetWaarHetNuHoort) {
  for (const std::string_view optie : {"--certificaat", "--sleutel"}) {
    // The valid "--poort 0" before it shows that the refusal comes from the certificate option
    // itself; that message carries no usage text.
    const Argumenten a = lees({"--poort", "0", optie, "x.pem"});
    EXPECT_FALSE(a.opties);
    EXPECT_EQ(a.code, 2);
    EXPECT_EQ(a.fout, fmt::format("{} hoort bij nginx: de dienst spreekt zelf geen https, start hem met "
                                  "scripts/dienst.sh {} x.pem\n",
                                  optie, optie));
  }
}

}  // namespace
}  // namespace torvel::dienst
