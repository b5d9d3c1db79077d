#include "app/verdeling.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/bijwerken.h"
#include "app/blokkade/opdrachten_schild.h"
#include "app/blokkade/opdrachten_toestemming.h"
#include "app/logboek.h"
#include "app/opdrachten_beeld.h"
#include "app/opdrachten_config.h"
#include "app/opdrachten_lijsten.h"
#include "app/opdrachten_meestarten.h"
#include "app/opdrachten_ronde.h"
#include "app/opdrachten_schil.h"
#include "app/opdrachten_tegoed.h"
#include "app/opdrachten_vangnet.h"
#include "app/opdrachten_voorkeur.h"
#include "app/opdrachten_windows.h"
#include "app/sync/opdrachten_vuur.h"
#include "kern/tekst.h"
#include "kern/uittreksel.h"

namespace torvel {
namespace {

// A command that does its work at once, as a task: on the blocking pool, so that a state file
// written by its publish step never holds up a runtime thread.
template <auto F>
schil::Taak<std::invoke_result_t<decltype(F), const Oproep&>> synchroon(Oproep oproep) {
  const auto app = oproep.app;
  auto werk = [oproep = std::move(oproep)] { return F(oproep); };  // named: see taak.h
  co_return co_await app->taken().blokkerend(std::move(werk));
}

// A command that takes no lock (the logger's aside) and waits for nothing, run right on its task:
// it needs no thread of the blocking pool, so commands queued there on the state lock never hold
// it up.
template <Antwoord (*F)(const Oproep&)>
schil::Taak<Antwoord> direct(Oproep oproep) {
  co_return F(oproep);
}

// A command that sets what the user chose, run in the order the calls came in: the page does not
// wait for one reply before it sends the next change (a stepper clicked quickly), and commands on
// threads of their own could take the state lock in any order, so that an older setting would
// replace a newer one. These run one after another on the blocking pool, each right on its task.
struct NaElkaar {
  OpdrachtTaak taak;
};

template <Antwoord (*F)(const Oproep&)>
constexpr NaElkaar na_elkaar{direct<F>};

// The update commands take their arguments as a parsed object; they read none.
template <schil::Taak<Uitkomst<Json>> (*F)(std::shared_ptr<schil::App>, Json)>
schil::Taak<Antwoord> bijwerk_opdracht(Oproep oproep) {
  auto uitkomst = co_await F(oproep.app, Json::object());
  if (!uitkomst) co_return Fout{uitkomst.fout()};
  co_return AntwoordJson(std::move(*uitkomst));
}

// A command whose reply is JSON text already (JsonTekst).
using TekstTaak = schil::Taak<TekstAntwoord> (*)(Oproep);

// Whether a command changes what the state file keeps. Such a command starts only while this
// program holds its data folder, and its ok stands only when the last save found the folder held:
// so no command, also one that changes the state other than through verander_bewaard, answers ok
// for a change that was not saved. A row changes the state unless it says otherwise; one says so
// only when it changes nothing the file keeps, or only through verander_bewaard and answers that
// refusal itself (keur_code admits another device at the service, schild_actie also closes the
// shield).
enum class Soort : std::uint8_t { bewaart, bewaartNiets };

struct Opdracht {
  std::string_view naam;
  std::variant<OpdrachtTaak, TekstTaak, NaElkaar> taak;
  Soort soort = Soort::bewaart;
};

constexpr Soort kBewaartNiets = Soort::bewaartNiets;

// Every command the pages may call, by its exact name.
constexpr Opdracht kOpdrachten[] = {
    {"start_ronde", na_elkaar<opdrachten::start_ronde>},
    {"doof", na_elkaar<opdrachten::doof>},
    {"haal_binnen", na_elkaar<opdrachten::haal_binnen>},
    {"leg_terug", na_elkaar<opdrachten::leg_terug>},
    {"sla_pauze_over", na_elkaar<opdrachten::sla_pauze_over>},
    {"start_scroll", na_elkaar<opdrachten::start_scroll>},
    {"stop_scroll", na_elkaar<opdrachten::stop_scroll>},
    {"start_sleutel", na_elkaar<opdrachten::start_sleutel>},
    {"vangnet_aan", na_elkaar<opdrachten::vangnet_aan>},
    {"vangnet_uit_aanvragen", na_elkaar<opdrachten::vangnet_uit_aanvragen>},
    {"vangnet_uit_annuleren", na_elkaar<opdrachten::vangnet_uit_annuleren>},
    {"schone_lei", na_elkaar<opdrachten::schone_lei>},
    {"beeld", TekstTaak{synchroon<opdrachten::beeld>}, kBewaartNiets},
    {"log_regel", direct<opdrachten::log_regel>, kBewaartNiets},
    {"proef", direct<opdrachten::proef>, kBewaartNiets},
    {"wijzig_config", na_elkaar<opdrachten::wijzig_config>},
    {"app_weg", na_elkaar<opdrachten::app_weg>},
    {"app_erbij", na_elkaar<opdrachten::app_erbij>},
    {"sites_weg", na_elkaar<opdrachten::sites_weg>},
    {"sites_erbij", na_elkaar<opdrachten::sites_erbij>},
    {"site_catalogus", direct<opdrachten::site_catalogus>, kBewaartNiets},
    {"sites_lijst", TekstTaak{synchroon<opdrachten::sites_lijst>}, kBewaartNiets},
    {"zet_bereik", na_elkaar<opdrachten::zet_bereik>},
    {"zet_voorkeur", na_elkaar<opdrachten::zet_voorkeur>},
    {"zoek_bijwerking", bijwerk_opdracht<zoek_bijwerking>, kBewaartNiets},
    {"werk_bij", bijwerk_opdracht<werk_bij>, kBewaartNiets},
    {"browsers", opdrachten::browsers, kBewaartNiets},
    {"toestemming", direct<opdrachten::toestemming>, kBewaartNiets},
    {"apps_lijst", opdrachten::apps_lijst, kBewaartNiets},
    {"app_icoon", opdrachten::app_icoon, kBewaartNiets},
    {"zet_autostart", na_elkaar<opdrachten::zet_autostart>, kBewaartNiets},
    {"autostart_staat", synchroon<opdrachten::autostart_staat>, kBewaartNiets},
    {"venster", synchroon<opdrachten::venster>, kBewaartNiets},
    {"stop_app", synchroon<opdrachten::stop_app>, kBewaartNiets},
    // The shield and the browser permissions.
    {"schild_stand", synchroon<opdrachten::schild_stand>, kBewaartNiets},
    {"schild_actie", synchroon<opdrachten::schild_actie>, kBewaartNiets},
    {"toon_schild_voorbeeld", synchroon<opdrachten::toon_schild_voorbeeld>, kBewaartNiets},
    {"vraag_toestemming", opdrachten::vraag_toestemming, kBewaartNiets},
    {"open_toestemmingen", synchroon<opdrachten::open_toestemmingen>, kBewaartNiets},
    // The device group.
    {"sync_nu", synchroon<opdrachten::sync_nu>, kBewaartNiets},
    {"maak_vuur", opdrachten::maak_vuur},
    {"vraag_code", opdrachten::vraag_code},
    {"annuleer_code", synchroon<opdrachten::annuleer_code>, kBewaartNiets},
    {"bekijk_code", opdrachten::bekijk_code, kBewaartNiets},
    {"keur_code", opdrachten::keur_code, kBewaartNiets},
    {"hernoem_apparaat", opdrachten::hernoem_apparaat},
    {"verwijder_apparaat", opdrachten::verwijder_apparaat, kBewaartNiets},
    {"verlaat_vuur", opdrachten::verlaat_vuur},
    {"wis_vuur", opdrachten::wis_vuur},
};

std::string als_tekst(const AntwoordJson& waarde) { return json_tekst(waarde); }
std::string als_tekst(JsonTekst& waarde) { return std::move(waarde.tekst); }

// Whether the last save found the data folder held. Asked outside the state lock, after the
// command let go of it.
bool bewaard_gebleven(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  return !gedeeld || !gedeeld->map_niet_vast();
}

template <typename T>
schil::Taak<void> beantwoord(schil::Taak<T> (*taak)(Oproep), Oproep oproep, Antwoorder antwoord, Soort soort) {
  const std::string naam = oproep.naam;
  const auto app = oproep.app;
  const bool bewaart = soort == Soort::bewaart;
  std::optional<T> uitkomst;
  try {
    if (bewaart && !houdt_map(*app)) {
      uitkomst.emplace(Fout{std::string(kMapNietVast)});
    } else {
      uitkomst.emplace(co_await taak(std::move(oproep)));
      if (bewaart && *uitkomst && !bewaard_gebleven(*app)) uitkomst.emplace(Fout{std::string(kMapNietVast)});
    }
  } catch (const std::exception& e) {
    log_fout(kDoelOpdrachten, "opdracht {} mislukt: {}", naam, Extern{e.what()});
  } catch (...) {
    log_fout(kDoelOpdrachten, "opdracht {} mislukt", naam);
  }
  if (!uitkomst) uitkomst.emplace(Fout{std::string(kOnverwacht)});
  try {
    if (*uitkomst) {
      antwoord(true, als_tekst(**uitkomst));
    } else {
      antwoord(false, uitkomst->fout());
    }
  } catch (const std::exception& e) {
    log_fout(kDoelOpdrachten, "antwoord op {} niet verstuurd: {}", naam, Extern{e.what()});
  } catch (...) {
    log_fout(kDoelOpdrachten, "antwoord op {} niet verstuurd", naam);
  }
}

// A NaElkaar row is enqueued here, on the thread that hands over the calls in the order they
// came: that is the order in which such commands run.
template <typename T>
void start(schil::Taak<T> (*taak)(Oproep), Oproep oproep, Antwoorder antwoord, Soort soort, bool na_elkaar = false) {
  const auto app = oproep.app;
  std::string naam = oproep.naam;
  auto werk = beantwoord(taak, std::move(oproep), std::move(antwoord), soort);
  if (na_elkaar) {
    app->taken().na_elkaar(std::move(naam), std::move(werk));
  } else {
    app->taken().start(std::move(naam), std::move(werk));
  }
}

void start(NaElkaar rij, Oproep oproep, Antwoorder antwoord, Soort soort) {
  start(rij.taak, std::move(oproep), std::move(antwoord), soort, true);
}

}  // namespace

void start_opdracht(OpdrachtTaak taak, Oproep oproep, Antwoorder antwoord) {
  start(taak, std::move(oproep), std::move(antwoord), Soort::bewaart);
}

bool verdeel_opdracht(const std::shared_ptr<schil::App>& app, std::string naam, std::string argumenten_json,
                      Antwoorder antwoord) {
  for (const Opdracht& opdracht : kOpdrachten) {
    if (opdracht.naam != naam) continue;
    Oproep oproep{app, std::move(naam), std::move(argumenten_json)};
    if (auto afwijzing = argumenten_afwijzing(oproep)) {
      antwoord(false, std::move(afwijzing->tekst));
      return true;
    }
    std::visit([&](auto taak) { start(taak, std::move(oproep), std::move(antwoord), opdracht.soort); }, opdracht.taak);
    return true;
  }
  return false;
}

bool bewaart_niets(std::string_view naam) {
  return std::ranges::any_of(kOpdrachten, [naam](const Opdracht& o) { return o.naam == naam && o.soort == kBewaartNiets; });
}

std::string opdracht_onbekend(std::string_view naam) { return tekst("Command {} not found", uittreksel(naam)); }

}  // namespace torvel
