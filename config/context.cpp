/*
 * Builds the application context from compile-time constants, the updater settings and the window
 * icon. The icon read may fail quietly, but an unparseable version throws.
 */
#include "config/context.h"

#include <stdexcept>

#include "config/identiteit.h"

namespace torvel {

// The text comes from a macro set when the program is built.
std::string_view bijwerk_sleutel() { return TORVEL_BIJWERK_SLEUTEL; }

nlohmann::ordered_json bijwerk_instellingen() {
  // ordered_json keeps insertion order, so the keys serialise in the order they are assigned here.
  nlohmann::ordered_json instellingen;
  instellingen["pubkey"] = std::string(bijwerk_sleutel());
  instellingen["requireSignedVersion"] = true;
  instellingen["windows"] = {{"installMode", "passive"}};
  return instellingen;
}

Context maak_context(PictogramBron& pictogram) {
  Context context;
  context.configuratie.productnaam = std::string(kProductnaam);
  context.configuratie.versie = std::string(kVersie);
  context.configuratie.identificatie = std::string(kIdentificatie);
  context.configuratie.plugins["updater"] = bijwerk_instellingen();

  // No logger exists yet while the context is built, so a failed icon read leaves no trace but
  // the missing icon.
  auto pictogram_of_fout = lees_vensterpictogram(pictogram);
  // On failure the variant holds a PictogramFout, which is dropped, and vensterpictogram stays
  // empty.
  if (auto* beeld = std::get_if<Afbeelding>(&pictogram_of_fout)) {
    context.vensterpictogram = std::move(*beeld);
  }

  const auto versie = lees_versie(kVersie);
  // This can only be reached when the version constant is malformed, so it is a logic_error rather
  // than a runtime failure.
  if (!versie) throw std::logic_error("the package version is not a semantic version");
  context.pakket = PakketInfo{
      .naam = std::string(kProductnaam),
      .versie = *versie,
      .auteurs = "Ovrand",
      .beschrijving = "Torvel voor Mac en Windows: de vlam, het slot en de sync.",
      .korte_naam = "torvel",
  };
  return context;
}

}  // namespace torvel
