#include "app/meestarten.h"

namespace torvel {

std::optional<std::string> meestarten_vast(const Staat& staat, Tijd nu) {
  if (staat.config.vangnet) return "Blijft aan zolang je vangnet aan staat";
  if (staat.config.slotModus == SlotModus::schema && staat.config.uitweg == Uitweg::kluis) {
    return "Blijft aan zolang je slot een kluis is";
  }
  if (staat.phase == Fase::burning && staat.roundEndsAt && *staat.roundEndsAt > nu) return "Uitzetten kan na je ronde";
  return std::nullopt;
}

bool meestarten_nodig(const Config& config) {
  return config.vangnet || (config.slotModus == SlotModus::schema && config.uitweg == Uitweg::kluis);
}

}  // namespace torvel
