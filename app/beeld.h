#pragma once

// The view snapshot: everything the windows show, built from the state at one application time.
// Both callers (the publish step and the command `beeld`) hold the state lock while they build
// and serialise it: the record refers to texts and lists of the state. Building never fails and
// never changes the state. The JSON document keeps the members of every object in byte order, so
// the same state at the same time always gives the same text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/beeldmerk.h"
#include "app/gedeeld.h"
#include "kern/json.h"
#include "kern/kalender.h"
#include "kern/slot.h"
#include "kern/tegoed.h"

namespace torvel {

struct BesteDag {
  std::string dag;
  std::int64_t rondes = 0;
  std::int64_t focusMinuten = 0;
};

struct SyncBeeld {
  bool gekoppeld = false;
  std::string status;  // "uit", "bezig", "live", "bij" or "offline"
  const std::vector<Apparaat>* apparaten = nullptr;
  OptTijd laatsteSync;
  std::int64_t wachtend = 0;
  const CodeAntwoord* verzoek = nullptr;  // code and expiry only are shown
  // Changed sections the group would not keep, which stay on this computer while the rest syncs.
  const std::vector<std::string_view>* blijftHier = nullptr;
};

// What every window shows while saving fails, from the snapshot it gets on connecting and from
// the warning sent when the failures begin.
inline constexpr std::string_view kNietBewaard =
    "Je wijzigingen worden nu niet bewaard: Torvel kan zijn gegevensbestand niet schrijven. Torvel blijft het "
    "proberen.";

struct Beeld {
  const Staat* staat = nullptr;
  std::string statusRegel;
  double vlamSchaal = 0.7;
  DagStats vandaag;
  std::string dagSleutel;
  std::int64_t dagReeks = 0;
  std::int64_t langsteDagReeks = 0;
  std::optional<BesteDag> besteDag;
  std::int64_t totaalFocusMinuten = 0;
  bool scrollActief = false;
  bool pauzeActief = false;
  std::int64_t tegoedMinuten = 0;
  bool verdientTegoed = false;
  bool haardBekend = false;
  bool chipsInGebruik = false;
  bool handmatig = true;
  SlotBeeld slot;
  std::vector<DagRij> week;
  const Bureaublad* bureaublad = nullptr;
  std::string sitesVersie;  // sites_versie of the list shown
  std::int64_t sitesAantal = 0;
  std::vector<std::string> toestemmingNodig;
  const Voorkeuren* voorkeuren = nullptr;
  SyncBeeld sync;
  std::int64_t klokVerschil = 0;
  std::optional<std::string> meestartenVast;
  const BijwerkStand* bijwerken = nullptr;
  std::optional<std::string> bijwerkenVast;
  bool nietBewaard = false;  // saving fails (bewarenMislukt of the state)
};

// The values of the snapshot that depend on the time, at `nu`; cheap, so a publish can compare
// them on every beat.
BeeldTijd beeld_tijd(const Toestand& toestand, Tijd nu);
// The snapshot of the state with its time-derived values; reads no time of its own.
// `blijftHier`: the sync sections that stay on this computer (SectieKeuring), none when null.
Beeld maak_beeld(const Toestand& toestand, const BeeldTijd& tijd, std::int64_t klok_verschil,
                 const std::vector<std::string_view>* blijftHier = nullptr);
Beeld maak_beeld(const Toestand& toestand, Tijd nu, std::int64_t klok_verschil,
                 const std::vector<std::string_view>* blijftHier = nullptr);
Uitkomst<Json> beeld_naar_json(const Beeld& beeld);

// What the snapshot of `toestand` at `nu` is built from. Whether saving fails is no part of it: the
// publish step, the only one that changes that, forgets the mark of its last snapshot when it does.
BeeldMerk beeld_merk(const Toestand& toestand, Tijd nu, std::int64_t klok_verschil);
// The snapshot's JSON text as built from `merk`, afresh.
Uitkomst<std::string> bouw_beeld_tekst(const Toestand& toestand, const BeeldMerk& merk,
                                       const std::vector<std::string_view>* blijftHier = nullptr);
// The same text, with the day figures taken from `dagen` where they did not change since it wrote
// them last (the publish step keeps it).
Uitkomst<std::string> bouw_beeld_tekst(const Toestand& toestand, const BeeldMerk& merk, DagenTekst<Json>& dagen,
                                       const std::vector<std::string_view>* blijftHier = nullptr);
// The snapshot's JSON text at `nu`. The text the last publish sent when it was built from the same
// mark, so nothing it shows changed since; otherwise built afresh. The same text either way.
Uitkomst<std::string> beeld_tekst(const Toestand& toestand, Tijd nu, std::int64_t klok_verschil,
                                  const std::vector<std::string_view>* blijftHier = nullptr);

// The text that names the site list's version `versie` of this run: a random id of the run and
// the register's version, so a page that outlives a restart never takes an old list for the
// current one.
std::string sites_versie(std::uint64_t versie);
// The version `tekst` names when it is one of this run's; none for any other text.
std::optional<std::uint64_t> lees_sites_versie(std::string_view tekst);

// The day streaks over the stats: the current run (today or ending yesterday) and the longest.
// How large the flame is drawn for a streak: 0.7 at 0 or less, 1.33 from 7 on.
double vlam_schaal(std::int64_t streak);

std::int64_t dag_reeks(const std::map<std::string, DagStats>& stats, const Datum& vandaag);
std::int64_t langste_dag_reeks(const std::map<std::string, DagStats>& stats);

}  // namespace torvel
