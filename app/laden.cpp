#include "app/laden.h"

#include "kern/tekst.h"

namespace torvel {

namespace fs = std::filesystem;

Leesuitkomst lees_opslag(const fs::path& pad, Bescherming& bescherming) {
  Bytes bytes = lees_bytes(pad);
  if (std::holds_alternative<Ontbreekt>(bytes)) return Ontbreekt{};
  if (auto* fout = std::get_if<Leesfout>(&bytes)) return *fout;
  auto bestand = bestand_uit_json(std::get<std::string>(bytes), bescherming);
  if (!bestand) return Leesfout{bestand.fout(), true};
  if (bestand->voorkeuren.slotToken.empty() && !bestand->slotTokenOnbruikbaar) {
    return Leesfout{"er staat geen opslag van Torvel in", true};
  }
  return Gelezen{std::move(*bestand)};
}

namespace {

void zet_opzij_met_log(const fs::path& pad, std::int64_t unix_seconden, std::vector<LogRegel>& regels) {
  auto uitkomst = zet_opzij(pad, unix_seconden);
  if (auto* nieuw = std::get_if<fs::path>(&uitkomst)) {
    regels.push_back({true, tekst("opzij gezet als {}", nieuw->string())});
  } else {
    regels.push_back({true, tekst("opzij zetten mislukt ({}); het bestand blijft staan tot er weer bewaard wordt",
                                  std::get<std::error_code>(uitkomst).message())});
  }
}

// Opening times are kept as stored, whatever their days and minutes. A vault without a valid
// opening time would stay shut for good: its way out falls back to sums.
void neem_bestand(Geladen& uit, Bestand bestand) {
  if (kluis_zonder_tijdvak_terug(bestand.staat.config)) {
    uit.regels.push_back({false, "de kluis heeft geen geldige openingstijd: de uitweg is nu sommen"});
  }
  uit.bestand = std::move(bestand);
}

}  // namespace

Geladen laad_opslag(const fs::path& hoofd, const std::optional<fs::path>& reserve, Bescherming& bescherming,
                    std::int64_t unix_seconden) {
  Geladen uit;
  Leesuitkomst eerste = lees_opslag(hoofd, bescherming);
  if (auto* gelezen = std::get_if<Gelezen>(&eerste)) {
    neem_bestand(uit, std::move(gelezen->bestand));
    uit.bron = Bron::hoofd;
    return uit;
  }
  if (auto* fout = std::get_if<Leesfout>(&eerste)) {
    uit.regels.push_back({true, tekst("opslag onleesbaar: {}", fout->tekst)});
    if (fout->inhoud) {
      zet_opzij_met_log(hoofd, unix_seconden, uit.regels);
    } else {
      uit.hoofdOnaantastbaar = true;
    }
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
