#include "app/laden.h"

#include <sys/stat.h>

#include "kern/tekst.h"

namespace torvel {

namespace fs = std::filesystem;

Leesuitkomst lees_opslag(const fs::path& pad, Bescherming& bescherming) {
  Bytes bytes = lees_bytes(pad);
  if (std::holds_alternative<Ontbreekt>(bytes)) return Ontbreekt{};
  if (auto* fout = std::get_if<Leesfout>(&bytes)) return *fout;
  auto bestand = bestand_uit_json(std::get<std::string>(bytes), bescherming);
  if (!bestand) return Leesfout{bestand.fout(), true};
  if (bestand->voorkeuren.slotToken.empty() && bestand->ongeopend.slotToken.empty()) {
    return Leesfout{"er staat geen opslag van Torvel in", true};
  }
  return Gelezen{std::move(*bestand)};
}

namespace {

bool zet_opzij_met_log(const fs::path& pad, std::int64_t unix_seconden, std::vector<LogRegel>& regels) {
  auto uitkomst = zet_opzij(pad, unix_seconden);
  if (auto* nieuw = std::get_if<fs::path>(&uitkomst)) {
    regels.push_back({true, tekst("opzij gezet als {}", nieuw->string())});
    return true;
  }
  regels.push_back({true, tekst("opzij zetten mislukt ({}); het bestand blijft staan tot er weer bewaard wordt",
                                std::get<std::error_code>(uitkomst).message())});
  return false;
}

// Opening times are kept as stored, whatever their days and minutes. A vault without a valid
// opening time would stay shut for good: its way out falls back to sums.
void neem_bestand(Geladen& uit, Bestand bestand) {
  if (kluis_zonder_tijdvak_terug(bestand.staat.config)) {
    uit.regels.push_back({false, "de kluis heeft geen geldige openingstijd: de uitweg is nu sommen"});
  }
  if (!bestand.ongeopend.slotToken.empty()) {
    uit.regels.push_back({false, "het slotgeheim is met deze beschermsleutel niet te openen; er komt een nieuw, en "
                                 "het oude blijft bewaard tot het nieuwe beschermd bewaard kan worden"});
  }
  if (bestand.ongeopend.koppeling) {
    uit.regels.push_back({false, "de groepskoppeling is met deze beschermsleutel niet te openen; ze blijft bewaard, "
                                 "maar dit apparaat synchroniseert niet tot de juiste sleutel terug is"});
  }
  uit.bestand = std::move(bestand);
}

}  // namespace

Geladen laad_opslag(const fs::path& hoofd, const std::optional<fs::path>& reserve, Bescherming& bescherming,
                    std::int64_t unix_seconden) {
  Geladen uit;
  struct stat info {};
  uit.reserveNieuwer = reserve && ::lstat(nieuwer_merk(*reserve).c_str(), &info) == 0;
  Leesuitkomst eerste = lees_opslag(hoofd, bescherming);
  if (auto* gelezen = std::get_if<Gelezen>(&eerste)) {
    if (uit.reserveNieuwer) {
      // The last run could not write the main file; its changes are in the reserve copy alone.
      Leesuitkomst tweede = lees_opslag(*reserve, bescherming);
      if (auto* nieuwer = std::get_if<Gelezen>(&tweede)) {
        uit.regels.push_back({false, "de reservekopie heeft nieuwere wijzigingen dan torvel.json en is genomen"});
        neem_bestand(uit, std::move(nieuwer->bestand));
        uit.bron = Bron::reserve;
        return uit;
      }
    }
    neem_bestand(uit, std::move(gelezen->bestand));
    uit.bron = Bron::hoofd;
    return uit;
  }
  if (auto* fout = std::get_if<Leesfout>(&eerste)) {
    uit.regels.push_back({true, tekst("opslag onleesbaar: {}", fout->tekst)});
    // Also a file the system will not let be read (no rights, a folder in its place) can be
    // renamed: it is kept as it is, and the main file is written anew.
    const bool opzij = zet_opzij_met_log(hoofd, unix_seconden, uit.regels);
    // A file that may be fine and cannot be moved is not replaced.
    uit.hoofdOnaantastbaar = !opzij && !fout->inhoud;
  }

  if (reserve) {
    Leesuitkomst tweede = lees_opslag(*reserve, bescherming);
    if (auto* gelezen = std::get_if<Gelezen>(&tweede)) {
      uit.regels.push_back({false, "de opslag is teruggezet uit de reservekopie"});
      neem_bestand(uit, std::move(gelezen->bestand));
      uit.bron = Bron::reserve;
      uit.hersteld = true;
      return uit;
    }
    if (auto* fout = std::get_if<Leesfout>(&tweede)) {
      uit.regels.push_back({true, tekst("ook de reservekopie is onleesbaar ({}); opnieuw begonnen", fout->tekst)});
      if (!fout->inhoud) {
        uit.reserveOnaantastbaar = true;
      } else {
        // The defaults are about to overwrite it, and it may be the last copy there is: keep it
        // for repair by hand.
        zet_opzij_met_log(*reserve, unix_seconden, uit.regels);
      }
    }
  }
  uit.bestand = bestand_standaard();
  uit.bron = Bron::standaard;
  return uit;
}

fs::path hoofdpad(const fs::path& datamap) { return datamap / "torvel.json"; }

std::optional<fs::path> reservepad(const std::optional<fs::path>& logmap) {
  if (!logmap) return std::nullopt;
  return *logmap / "torvel.reserve.json";
}

}  // namespace torvel
