/*
 * Carries out the user's group commands: creating or joining a group, approving another device's
 * code, renaming, removing devices, leaving and wiping. Each command reads the coupling or shared
 * state first, sends one request to the service through net_verzoek, and turns a failure into the
 * Dutch sentence from fout_tekst. Writes to the shared state and to saved data run on the blocking
 * pool, never inside a request. After leaving or wiping, reset_na resets the local state only
 * while the coupling still carries the token the request was made with, then announces the change.
 */
#include "app/sync/opdrachten_vuur.h"

#include "app/publiceer.h"
#include "app/sync/aansluiten.h"
#include "app/sync/koppeling.h"
#include "app/sync/net.h"
#include "kern/slot.h"
#include "kern/tekst.h"

namespace torvel::opdrachten {
namespace {

constexpr std::string_view kAlInVuur = "Deze computer zit al in een vuur.";
constexpr std::string_view kKluisDichtAansluiten =
    "De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.";
constexpr std::string_view kGeenVuur = "Er is geen vuur om bij aan te sluiten.";
constexpr std::string_view kGeefNaam = "Geef je computer een naam.";
constexpr std::string_view kAlWeg = "Dat apparaat zit al niet meer in je vuur.";

// Every service failure reaches the user as the sentence fout_tekst gives for it.
Antwoord weiger(const NetFout& fout) { return Fout{fout_tekst(fout)}; }

// The local reset after leaving or wiping, for the coupling the request was made with only: null,
// or kMapNietVast when it could not be kept here.
schil::Taak<Antwoord> reset_na(std::shared_ptr<schil::App> app, std::string token) {
  auto reset = [app, token = std::move(token)]() -> Antwoord {
    const auto gedeeld = app->zoek<Gedeeld>();
    if (!gedeeld) return Fout{std::string(kOnverwacht)};
    bool gereset = false;
    // gereset is set inside the write so that meld_koppeling can run after the lock is released.
    const auto bewaard = verander_bewaard(*app, *gedeeld, [&](Toestand& t, Tijd) { gereset = reset_in(t, token); });
    // Announced even when saving failed, since the state in memory was already reset; the saving
    // failure is still returned below.
    if (gereset) meld_koppeling(*app);
    if (!bewaard) return Fout{bewaard.fout()};
    return antwoord_null();
  };
  co_return co_await app->taken().blokkerend(std::move(reset));
}

}  // namespace

Antwoord sync_nu(const Oproep& oproep) {
  wek_sync(*oproep.app);
  return antwoord_null();
}

schil::Taak<Antwoord> maak_vuur(Oproep oproep) {
  if (auto fout = co_await zorg_voor_vuur(oproep.app)) co_return Fout{std::move(*fout)};
  co_return antwoord_null();
}

schil::Taak<Antwoord> vraag_code(Oproep oproep) {
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) co_return Fout{std::string(kOnverwacht)};
  auto toets = [](const Toestand& t, Tijd nu) -> std::optional<std::string_view> {
    if (t.boek.koppeling) return kAlInVuur;
    if (kluis_dicht(t.kern.staat, nu, t.kern.zone)) return kKluisDichtAansluiten;
    return std::nullopt;
  };
  // Refused before anything is sent: a computer already in a group, or a closed vault, never asks
  // for a code.
  if (const auto weigering = gedeeld->lees(toets)) co_return Fout{std::string(*weigering)};
  const auto net = oproep.app->zoek<Net>();
  if (!net) co_return weiger(NetFout::verbinding());
  nlohmann::ordered_json lichaam = apparaat_lichaam(*oproep.app);
  // The code on screen so far is given up: its code and secret show the service which request is
  // this computer's own, so that it withdraws that one and no other.
  if (const auto vorige = gedeeld->lees([](const Toestand& t, Tijd) { return t.lopendVerzoek; })) {
    lichaam["vorige"] = {{"code", vorige->code}, {"geheim", vorige->geheim}};
  }
  const NetAntwoord a = co_await net_verzoek(oproep.app, net, "/v1/verzoek", std::move(lichaam), std::nullopt);
  if (!a) co_return weiger(a.fout());
  auto verzoek = lees_code_antwoord(*a);
  // A 2xx reply that is not a valid code answer counts as no usable answer.
  if (!verzoek) co_return weiger(NetFout::verbinding());
  // fetch_add returns the old value, so the poller gets the number this request raised the counter
  // to; annuleer_code and any later vraag_code raise it further.
  const std::uint64_t generatie = net->verzoekGeneratie.fetch_add(1) + 1;
  auto bewaar = [gedeeld, v = *verzoek] { gedeeld->schrijf([&](Toestand& t, Tijd) { t.lopendVerzoek = v; }); };
  // The pending request is stored before the poller starts, so the poller never runs for a request
  // missing from the state.
  co_await oproep.app->taken().blokkerend(std::move(bewaar));
  oproep.app->taken().start("haal_taak", haal_taak(oproep.app, std::move(*verzoek), generatie));
  co_return antwoord_null();
}

Antwoord annuleer_code(const Oproep& oproep) {
  // The counter is raised before the pending request is taken out of the state, whether there is
  // one or not.
  if (const auto net = oproep.app->zoek<Net>()) net->verzoekGeneratie.fetch_add(1);
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) return Fout{std::string(kOnverwacht)};
  const auto weg = gedeeld->schrijf([](Toestand& t, Tijd) { return std::exchange(t.lopendVerzoek, std::nullopt); });
  // The withdrawal is sent by a separate task, so the command returns without waiting for the
  // service.
  if (weg) oproep.app->taken().start("annuleer_taak", annuleer_taak(oproep.app, weg->code, weg->geheim));
  return antwoord_null();
}

schil::Taak<Antwoord> bekijk_code(Oproep oproep) {
  const auto code = lees_argument<std::string>(oproep, "code");
  if (!code) co_return Fout{code.fout()};
  nlohmann::ordered_json lichaam = {{"code", normaliseer_code(*code)}};
  const NetAntwoord a = co_await net_verzoek(oproep.app, "/v1/verzoek/bekijk", std::move(lichaam), std::nullopt);
  if (!a) co_return weiger(a.fout());
  const auto wie = lees_aanvrager(*a);
  // A 2xx reply without a usable requester counts as no usable answer.
  if (!wie) co_return weiger(NetFout::verbinding());
  co_return AntwoordJson{{"naam", wie->naam}, {"platform", wie->platform}};
}

schil::Taak<Antwoord> keur_code(Oproep oproep) {
  const auto code = lees_argument<std::string>(oproep, "code");
  if (!code) co_return Fout{code.fout()};
  // zorg_voor_vuur runs before the coupling is read, and any error it gives is returned as is.
  if (auto fout = co_await zorg_voor_vuur(oproep.app)) co_return Fout{std::move(*fout)};
  const auto koppeling = kopie_koppeling(*oproep.app);
  if (!koppeling) co_return Fout{std::string(kGeenVuur)};
  nlohmann::ordered_json lichaam = {{"code", normaliseer_code(*code)}};
  const NetAntwoord a = co_await net_verzoek(oproep.app, "/v1/verzoek/keur", std::move(lichaam), koppeling->token);
  if (!a) co_return weiger(a.fout());
  // The reply must be an object with an "apparaat" field holding a readable device; anything else
  // counts as no connection.
  const auto apparaat = a->is_object() && a->contains("apparaat") ? lees_aanvrager(a->at("apparaat")) : std::nullopt;
  if (!apparaat) co_return weiger(NetFout::verbinding());
  wek_sync(*oproep.app);
  co_return AntwoordJson(apparaat->naam);
}

schil::Taak<Antwoord> hernoem_apparaat(Oproep oproep) {
  const auto invoer = lees_argument<std::string>(oproep, "naam");
  if (!invoer) co_return Fout{invoer.fout()};
  // Trimmed, then cut to 40 by kort_af; a name of only white space ends up empty and is refused
  // below.
  const std::string naam(kort_af(trim(*invoer), 40));
  if (naam.empty()) co_return Fout{std::string(kGeefNaam)};
  const auto gedeeld = gedeeld_van(oproep);
  if (!gedeeld) co_return Fout{std::string(kOnverwacht)};
  // Kept here first: the service hears only of a name this computer keeps.
  auto bewaar = [app = oproep.app, gedeeld, naam] {
    return verander_bewaard(*app, *gedeeld, [&](Toestand& t, Tijd) { t.voorkeuren.apparaatNaam = naam; });
  };
  // If saving fails the service is never told; if the service then fails, the name stays saved
  // here and the error is still shown.
  if (const auto bewaard = co_await oproep.app->taken().blokkerend(std::move(bewaar)); !bewaard) {
    co_return Fout{bewaard.fout()};
  }
  const auto koppeling = kopie_koppeling(*oproep.app);
  // Without a group the local save is the whole command.
  if (!koppeling) co_return antwoord_null();
  nlohmann::ordered_json lichaam = {{"naam", naam}};
  const NetAntwoord a = co_await net_verzoek(oproep.app, "/v1/apparaat/naam", std::move(lichaam), koppeling->token);
  if (!a) co_return weiger(a.fout());
  wek_sync(*oproep.app);
  co_return antwoord_null();
}

schil::Taak<Antwoord> verwijder_apparaat(Oproep oproep) {
  const auto apparaat = lees_argument<std::string>(oproep, "apparaat");
  if (!apparaat) co_return Fout{apparaat.fout()};
  const auto koppeling = kopie_koppeling(*oproep.app);
  if (!koppeling) co_return antwoord_null();
  nlohmann::ordered_json lichaam = {{"apparaat", *apparaat}};
  const NetAntwoord a = co_await net_verzoek(oproep.app, "/v1/apparaat/weg", std::move(lichaam), koppeling->token);
  // The service knows no such device in this group: it was removed already, by another device
  // or by itself. What the user asked for holds; the reply says so, and the list catches up.
  const bool alWeg = !a && a.fout() == NetFout::met_status(404);
  // A 404 is taken as success; every other failure is shown to the user.
  if (!a && !alWeg) co_return weiger(a.fout());
  wek_sync(*oproep.app);
  if (alWeg) co_return AntwoordJson(std::string(kAlWeg));
  co_return antwoord_null();
}

schil::Taak<Antwoord> verlaat_vuur(Oproep oproep) {
  const auto koppeling = kopie_koppeling(*oproep.app);
  if (!koppeling) co_return antwoord_null();
  nlohmann::ordered_json lichaam = {{"apparaat", koppeling->apparaat}};
  // The service's answer is not looked at: this computer leaves locally whether or not the service
  // could be reached.
  co_await net_verzoek(oproep.app, "/v1/apparaat/weg", std::move(lichaam), koppeling->token);
  co_return co_await reset_na(oproep.app, koppeling->token);
}

schil::Taak<Antwoord> wis_vuur(Oproep oproep) {
  const auto koppeling = kopie_koppeling(*oproep.app);
  if (!koppeling) co_return antwoord_null();
  nlohmann::ordered_json leeg = nlohmann::ordered_json::object();
  const NetAntwoord a = co_await net_verzoek(oproep.app, "/v1/vuur/wis", std::move(leeg), koppeling->token);
  // Unlike leaving, wiping resets locally only after the service has confirmed it.
  if (!a) co_return weiger(a.fout());
  co_return co_await reset_na(oproep.app, koppeling->token);
}

}  // namespace torvel::opdrachten
