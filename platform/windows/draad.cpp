/*
 * Runs work on a freshly started, named thread and joins it, so the caller blocks until the work
 * ends; a failed start and a thrown exception both give false.
 */
#include "platform/windows/draad.h"

#include <pthread.h>

#include <exception>
#include <system_error>
#include <thread>

#include "kern/tekst.h"
#include "platform/schil/log.h"

namespace torvel::windows {

bool op_eigen_draad_leeg(const std::string& naam, const std::function<void()>& werk) {
  bool gelukt = false;
  try {
    // Capturing by reference holds only because the join below waits for the thread before these
    // names go out of scope.
    std::thread draad([&] {
      pthread_setname_np(pthread_self(), naam.substr(0, 15).c_str());
      try {
        werk();
        gelukt = true;
      } catch (...) {
        schil::log(schil::LogNiveau::fout, "torvel_lib::windows",
                   tekst("{}: het werk faalde: {}", naam, schil::uitleg(std::current_exception())));
      }
    });
    draad.join();
  } catch (const std::system_error&) {
    return false;
  }
  return gelukt;
}

}  // namespace torvel::windows
