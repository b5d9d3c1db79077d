/*
 * Shows notifications by running notify-send on a worker thread, and starts child programs. toon
 * records each request in a bounded history and, when there is a session bus, queues an argv. werk
 * takes these off one at a time, hands them to the configured starter and logs failures.
 * start_en_wacht, the default starter, spawns the program with its standard streams on /dev/null
 * and reaps it. The destructor sets the stop flag and joins the worker.
 */
#include "platform/schil/notify_meldingen.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "kern/tekst.h"
#include "platform/schil/log.h"

extern char** environ;

namespace torvel::schil {
namespace {

constexpr std::size_t kBewaard = 100;

std::string meldfout(int fout) {
  return std::error_code(fout, std::generic_category()).message();
}

}  // namespace

Resultaat<int> start_en_wacht(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return Fout{"geen programma om te starten"};
  std::vector<char*> args;
  // The pointers point into argv's strings, which outlive the spawn. exec needs an array that ends
  // in null, hence the nullptr.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t acties;
  posix_spawn_file_actions_init(&acties);
  posix_spawn_file_actions_addopen(&acties, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acties, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acties, 2, "/dev/null", O_WRONLY, 0);
  // Sockets and files of this process that lack close-on-exec stay out of the child.
  posix_spawn_file_actions_addclosefrom_np(&acties, 3);
  pid_t pid = 0;
  // posix_spawnp returns its error number instead of setting errno, so rc feeds the message. A
  // missing program gives "No such file or directory".
  const int rc = posix_spawnp(&pid, args[0], &acties, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&acties);
  if (rc != 0) return Fout{tekst("{} starten mislukt: {}", argv[0], meldfout(rc))};

  int status = 0;
  // waitpid is retried when a signal interrupts it, so the child is reaped and no zombie stays
  // behind.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return Fout{tekst("wachten op {} mislukt: {}", argv[0], meldfout(errno))};
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 reports 137, in the same way a shell does.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

bool heeft_sessiebus() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

std::vector<std::string> notify_send_argv(std::string_view titel, std::string_view tekst) {
  return {"notify-send", "--app-name=Torvel", "--", titel.empty() ? "Torvel" : std::string(titel),
          std::string(tekst)};
}

NotifyMeldingen::NotifyMeldingen(Opties opties)
    : opties_(std::move(opties)), werker_([this] { werk(); }) {}

NotifyMeldingen::~NotifyMeldingen() {
  {
    std::lock_guard lock(mutex_);
    stoppen_ = true;
    // Queued notifications are dropped. One the worker is already running finishes before join
    // returns.
    wachtend_.clear();
  }
  wakker_.notify_one();
  werker_.join();
}

Gelukt NotifyMeldingen::toon(const std::string& titel, const std::string& bericht) {
  {
    std::lock_guard lock(mutex_);
    getoond_.push_back({titel, bericht});
    // The request is recorded before the limit check, so a refused notification still shows up in
    // getoond.
    if (getoond_.size() > kBewaard) getoond_.pop_front();
    if (opties_.sessiebus) {
      if (wachtend_.size() >= opties_.max_wachtend) return Fout{"te veel meldingen wachten al"};
      wachtend_.push_back(notify_send_argv(titel, bericht));
    }
  }
  if (opties_.sessiebus) {
    // The notify comes after the lock is released, so the woken worker does not block at once on
    // the mutex.
    wakker_.notify_one();
  } else {
    log(LogNiveau::info, kSchilDoel, tekst("melding (geen sessiebus): {}: {}", titel, bericht));
  }
  return {};
}

std::vector<GetoondeMelding> NotifyMeldingen::getoond() const {
  std::lock_guard lock(mutex_);
  return {getoond_.begin(), getoond_.end()};
}

void NotifyMeldingen::werk() {
  pthread_setname_np(pthread_self(), "torvel-melding");
  for (;;) {
    std::vector<std::string> argv;
    {
      std::unique_lock lock(mutex_);
      wakker_.wait(lock, [&] { return stoppen_ || !wachtend_.empty(); });
      if (stoppen_) return;
      argv = std::move(wachtend_.front());
      wachtend_.pop_front();
    }
    // The starter runs without the lock, so toon can keep queuing while notify-send is slow.
    try {
      auto uit = opties_.starter(argv);
      if (!uit) {
        log(LogNiveau::waarschuwing, kSchilDoel,
            tekst("melding tonen mislukt: {}", uit.fout().tekst));
      } else if (uit.waarde() != 0) {
        log(LogNiveau::waarschuwing, kSchilDoel,
            tekst("melding tonen mislukt: notify-send stopte met code {}", uit.waarde()));
      }
    } catch (...) {
      // An exception that escaped the thread function would end the process, so it is logged and
      // the loop goes on.
      log(LogNiveau::fout, kSchilDoel,
          tekst("melding tonen mislukt: {}", uitleg(std::current_exception())));
    }
  }
}

}  // namespace torvel::schil
