#include "app/meestarten.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(meestarten_nodig(s.config), g.vangnet || (g.modus == SlotModus::schema && g.uitweg == Uitweg::kluis))
        << g.naam;
  }
}

}  // namespace
}  // namespace torvel
