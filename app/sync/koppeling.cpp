#include "app/sync/koppeling.h"

#include "app/opdracht.h"
#include "app/opstarten.h"
#include "app/logboek.h"
#include "kern/feit.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

// Gives the creation permit back however the holder ends (a reply, a failure, a cancellation).
struct Vergunning {
  schil::Melder& melder;
  ~Vergunning() { melder.meld(); }
};

// Wipes the group of `token` at the service; a failure is only logged.
schil::Taak<void> wis_op_dienst(std::shared_ptr<schil::App> app, std::string token) {
  const NetAntwoord a = co_await net_verzoek(app, "/v1/vuur/wis", nlohmann::ordered_json::object(), std::move(token));
  if (!a) log_waarschuwing("torvel_lib::syncnet", "een vuur dat hier niet bewaard kon worden, bleef bij de dienst staan");
}

}  // namespace

std::string normaliseer_code(std::string_view invoer) {
  std::string uit;
  for (const char c : invoer) {
    if (is_ascii_cijfer(c)) uit.push_back(c);
    if (is_ascii_letter(c)) uit.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return uit;
}

std::string apparaat_naam(schil::App& app) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return {};
  return gedeeld->lees([](const Toestand& t, Tijd) { return t.voorkeuren.apparaatNaam; });
}

nlohmann::ordered_json apparaat_lichaam(schil::App& app) {
  return {{"naam", apparaat_naam(app)}, {"platform", "windows"}, {"appVersie", std::string(lopende_versie())}};
}

void koppel_in(Toestand& t, NieuweKoppeling k, std::optional<bool> meenemen) {
  const bool inheems = t.boek.inheems;
  const bool meer = meenemen.value_or(inheems);
  t.boek = nieuw_boek();
  t.boek.inheems = inheems;
  if (meer) {
    const Staat& s = t.kern.staat;
    if (s.tegoedSeconds != 0 || s.totalRounds != 0) {
      t.boek.wachtrij.push_back(Feit{.k = feit_id_bagage(k.apparaat), .tg = s.tegoedSeconds, .tt = s.totalRounds});
    }
    for (const auto& [dag, d] : s.stats) {  // a std::map: ascending day keys
      if (d.is_leeg()) continue;
      t.boek.wachtrij.push_back(Feit{.k = feit_id_bagage_dag(k.apparaat, dag),
                                     .dag = dag,
                                     .r = d.rounds,
                                     .a = d.aborted,
                                     .f = d.focusMinutes,
                                     .e = d.earnedMinutes,
                                     .s = d.spentMinutes,
                                     .sl = d.sleutels});
    }
    t.boek.eersteSyncGedaan = true;
  }
  t.boek.koppeling = Koppeling{std::move(k.vuur), std::move(k.apparaat), std::move(k.token)};
  t.lopendVerzoek.reset();
  t.syncUitkomst = SyncUitkomst::geen;
  t.liveVerbonden = false;
}

std::optional<std::string> pas_koppeling_toe(schil::App& app, NieuweKoppeling koppeling, std::optional<bool> meenemen) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return std::string(kOnverwacht);
  bool gekoppeld = false;
  const auto bewaard = verander_bewaard(app, *gedeeld, [&](Toestand& t, Tijd) {
    koppel_in(t, std::move(koppeling), meenemen);
    gekoppeld = true;
  });
  // Made but not saved (the folder went meanwhile), the coupling holds here as the state does.
  if (gekoppeld) meld_koppeling(app);
  if (!bewaard) return bewaard.fout();
  return std::nullopt;
}

schil::Taak<std::optional<std::string>> zorg_voor_vuur(std::shared_ptr<schil::App> app) {
  if (kopie_koppeling(*app)) co_return std::nullopt;
  // Not even asked of the service while the change could not be kept here.
  if (!houdt_map(*app)) co_return std::string(kMapNietVast);
  const auto net = app->zoek<Net>();
  if (!net) co_return fout_tekst(NetFout::verbinding());
  co_await net->vuurMaken.wacht();
  const Vergunning vergunning{net->vuurMaken};
  // A creation that held the permit before this one may have coupled the device meanwhile.
  if (kopie_koppeling(*app)) co_return std::nullopt;
  const NetAntwoord antwoord = co_await net_verzoek(app, net, "/v1/vuur", apparaat_lichaam(*app), std::nullopt);
  if (!antwoord) co_return fout_tekst(antwoord.fout());
  auto koppeling = lees_nieuwe_koppeling(*antwoord);
  if (!koppeling) co_return fout_tekst(NetFout::verbinding());
  const std::string token = koppeling->token;
  auto toepassen = [app, k = std::move(*koppeling)]() mutable { return pas_koppeling_toe(*app, std::move(k), true); };
  auto geweigerd = co_await app->taken().blokkerend(std::move(toepassen));
  // A group this device could not join here is of use to no one: it is wiped, so that the service
  // keeps no group without devices. One that was joined in memory stays.
  if (geweigerd && !kopie_koppeling(*app)) co_await wis_op_dienst(app, token);
  co_return geweigerd;
}

}  // namespace torvel
