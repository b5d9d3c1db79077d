/*
 * Implements the Windows commands. Each search goes through zoek_traag, which fetches the managed
 * windows::Systeem, runs the search on the slow-read pool and turns a missing system or a thrown
 * error into an empty answer. The browser command then asks the blocking pool to drop the
 * lower-cased ids of browsers with given permission from the shared set of unreadable browsers,
 * and only after that builds its JSON. The icon command keeps its answers in an IcoonCache, which
 * is registered with the app on first use, and stores only answers not marked voorlopig.
 */
#include "app/opdrachten_windows.h"

#include "app/blokkade/opdrachten_toestemming.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "app/logboek.h"
#include "kern/unicode.h"
#include "platform/schil/log.h"
#include "platform/windows/icoon.h"
#include "platform/windows/paden.h"

namespace torvel::opdrachten {

namespace {

// Runs a search of the Windows layer on the pool for slow platform reads, so that searches that
// hang never take the threads of the other commands; `leeg` when there is no system or the search
// failed (logged: the page only sees an empty answer).
template <typename T, typename F>
schil::Taak<T> zoek_traag(std::shared_ptr<schil::App> app, std::string opdracht, F zoek, T leeg) {
  const auto systeem = app->zoek<windows::Systeem>();
  if (!systeem) {
    log_fout(kDoelOpdrachten, "opdracht {}: het systeem ontbreekt", opdracht);
    co_return leeg;
  }
  // The work holds its own shared pointer to the system, so the system stays alive for as long as
  // the pool runs the search.
  auto werk = [systeem, zoek = std::move(zoek)] { return zoek(*systeem); };  // named: see taak.h
  // An optional, so that the catch block can leave it empty without T needing a default value;
  // leeg is used only when nothing was found.
  std::optional<T> gevonden;
  try {
    gevonden.emplace(co_await app->taken().traag(std::move(werk)));
  } catch (...) {
    log_fout(kDoelOpdrachten, "opdracht {}: zoeken mislukt: {}", opdracht, schil::uitleg(std::current_exception()));
  }
  co_return gevonden ? std::move(*gevonden) : std::move(leeg);
}

}  // namespace

AntwoordJson browser_json(const windows::GevondenBrowser& b) {
  return AntwoordJson{{"id", b.id},
              {"naam", b.naam},
              {"soort", windows::soort_naam(b.soort)},
              {"ondersteund", b.ondersteund},
              {"actief", b.actief},
              {"toestemming", windows::stand_naam(b.toestemming)},
              {"plek", b.plek ? AntwoordJson(windows::plek_naam(*b.plek)) : AntwoordJson(nullptr)}};
}

AntwoordJson app_json(const windows::GevondenApp& a) {
  return AntwoordJson{{"id", a.id}, {"naam", a.naam}, {"pad", a.pad}, {"voorgesteld", a.voorgesteld}};
}

std::vector<std::string> gegeven_browsers(const std::vector<windows::GevondenBrowser>& lijst) {
  std::vector<std::string> ids;
  for (const auto& b : lijst) {
    // Only ToestemmingStand::gegeven counts. Ids are lowered with full Unicode mapping, e.g.
    // "ÉDGE.EXE" becomes "édge.exe", to match the lower-case keys of blindeBrowsers.
    if (b.toestemming == windows::ToestemmingStand::gegeven) ids.push_back(klein_unicode(b.id));
  }
  return ids;
}

void vergeet_blinde_browsers(Gedeeld& gedeeld, const std::vector<std::string>& ids) {
  const auto bekend = [&ids](const Toestand& t) {
    return std::any_of(ids.begin(), ids.end(), [&t](const std::string& id) { return t.blindeBrowsers.contains(id); });
  };
  // A read comes first, so the write (time step and publish) happens only when some id is present;
  // an empty list or a list with no match publishes nothing. An id removed by another thread in
  // between makes its erase a no-op.
  if (!gedeeld.lees([&](const Toestand& t, Tijd) { return bekend(t); })) return;
  gedeeld.schrijf([&](Toestand& t, Tijd) {
    for (const auto& id : ids) t.blindeBrowsers.erase(id);
  });
}

schil::Taak<Antwoord> browsers(Oproep oproep) {
  // On failure the list is empty, so nothing is forgotten and the answer is [].
  const auto lijst = co_await zoek_traag(oproep.app, oproep.naam, windows::browsers_zoeken, std::vector<windows::GevondenBrowser>{});
  // Without shared state the forgetting is skipped and only the list is answered.
  if (const auto gedeeld = gedeeld_van(oproep)) {
    auto vergeet = [gedeeld, ids = gegeven_browsers(lijst)] { vergeet_blinde_browsers(*gedeeld, ids); };
    // This takes the state lock and may write the state file, so it runs on the blocking pool; the
    // ids are computed beforehand and moved into the work.
    co_await oproep.app->taken().blokkerend(std::move(vergeet));
  }
  AntwoordJson uit = AntwoordJson::array();
  for (const auto& b : lijst) uit.push_back(browser_json(b));
  co_return uit;
}

Antwoord toestemming(const Oproep& oproep) {
  const auto id = lees_argument<std::string>(oproep, "id");
  if (!id) return Fout{id.fout()};
  return AntwoordJson(toestemming_stand_json(windows::toestemming_stand_windows(*id)));
}

schil::Taak<Antwoord> apps_lijst(Oproep oproep) {
  const auto lijst = co_await zoek_traag(oproep.app, oproep.naam, windows::apps_zoeken, std::vector<windows::GevondenApp>{});
  AntwoordJson uit = AntwoordJson::array();
  for (const auto& a : lijst) uit.push_back(app_json(a));
  co_return uit;
}

// The lookup comes first, so the usual path builds nothing. If two calls race, beheer keeps the
// first cache and the second lookup returns it, so every caller ends up sharing one cache.
std::shared_ptr<IcoonCache> icoon_cache(schil::App& app) {
  if (auto cache = app.zoek<IcoonCache>()) return cache;
  app.beheer(std::make_shared<IcoonCache>());  // refused when another call was first: its cache stays
  return app.zoek<IcoonCache>();
}

schil::Taak<Antwoord> app_icoon(Oproep oproep) {
  const auto pad = lees_argument<std::string>(oproep, "pad");
  if (!pad) co_return Fout{pad.fout()};
  // Non-local paths answer null before the cache is made or touched, so they never take an entry.
  if (!windows::is_lokaal_pad(*pad)) co_return AntwoordJson(nullptr);
  const auto cache = icoon_cache(*oproep.app);
  // The outer optional means "known", the inner one means "has an icon": a cached absence answers
  // null without a new search.
  if (const auto bekend = cache->zoek(*pad)) co_return *bekend ? AntwoordJson(**bekend) : AntwoordJson(nullptr);

  // A refused drive is not kept: a drive letter can be mapped again.
  const auto zoek = [pad = *pad](const windows::Systeem& systeem) {
    // A refused path gives no icon but is marked voorlopig, so it is not stored.
    if (!windows::mag_openen(*systeem.bestanden, pad)) return windows::IcoonAntwoord{std::nullopt, true};
    return windows::app_icoon_zoeken(systeem, pad);
  };
  // The fallback for a missing system or a thrown search is also voorlopig, so the next call
  // retries it.
  const auto antwoord = co_await zoek_traag(oproep.app, oproep.naam, zoek, windows::IcoonAntwoord{std::nullopt, true});
  if (!antwoord.voorlopig) cache->bewaar(*pad, antwoord.url);
  co_return antwoord.url ? AntwoordJson(*antwoord.url) : AntwoordJson(nullptr);
}

}  // namespace torvel::opdrachten
