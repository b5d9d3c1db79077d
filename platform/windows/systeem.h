#pragma once

// The operating system as the Windows layer sees it: one seam per area. The Windows build fills
// it with the real calls; tests and the Linux build with the simulated desktop (platform/nep).
// The application keeps one as managed state; searches take it by reference and keep it alive
// through the shared pointers while they run.

#include <memory>

#include "platform/windows/bestanden.h"
#include "platform/windows/omgeving.h"
#include "platform/windows/processen.h"
#include "platform/windows/register.h"
#include "platform/windows/shell.h"
#include "platform/windows/vensterlijst.h"

namespace torvel::windows {

struct Systeem {
  std::shared_ptr<Register> register_;
  std::shared_ptr<Bestanden> bestanden;
  std::shared_ptr<Omgeving> omgeving;
  std::shared_ptr<Processen> processen;
  std::shared_ptr<Vensterlijst> vensters;
  std::shared_ptr<Shell> shell;
};

}  // namespace torvel::windows
