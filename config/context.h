#pragma once

// The application context: everything about the program that is settled when it is built. It is
// made once, by `maak_context` at the normal start, before the shell exists; the shell keeps it
// for the rest of the run. The helper roles never build it.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "config/pictogram.h"
#include "kern/versie.h"

namespace torvel {

struct Configuratie {
  std::string productnaam;
  std::string versie;
  std::string identificatie;
  // Per plugin name its settings; only the updater has any.
  nlohmann::ordered_json plugins;
};

struct PakketInfo {
  std::string naam;
  Versie versie;
  std::string auteurs;
  std::string beschrijving;
  std::string korte_naam;
};

struct Context {
  Configuratie configuratie;
  PakketInfo pakket;
  // Absent when the icon resource could not be read; the program runs on without it.
  std::optional<Afbeelding> vensterpictogram;
};

// The updater's public key: the standard Base64 text of a minisign public-key file (comment line
// and key line), set at build time.
std::string_view bijwerk_sleutel();

// The updater's settings: {pubkey, requireSignedVersion, windows: {installMode}}, in that order.
nlohmann::ordered_json bijwerk_instellingen();

// Builds the context. Reads nothing but the program's constants and the icon source. A constant
// that does not parse is a fault of the build: it throws, which the caller treats as fatal.
Context maak_context(PictogramBron& pictogram);

}  // namespace torvel
