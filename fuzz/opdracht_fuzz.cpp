// libFuzzer target for the readers that turn a command's JSON arguments, as the page sends them,
// into typed arguments: the first byte picks one of the commands of config/opdrachten.json, the
// rest is its argument text. Each command's arguments are read here as the command reads them
// (the same keys, types and readers, in the same order, and the pure checks it makes before it
// touches the state), without running the command itself.
//
// Checks: a reader either gives a value or the framework's rejection naming the key and the
// command; an argument text that is no JSON is never taken; a value taken is the value that
// nlohmann's own parser finds under that key; a configuration taken, written and read again is
// the same configuration.
// Built and run by fuzz/draai.sh, under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/opdracht.h"
#include "fuzz/fuzzhulp.h"
#include "kern/bureaublad.h"
#include "kern/instellingen.h"
#include "kern/staat_json.h"
#include "kern/tekst.h"
#include "platform/windows/paden.h"

namespace {

using namespace torvel;
using fuzz::eis;

// The argument text as nlohmann reads it, for comparison.
Json als_waarde(const Oproep& oproep) {
  return Json::parse(oproep.argumenten.empty() ? std::string("{}") : oproep.argumenten, nullptr, false);
}

// Reads `sleutel` as a T the way the commands do, and holds the result against the parser's.
template <typename T>
Uitkomst<T> lees(const Oproep& oproep, std::string_view sleutel) {
  Uitkomst<T> uit = lees_argument<T>(oproep, sleutel);
  const Json los = als_waarde(oproep);
  if (!uit) {
    eis(uit.fout().starts_with(tekst("invalid args `{}` for command `{}`: ", sleutel, oproep.naam)));
    return uit;
  }
  eis(!los.is_discarded() && los.is_object());
  const auto it = los.find(std::string(sleutel));
  eis(it != los.end());
  if constexpr (std::is_same_v<T, Json>) {
    eis(*it == *uit);
  } else {
    eis(it->get<T>() == *uit);
  }
  return uit;
}

void geen(const Oproep&) {}

// The version the page holds, when it names one: absent and null alike are none.
void sites_lijst(const Oproep& o) {
  const auto sinds = lees_optioneel_argument<std::string>(o, "sinds");
  if (!sinds) {
    eis(sinds.fout().starts_with(tekst("invalid args `sinds` for command `{}`: ", o.naam)));
    return;
  }
  if (!*sinds) return;
  const Json los = als_waarde(o);
  eis(!los.is_discarded() && los.is_object());
  const auto it = los.find("sinds");
  eis(it != los.end() && it->is_string() && it->get<std::string>() == **sinds);
}

void tekst_arg(const Oproep& o, std::string_view sleutel) { (void)lees<std::string>(o, sleutel); }

void wijzig_config(const Oproep& o) {
  const auto waarde = lees<Json>(o, "config");
  if (!waarde) return;
  const auto config = lees_config_waarde(*waarde);
  if (!config) {
    const Fout afwijzing = argument_afwijzing(o, "config", config.fout());
    eis(!afwijzing.tekst.empty());
    return;
  }
  const auto terug = lees_config_waarde(config_json<Json>(*config));
  eis(terug.gelukt() && *terug == *config);
}

void zet_bereik(const Oproep& o) {
  const auto waarde = lees<Json>(o, "bereik");
  if (!waarde) return;
  const auto bereik = lees_json_waarde<Bereik>(*waarde, std::cref(bereik_vorm()));
  if (bereik) eis(*waarde == Json(bereik_tekst(*bereik)) || waarde->is_object());
}

void zet_voorkeur(const Oproep& o) {
  if (!lees<std::string>(o, "naam")) return;
  (void)lees<bool>(o, "waarde");
}

void sites_erbij(const Oproep& o) {
  const auto invoer = lees<std::vector<std::string>>(o, "invoer");
  if (!invoer) return;
  for (const std::string& regel : normaliseer_sites(*invoer)) eis(!regel.empty() && is_geldig_utf8(regel));
}

void app_erbij(const Oproep& o) {
  if (!lees<std::string>(o, "id")) return;
  (void)lees<std::string>(o, "naam");
}

void app_icoon(const Oproep& o) {
  if (const auto pad = lees<std::string>(o, "pad")) (void)windows::is_lokaal_pad(*pad);
}

using Lezer = std::function<void(const Oproep&)>;
auto met(std::string_view sleutel) {
  return [sleutel](const Oproep& o) { tekst_arg(o, sleutel); };
}

// Every command with the reading of its arguments; a command that takes none reads nothing.
const std::vector<std::pair<std::string_view, Lezer>>& opdrachten() {
  static const std::vector<std::pair<std::string_view, Lezer>> lijst = {
      {"beeld", geen},
      {"start_ronde", geen},
      {"doof", geen},
      {"haal_binnen", geen},
      {"leg_terug", geen},
      {"sla_pauze_over", geen},
      {"start_scroll", [](const Oproep& o) { (void)lees<std::int64_t>(o, "minuten"); }},
      {"stop_scroll", geen},
      {"start_sleutel", geen},
      {"wijzig_config", wijzig_config},
      {"vangnet_aan", geen},
      {"vangnet_uit_aanvragen", geen},
      {"vangnet_uit_annuleren", geen},
      {"schone_lei", geen},
      {"zet_bereik", zet_bereik},
      {"zet_voorkeur", zet_voorkeur},
      {"autostart_staat", geen},
      {"zet_autostart", [](const Oproep& o) { (void)lees<bool>(o, "aan"); }},
      {"site_catalogus", geen},
      {"sites_lijst", sites_lijst},
      {"sites_erbij", sites_erbij},
      {"sites_weg", [](const Oproep& o) { (void)lees<std::vector<std::string>>(o, "sites"); }},
      {"app_erbij", app_erbij},
      {"app_weg", met("id")},
      {"apps_lijst", geen},
      {"app_icoon", app_icoon},
      {"browsers", geen},
      {"toestemming", met("id")},
      {"log_regel", met("regel")},
      {"proef", met("actie")},
      {"schild_stand", geen},
      {"schild_actie", met("actie")},
      {"toon_schild_voorbeeld", geen},
      {"vraag_toestemming", met("id")},
      {"open_toestemmingen", met("id")},
      {"maak_vuur", geen},
      {"vraag_code", geen},
      {"annuleer_code", geen},
      {"bekijk_code", met("code")},
      {"keur_code", met("code")},
      {"hernoem_apparaat", met("naam")},
      {"verwijder_apparaat", met("apparaat")},
      {"verlaat_vuur", geen},
      {"wis_vuur", geen},
      {"sync_nu", geen},
      {"venster", met("actie")},
      {"zoek_bijwerking", geen},
      {"werk_bij", geen},
      {"stop_app", geen},
  };
  return lijst;
}

}  // namespace

// The table must name exactly the commands of the list the pages are built against.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::ifstream bestand(TORVEL_OPDRACHTENLIJST);
  const Json lijst = Json::parse(std::string(std::istreambuf_iterator<char>(bestand), {}), nullptr, false);
  eis(lijst.is_array());
  std::set<std::string> namen;
  for (const Json& naam : lijst) namen.insert(naam.get<std::string>());
  std::set<std::string> hier;
  for (const auto& [naam, lezer] : opdrachten()) hier.emplace(naam);
  eis(namen == hier);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t grootte) {
  if (grootte == 0) return 0;
  const auto& [naam, lezer] = opdrachten()[data[0] % opdrachten().size()];
  const Oproep oproep{nullptr, std::string(naam), std::string(fuzz::als_tekst(data + 1, grootte - 1))};
  lezer(oproep);
  return 0;
}
