#pragma once

// What the program knows of self-update before any check: the update status shown to the user,
// and the embedded update list with the check addresses derived from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvel {

enum class BijwerkFase : std::uint8_t {
  onbekend = 0,
  zoekt = 1,
  bij = 2,
  beschikbaar = 3,
  ophalen = 4,
  klaar = 5,
  installeren = 6,
};

// The snapshot's text for a phase; "onbekend" for any value outside the enum.
std::string_view fase_tekst(BijwerkFase fase);

struct BijwerkStand {
  std::optional<std::int64_t> gekeken;  // last check that ended with an answer
  std::optional<std::string> versie;    // version found
  std::optional<std::string> nieuw;     // release notes, trimmed; none when empty
  std::optional<std::string> fout;      // last failure sentence shown
  std::optional<std::uint8_t> procent;  // download progress, only while downloading
  BijwerkFase stand = BijwerkFase::onbekend;

  friend bool operator==(const BijwerkStand&, const BijwerkStand&) = default;
};

// The list built into the program: CR LF lines, comments first, then one base address a line.
extern const std::string_view kUpdateLijst;

// Readers of a list text; the no-argument forms read the embedded list (computed once).
std::vector<std::string> update_adressen(std::string_view lijst);
std::string eerste_downloadplek(std::string_view lijst);
const std::vector<std::string>& update_adressen();
bool heeft_updatelijst();
std::string eerste_downloadplek();

}  // namespace torvel
