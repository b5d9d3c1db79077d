#include <cstdio>
#include <cstdlib>

#include "app/ingang.h"

int main(int argc, char** argv) {
  const int code = torvel::run(argc, argv);
  // The heartbeat and other detached threads live as long as the process: end it without running
  // static destructors under their feet. Every log line and state write is already on disk.
  std::fflush(nullptr);
  std::_Exit(code);
}
