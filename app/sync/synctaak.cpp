/*
 * One sync pass reads the shared state to build a request, sends it to /v1/sync, and, if the
 * answer is readable, first applies the service's time to the clock and then merges the answer on
 * the blocking pool. The state lock is not held while the request runs. For that reason the clock
 * step and the merge step each check that the coupling still carries the token the request was
 * sent with, and do nothing otherwise. A failed pass goes through mislukt; a 401 or 410 drops the
 * coupling instead. sync_taak repeats passes, woken by the sync-now signal or a timer, and backs
 * off after failures.
 */
#include "app/sync/synctaak.h"

#include <algorithm>
#include <stdexcept>

#include "app/klok.h"
#include "app/logboek.h"
#include "app/opstarten.h"
#include "app/publiceer.h"
#include "app/sectiekeuring.h"
#include "kern/kalender.h"
#include "kern/registerstand.h"
#include "kern/sectie.h"
#include "kern/syncverzoek.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr std::string_view kSynctaakDoel = "torvel_lib::syncnet";
constexpr std::string_view kOntkoppeld = "Dit apparaat hoort niet meer bij je vuur. Je voortgang hier blijft staan.";

std::int64_t wandklok_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The coupling is copied along with the request, so the token stays fixed for the whole pass even
// if the state changes meanwhile.
struct Verzending {
  Koppeling koppeling;
  SyncVerzoek verzoek;
};

struct Samengevoegd {
  // This default is also the outcome when the merge finds the coupling changed, so the loop runs
  // another pass at once.
  SyncAfloop afloop = SyncAfloop::meer;
  std::optional<RondeBericht> bericht;
  bool meldingen = false;
};

// The name of a device of the group as the book lists it, taken unchanged even when empty.
std::string apparaat_naam(const Boek& boek, const std::string& id) {
  for (const Apparaat& a : boek.apparaten) {
    if (a.id == id) return a.naam;
  }
  // Shown when the id is not in the book's device list.
  return "een ander apparaat";
}

// The failure step: the status shows the failed pass. Publishing may write the state file, so it
// runs on the blocking pool.
schil::Taak<SyncAfloop> mislukt(schil::App& app, std::shared_ptr<Gedeeld> gedeeld) {
  auto werk = [gedeeld] { gedeeld->schrijf([](Toestand& t, Tijd) { t.syncUitkomst = SyncUitkomst::mislukt; }); };
  co_await app.taken().blokkerend(std::move(werk));
  co_return SyncAfloop::mislukt;
}

// A section left out of the request because the group would not keep it stays on this device: the
// user hears which list once, and the rest syncs as ever.
void meld_voorbij_grens(schil::App& app, Net& net, const std::vector<std::string_view>& voorbij) {
  std::uint32_t nu = 0;
  for (std::size_t i = 0; i < kSecties.size(); ++i) {
    // One bit per index of kSecties, so this works for at most 32 sections.
    if (std::find(voorbij.begin(), voorbij.end(), kSecties[i]) != voorbij.end()) nu |= 1u << i;
  }
  // Only bits that were clear after the previous pass are announced. Example: previous mask 0b01
  // and current 0b11 give 0b11 & ~0b01 = 0b10, so only section 1 is shown. When a section fits
  // again its bit clears, so a later overflow is told again.
  const std::uint32_t nieuw = nu & ~net.voorbijGemeld.exchange(nu);
  for (std::size_t i = 0; i < kSecties.size(); ++i) {
    if (nieuw & (1u << i)) toon_bericht(app, lijst_te_groot_tekst(kSecties[i]), Stijl::waarschuwing);
  }
}

}  // namespace

std::optional<RondeBericht> ronde_bericht(const Staat& voor, const Staat& na, std::string_view apparaat, Tijd nu,
                                          const Zone& zone) {
  // Lighting is checked first. A round counts as brought in only if today's round count rose:
  // burning to atHearth with rounds going from 1 to 2 gives "binnengehaald", while 1 to 1 gives
  // "gedoofd".
  if (na.phase == Fase::burning && voor.phase != Fase::burning) {
    return RondeBericht{tekst("De vlam brandt. Ontstoken op {}.", apparaat), Stijl::succes, true};
  }
  if (na.phase != Fase::atHearth) return std::nullopt;
  const bool meer_rondes = dag_stats(na.stats, nu, zone).rounds > dag_stats(voor.stats, nu, zone).rounds;
  if ((voor.phase == Fase::burning || voor.phase == Fase::awaitingHearth) && meer_rondes) {
    return RondeBericht{tekst("Ronde binnengehaald op {}.", apparaat), Stijl::succes, false};
  }
  if (voor.phase == Fase::burning) return RondeBericht{tekst("De vlam is gedoofd op {}.", apparaat), Stijl::info, false};
  return std::nullopt;
}

schil::Taak<SyncAfloop> sync_ronde(std::shared_ptr<schil::App> app, std::shared_ptr<Net> net) {
  const auto gedeeld = app->zoek<Gedeeld>();
  if (!gedeeld) co_return SyncAfloop::ongekoppeld;
  const std::string versie(lopende_versie());
  const auto secties = app->zoek<SectieKeuring>();
  // Runs under the read lock and yields nothing when the device is in no group.
  auto bouw = [&versie, &secties](const Toestand& t, Tijd nu0) -> std::optional<Verzending> {
    if (!t.boek.koppeling) return std::nullopt;
    // What the publish step found past the group's bounds on this very state is not measured again.
    const bool actueel = secties && secties->bij == t.wijzigingen;
    return Verzending{*t.boek.koppeling, bouw_syncverzoek(t.boek, t.kern.staat, t.bureaublad, nu0, versie,
                                                          actueel ? secties->blijftHier
                                                                  : std::vector<std::string_view>{})};
  };
  std::optional<Verzending> verzending = gedeeld->lees(bouw);
  if (!verzending) co_return SyncAfloop::ongekoppeld;
  // The warning is given before sending, so it is shown even if this request fails.
  meld_voorbij_grens(*app, *net, verzending->verzoek.voorbijGrens);
  const std::string token = verzending->koppeling.token;

  // t0 and t1 bracket the round trip in wall-clock milliseconds, for nieuw_klokverschil.
  const std::int64_t t0 = wandklok_ms();
  NetAntwoord antwoord = co_await net_verzoek(app, net, "/v1/sync", verzending->verzoek.lichaam, token);
  const std::int64_t t1 = wandklok_ms();

  if (!antwoord) {
    const NetFout fout = antwoord.fout();
    if (fout.soort == NetFout::Soort::status && (fout.status == 401 || fout.status == 410)) {
      // Runs on the blocking pool and is given the token the request carried.
      auto ontkoppel = [app, token] { ontkoppel_als_zelfde_vuur(app, token, kOntkoppeld); };
      co_await app->taken().blokkerend(std::move(ontkoppel));
      co_return SyncAfloop::ontkoppeld;
    }
    if (fout.soort == NetFout::Soort::status) {
      log_fout(kSynctaakDoel, "de server weigert de sync (fout {})", fout.status);
      // A warning appears only when the status differs from the last one stored. 429 is neither
      // shown nor stored, so 400, 429, 400 shows the second 400 no more. Connection failures leave
      // laatsteFout untouched and stay quiet.
      if (fout.status != 429 && net->laatsteFout.exchange(fout.status) != fout.status) {
        toon_bericht(*app,
                     tekst("Bijwerken met je andere apparaten lukt niet (fout {}). Kijk of er een nieuwe versie "
                           "van Torvel is.",
                           fout.status),
                     Stijl::waarschuwing);
      }
    }
    co_return co_await mislukt(*app, gedeeld);
  }
  if (!is_leesbaar_antwoord(*antwoord)) co_return co_await mislukt(*app, gedeeld);
  auto stand = registerstand_uit_json(json_tekst(*antwoord));
  if (!stand) co_return co_await mislukt(*app, gedeeld);
  // Reset only after a usable answer, so the same refusal seen later is shown again.
  net->laatsteFout.store(0);

  // The clock step.
  gedeeld->zet_stil([&](Toestand& t) {
    if (!t.boek.koppeling || t.boek.koppeling->token != token) return;
    // When no new offset comes back, the book and the clock keep their previous offset.
    if (const auto verschil = nieuw_klokverschil(t0, t1, stand->nu, t.boek.klok)) {
      t.boek.klok = *verschil;
      gedeeld->klok().zet_verschil(*verschil);
    }
  });

  // The merge step, on the blocking pool (publishing may write the state file). The job owns what
  // it reads: a task that is cancelled meanwhile does not take it along.
  auto schrijf = [gedeeld, token, pakket = std::move(verzending->verzoek.pakket), stand = std::move(*stand)] {
    auto voeg_samen = [&](Toestand& t, Tijd nu1) {
      Samengevoegd uit;
      if (!t.boek.koppeling || t.boek.koppeling->token != token) return uit;
      const Staat voor = t.kern.staat;
      // The merge works on a copy while voor keeps the old state, because ronde_bericht compares
      // the two.
      Staat kopie = t.kern.staat;
      const Samenvoeging s =
          voeg_antwoord_samen(t.boek, pakket, stand, kopie, t.bureaublad, t.kern.zone, nu1, t.kern.toeval);
      t.syncUitkomst = SyncUitkomst::gelukt;
      t.kern.staat = std::move(kopie);
      t.kern.gewijzigd = true;
      const std::string& ik = t.boek.koppeling->apparaat;
      for (const auto& [naam, door] : s.wijzigingen) {
        // Only the first session change made by another device produces a message; this device's
        // own changes bring none.
        if (naam != "sessie" || door == ik) continue;
        uit.bericht = ronde_bericht(voor, t.kern.staat, apparaat_naam(t.boek, door), nu1, t.kern.zone);
        break;
      }
      if (s.kluisTerugVan) {
        log_waarschuwing(kSynctaakDoel,
                         "de kluis van {} heeft geen openingstijd die dit apparaat kan lezen: hier is de uitweg "
                         "sommen, voor de groep blijft het de kluis",
                         Extern{apparaat_naam(t.boek, *s.kluisTerugVan)});
      }
      uit.meldingen = t.voorkeuren.meldingen;
      uit.afloop = s.meer ? SyncAfloop::meer : SyncAfloop::gedaan;
      return uit;
    };
    return gedeeld->schrijf(voeg_samen);
  };
  const Samengevoegd uit = co_await app->taken().blokkerend(std::move(schrijf));
  if (uit.bericht) {
    toon_bericht(*app, uit.bericht->tekst, uit.bericht->stijl);
    // A notification goes out only when the message asks for one (a lit flame) and the user's
    // preference allows it.
    if (uit.bericht->melding && uit.meldingen) {
      toon_melding(*app, "De vlam brandt 🔥",
                   tekst("{} Je afleiding staat op slot tot de ronde klaar is.", uit.bericht->tekst));
    }
  }
  co_return uit.afloop;
}

schil::Taak<void> sync_taak(std::shared_ptr<schil::App> app, SyncTijden tijden) {
  const auto net = app->zoek<Net>();
  const auto gedeeld = app->zoek<Gedeeld>();
  if (!net || !gedeeld) throw std::logic_error("de sync start zonder client of gedeelde staat");
  std::uint32_t fouten = 0;
  std::uint32_t vervolgrondes = 0;
  auto is_live = [](const Toestand& t, Tijd) { return t.liveVerbonden; };
  for (;;) {
    // After failures, the wait comes from wacht_terug with the number of consecutive failures.
    if (fouten > 0) {
      co_await schil::slaap(wacht_terug(fouten));
    } else {
      const auto wacht = gedeeld->lees(is_live) ? tijden.live : tijden.zonderLive;
      auto signaal = net->syncNu.wacht();
      auto timer = schil::slaap(wacht);
      const auto winnaar = co_await schil::wedren(std::move(signaal), std::move(timer));
      // When the signal wins, a further pause of nalooptijd comes before the pass.
      if (winnaar.index() == 0) co_await schil::slaap(tijden.nalooptijd);
    }
    const SyncAfloop afloop = co_await sync_ronde(app, net);
    switch (afloop) {
      case SyncAfloop::gedaan:
      case SyncAfloop::ongekoppeld:
      case SyncAfloop::ontkoppeld:
        fouten = 0;
        vervolgrondes = 0;
        break;
      case SyncAfloop::meer:
        fouten = 0;
        // Up to five follow-up passes run back to back: meld makes the next race end at once.
        // After that the loop rests for rustNaVervolg. Example: 1,200 queued facts go as meer,
        // meer, gedaan, which is within the limit.
        if (vervolgrondes < 5) {
          ++vervolgrondes;
          net->syncNu.meld();
        } else {
          co_await schil::slaap(tijden.rustNaVervolg);
          vervolgrondes = 0;
        }
        break;
      case SyncAfloop::mislukt:
        // Every other outcome resets this count, so the backoff starts over after any pass that
        // did not fail.
        ++fouten;
        break;
    }
  }
}

}  // namespace torvel
