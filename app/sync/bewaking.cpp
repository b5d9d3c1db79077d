/*
 * Runs an inner task under supervision: an exception is logged as one error line, and after the
 * pause a fresh inner task is made from maak. A normal end ends the loop.
 */
#include "app/sync/bewaking.h"

#include <exception>

#include "app/logboek.h"
#include "platform/schil/log.h"

namespace torvel {

schil::Taak<void> bewaak_taak(std::string naam, std::shared_ptr<schil::App> app, InnerTaak maak,
                              std::chrono::milliseconds pauze) {
  for (;;) {
    std::exception_ptr fout;
    try {
      co_await maak(app);
      co_return;
    } catch (...) {
      // The exception is kept as a pointer because C++ does not allow a co_await inside a catch
      // handler.
      fout = std::current_exception();
    }
    log_fout("torvel_lib::syncnet", "{} is onderuit gegaan ({}) en begint over tien seconden opnieuw", naam,
             Extern{schil::uitleg(fout)});
    co_await schil::slaap(pauze);
  }
}

void start_bewaakt(const std::shared_ptr<schil::App>& app, std::string naam, InnerTaak maak,
                   std::chrono::milliseconds pauze) {
  app->taken().start(naam, bewaak_taak(naam, app, std::move(maak), pauze));
}

}  // namespace torvel
