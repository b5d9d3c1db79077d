#include "app/sync/koppeling.h"

#include "app/opstarten.h"
#include "kern/feit.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

// Gives the creation permit back however the holder ends (a reply, a failure, a cancellation).
struct Vergunning {
  schil::Melder& melder;
  ~Vergunning() { melder.meld(); }
};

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

void pas_koppeling_toe(schil::App& app, NieuweKoppeling koppeling, std::optional<bool> meenemen) {
  const auto gedeeld = app.zoek<Gedeeld>();
  if (!gedeeld) return;
  gedeeld->schrijf([&](Toestand& t, Tijd) { koppel_in(t, std::move(koppeling), meenemen); });
  meld_koppeling(app);
}

schil::Taak<std::optional<std::string>> zorg_voor_vuur(std::shared_ptr<schil::App> app) {
  if (kopie_koppeling(*app)) co_return std::nullopt;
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
  auto toepassen = [app, k = std::move(*koppeling)]() mutable { pas_koppeling_toe(*app, std::move(k), true); };
  co_await app->taken().blokkerend(std::move(toepassen));
  co_return std::nullopt;
}

}  // namespace torvel
