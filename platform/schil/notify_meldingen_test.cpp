/*
 * Tests the notify-send path with NepStarter in place of real spawning. The tests check the argv,
 * the recorded history, the log lines and the queue limit, and finally run start_en_wacht against
 * real programs found in PATH.
 */
#include "platform/schil/notify_meldingen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/schil/log.h"
#include "platform/schil/testhulp.h"

namespace torvel::schil {
namespace {

using namespace std::chrono_literals;
using Argv = std::vector<std::string>;

// A starter that records each argv; it can hold the worker until it is let go.
class NepStarter {
 public:
  // Each call records argv and wakes na, then blocks while houd_vast holds, so a test can keep the
  // worker busy with one notification. The lambda captures this, so the NepStarter is declared
  // before the NotifyMeldingen that uses it.
  Starter starter(Resultaat<int> uitkomst = 0) {
    return [this, uitkomst](const Argv& argv) -> Resultaat<int> {
      std::unique_lock lock(mutex_);
      gestart_.push_back(argv);
      veranderd_.notify_all();
      veranderd_.wait(lock, [&] { return !vast_; });
      return uitkomst;
    };
  }
  void houd_vast() {
    std::lock_guard lock(mutex_);
    vast_ = true;
  }
  void laat_los() {
    {
      std::lock_guard lock(mutex_);
      vast_ = false;
    }
    veranderd_.notify_all();
  }
  // Waits (at most a minute, against a hang) until n programs were started.
  std::vector<Argv> na(std::size_t n) {
    std::unique_lock lock(mutex_);
    // On timeout it returns what was recorded, so the following EXPECT fails instead of hanging.
    veranderd_.wait_for(lock, 60s, [&] { return gestart_.size() >= n; });
    return gestart_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable veranderd_;
  std::vector<Argv> gestart_;
  bool vast_ = false;
};

TEST(NotifyMeldingen, ArgvZonderShell) {
  EXPECT_EQ(notify_send_argv("Ronde klaar", "Haal je beloning op"),
            (Argv{"notify-send", "--app-name=Torvel", "--", "Ronde klaar", "Haal je beloning op"}));
  // A title that looks like an option and text that looks like shell syntax pass through unchanged
  // after "--".
  EXPECT_EQ(notify_send_argv("--help", "$(rm -rf ~); `x`"),
            (Argv{"notify-send", "--app-name=Torvel", "--", "--help", "$(rm -rf ~); `x`"}));
  EXPECT_EQ(notify_send_argv("", "tekst")[3], "Torvel");
}

TEST(NotifyMeldingen, MetSessiebusStartNotifySend) {
  NepStarter nep;
  Logvanger log;
  {
    // The starter reports exit code 3, so the worker logs the nonzero code.
    NotifyMeldingen meldingen({true, nep.starter(3), 16});
    ASSERT_TRUE(meldingen.toon("Pauze voorbij", "Tijd voor een nieuwe ronde").gelukt());
    EXPECT_EQ(nep.na(1),
              (std::vector<Argv>{notify_send_argv("Pauze voorbij", "Tijd voor een nieuwe ronde")}));
    EXPECT_EQ(meldingen.getoond(),
              (std::vector<GetoondeMelding>{{"Pauze voorbij", "Tijd voor een nieuwe ronde"}}));
  }  // joins the worker, so its log line is there
  EXPECT_EQ(log.regels(),
            std::vector<std::string>{"melding tonen mislukt: notify-send stopte met code 3"});
}

TEST(NotifyMeldingen, ZonderSessiebusAlleenVastgelegdEnGelogd) {
  NepStarter nep;
  Logvanger log;
  NotifyMeldingen meldingen({false, nep.starter(), 16});
  ASSERT_TRUE(meldingen.toon("Torvel is terug", "Stoppen kan na je ronde.").gelukt());
  EXPECT_EQ(meldingen.getoond().size(), 1u);
  EXPECT_EQ(log.regels(),
            std::vector<std::string>{
                "melding (geen sessiebus): Torvel is terug: Stoppen kan na je ronde."});
  // Gives the worker a moment to start something by mistake. na(0) returns at once with whatever
  // was started by then.
  std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(nep.na(0).empty());
}

TEST(NotifyMeldingen, WeigertAlsTeveelMeldingenWachten) {
  NepStarter nep;
  nep.houd_vast();
  NotifyMeldingen meldingen({true, nep.starter(), 2});
  ASSERT_TRUE(meldingen.toon("1", "").gelukt());
  // Waiting makes the worker take "1" off the queue first. Then "2" and "3" fill the limit of 2,
  // and "4" is refused.
  nep.na(1);  // the worker holds the first one
  ASSERT_TRUE(meldingen.toon("2", "").gelukt());
  ASSERT_TRUE(meldingen.toon("3", "").gelukt());
  EXPECT_EQ(meldingen.toon("4", "").fout().tekst, "te veel meldingen wachten al");
  nep.laat_los();
  // Once released, the worker runs "2" and "3", which makes 3 starts. getoond counts 4 because the
  // refused one was recorded too.
  EXPECT_EQ(nep.na(3).size(), 3u);
  EXPECT_EQ(meldingen.getoond().size(), 4u);
}

TEST(NotifyMeldingen, StartEchteProgrammas) {
  EXPECT_EQ(start_en_wacht({"true"}).waarde(), 0);
  EXPECT_EQ(start_en_wacht({"false"}).waarde(), 1);
  auto weg = start_en_wacht({"torvel-bestaat-niet"});
  ASSERT_FALSE(weg.gelukt());
  EXPECT_EQ(weg.fout().tekst, "torvel-bestaat-niet starten mislukt: No such file or directory");
  // An empty argv fails before anything is spawned.
  EXPECT_FALSE(start_en_wacht({}).gelukt());
}

}  // namespace
}  // namespace torvel::schil
