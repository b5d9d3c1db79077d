/*
 * Checks the rule table for start at login, and that houd_meestarten_aan only ever switches it on.
 * The first test builds a state per case and compares both the reason text and meestarten_nodig.
 * The second runs on a test setup whose journal can make one facility call fail, then reads what
 * is on and what was logged.
 */
#include "app/meestarten.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/opstelling.h"

namespace torvel {
namespace {

TEST(Meestarten, RedenOmAanTeBlijven) {
  struct Geval {
    const char* naam;
    bool vangnet;
    SlotModus modus;
    Uitweg uitweg;
    Fase fase;
    OptTijd einde;
    std::optional<std::string> verwacht;
  };
  // Rounds in the cases end either one millisecond after this instant or exactly at it.
  const Tijd nu = 1'000'000;
  const Geval gevallen[] = {
      {"niets", false, SlotModus::verdienen, Uitweg::sommen, Fase::atHearth, {}, std::nullopt},
      {"vangnet wint van ronde", true, SlotModus::verdienen, Uitweg::sommen, Fase::burning, nu + 1,
       "Blijft aan zolang je vangnet aan staat"},
      {"kluis", false, SlotModus::schema, Uitweg::kluis, Fase::atHearth, {}, "Blijft aan zolang je slot een kluis is"},
      {"kluis alleen met schema", false, SlotModus::verdienen, Uitweg::kluis, Fase::atHearth, {}, std::nullopt},
      {"ronde brandt", false, SlotModus::verdienen, Uitweg::sommen, Fase::burning, nu + 1, "Uitzetten kan na je ronde"},
      {"ronde voorbij, nog niet beëindigd", false, SlotModus::verdienen, Uitweg::sommen, Fase::burning, nu,
       std::nullopt},
      {"brandend zonder einde", false, SlotModus::schema, Uitweg::streng, Fase::burning, {}, std::nullopt},
  };
  for (const auto& g : gevallen) {
    Staat s;
    s.config.vangnet = g.vangnet;
    s.config.slotModus = g.modus;
    s.config.uitweg = g.uitweg;
    s.phase = g.fase;
    s.roundEndsAt = g.einde;
    EXPECT_EQ(meestarten_vast(s, nu), g.verwacht) << g.naam;
    // The expected value repeats the config rule, so rows with only a burning round still expect
    // false.
    EXPECT_EQ(meestarten_nodig(s.config), g.vangnet || (g.modus == SlotModus::schema && g.uitweg == Uitweg::kluis))
        << g.naam;
  }
}

TEST(Meestarten, HoudAanZetAlleenAanWatUitStaat) {
  struct Geval {
    const char* naam;
    bool aan;
    const char* storing;  // the facility call that fails, if any
    bool aan_na;
    const char* log;  // what is logged; empty: nothing
  };
  // When asking fails, start at login is switched on anyway. When switching on fails, a warning
  // carries the facility's error text and start at login stays off.
  const Geval gevallen[] = {
      {"staat al aan", true, nullptr, true, ""},
      {"staat uit", false, nullptr, true,
       "INFO  start bij inloggen aangezet: er loopt een afspraak die een herstart moet overleven"},
      {"vragen mislukt", true, "meestarten.is_aan", true, "INFO  start bij inloggen aangezet"},
      {"aanzetten mislukt", false, "meestarten.zet_aan", false,
       "WARN  start bij inloggen aanzetten mislukt: geen autostart-map"},
  };
  for (const auto& g : gevallen) {
    proef::Opstelling o({}, {.meestarten_aan = g.aan});
    // faal_bij makes the named call fail with this text, which then shows up in the warning.
    if (g.storing) o.schil.journaal->faal_bij(g.storing, "geen autostart-map");
    houd_meestarten_aan(o.app);
    const auto aan = o.app->meestarten().is_aan();
    EXPECT_EQ(aan && aan.waarde(), g.aan_na) << g.naam;
    // With nothing expected, the log must be empty and zet_aan must not have been called at all.
    if (*g.log == 0) {
      EXPECT_EQ(o.log(), "") << g.naam;
      EXPECT_TRUE(o.regels("meestarten.zet_aan").empty()) << g.naam;
    } else {
      EXPECT_THAT(o.log(), ::testing::HasSubstr(g.log)) << g.naam;
    }
  }
}

}  // namespace
}  // namespace torvel
