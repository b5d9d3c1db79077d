#pragma once

// What the in-memory and the Linux shell have in common: the App with direct access to its
// parts. Both run the same loop and the same models for windows, tray and shortcuts; they differ
// in notifications (M) and start at login (S), and in whether a Journaal records the calls.

#include <memory>
#include <utility>
#include <vector>

#include "platform/schil/app.h"
#include "platform/schil/bladmodel.h"
#include "platform/schil/gebeurtenislus.h"
#include "platform/schil/journaal.h"
#include "platform/schil/sneltoetsmodel.h"
#include "platform/schil/venstermodel.h"

namespace torvel::schil {

// The parts live as long as app does.
template <typename M, typename S>
struct Schil {
  std::shared_ptr<App> app;
  GebeurtenisLus& lus;
  VensterModel& vensters;
  BladModel& blad;
  SneltoetsModel& sneltoetsen;
  M& meldingen;
  S& meestarten;
};

template <typename M, typename S>
Schil<M, S> bouw_schil(std::vector<Monitor> monitoren, std::shared_ptr<Journaal> journaal,
                       std::unique_ptr<M> meldingen, std::unique_ptr<S> meestarten,
                       Taken::Opties taken) {
  auto lus = std::make_unique<GebeurtenisLus>(journaal);
  GebeurtenisLus& l = *lus;
  // The framework's own exit request when the last window is gone.
  auto vensters = std::make_unique<VensterModel>(
      l, VensterModel::Opties{std::move(monitoren), journaal, [&l] { l.vraag_afsluiten(); }});
  auto blad = std::make_unique<BladModel>(l, journaal);
  auto sneltoetsen = std::make_unique<SneltoetsModel>(l, journaal);
  Schil<M, S> schil{nullptr, l, *vensters, *blad, *sneltoetsen, *meldingen, *meestarten};
  schil.app = std::make_shared<App>(
      App::Delen{std::move(lus), std::move(vensters), std::move(blad), std::move(sneltoetsen),
                 std::move(meldingen), std::move(meestarten), std::make_unique<Taken>(taken)});
  return schil;
}

}  // namespace torvel::schil
