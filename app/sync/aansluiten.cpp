/*
 * Polls the service for the approval of a pending join request. It applies the approval to the
 * state under the lock only while its generation is current and the vault is open; otherwise it
 * steps the just-received device back out of the group. State changes run as blocking jobs through
 * taken().blokkerend, and each outcome ends in a message to the user.
 */
#include "app/sync/aansluiten.h"

#include "app/logboek.h"
#include "app/opdracht.h"
#include "app/publiceer.h"
#include "kern/slot.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr std::string_view kAansluitenDoel = "torvel_lib::syncnet";

// gekoppeld and kluisDicht are kept; nietBewaard is coupled in memory only (the folder went while
// it was made), nietGemaakt not at all (the folder was not held).
enum class Goedkeuring : std::uint8_t { ingetrokken, kluisDicht, gekoppeld, nietBewaard, nietGemaakt };

// Renders a network failure for the log as Verbinding, or as Status with the HTTP status, e.g.
// Status(500).
std::string debugvorm(const NetFout& fout) {
  if (fout.soort == NetFout::Soort::verbinding) return "Verbinding";
  return tekst("Status({})", fout.status);
}

// The request leaves the state when it is still this one; whether it did. Nothing the state file
// keeps changes.
bool vergeet_verzoek(Gedeeld& gedeeld, const std::string& code) {
  return gedeeld.schrijf([&](Toestand& t, Tijd) {
    // Comparing the code keeps an old poller from clearing a newer request that was started after
    // its own.
    if (!t.lopendVerzoek || t.lopendVerzoek->code != code) return false;
    t.lopendVerzoek.reset();
    return true;
  });
}

}  // namespace

std::string welkom_tekst(std::string_view door) {
  const std::string_view naam = trim(door);
  // Blank or whitespace-only names fall back to the plain welcome: "  " gives kAangesloten.
  if (naam.empty()) return std::string(kAangesloten);
  return tekst("Aangesloten bij {}. Je vlam brandt nu op al je apparaten.", naam);
}

schil::Taak<void> haal_taak(std::shared_ptr<schil::App> app, CodeAntwoord verzoek, std::uint64_t generatie) {
  const auto net = app->zoek<Net>();
  const auto gedeeld = app->zoek<Gedeeld>();
  if (!net || !gedeeld) co_return;
  const nlohmann::ordered_json lichaam = {{"code", verzoek.code}, {"geheim", verzoek.geheim}};
  for (;;) {
    co_await schil::slaap(net->haalInterval);
    // Checked after each sleep, so a cancel or a new request stops this poller at its next wake-up
    // without another network call.
    if (net->verzoekGeneratie.load() != generatie) co_return;
    const Tijd nu = gedeeld->lees([](const Toestand&, Tijd t) { return t; });
    // Past the expiry no request is sent; the made-up 404 takes the same path as the service not
    // knowing the code.
    NetAntwoord antwoord = NetFout::met_status(404);
    if (nu <= verzoek.verloopt) antwoord = co_await net_verzoek(app, net, "/v1/verzoek/haal", lichaam, std::nullopt);
    if (!antwoord) {
      // Any other failure, a lost connection or another status, is tried again after the next
      // interval.
      if (antwoord.fout() != NetFout::met_status(404)) continue;
      // Expired or unknown to the service: the user is told only when it was still this one.
      auto vergeet = [app, gedeeld, code = verzoek.code] {
        if (vergeet_verzoek(*gedeeld, code)) toon_bericht(*app, kCodeVerlopen, Stijl::info);
      };
      co_await app->taken().blokkerend(std::move(vergeet));
      co_return;
    }
    const auto status = antwoord->find("status");
    // Anything but an object with status "klaar", or one without a full coupling, counts as not
    // yet approved and is polled again.
    if (!antwoord->is_object() || status == antwoord->end() || *status != "klaar") continue;
    auto koppeling = lees_nieuwe_koppeling(*antwoord);
    if (!koppeling) continue;

    // Approved. A cancel or a new request while the poll was under way retires this approval.
    if (net->verzoekGeneratie.load() != generatie) {
      co_await stap_uit(app, std::move(*koppeling));
      co_return;
    }
    const std::string welkom = welkom_tekst(koppeling->door);
    auto pas_toe = [app, net, gedeeld, generatie, code = verzoek.code, k = *koppeling] {
      bool gekoppeld = false;
      const auto uit = verander_bewaard(*app, *gedeeld, [&](Toestand& t, Tijd tijd) {
        // Checked again inside the lock, so a cancel that landed while the poll or the queueing
        // ran is not overridden.
        if (net->verzoekGeneratie.load() != generatie) return Goedkeuring::ingetrokken;
        if (kluis_dicht(t.kern.staat, tijd, t.kern.zone)) {
          t.lopendVerzoek.reset();
          return Goedkeuring::kluisDicht;
        }
        koppel_in(t, k, std::nullopt);
        gekoppeld = true;
        return Goedkeuring::gekoppeld;
      });
      // When verander_bewaard could not keep the change, gekoppeld tells a coupling made in memory
      // only (nietBewaard) from one never made (nietGemaakt).
      if (uit) return *uit;
      if (gekoppeld) return Goedkeuring::nietBewaard;
      // With no coupling made, the request is dropped here too, so the state no longer shows it as
      // pending.
      vergeet_verzoek(*gedeeld, code);
      return Goedkeuring::nietGemaakt;
    };
    const Goedkeuring uit = co_await app->taken().blokkerend(std::move(pas_toe));
    switch (uit) {
      case Goedkeuring::gekoppeld:
        meld_koppeling(*app);
        toon_bericht(*app, welkom, Stijl::succes);
        break;
      case Goedkeuring::kluisDicht:
        // A coupling this device will not use is handed back to the service, so the device does
        // not stay a member of the group.
        co_await stap_uit(app, std::move(*koppeling));
        toon_bericht(*app, kKluisIntussenDicht, Stijl::waarschuwing);
        break;
      case Goedkeuring::ingetrokken:
        co_await stap_uit(app, std::move(*koppeling));
        break;
      case Goedkeuring::nietBewaard:
        meld_koppeling(*app);
        toon_bericht(*app, kMapNietVast, Stijl::waarschuwing);
        break;
      case Goedkeuring::nietGemaakt:
        co_await stap_uit(app, std::move(*koppeling));
        toon_bericht(*app, kMapNietVast, Stijl::waarschuwing);
        break;
    }
    co_return;
  }
}

schil::Taak<void> annuleer_taak(std::shared_ptr<schil::App> app, std::string code, std::string geheim) {
  nlohmann::ordered_json lichaam = {{"code", std::move(code)}, {"geheim", std::move(geheim)}};
  co_await net_verzoek(app, "/v1/verzoek/annuleer", std::move(lichaam), std::nullopt);
}

schil::Taak<void> stap_uit(std::shared_ptr<schil::App> app, NieuweKoppeling koppeling) {
  nlohmann::ordered_json lichaam = {{"apparaat", koppeling.apparaat}};
  const NetAntwoord a = co_await net_verzoek(app, "/v1/apparaat/weg", std::move(lichaam), std::move(koppeling.token));
  if (!a) log_waarschuwing(kAansluitenDoel, "uitstappen na een ingetrokken koppeling lukte niet: {}", debugvorm(a.fout()));
}

}  // namespace torvel
