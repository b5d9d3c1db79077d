#include "app/ingang.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/draad.h"
#include "app/exemplaar.h"
#include "app/hulprollen.h"
#include "app/logboek.h"
#include "app/mappen.h"
#include "app/proces.h"
#include "app/toepassing.h"
#include "config/identiteit.h"
#include "kern/tekst.h"

namespace torvel {
namespace {

constexpr std::size_t kContextStapel = 8 * 1024 * 1024;
constexpr int kFataal = 101;

struct ContextOpdracht {
  std::optional<Context> context;
};

void* bouw_context(void* p) {
  noem_draad("torvel-context");
  auto* opdracht = static_cast<ContextOpdracht*>(p);
  try {
    auto pictogram = ingebouwd_pictogram();
    opdracht->context = maak_context(*pictogram);
  } catch (...) {
    // Reported by the caller, which finds no context.
  }
  return nullptr;
}

// The context is large and built in one go, so it gets a thread with a generous stack.
std::optional<Context> maak_context_in_draad() {
  ContextOpdracht opdracht;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStapel);
  pthread_t draad;
  const int fout = pthread_create(&draad, &attr, bouw_context, &opdracht);
  pthread_attr_destroy(&attr);
  if (fout != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(fout));
    std::exit(kFataal);
  }
  pthread_join(draad, nullptr);
  return std::move(opdracht.context);
}

std::string werkmap() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

// A start that does not run says why in one sentence, on standard error and in the log of the data
// folder, where the user looks for what Torvel did. Appended as one line, beside the running
// program's own; never in a folder of someone else.
void meld_niet_gestart(const std::optional<std::filesystem::path>& data, Niveau niveau, const std::string& zin) {
  std::fprintf(stderr, "%s\n", zin.c_str());
  struct stat info {};
  if (!data || ::stat(data->c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
  voeg_logregel_toe(*data / "torvel.log", niveau, zin);
}

int toepassing_rol(const Argumenten& argumenten) {
  const OpstartOpties opties = lees_opstart_opties(argumenten);
  auto context = maak_context_in_draad();
  if (!context) {
    std::fputs("Torvel: de toepassingscontext kon niet worden gemaakt\n", stderr);
    return kFataal;
  }

  // The lock and the hand-over socket live in the data folder, which is the user's own.
  const auto data = data_map();
  ExemplaarUitkomst uitkomst = data ? neem_exemplaar(*data, kIdentificatie, {argumenten, werkmap()})
                                    : ExemplaarUitkomst(ZonderExemplaar{"er is geen map voor de gegevens"});
  if (const auto* doorgegeven = std::get_if<Doorgegeven>(&uitkomst)) {
    if (doorgegeven->afgeleverd) return 0;
    meld_niet_gestart(data, Niveau::waarschuwing,
                      doorgegeven->weigering.empty()
                                 ? "Torvel draait al maar kon niet worden bereikt, dus deze start is niet doorgegeven."
                                 : tekst("Torvel: {}. Torvel stopt.", doorgegeven->weigering));
    return 1;
  }
  // Two programs on one data folder write over each other's changes: without the lock, no start.
  if (const auto* zonder = std::get_if<ZonderExemplaar>(&uitkomst)) {
    meld_niet_gestart(data, Niveau::fout,
                      tekst("Torvel: {}. Torvel start niet: zonder slot kan het niet nagaan of het al draait.",
                            zonder->reden));
    return 1;
  }
  auto exemplaar = std::move(std::get<std::unique_ptr<Exemplaar>>(uitkomst));
  return draai_toepassing(std::move(*context), opties, exemplaar.get(), argumenten);
}

}  // namespace

int run(int argc, char** argv) {
  // A helper that disappears while we write to its pipe must not end the program.
  ::signal(SIGPIPE, SIG_IGN);
  bepaal_eigen_pad();
  const Argumenten argumenten = verzamel_argumenten(argc, argv);
  switch (kies_rol(argumenten)) {
    case Rol::aflossing:
      aflossing_rol(argumenten, STDIN_FILENO, echte_hulp_omgeving());
      return 0;
    case Rol::waakhond:
      waakhond_rol(argumenten, STDIN_FILENO, echte_hulp_omgeving());
      return 0;
    case Rol::toepassing:
      break;
  }
  return toepassing_rol(argumenten);
}

}  // namespace torvel
