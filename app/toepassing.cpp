#include "app/toepassing.h"

#include <pthread.h>
#include <signal.h>

#include "app/logboek.h"
#include "app/mappen.h"
#include "kern/tekst.h"

namespace torvel {

void tweede_exemplaar(const TweedeStart& start) {
  std::string argumenten;
  for (const auto& a : start.argumenten) argumenten += tekst(" [{}]", Extern{a});
  log_info("torvel_lib", "tweede start vanuit {}:{}", Extern{start.map}, argumenten);
}

int draai_toepassing(Context context, OpstartOpties opties, Exemplaar* exemplaar) {
  // Block the stop signals before any thread starts, so that every thread inherits the mask and
  // only the wait below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  const auto map = data_map();
  installeer_logboek(map ? open_logbestand(*map / "torvel.log") : -1);
  installeer_paniek_haak();
  log_info("torvel_lib", "Torvel {} start ({})", context.configuratie.versie, "linux");
  if (opties.poging != 0) log_info("torvel_lib::stoppen", "teruggebracht na onverwacht stoppen");
  if (exemplaar == nullptr) {
    log_waarschuwing("torvel_lib", "Torvel draait zonder bescherming tegen een tweede start");
  } else {
    exemplaar->luister(tweede_exemplaar);
    if (!exemplaar->probleem().empty()) log_waarschuwing("torvel_lib", "{}", exemplaar->probleem());
  }

  int signaal = 0;
  while (sigwait(&stop, &signaal) != 0) {
  }
  log_info("torvel_lib", "Torvel stopt");
  return 0;
}

}  // namespace torvel
