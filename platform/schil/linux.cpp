/*
 * Builds the Linux shell from the real parts, with no journal, and runs its loop, turning a
 * restart end into an execv of the running executable.
 */
#include "platform/schil/linux.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "kern/tekst.h"
#include "platform/schil/log.h"
#include "platform/schil/monitoren.h"

namespace torvel::schil {
namespace {

std::vector<Monitor> monitoren_uit_instelling() {
  auto instelling = lees_omgeving(kMonitorInstelling);
  // An unset setting means the default screen. An unreadable one is logged as a warning and falls
  // back to the same default rather than failing the start.
  if (!instelling) return standaard_monitoren();
  auto monitoren = lees_monitoren(*instelling);
  if (monitoren) return std::move(monitoren).waarde();
  log(LogNiveau::waarschuwing, kSchilDoel,
      tekst("{} genegeerd: {}", kMonitorInstelling, monitoren.fout().tekst));
  return standaard_monitoren();
}

}  // namespace

LinuxSchil maak_linux_schil(LinuxOpties opties) {
  auto programma = eigen_programma();
  if (!programma) log(LogNiveau::waarschuwing, kSchilDoel, programma.fout().tekst);
  // When the program's own path cannot be found, the start goes on with the bare name, which then
  // serves as argv[0] and as the autostart program.
  const std::string pad = programma ? programma.waarde() : std::string("torvel");
  if (opties.argumenten.empty()) opties.argumenten.push_back(pad);
  return LinuxSchil{
      {bouw_schil(monitoren_uit_instelling(), nullptr,
                  std::make_unique<NotifyMeldingen>(NotifyMeldingen::Opties{}),
                  std::make_unique<XdgMeestarten>(autostart_map(lees_omgeving), pad,
                                                  std::move(opties.meestart_argumenten)),
                  opties.taken)},
      std::move(opties.argumenten)};
}

int LinuxSchil::draai(const LusHandler& handler) {
  const LusEinde einde = lus.draai(handler);
  if (!einde.herstart) return einde.code;
  std::vector<char*> argv;
  // execv needs a null-terminated array of mutable pointers into the stored strings, which stay
  // alive because argumenten is a member.
  for (auto& a : argumenten) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  // execv only returns when it fails, so reaching this line means the restart did not happen.
  log(LogNiveau::fout, kSchilDoel,
      tekst("opnieuw starten mislukt: {}",
            std::error_code(errno, std::generic_category()).message()));
  return 1;
}

}  // namespace torvel::schil
