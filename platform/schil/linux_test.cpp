#include "platform/schil/linux.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "platform/schil/testhulp.h"

namespace torvel::schil {
namespace {

TEST(LinuxSchil, NeemtDeMonitorenUitDeInstellingEnSluitAf) {
  ::setenv(kMonitorInstelling, "1920x1080:1920x1040, 1280x1024+1920+0@1.25", 1);
  auto schil = maak_linux_schil({{"torvel"}});
  ASSERT_EQ(schil.app->vensters().monitoren().size(), 2u);
  EXPECT_EQ(schil.app->vensters().monitoren()[1].schaal, 1.25);

  std::promise<int> code;
  std::thread hoofd([&] { code.set_value(schil.draai({})); });
  schil.app->lus().sluit_af(7);
  EXPECT_EQ(code.get_future().get(), 7);
  hoofd.join();
}

TEST(LinuxSchil, EenOnleesbareMonitorinstellingGeeftHetStandaardscherm) {
  ::setenv(kMonitorInstelling, "breed", 1);
  Logvanger log;
  auto schil = maak_linux_schil({{"torvel"}});
  EXPECT_EQ(schil.app->vensters().monitoren(), standaard_monitoren());
  EXPECT_EQ(log.regels(),
            std::vector<std::string>{
                "TORVEL_MONITOREN genegeerd: monitorinstelling onleesbaar bij \"breed\""});
}

// A restart replaces the process with the same program and the arguments it was given: here the
// test program itself, asked to run no test, which ends with 0. Had draai returned instead, the
// child would end with 40 or more.
TEST(LinuxSchil, HerstartVervangtHetProces) {
  const pid_t kind = ::fork();
  ASSERT_GE(kind, 0);
  if (kind == 0) {
    auto schil = maak_linux_schil({{"torvel_schil_tests", "--gtest_filter=-*"}});
    schil.app->lus().herstart();
    ::_exit(40 + schil.draai({}));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(kind, &status, 0), kind);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace torvel::schil
