#pragma once

// The persisted round state and the user's configuration: plain values with ordinary copies.
// Times are signed 64-bit milliseconds since the Unix epoch; counts and minutes are i64.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvel {

using Tijd = std::int64_t;
using OptTijd = std::optional<Tijd>;

// Where the flame is.
enum class Fase : std::uint8_t { atHearth = 0, carried = 1, burning = 2, awaitingHearth = 3 };

enum class SlotModus : std::uint8_t { verdienen = 0, schema = 1 };

// The way out of the lock in lock mode schema.
enum class Uitweg : std::uint8_t { sommen = 0, streng = 1, kluis = 2 };

// This computer's lock scope.
enum class Bereik : std::uint8_t { altijd = 0, ronde = 1 };

enum class Stijl : std::uint8_t { info = 0, succes = 1, waarschuwing = 2 };

// One weekly opening time. Days: 1 is Sunday ... 7 is Saturday. Minutes after local midnight; an
// end at or before the start runs past midnight. The core does not check the minute range.
struct Tijdvak {
  std::string id;
  std::set<std::uint8_t> dagen;
  std::int64_t startMinuut = 0;
  std::int64_t eindMinuut = 0;

  friend bool operator==(const Tijdvak&, const Tijdvak&) = default;
};

// Minutes from start to end: the difference when positive, else the difference plus a day. Not
// checked: minutes outside 0..1439 give lengths outside 1..1440 (even negative ones).
std::int64_t tijdvak_lengte(const Tijdvak& t);

// Whether its start and its end both lie within a day (minute 0 to 1439), as the settings screen
// makes them. Minutes from a file or another device can be anything; one outside the day would
// put each occurrence on another day than the one it is looked for on (only today's and
// yesterday's are), so it would never open and a vault would stay shut for good.
bool tijdvak_binnen_dag(const Tijdvak& t);

// At least one day from Sunday (1) to Saturday (7), both minutes within the day
// (tijdvak_binnen_dag), end different from start and at least 15 minutes long. An invalid opening
// time stays stored and is ignored by every rule.
bool tijdvak_geldig(const Tijdvak& t);

struct Config {
  std::int64_t focusMinutes = 25;
  std::int64_t shortBreakMinutes = 5;
  std::int64_t longBreakMinutes = 15;
  std::int64_t earnMinutes = 10;
  std::int64_t dailyGoal = 4;
  bool strictChips = false;
  SlotModus slotModus = SlotModus::verdienen;
  std::vector<Tijdvak> tijdvakken;
  Uitweg uitweg = Uitweg::sommen;
  std::int64_t sleutelMinuten = 5;
  bool vangnet = false;

  friend bool operator==(const Config&, const Config&) = default;
};

// Clamps the minute counts and the daily goal, and falls back from the vault to sums when no
// opening time is valid. Leaves lock mode, opening times, chips and safety net alone.
void normaliseer_config(Config& c);

// The vault needs a valid opening time: without one the way out falls back to sums, as in
// normaliseer_config. Whether it fell back; everything else stays as it is.
bool kluis_zonder_tijdvak_terug(Config& c);

// The minute counts and the daily goal within the bounds that normaliseer_config keeps. The state
// file is read without normalising, so every rule that computes with these settings reads them
// through here: a hand-edited file can then neither overflow a time nor earn a year of credit.
std::int64_t focus_minuten(const Config& c);        // 1..240
std::int64_t korte_pauze_minuten(const Config& c);  // 1..120
std::int64_t lange_pauze_minuten(const Config& c);  // 1..240
std::int64_t verdien_minuten(const Config& c);      // 1..120
std::int64_t dagdoel(const Config& c);              // 1..24
std::int64_t sleutel_minuten(const Config& c);      // 1..120

// One local day's figures.
struct DagStats {
  std::int64_t rounds = 0;
  std::int64_t aborted = 0;
  std::int64_t focusMinutes = 0;
  std::int64_t earnedMinutes = 0;
  std::int64_t spentMinutes = 0;
  std::int64_t sleutels = 0;

  bool is_leeg() const { return *this == DagStats{}; }
  friend bool operator==(const DagStats&, const DagStats&) = default;
};

struct Staat {
  Fase phase = Fase::atHearth;
  OptTijd pauseEndsAt;
  OptTijd roundStartedAt;
  OptTijd roundEndsAt;
  OptTijd scrollStartedAt;
  OptTijd scrollEndsAt;  // present means an unlock exists
  std::int64_t streak = 0;
  std::int64_t tegoedSeconds = 0;
  std::int64_t totalRounds = 0;
  std::map<std::string, DagStats> stats;  // by day key "%Y-%m-%d"
  std::set<std::string> knownRoles;
  Config config;
  std::optional<std::string> lastGoalCelebrationDay;
  OptTijd volgendeSleutelVanaf;
  OptTijd vangnetUitVanaf;
  OptTijd laatsteRondeStart;
  std::vector<Tijd> rondesGezien;   // sorted, no duplicates, at most 8
  std::vector<Tijd> sessiesGezien;  // same rules

  friend bool operator==(const Staat&, const Staat&) = default;
};

}  // namespace torvel
