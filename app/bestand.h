#pragma once

// The content of the state file `torvel.json` and its exact text. The writer produces compact
// JSON with every key in a fixed order, so an unchanged state gives the same text and no write.
// The reader is strict: the first broken rule makes the whole file unreadable, with the error and
// its line and column. The two secrets (lock secret, group token) are stored protected.

#include <optional>
#include <string>
#include <string_view>

#include "app/geheim.h"
#include "kern/boek.h"
#include "kern/bureaublad.h"
#include "kern/staat.h"
#include "kern/staat_json.h"
#include "kern/uitkomst.h"

namespace torvel {

// An update being installed.
struct Onderweg {
  std::string versie;
  bool toon = false;  // the main window was visible when the installation began
  friend bool operator==(const Onderweg&, const Onderweg&) = default;
};

// This computer's preferences.
struct Voorkeuren {
  Bereik bereik = Bereik::altijd;
  bool ingewerkt = false;
  std::string apparaatNaam = "Windows-pc";
  bool tijdInMenubalk = true;
  bool zwevendeVlam = false;
  bool meldingen = true;
  bool sneltoets = true;
  std::string slotToken;  // the lock secret, plain in memory; never logged or shown
  std::string versie;     // the version that last ran with this file
  std::optional<Onderweg> onderweg;
  friend bool operator==(const Voorkeuren&, const Voorkeuren&) = default;
};

// Protected secrets that the key of this run could not open (a file from another user or computer,
// or a key file that could not be read), kept as they were stored: another start, with the right
// key, may still open them.
struct Ongeopend {
  // The stored lock secret; empty when it was opened or absent. It counts as present (the file is
  // this program's), and the start-up makes a new secret. The stored text is written back in its
  // place while a new secret cannot be stored.
  std::string slotToken;
  // The group link with its token as stored. This run is in no group through it; it is written
  // back while the device joins no other group.
  std::optional<Koppeling> koppeling;
  friend bool operator==(const Ongeopend&, const Ongeopend&) = default;
};

struct Bestand {
  Staat staat;
  Bureaublad bureaublad;
  Boek boek = nieuw_boek();
  Voorkeuren voorkeuren;
  Ongeopend ongeopend;
  friend bool operator==(const Bestand&, const Bestand&) = default;
};

Voorkeuren voorkeuren_standaard();
Bestand bestand_standaard();

// The file text. Fails only when a secret cannot be protected with a key on disk and no stored
// text of it is kept.
Uitkomst<std::string> bestand_naar_json(const Bestand& bestand, Bescherming& bescherming);

// The texts of the two maps of day figures (the own and the group's) that the last file text was
// written with, kept for the next one.
struct BestandDagen {
  DagenTekst<nlohmann::ordered_json> stats;
  DagenTekst<nlohmann::ordered_json> server;
};

// The same text from the parts of the state as they are, without a copy of them; the day figures
// are taken from `dagen` where they did not change.
Uitkomst<std::string> bestand_naar_json(const Staat& staat, const Bureaublad& bureaublad, const Boek& boek,
                                        const Voorkeuren& voorkeuren, const Ongeopend& ongeopend,
                                        Bescherming& bescherming, BestandDagen& dagen);

// Reads a file text; protected secrets are opened with `bescherming`. One that cannot be opened goes
// to `ongeopend`: a group token that cannot be opened leaves the book without a coupling.
Uitkomst<Bestand> bestand_uit_json(std::string_view tekst, Bescherming& bescherming);

}  // namespace torvel
