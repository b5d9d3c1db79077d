// libFuzzer target for what this program reads from the sync service's answers. The first byte
// picks the answer and the local state it meets; the rest is the answer's body as it arrives.
// - The sync answer goes the way of one sync pass: parsed, checked for use, read strictly, the
//   clock offset measured, merged into a local state that waits in a group (with or without a
//   burning round and a changed setting), and the time step run. The merged state must survive
//   the state file (written and read back the same), the time step run twice at one moment
//   must change nothing, and the next request built from it must be one the service takes. The strict reader must read the body as it came and as it was parsed
//   and written again to the same answer.
// - The small answers of the group commands (a new coupling, a pairing code, a device) and the
//   messages of the live connection go through their readers.
// Built and run by fuzz/draai.sh, under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/bestand.h"
#include "app/klok.h"
#include "app/sync/antwoord.h"
#include "dienst/dienst.h"
#include "fuzz/bescherming.h"
#include "fuzz/fuzzhulp.h"
#include "kern/registerstand.h"
#include "kern/ronde.h"
#include "kern/samenvoegen.h"
#include "kern/syncverzoek.h"

using namespace torvel;
using fuzz::eis;

namespace {

// The service the next request goes to, with one group whose token the request carries. New for
// every input, so that one input always meets the same service.
struct Groep {
  dienst::Dienst dienst{dienst::maak_geheugen_opslag()};
  std::string token;
  Groep() {
    const auto a = dienst.behandel({"/v1/vuur", std::nullopt, R"({"naam":"a","platform":"windows"})", "", 0});
    token = Json::parse(a.lichaam).at("token").get<std::string>();
  }
};

// A device in a group, its state shaped by the bits of `keuze`.
Bestand lokale_staat(std::uint8_t keuze) {
  Bestand b;
  b.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
  b.boek.koppeling = Koppeling{"vuur", "apparaat", "token"};
  b.boek.versie = keuze & 0x40 ? 7 : 0;
  b.boek.tijdperk = keuze & 0x40 ? 1 : 0;
  b.boek.eersteSyncGedaan = (keuze & 0x40) != 0;
  Kern kern;
  kern.zone = fuzz::vaste_zone();
  kern.gekoppeld = true;
  kern.toeval = fuzz::vast_toeval();
  if (keuze & 0x10) (void)ontsteek(kern, fuzz::kNu - 10 * 60'000);
  if (keuze & 0x20) {
    kern.staat.config.focusMinutes = 50;
    b.bureaublad.sites.push_back("youtube.com");
  }
  if (keuze & 0x80) tel_ronde(kern, fuzz::kNu - 60'000);
  b.staat = kern.staat;
  b.boek.wachtrij = kern.nieuweFeiten;
  return b;
}

void sync_antwoord(std::uint8_t keuze, std::string_view lichaam) {
  // post_json: a 2xx body that is no JSON is no answer.
  const Json antwoord = Json::parse(lichaam, nullptr, false);
  if (antwoord.is_discarded() || !is_leesbaar_antwoord(antwoord)) return;
  const auto stand = registerstand_uit_json(json_tekst(antwoord));
  // Read as it came, the body gives the same answer (or breaks a rule the parser lets pass: a
  // member given twice, a nesting too deep).
  if (const auto rechtstreeks = registerstand_uit_json(lichaam)) eis(stand.gelukt() && *rechtstreeks == *stand);
  if (!stand) return;

  Bestand b = lokale_staat(keuze);
  if (const auto verschil = nieuw_klokverschil(fuzz::kNu - 150, fuzz::kNu, stand->nu, b.boek.klok)) {
    b.boek.klok = *verschil;
  }
  const SyncVerzoek verzoek = bouw_syncverzoek(b.boek, b.staat, b.bureaublad, fuzz::kNu - 150, "1.0.0");
  Kern kern;
  kern.staat = b.staat;
  kern.zone = fuzz::vaste_zone();
  kern.gekoppeld = true;
  kern.toeval = fuzz::vast_toeval();
  Staat kopie = kern.staat;
  (void)voeg_antwoord_samen(b.boek, verzoek.pakket, *stand, kopie, b.bureaublad, kern.zone, fuzz::kNu, kern.toeval);
  kern.staat = std::move(kopie);
  tik(kern, fuzz::kNu);
  const Staat na_eerste = kern.staat;
  tik(kern, fuzz::kNu);
  eis(kern.staat == na_eerste);

  // What the merge took in, the state file keeps.
  b.staat = kern.staat;
  Bescherming& bescherming = fuzz::run_bescherming();
  const auto tekst = bestand_naar_json(b, bescherming);
  eis(tekst.gelukt());
  const auto terug = bestand_uit_json(*tekst, bescherming);
  eis(terug.gelukt() && *terug == b);
  // And the next request, built from it, is one the service takes.
  const SyncVerzoek volgende = bouw_syncverzoek(b.boek, b.staat, b.bureaublad, fuzz::kNu, "1.0.0");
  Groep d;
  eis(d.dienst.behandel({"/v1/sync", d.token, json_tekst(volgende.lichaam), "", fuzz::kNu}).status == 200);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)fuzz::run_bescherming();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t grootte) {
  if (grootte == 0) return 0;
  const std::uint8_t keuze = data[0];
  const std::string_view lichaam = fuzz::als_tekst(data + 1, grootte - 1);
  if ((keuze & 0x0f) < 8) {
    sync_antwoord(keuze, lichaam);
    return 0;
  }
  const Json antwoord = Json::parse(lichaam, nullptr, false);
  if (antwoord.is_discarded()) return 0;
  switch (keuze & 0x0f) {
    case 8:  // a new group, or an approved join
      if (const auto k = lees_nieuwe_koppeling(antwoord)) eis(antwoord.at("token") == k->token);
      break;
    case 9:  // a pairing code granted
      if (const auto c = lees_code_antwoord(antwoord)) eis(antwoord.at("verloopt") == c->verloopt);
      break;
    case 10:  // who asks to join
      (void)lees_aanvrager(antwoord);
      break;
    case 11:  // who was admitted
      if (antwoord.is_object() && antwoord.contains("apparaat")) (void)lees_aanvrager(antwoord.at("apparaat"));
      break;
    default: {  // a message on the live connection
      const bool wekt = wekt_sync(antwoord, 3);
      eis(!wekt || is_nieuw(antwoord.at("t")));
      break;
    }
  }
  return 0;
}
