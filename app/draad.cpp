/*
 * Runs work so that no exception escapes it, logging what was caught, and starts threads whose
 * bodies get that protection. start_draad names the new thread and runs its body under
 * zonder_uitzondering. start_losse_draad builds on it for detached threads.
 */
#include "app/draad.h"

#include <pthread.h>

#include <exception>

#include "app/logboek.h"

namespace torvel {

void noem_draad(std::string_view naam) {
  // The system keeps at most 15 bytes plus the terminator, so a 20-byte name keeps its first 15. A
  // shorter name passes whole.
  const std::string kort(naam.substr(0, 15));
  pthread_setname_np(pthread_self(), kort.c_str());
}

bool vang_paniek(std::string_view fase, const std::function<void()>& werk) {
  try {
    werk();
    return true;
  } catch (const std::exception& e) {
    log_fout("torvel_lib::hartslag", "{}: {}", fase, Extern{e.what()});
  } catch (...) {
    log_fout("torvel_lib::hartslag", "{}: een onbekende fout", fase);
  }
  // Reached only after one of the catches has logged the cause.
  log_fout("torvel_lib::hartslag", "{}: deze slag is afgebroken; de lus loopt door", fase);
  return false;
}

bool zonder_uitzondering(std::string_view naam, const std::function<void()>& werk) {
  try {
    werk();
    return true;
  } catch (const std::exception& e) {
    log_fout("torvel_lib", "draad {} stopte door een onverwachte fout: {}", naam, e.what());
  } catch (...) {
    log_fout("torvel_lib", "draad {} stopte door een onverwachte fout", naam);
  }
  return false;
}

std::thread start_draad(std::string naam, std::function<void()> werk, std::error_code& fout) {
  fout.clear();
  try {
    // The name and body are moved into the thread, so they stay valid after this call returns.
    return std::thread([naam, werk = std::move(werk)] {
      noem_draad(naam);
      zonder_uitzondering(naam, werk);
    });
  } catch (const std::system_error& e) {
    // Thread creation reports failure by throwing; the default-constructed thread returned below
    // is not joinable.
    fout = e.code();
  }
  return {};
}

bool start_losse_draad(std::string_view doel, std::string_view wat, std::function<void()> werk) {
  std::error_code fout;
  std::thread draad = start_draad("", std::move(werk), fout);
  if (!draad.joinable()) {
    log_waarschuwing(doel, "{} kon niet starten: {}", wat, fout.message());
    return false;
  }
  // Detached, so destroying `draad` here does not terminate the program.
  draad.detach();
  return true;
}

}  // namespace torvel
