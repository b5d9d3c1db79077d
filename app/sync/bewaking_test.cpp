/*
 * Checks the supervisor with a one-millisecond pause. An inner task that throws three times is
 * started four times and logged three times, and one that ends normally is started once.
 */
#include "app/sync/bewaking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "app/logboek.h"
#include "app/proef.h"
#include "app/sync/sync_testhulp.h"

namespace torvel {
namespace {

// Both tests share this counter through their free task functions, so each test sets it to zero
// first.
std::atomic<int> starts{0};

// Falls over on its first three starts, then ends normally, which ends its supervisor too.
schil::Taak<void> valt_drie_keer(std::shared_ptr<schil::App>) {
  if (++starts <= 3) throw std::runtime_error("kapot");
  co_return;
}

schil::Taak<void> eindigt_gewoon(std::shared_ptr<schil::App>) {
  ++starts;
  co_return;
}

TEST(Bewaking, EenTaakDieOmvaltBegintSteedsOpnieuwEnWordtGelogd) {
  proef::OpdrachtOpstelling o;
  const auto log = o.map() / "torvel.log";
  installeer_logboek(open_logbestand(log));
  starts = 0;
  o.app()->taken().wacht_op(bewaak_taak("de sync", o.app(), valt_drie_keer, std::chrono::milliseconds(1)));
  installeer_logboek(-1);
  EXPECT_EQ(starts.load(), 4);
  const std::string regels = proef::lees_bestand(log);
  std::size_t aantal = 0;
  // The search resumes one past each hit, so each logged line is counted once; the shorter pattern
  // still matches only these lines.
  for (auto p = regels.find("de sync is onderuit gegaan (kapot) en begint over tien seconden opnieuw");
       p != std::string::npos; p = regels.find("de sync is onderuit", p + 1)) {
    ++aantal;
  }
  EXPECT_EQ(aantal, 3u);
}

TEST(Bewaking, EenTaakDieGewoonEindigtBeeindigtDeBewaker) {
  proef::OpdrachtOpstelling o;
  starts = 0;
  o.app()->taken().wacht_op(bewaak_taak("de live-verbinding", o.app(), eindigt_gewoon, std::chrono::milliseconds(1)));
  EXPECT_EQ(starts.load(), 1);
}

}  // namespace
}  // namespace torvel
